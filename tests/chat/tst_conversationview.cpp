/*
 * Checks a conversation view from its header to its life on screen: opening and closing in the
 * store, read marks, load failures and a store that comes and goes. A rig scripts the server's
 * answers and shows a host widget, and a test then makes a view, which stays hidden until show()
 * opens the conversation. From there the tests change the store, the connection or the visibility
 * and look at the view, the store's open and viewing state and the events sent. Answers have to be
 * scripted before the step that requests them, and results that arrive through the event loop are
 * waited for.
 */
#include <QLabel>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include "ChatFixture.h"
#include "FakeNavigation.h"
#include "chat/ConversationHeader.h"
#include "chat/ConversationView.h"
#include "chat/DetailsPanel.h"
#include "chat/MessagesView.h"
#include "support/TestMain.h"
#include "viewkit/Avatar.h"
#include "viewkit/ErrorText.h"

// Lets the optional state be a column of the subtitle table, which keeps its values in QVariants.
Q_DECLARE_METATYPE(std::optional<PresenceState>)

namespace {

// The count of 5 is larger than the two members that withMembers() lists, so a header reading "5
// members" must have taken it from memberCount.
Conversation launchGroup()
{
    Conversation group = chatConversation("c1", ConversationKind::group, 0, 2);
    group.name = "Launch plan";
    group.memberCount = 5;
    return group;
}

// Takes its argument by value, so the conversation given to the store's list stays without members
// and only the details answer carries them.
Conversation withMembers(Conversation conversation)
{
    conversation.members = QList<ConversationMember> {chatMember("user-ada", "Ada"), chatMember(grace, "Grace")};
    return conversation;
}

// The seqs of the read marks sent over the connection, in order.
QList<qint64> marksSent(const FakeSessionConnection &link)
{
    // Other events go over the same link and are skipped. Repeated marks are kept, so a test that
    // compares the whole list also notices a mark sent twice.
    QList<qint64> seqs;
    for (const auto &[event, payload] : link.sent)
        if (event == "read")
            seqs << chatObject(payload).value("seq").toInteger();
    return seqs;
}

// The page is serialized once and captured by value, so the route doesn't depend on the list it
// was made from.
ChatHarness::Route pageRoute(const QList<Message> &messages)
{
    const QByteArray body = chatPage(messages, false);
    return [body](const HTTPRequest &) { return FakeTransport::reply(200, body); };
}

// A connected store with one conversation whose first page and details the server answers.
struct ViewRig {
    // Both answers are in place before a view exists. A test that needs a failure overrides its
    // route after this and before show().
    explicit ViewRig(const Conversation &conversation = launchGroup(), QList<Message> page = {chatMessage("m1", 1),
                                                                                          chatMessage("m2", 2)})
    {
        h.startWith({conversation}, true);
        const QString base = "/messaging/conversations/" + conversation.id;
        h.on("GET " + base + "/messages", pageRoute(page));
        h.on("GET " + base, JSON::serialize(JSON::write(withMembers(conversation)).toObject()));
        host.resize(900, 600);
        host.show();
    }

    // A child made under a host that is already visible stays hidden until its own show(), which
    // lets a test look at the store before the view opens. The host owns the view.
    ConversationView *make(const QString &id = "c1")
    {
        auto *view = new ConversationView(&navigation, id, &host);
        view->setGeometry(0, 0, 900, 600);
        return view;
    }

    // The harness comes first because navigation takes its store, and the host comes last so that
    // a view still on screen closes while the store is alive.
    ChatHarness h;
    FakeNavigation navigation {h.store.get()};
    QWidget host;
};

// The messages view sits inside a page of the stack, so it is its parent that is compared with the
// current page.
bool showsList(ConversationView *view)
{
    return view->findChild<QStackedWidget *>("mainColumn")->currentWidget() == view->messagesView()->parentWidget();
}

} // namespace

class TestConversationView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void subtitle_data()
    {
        // Direct conversations show the presence and the other kinds show the topic or, without
        // one, the member count.
        QTest::addColumn<ConversationKind>("kind");
        QTest::addColumn<QString>("topic");
        QTest::addColumn<qint64>("memberCount");
        QTest::addColumn<std::optional<PresenceState>>("state");
        QTest::addColumn<QString>("expected");

        const std::optional<PresenceState> none;
        QTest::newRow("online") << ConversationKind::direct << "" << qint64(2) << std::optional(PresenceState::online) << "Online";
        QTest::newRow("away") << ConversationKind::direct << "" << qint64(2) << std::optional(PresenceState::away) << "Away";
        QTest::newRow("offline") << ConversationKind::direct << "" << qint64(2) << std::optional(PresenceState::offline)
                                 << "Offline";
        QTest::newRow("on leave") << ConversationKind::direct << "" << qint64(2) << std::optional(PresenceState::onLeave)
                                  << "On leave";
        // An unknown presence leaves the line empty; a direct conversation doesn't fall back to
        // its topic.
        QTest::newRow("presence unknown") << ConversationKind::direct << "ignored" << qint64(2) << none << "";
        QTest::newRow("group without topic") << ConversationKind::group << "" << qint64(5) << none << "5 members";
        QTest::newRow("one member") << ConversationKind::group << "" << qint64(1) << none << "1 members";
        QTest::newRow("group topic") << ConversationKind::group << "Ship it" << qint64(5) << none << "Ship it";
        QTest::newRow("channel topic, presence ignored")
            << ConversationKind::channel << "News" << qint64(9) << std::optional(PresenceState::online) << "News";
    }

    void subtitle()
    {
        QFETCH(ConversationKind, kind);
        QFETCH(QString, topic);
        QFETCH(qint64, memberCount);
        QFETCH(std::optional<PresenceState>, state);
        Conversation conversation = chatConversation("c1", kind);
        conversation.topic = topic;
        conversation.memberCount = memberCount;
        // Called without a header or a store: the text depends on the conversation and the state
        // alone. QTEST compares it with the column of that name in the current row.
        QTEST(ConversationHeader::subtitle(conversation, state), "expected");
    }

    void groupHeaderTogglesTheDetails()
    {
        ViewRig rig;
        ConversationView *view = rig.make();
        view->show();
        auto *header = view->header();
        QVERIFY(header->isVisible());
        QCOMPARE(header->findChild<QLabel *>("title")->text(), QString("Launch plan"));
        QCOMPARE(header->findChild<QLabel *>("subtitle")->text(), QString("5 members"));
        auto *members = header->findChild<QToolButton *>("membersButton");
        auto *details = header->findChild<QToolButton *>("detailsButton");
        QVERIFY(members->isVisible() && details->isVisible());
        // The button shows the bare number, so the accessible name has to say what is counted.
        QCOMPARE(members->text(), QString("5"));
        QCOMPARE(members->accessibleName(), QString("5 members"));
        QCOMPARE(members->toolTip(), QString("Members"));
        QCOMPARE(details->property("symbol").toString(), QString("info.circle"));
        QCOMPARE(details->accessibleName(), QString("Details"));
        QVERIFY(!view->detailsPanel());

        // The panel exists only while details are shown. It is created within the click, so its
        // presence needs no wait.
        details->click();
        QVERIFY(view->showDetails());
        QVERIFY(view->detailsPanel());
        QCOMPARE(details->property("symbol").toString(), QString("info.circle.fill"));
        QCOMPARE(details->accessibleName(), QString("Hide details"));
        QCOMPARE(details->toolTip(), QString("Details"));
        // The full width may be reached only after some turns of the event loop.
        QTRY_COMPARE(view->detailsPanel()->width(), ConversationView::detailsWidth);

        // The members button toggles the same panel; so does the panel's own close button.
        members->click();
        QVERIFY(!view->detailsPanel());
        members->click();
        QVERIFY(view->detailsPanel());
        view->detailsPanel()->findChild<QToolButton *>("closeDetails")->click();
        QVERIFY(!view->showDetails());
        QVERIFY(!view->detailsPanel());
    }

    void directHeaderShowsPresenceAndNoDetails()
    {
        Conversation direct = chatConversation("d1", ConversationKind::direct);
        direct.name = "Grace Hopper";
        direct.otherUserId = grace;
        ViewRig rig(direct);
        ConversationView *view = rig.make("d1");
        view->show();
        auto *header = view->header();
        QVERIFY(!header->findChild<QToolButton *>("membersButton")->isVisible());
        QVERIFY(!header->findChild<QToolButton *>("detailsButton")->isVisible());
        // No presence has come in yet, so the line is empty.
        QCOMPARE(header->findChild<QLabel *>("subtitle")->text(), QString());

        // Feeds the event straight into the store. The header follows within the call, which is
        // why the checks below don't wait.
        rig.h.store->statusChanged({grace, PresenceState::away});
        QCOMPARE(header->findChild<QLabel *>("subtitle")->text(), QString("Away"));
        auto *avatar = header->findChild<ConversationAvatar *>("headerAvatar");
        QVERIFY(avatar && avatar->avatar());
        QCOMPARE(avatar->avatar()->status(), std::optional(PresenceState::away));

        // Never a details panel for a direct conversation.
        view->setShowDetails(true);
        // Asking for details isn't enough to get a panel; the kind of the conversation decides as
        // well.
        QVERIFY(!view->detailsPanel());
    }

    void openingAndClosing()
    {
        ViewRig rig;
        ChatStore &store = *rig.h.store;
        ConversationView *view = rig.make();
        // Building the view opens nothing; that is left to show().
        QCOMPARE(store.viewing(), std::nullopt);
        view->show();
        QCOMPARE(store.viewing(), std::optional<QString>("c1"));
        QCOMPARE(store.open(), QSet<QString> {"c1"});
        QVERIFY(!showsList(view));  // the spinner until the first page is in
        QTRY_VERIFY(showsList(view));
        QCOMPARE(view->messagesView()->messages().size(), 2);
        QVERIFY(view->messagesView()->rowWidget("m2"));
        QTRY_VERIFY(store.details().contains("c1"));

        // Hiding undoes the opening: the conversation leaves the open set, is no longer the viewed
        // one, and the server is told.
        view->hide();
        QCOMPARE(store.open(), QSet<QString> {});
        QCOMPARE(store.viewing(), std::nullopt);
        QVERIFY(rig.h.link->sentEvents().contains("conversation:leave"));

        // Coming back opens again; a view that another one took "viewing" from leaves it alone.
        view->show();
        ConversationView *other = rig.make("c2");
        // The rig answers for c1 only, so the details of c2 need a route before that view is
        // shown.
        rig.h.on("GET /messaging/conversations/c2", JSON::serialize(JSON::write(chatConversation("c2")).toObject()));
        other->show();
        QCOMPARE(store.viewing(), std::optional<QString>("c2"));
        // Both views are on screen, but "viewing" belongs to the later one. Hiding the first takes
        // c1 out of the open set and must not clear the other's mark.
        view->hide();
        QCOMPARE(store.viewing(), std::optional<QString>("c2"));
        QCOMPARE(store.open(), QSet<QString> {"c2"});

        // Ending while on screen closes too.
        delete other;
        QCOMPARE(store.open(), QSet<QString> {});
        QCOMPARE(store.viewing(), std::nullopt);
    }

    void readMarks()
    {
        ViewRig rig;
        ChatStore &store = *rig.h.store;
        ConversationView *view = rig.make();
        view->show();
        // The first page is news to the view: its newest message is marked.
        QTRY_COMPARE(marksSent(*rig.h.link), QList<qint64> {2});

        // A placeholder is not read news; its confirmation is.
        Message pending = chatPending("x1");
        store.add("c1", {pending});
        // Lets a mark that is sent with a delay go out, since an immediate check would pass too
        // early. The short waits below serve the same end.
        QTest::qWait(5);
        QCOMPARE(marksSent(*rig.h.link), QList<qint64> {2});
        Message confirmed = chatMessage("m3", 3, "user-ada");
        // The shared client id is what ties the confirmed message to its placeholder.
        confirmed.clientMessageId = "x1";
        store.add("c1", {confirmed});
        QTRY_COMPARE(marksSent(*rig.h.link), (QList<qint64> {2, 3}));

        // While the application is inactive nothing is marked.
        store.setAppActive(false);
        store.add("c1", {chatMessage("m4", 4)});
        QTest::qWait(5);
        QCOMPARE(marksSent(*rig.h.link), (QList<qint64> {2, 3}));
        store.setAppActive(true);

        // What is there when the view comes on screen again is no news.
        view->hide();
        // Arrives while the view is off screen, so it is already in the store when the view
        // returns.
        store.add("c1", {chatMessage("m5", 5)});
        view->show();
        QTest::qWait(20);
        QCOMPARE(marksSent(*rig.h.link), (QList<qint64> {2, 3}));
        store.add("c1", {chatMessage("m6", 6)});
        // Neither 4 nor 5 gets a mark of its own, even after the application is active again; the
        // next message that arrives on screen is marked with its own seq, 6.
        QTRY_COMPARE(marksSent(*rig.h.link), (QList<qint64> {2, 3, 6}));
    }

    void openFailure()
    {
        // Nothing loaded: the failure shows in place of the list, under the header.
        {
            ViewRig rig;
            // Replaces the page the rig had set up; the details still load.
            rig.h.fail("GET /messaging/conversations/c1/messages", 500);
            ConversationView *view = rig.make();
            view->show();
            QTRY_COMPARE(view->error(), std::optional<QString>("Refused by the server."));
            auto *text = view->findChild<ErrorText *>("openError");
            QVERIFY(text->isVisible());
            QCOMPARE(text->text(), QString("Refused by the server."));
            QVERIFY(view->header()->isVisible());
        }
        // Messages at hand: they stay on screen and the failure is not shown.
        {
            ViewRig rig;
            // Stored before the view is made, so the view has something to show when the request
            // fails.
            rig.h.store->add("c1", {chatMessage("m1", 1)});
            rig.h.fail("GET /messaging/conversations/c1/messages", 500);
            ConversationView *view = rig.make();
            view->show();
            // Waits for the request and then a little longer for its failure to be handled.
            // Without that, the missing error would prove nothing.
            QTRY_VERIFY(rig.h.countOf("GET /messaging/conversations/c1/messages") > 0);
            QTest::qWait(20);
            QCOMPARE(view->error(), std::nullopt);
            QVERIFY(showsList(view));
        }
    }

    void catchUpProblemLine()
    {
        // Messages at hand and a catch-up that fails: they stay, and a line above them says so.
        ViewRig rig;
        rig.h.store->add("c1", {chatMessage("m1", 1)});
        rig.h.fail("GET /messaging/conversations/c1/messages", 500);
        ConversationView *view = rig.make();
        view->show();
        // The line is part of the view even while it is hidden, so it can be fetched once and
        // followed through both states.
        auto *line = view->findChild<ErrorText *>("catchUpProblem");
        QVERIFY(line);
        QTRY_VERIFY(line->isVisible());
        QCOMPARE(line->text(), QString("Some messages could not be loaded. Try again."));
        QVERIFY(showsList(view));
        QCOMPARE(view->error(), std::nullopt);

        // A catch-up that goes through, after the next connect, takes the line away.
        rig.h.on("GET /messaging/conversations/c1/messages", pageRoute({chatMessage("m2", 2)}));
        // The new connection is what makes the view's messages load again; changing the route
        // alone would not.
        rig.h.disconnect();
        rig.h.connect();
        QTRY_VERIFY(!line->isVisible());
        QVERIFY(view->messagesView()->rowWidget("m2"));
    }

    void storeArrivesLater()
    {
        // Built before there is a store, and before the list is loaded: a spinner and no header.
        ChatHarness h;
        // Holds no store until setChat() is called further down.
        FakeNavigation navigation;
        QWidget host;
        host.resize(700, 500);
        host.show();
        auto *view = new ConversationView(&navigation, "c1", &host);
        view->show();
        QVERIFY(!view->header()->isVisible());
        QVERIFY(!view->conversation());

        // Both routes have to be ready before setChat(), as a visible view opens the conversation
        // within that call.
        h.on("GET /messaging/conversations/c1/messages", pageRoute({chatMessage("m1", 1)}));
        h.on("GET /messaging/conversations/c1",
             JSON::serialize(JSON::write(withMembers(launchGroup())).toObject()));
        navigation.setChat(h.store.get());
        QCOMPARE(h.store->viewing(), std::optional<QString>("c1"));
        // The details stored by opening give the header, even before the list.
        QTRY_VERIFY(view->header()->isVisible());
        QTRY_VERIFY(showsList(view));

        // The store goes away: the view lets go of it.
        navigation.setChat(nullptr);
        // The header goes too, because its conversation came from the store.
        QVERIFY(!view->header()->isVisible());
        QCOMPARE(h.store->open(), QSet<QString> {});
        // By now the view has no store, so this also runs its end without one.
        delete view;
    }
};

IVRA_TEST(TestConversationView)
#include "tst_conversationview.moc"
