/*
 * Drives the chat message list as a user and a server would and checks what it shows: scroll
 * position, grouping, receipts, highlights and which rows get widgets. Most tests build a ListRig,
 * which joins a fake store to a shown view; a change made through the store comes back as a
 * signal, and the rig hands the view the new messages together with what changed since the
 * revision it last showed. Layout work may be spread over posted events, so tests call settle() or
 * poll before they compare geometry, except where the immediate result is what counts.
 * Time-limited effects run on the harness timers, which move when a test advances them.
 */
#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include "ChatFixture.h"
#include "FakeNavigation.h"
#include "chat/MessageListRows.h"
#include "chat/MessageRow.h"
#include "chat/MessagesView.h"
#include "chat/ReadReceiptButton.h"
#include "support/TestMain.h"
#include "support/Wait.h"

namespace {

const QString alan = QStringLiteral("user-alan");

// Ada is the user whose side the tests take, so the other two members are what receipts count
// against: "Seen by 1 of 2" rests on this list. Keep memberCount in step when members change.
Conversation launchGroupChat()
{
    Conversation group = chatConversation("c1", ConversationKind::group);
    group.name = "Launch plan";
    group.members = QList<ConversationMember> {chatMember(ada, "Ada"), chatMember(grace, "Grace"), chatMember(alan, "Alan")};
    group.memberCount = 3;
    return group;
}

// Messages seq `from` to `to`, a minute apart, from Grace and Alan in turns of three, with
// bodies long enough to wrap now and then.
QList<Message> history(int from, int to)
{
    QList<Message> list;
    for (int seq = from; seq <= to; ++seq) {
        // Integer division makes the turns: seq 1 and 2 give 0 (Alan), 3 to 5 give 1 (Grace), 6 to
        // 8 give 2 (Alan again). By the same sum m39 and m40 are Grace's, which the group tests
        // rely on.
        Message m = chatMessage(QStringLiteral("m%1").arg(seq), seq, (seq / 3) % 2 ? grace : alan);
        // UTC is fixed so that the instants are the same on any machine; m1 is at 08:01 and m40 at
        // 08:40.
        m.createdAt = QDateTime(QDate(2024, 5, 1), QTime(8, 0), QTimeZone::utc()).addSecs(60 * seq);
        // The suffix count cycles from 0 to 6, so m7 has none and m40 has five. Rows therefore
        // differ in height, and a wrong height estimate shows up as a wrong position.
        m.body = QStringLiteral("Message %1 about the launch").arg(seq) + QString(" and the plan").repeated(seq % 7);
        list.append(m);
    }
    return list;
}

// Counts the paint events a widget gets.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Returning false passes the event on, so the widget still paints while it is being
        // counted.
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// Runs the event loop until the list has come to rest. One pass is not enough, because handling an
// event can post another one or schedule a deletion. processEvents() can leave deferred deletions
// queued, so they are sent explicitly; otherwise replaced row widgets would still be found as
// children.
void settle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A list on a connected store, fed by the store as the conversation view feeds it.
struct ListRig {
    // Without messages the store holds no list yet, as before the conversation is opened.
    explicit ListRig(const std::optional<QList<Message>> &messages, const Conversation &conversation = launchGroupChat())
    {
        // The store must have the conversation and the stubbed reply before messages go in and
        // before the view is built on top of them.
        h.startWith({conversation}, true);
        h.on("GET /messaging/conversations/c1", JSON::serialize(JSON::write(conversation).toObject()));
        if (messages)
            h.store->add("c1", *messages);
        // The host widget is the view's parent and deletes it.
        view = new MessagesView(&navigation, {}, &host);
        // The view is the context object, so the connection ends with it. The lambda keeps a
        // pointer to the rig, which therefore must stay where it was built.
        QObject::connect(h.store.get(), &ChatStore::messagesChanged, view, [this](const QString &id) {
            if (id != "c1")
                return;
            // The change is asked for relative to the revision in `shown`, so `shown` may move on
            // only after this call. Updating it first would describe an empty change and the view
            // would miss the new messages.
            view->setMessages(h.store->messages("c1"), h.store->messagesChange("c1", shown));
            shown = h.store->messagesRevision("c1");
        });
        view->setConversation(conversation);
        // Messages added above came before the connection existed, so the first list is handed
        // over directly, without a change description. Recording its revision next makes the first
        // signal describe just what came after it.
        view->setMessages(h.store->messages("c1"));
        shown = h.store->messagesRevision("c1");
        // The size is fixed before showing, because row wrapping, and with it each height and
        // scroll range in the tests, follows from the 520 point width.
        host.resize(520, 420);
        view->setGeometry(0, 0, 520, 420);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        settle();
    }

    // Scrolls as the user does: the list hears of it.
    void userScroll(int value)
    {
        view->verticalScrollBar()->setValue(value);
        settle();
    }
    QScrollBar *bar() const { return view->verticalScrollBar(); }
    // Gives null when the id has no widget at the moment, as for a row far out of view, and also
    // when the row is a separator or a note.
    MessageRow *row(const QString &id) const { return qobject_cast<MessageRow *>(view->rowWidget(id)); }

    // The order of these fields matters: navigation takes the store from the harness, so the
    // harness is built first. Destruction runs backwards, so the host and its view go while the
    // store and navigation still exist.
    ChatHarness h;
    FakeNavigation navigation {h.store.get()};
    QWidget host;
    MessagesView *view = nullptr;
    quint64 shown = 0;  // the store's revision of what the view holds
};

// Uses the same clock as history(), so from("m61", 61, ...) falls exactly one minute after the m60
// of that list.
Message from(const QString &id, qint64 seq, const QString &sender)
{
    Message m = chatMessage(id, seq, sender);
    m.createdAt = QDateTime(QDate(2024, 5, 1), QTime(8, 0), QTimeZone::utc()).addSecs(60 * seq);
    return m;
}

// One change of the store: messages merged in, or one dropped.
struct ArrivalStep {
    QList<Message> add;
    // When this is set, the step discards the message and `add` is not looked at.
    std::optional<Message> discard;
};

// What a list shows: its rows (ids, with "+" where a sender group starts), each row's rectangle,
// the answered message that each made row quotes, and the scroll position.
struct ListShape {
    QList<ChatRow> rows;
    QStringList ids;
    // In viewport coordinates, so a shift of the scroll position changes these even when no row
    // changes height.
    QList<QRect> geometry;
    QStringList quotes;
    int value = 0;
    int contentHeight = 0;
};

// Reads rows and positions for the whole list, but quotes just from rows that have a widget, since
// the quoted message is part of a widget's inputs. Two shapes are therefore comparable only at the
// same scroll position.
ListShape shapeOf(const MessagesView &view)
{
    ListShape shape;
    shape.rows = view.rows();
    for (const ChatRow &row : shape.rows) {
        // Null for rows that are not messages, such as day separators; those never get the "+".
        const auto *item = std::get_if<ChatRow::Item>(&row.value);
        shape.ids.append(row.id() + (item && item->showHeader ? "+" : ""));
    }
    for (const QString &id : view.rowIds()) {
        shape.geometry.append(*view.rowGeometry(id));
        if (const auto *row = qobject_cast<MessageRow *>(view.rowWidget(id)); row && row->inputs().parent)
            shape.quotes.append(id + ": " + row->inputs().parent->body);
    }
    shape.value = view.verticalScrollBar()->value();
    shape.contentHeight = view.contentHeight();
    return shape;
}

} // namespace

// Needed for test data columns that hold this type. The macro has to stand at global scope, which
// is why the unnamed namespace is closed before it.
Q_DECLARE_METATYPE(ArrivalStep)

namespace {

} // namespace

// The slots share no state, as the class has no fields. A slot whose name ends in _data fills the
// table for the slot of the same name, which then runs once for each row.
class TestMessagesView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The range growing under a handle that stays at the end leaves the bar as painted; a handle
    // that moves repaints it.
    void scrollBarRepaintsOnlyWhenItsLookChanges()
    {
        ListScrollBar bar;
        bar.resize(16, 300);
        bar.setRange(0, 100'000);
        bar.setValue(100'000);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        settle();
        // Installed after the window is exposed and settled, so the first painting is not counted.
        PaintCounter counter;
        bar.installEventFilter(&counter);

        // The range grows by 0.1 %, less than a third of a point on a 300 point bar. Range and
        // value change with no events handled in between, so the moment when the handle is off the
        // end is never due for painting on its own.
        bar.setRange(0, 100'100);
        bar.setValue(100'100);
        settle();
        QCOMPARE(counter.paints, 0);

        bar.setValue(50'000);
        settle();
        QVERIFY(counter.paints > 0);
        counter.paints = 0;
        // Shrinking the range clamps the value from 50,000 to 100, which sends the handle from
        // about the middle to the end.
        bar.setRange(0, 100);
        settle();
        QVERIFY(counter.paints > 0);
    }

    void opensAtTheEndAndFollowsNewMessages()
    {
        ListRig rig(history(1, 60));
        QCOMPARE(rig.view->distanceFromBottom(), 0);
        QVERIFY(rig.view->didInitialScroll());
        QVERIFY(rig.view->atBottom());
        // Without a scroll range a distance of 0 from the end would hold for any list and prove
        // nothing.
        QVERIFY(rig.bar()->maximum() > 0);

        rig.h.store->add("c1", {from("m61", 61, grace)});
        QTRY_COMPARE(rig.view->distanceFromBottom(), 0);
        QVERIFY(rig.view->rowWidget("m61"));
        QVERIFY(!rig.view->newBelow());
    }

    void scrolledUpOffersNewMessagesAndStays()
    {
        ListRig rig(history(1, 60));
        // 300 points is well past the 80 within which the list still counts as being at the end.
        rig.userScroll(rig.bar()->maximum() - 300);
        QVERIFY(!rig.view->atBottom());
        const QRect before = *rig.view->rowGeometry("m40");

        rig.h.store->add("c1", {from("m61", 61, grace)});
        settle();
        // Leaves time for a mistaken scroll to get going; checking at once could pass before the
        // list had moved.
        QTest::qWait(200);
        QVERIFY(rig.view->newBelow());
        QVERIFY(rig.view->newMessagesButton()->isVisible());
        // The rectangle is relative to the viewport, so equality shows both that the row kept its
        // size and that the list did not scroll under the reader.
        QCOMPARE(*rig.view->rowGeometry("m40"), before);

        // Back within 80 points of the end, the offer goes.
        rig.userScroll(rig.bar()->maximum() - 60);
        QVERIFY(rig.view->atBottom());
        QVERIFY(!rig.view->newBelow());
        QVERIFY(rig.view->newMessagesButton()->isHidden());
    }

    void newMessagesButtonGoesToTheEnd()
    {
        ListRig rig(history(1, 60));
        rig.userScroll(0);
        rig.h.store->add("c1", {from("m61", 61, grace)});
        settle();
        QVERIFY(rig.view->newBelow());
        QTest::mouseClick(rig.view->newMessagesButton(), Qt::LeftButton);
        // The state changes with the click itself, while the bar may still be on its way; hence
        // these two checks are immediate and the distance is polled.
        QVERIFY(!rig.view->newBelow());
        QVERIFY(rig.view->atBottom());
        QTRY_COMPARE(rig.view->distanceFromBottom(), 0);
    }

    void ownMessageAlwaysGoesToTheEnd()
    {
        ListRig rig(history(1, 60));
        rig.userScroll(0);
        // Holding the link keeps the send open, so the message is still pending during the checks.
        // It must be released before the task is awaited, or the wait could not end.
        rig.h.link->hold = true;
        auto sending = rig.h.store->send("c1", "On my way");
        QVERIFY(rig.h.store->messages("c1").constLast().pending);
        QTRY_COMPARE(rig.view->distanceFromBottom(), 0);
        QVERIFY(!rig.view->newBelow());
        QVERIFY(rig.view->atBottom());
        rig.h.link->release();
        TestSupport::awaitTask(sending);
    }

    // Someone else's message lands above the user's unsent one, which stays last: the list still
    // treats it as arriving at the end.
    void followsWhileAnUnsentMessageIsLast_data()
    {
        QTest::addColumn<QString>("unsent");
        QTest::addColumn<bool>("scrolledUp");
        QTest::newRow("failed, at the end") << "f@x" << false;
        QTest::newRow("failed, scrolled up") << "f@x" << true;
        QTest::newRow("pending, at the end") << "p@x" << false;
        QTest::newRow("pending, scrolled up") << "p@x" << true;
    }
    void followsWhileAnUnsentMessageIsLast()
    {
        QFETCH(QString, unsent);
        QFETCH(bool, scrolledUp);
        QList<Message> messages = history(1, 40);
        Message mine = chatToken(unsent);
        // Half a minute after m40 and so half a minute before m41 arrives. The unsent message must
        // stay last all the same, which shows that its place does not come from its time.
        mine.createdAt = messages.constLast().createdAt.addSecs(30);
        messages.append(mine);
        ListRig rig(messages);
        QCOMPARE(rig.view->distanceFromBottom(), 0);
        if (scrolledUp)
            rig.userScroll(100);
        const int top = rig.view->distanceFromTop();

        rig.h.store->add("c1", {from("m41", 41, grace)});
        QCOMPARE(rig.h.store->messages("c1").constLast().id, mine.id);
        settle();
        if (scrolledUp) {
            QTest::qWait(200);
            QVERIFY(rig.view->newBelow());
            // Measured from the top, because the distance from the end has to grow when a row is
            // added below.
            QCOMPARE(rig.view->distanceFromTop(), top);
        } else {
            QTRY_COMPARE(rig.view->distanceFromBottom(), 0);
            QVERIFY(!rig.view->newBelow());
        }
    }

    void lastMessageGrowingStaysAtTheEnd()
    {
        ListRig rig(history(1, 40));
        // A copy with the same id, so adding it replaces the message instead of appending a second
        // one.
        Message edited = rig.h.store->messages("c1").constLast();
        edited.body = QString("A much longer text now that it was edited. ").repeated(12);
        edited.editedAt = edited.createdAt.addSecs(5);
        rig.h.store->add("c1", {edited});
        settle();
        QCOMPARE(rig.view->distanceFromBottom(), 0);
        // Makes sure the row really grew; otherwise staying at the end would be no test.
        QVERIFY(rig.view->rowGeometry("m40")->height() > 100);
    }

    // Following the end, the newest row stays in view when a row above it grows or shrinks.
    void followingTheEndKeepsTheNewestInView_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("a reaction added") << "reaction";
        QTest::newRow("a message deleted") << "deleted";
        QTest::newRow("a message edited longer") << "edited";
    }
    void followingTheEndKeepsTheNewestInView()
    {
        QFETCH(QString, change);
        ListRig rig(history(1, 40));
        // The row takes its reaction strip from this factory. A fixed 24 point widget is enough to
        // make the row taller once a reaction is there.
        MessageRowParts parts;
        parts.reactions = [](MessageRow &) {
            auto *chips = new QWidget;
            chips->setFixedHeight(24);
            return chips;
        };
        rig.view->setRowParts(parts);
        settle();
        // New row parts can change the layout, so the list is put back at the end before the
        // change under test.
        rig.view->scrollToEnd();
        settle();
        QCOMPARE(rig.view->distanceFromBottom(), 0);
        Message above = rig.h.store->messages("c1").at(37);  // in view, two rows above the newest
        QVERIFY(rig.row(above.id));
        const int before = rig.view->rowGeometry(above.id)->height();
        if (change == "reaction")
            above.reactions = {{QStringLiteral("👍"), 1, {ada}}};
        else if (change == "deleted")
            above.deleted = true, above.body.clear();
        else
            above.body += QString(" and a much longer text that wraps over several lines of the list").repeated(4);
        rig.h.store->add("c1", {above});
        settle();
        // Compares for a difference, not for growth, since a deleted message may shrink its row
        // while the other two cases enlarge it.
        QVERIFY(rig.view->rowGeometry(above.id)->height() != before);
        QCOMPARE(rig.view->distanceFromBottom(), 0);
        const QRect newest = *rig.view->rowGeometry("m40");
        QVERIFY(newest.bottom() < rig.view->viewport()->height());
        QVERIFY(newest.top() >= 0);
    }

    void pagingBackKeepsTheReadingPosition()
    {
        ListRig rig(std::nullopt);
        ChatHarness *h = &rig.h;
        // The query decides the page: before=51, the oldest seq of the first page, gets 1 to 50
        // with nothing older left, and the opening request gets 51 to 100 with more to come.
        h->on("GET /messaging/conversations/c1/messages", [](const HTTPRequest &request) {
            const bool older = request.url.query().contains("before=51");
            return FakeTransport::reply(200, older ? chatPage(history(1, 50), false) : chatPage(history(51, 100), true));
        });
        TestSupport::awaitTask(h->store->openConversation("c1"));
        QTRY_COMPARE(rig.view->distanceFromBottom(), 0);
        QVERIFY(rig.view->findChild<QWidget *>("loadEarlier") == nullptr
                || !rig.view->findChild<QWidget *>("loadEarlier")->isVisible());

        // Holds back just the request for the older page, which keeps the loading state in place
        // long enough to look at it.
        h->transport->hold = [](const HTTPRequest &request) { return request.url.query().contains("before"); };
        rig.userScroll(60);
        QTRY_COMPARE(h->transport->held(), 1);
        QVERIFY(rig.view->loadingOlder());
        QVERIFY(rig.view->findChild<QWidget *>("loadingEarlier")->isVisible());
        // More reports near the top while the page loads ask for nothing more.
        rig.userScroll(20);
        rig.userScroll(40);
        // Two in all: the opening page and one older page, in spite of three scrolls near the top.
        QCOMPARE(h->countOf("GET /messaging/conversations/c1/messages"), 2);

        const QRect anchor = *rig.view->rowGeometry("m51");
        const int visibleTop = anchor.top();
        h->transport->release();
        QTRY_VERIFY(!rig.view->loadingOlder());
        settle();
        QCOMPARE(rig.h.store->messages("c1").size(), 100);
        // Fifty rows have come in above m51, yet it stands where it stood on screen, so the scroll
        // value must have grown by what was added above.
        QCOMPARE(rig.view->rowGeometry("m51")->top(), visibleTop);
        QVERIFY(rig.view->rowGeometry("m50")->bottom() < visibleTop);
        // With nothing older left, the top says where the conversation starts.
        rig.userScroll(0);
        auto *note = rig.view->findChild<QLabel *>("startNote");
        QVERIFY(note && note->isVisible());
        QCOMPARE(note->text(), "This is the start of your conversation with Launch plan.");
    }

    void jumpHighlightsForItsTime()
    {
        QList<Message> messages = history(1, 60);
        // Index 59 is m60, the newest row, so its quote is in view and can be clicked, while m5
        // lies far above and needs a real scroll.
        messages[59].replyToMessageId = "m5";
        ListRig rig(messages);
        MessageRow *reply = rig.row("m60");
        QVERIFY(reply);
        QTest::mouseClick(reply->findChild<QWidget *>("replyQuote"), Qt::LeftButton);
        QCOMPARE(rig.view->highlighted(), std::optional<QString>("m5"));
        // The answered message comes to the middle, highlighted.
        QTRY_VERIFY(rig.row("m5") && rig.row("m5")->isVisible());
        QTRY_VERIFY(std::abs(rig.view->rowGeometry("m5")->center().y() - rig.view->viewport()->height() / 2) < 40);
        QVERIFY(rig.row("m5")->inputs().highlighted);
        // The fade-in is polled in real time, but the highlight ends by the harness timers, so
        // this wait uses up none of its 1.6 s.
        QTRY_COMPARE(rig.row("m5")->highlightLevel(), 1.0);

        rig.h.timers->advance(std::chrono::milliseconds(1000));
        rig.view->jump("m6");
        rig.h.timers->advance(std::chrono::milliseconds(1000));
        // The first jump's time is up, but the second keeps its full 1.6 s.
        QCOMPARE(rig.view->highlighted(), std::optional<QString>("m6"));
        // 1000 + 599 is 1599 ms since the second jump, one short of the end; the last millisecond
        // below ends it.
        rig.h.timers->advance(std::chrono::milliseconds(599));
        QCOMPARE(rig.view->highlighted(), std::optional<QString>("m6"));
        rig.h.timers->advance(std::chrono::milliseconds(1));
        QCOMPARE(rig.view->highlighted(), std::nullopt);
        QVERIFY(!rig.row("m5")->inputs().highlighted);

        // An id without a row moves nothing and still highlights.
        rig.view->scrollToEnd();
        const int value = rig.bar()->value();
        rig.view->jump("gone");
        // Time for a scroll to show itself, had the unknown id started one.
        QTest::qWait(300);
        QCOMPARE(rig.bar()->value(), value);
        QCOMPARE(rig.view->highlighted(), std::optional<QString>("gone"));
    }

    void shortcutsGoToEitherEnd()
    {
        ListRig rig(std::nullopt);
        rig.h.on("GET /messaging/conversations/c1/messages", [](const HTTPRequest &request) {
            const bool older = request.url.query().contains("before");
            return FakeTransport::reply(200, older ? chatPage(history(1, 50), false) : chatPage(history(51, 100), true));
        });
        TestSupport::awaitTask(rig.h.store->openConversation("c1"));
        QTRY_COMPARE(rig.view->distanceFromBottom(), 0);
        // Key shortcuts reach a window only while it is active. The keys go to the host and not to
        // the list, so the list needs no focus of its own.
        rig.host.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&rig.host));

        rig.h.transport->hold = [](const HTTPRequest &request) { return request.url.query().contains("before"); };
        QTest::keyClick(&rig.host, Qt::Key_Up, Qt::ControlModifier);
        // Index 0 is the "top" entry, so index 1 is the first real row, here the day separator,
        // and it sits flush with the upper edge.
        QCOMPARE(rig.view->rowGeometry(rig.view->rowIds().at(1))->top(), 0);
        QVERIFY(!rig.view->atBottom());
        QVERIFY(rig.view->loadingOlder());
        QTRY_COMPARE(rig.h.transport->held(), 1);
        rig.h.transport->release();
        QTRY_VERIFY(!rig.view->loadingOlder());
        settle();
        // Before the page came, the separator was at 0 with m51 right under it. The separator now
        // belongs above m1, but m51 keeps its place, one separator height down.
        QCOMPARE(rig.view->rowGeometry("m51")->top(), rig.view->rowGeometry("day-2024-05-01")->height());

        rig.h.store->add("c1", {from("m101", 101, grace)});
        settle();
        QVERIFY(rig.view->newBelow());
        QTest::keyClick(&rig.host, Qt::Key_Down, Qt::ControlModifier);
        // Compared without polling: the shortcut has to arrive at the end at once, not by a
        // gradual scroll.
        QCOMPARE(rig.view->distanceFromBottom(), 0);
        QVERIFY(rig.view->atBottom());
        QVERIFY(!rig.view->newBelow());
    }

    // The list hands each row the group flag: a sender's run breaks after 300 s, at another
    // sender, after a system note and at a new day, which also gets its separator.
    void rowsStartGroups_data()
    {
        QTest::addColumn<QList<Message>>("messages");
        QTest::addColumn<QStringList>("rows");
        // Local time, unlike history(), so that the day boundaries fall the same way in any time
        // zone. The seq is seconds + 1, which starts at 1 and rises with the time.
        const auto at = [](const QString &id, const QString &sender, int seconds) {
            Message m = chatMessage(id, seconds + 1, sender);
            m.createdAt = QDateTime(QDate(2024, 5, 1), QTime(9, 0)).addSecs(seconds);
            return m;
        };
        Message note = at("n", grace, 20);
        note.system = Message::SystemNote {"joined", {alan}};
        QTest::newRow("300 s apart, one group") << QList<Message> {at("a", grace, 0), at("b", grace, 300)}
                                                << QStringList {"day", "a+", "b"};
        QTest::newRow("301 s apart, two") << QList<Message> {at("a", grace, 0), at("b", grace, 301)}
                                          << QStringList {"day", "a+", "b+"};
        QTest::newRow("another sender") << QList<Message> {at("a", grace, 0), at("b", alan, 10)}
                                        << QStringList {"day", "a+", "b+"};
        // Both messages are Grace's and 21 s apart, which alone would be one group, so the header
        // on b can come only from the note between them.
        QTest::newRow("after a system note")
            << QList<Message> {at("a", grace, 0), note, at("b", grace, 21)} << QStringList {"day", "a+", "note", "b+"};
        QTest::newRow("a new day") << QList<Message> {at("a", grace, 0), at("b", grace, 86'400)}
                                   << QStringList {"day", "a+", "day", "b+"};
    }
    void rowsStartGroups()
    {
        QFETCH(QList<Message>, messages);
        QFETCH(QStringList, rows);
        ListRig rig(messages);
        QStringList shown;
        for (const QString &id : rig.view->rowIds()) {
            QWidget *widget = rig.view->rowWidget(id);
            // The entries at either end of the list are not messages and are left out of the
            // comparison.
            if (id == "top" || id == "bottom")
                continue;
            // These lists are short enough to fit the viewport, so each remaining row must have a
            // visible widget.
            QVERIFY2(widget && widget->isVisible(), qPrintable(id));
            if (qobject_cast<DaySeparator *>(widget))
                shown << "day";
            else if (qobject_cast<SystemNoteRow *>(widget))
                shown << "note";
            else if (auto *row = qobject_cast<MessageRow *>(widget))
                shown << id + (row->inputs().showHeader ? "+" : "");
        }
        QCOMPARE(shown, rows);
    }

    void largerTextMeasuresRowsAgain()
    {
        ListRig rig(history(1, 40));
        const int before = rig.view->rowGeometry("m40")->height();
        rig.navigation.settings()->setTextScale(1.5);
        settle();
        QVERIFY(rig.view->rowGeometry("m40")->height() > before);
        // The widget has to follow the measured height; a stale one would overlap its neighbour or
        // leave a gap.
        QCOMPARE(rig.view->rowWidget("m40")->height(), rig.view->rowGeometry("m40")->height());
        QCOMPARE(rig.view->distanceFromBottom(), 0);
    }

    void rowsGetTheirReceipts()
    {
        Conversation group = launchGroupChat();
        // Grace has read up to seq 10, one short of Ada's m11, so nobody has seen it yet. The
        // event below moves her to 11, which covers it.
        group.readCursors = QList<MemberRead> {{"c1", grace, 10, std::nullopt}};
        QList<Message> messages = history(1, 10);
        messages.append(from("m11", 11, ada));
        ListRig rig(messages, group);
        auto *tick = rig.row("m11")->findChild<ReadReceiptButton *>();
        QVERIFY(tick);
        QCOMPARE(tick->toolTip(), "Sent, not seen yet");
        // m10 is Grace's by the turns in history(), and a receipt goes on Ada's own messages.
        QVERIFY(!rig.row("m10")->findChild<ReadReceiptButton *>());

        rig.h.link->emitEvent(RealtimeEvents::conversationRead, MemberRead {"c1", grace, 11, std::nullopt});
        settle();
        // Looked up again, because the row may have replaced its button and settle() carries out
        // pending deletions, which would leave the old pointer dangling.
        tick = rig.row("m11")->findChild<ReadReceiptButton *>();
        QCOMPARE(tick->toolTip(), "Seen by 1 of 2");
        QCOMPARE(tick->countText(), "1");
    }

    void makesRowsOnlyForWhatIsInView()
    {
        QList<Message> messages = history(1, 10'000);
        // Moves each 97th message one day further than the one before, up to 103 days at index
        // 9991, so many different dates are spread through the list.
        for (int i = 0; i < messages.size(); i += 97)
            messages[i].createdAt = messages[i].createdAt.addDays(i / 97);
        ListRig rig(messages);
        QCOMPARE(rig.view->distanceFromBottom(), 0);
        // Checks the view's own count and also the widgets that really exist under the viewport,
        // so rows that were dropped from the count but not deleted are caught too.
        const auto bounded = [&rig] {
            const int widgets = int(rig.view->viewport()->findChildren<MessageRow *>(Qt::FindDirectChildrenOnly).size());
            return rig.view->liveRowCount() <= 60 && widgets <= 60;
        };
        QVERIFY(bounded());
        // The jumps are far apart, so the rows in view are new at each stop. All four positions
        // are worked out before the first scroll.
        for (const int value : {rig.bar()->maximum() / 2, rig.bar()->maximum() / 3, 0, rig.bar()->maximum()}) {
            rig.userScroll(value);
            QVERIFY2(bounded(), qPrintable(QString::number(rig.view->liveRowCount())));
            // What is in view is made and in place.
            const int at = rig.view->viewport()->height() / 2;
            bool found = false;
            for (const QString &id : rig.view->rowIds()) {
                const QRect geometry = *rig.view->rowGeometry(id);
                // QRect::bottom() is top + height - 1, so both ends are inclusive and adjoining
                // rows do not both claim a point.
                if (geometry.top() <= at && geometry.bottom() >= at) {
                    QVERIFY(rig.view->rowWidget(id) && rig.view->rowWidget(id)->geometry() == geometry);
                    found = true;
                    break;
                }
            }
            // Fails when no row covers the middle, which would mean a hole in the layout; without
            // it the loop could end having checked nothing.
            QVERIFY(found);
        }
    }

    // A change at the end of the list lays out only the rows from the first changed message on;
    // the rows, their heights and tops and the scroll position are those a full build of the same
    // list gives. Changes further up are built afresh.
    void changesAtTheEndMatchAFullBuild_data()
    {
        QTest::addColumn<QList<Message>>("start");
        QTest::addColumn<QList<ArrivalStep>>("steps");
        QTest::addColumn<bool>("scrolledUp");
        QTest::addColumn<bool>("tail");  // laid out from the tail rather than built afresh
        const QList<Message> start = history(1, 40);  // m39 and m40 are Grace's
        const Message last = start.constLast();
        // Always m41, placed by seconds after m40. As m40 is Grace's, sender and distance alone
        // decide whether it joins her group.
        const auto after = [&last](const QString &sender, int seconds) {
            Message m = from("m41", 41, sender);
            m.createdAt = last.createdAt.addSecs(seconds);
            return m;
        };
        Message pending = chatPending("c-1", "c1");
        pending.createdAt = last.createdAt.addSecs(30);
        Message confirmed = after(ada, 31);
        // The shared client id ties the confirmed message to the pending one, so it takes that
        // one's place instead of appearing beside it.
        confirmed.clientMessageId = "c-1";
        Message failed = pending;
        failed.failed = true;
        Message note = after(alan, 60);
        note.system = Message::SystemNote {"joined", {alan}};
        Message grown = last;
        grown.body += QString(" and a much longer text that wraps over several lines of the list").repeated(4);
        QList<Message> answering = start;
        // Index 38 is m39, which here quotes the message below it. When m40 grows, the quote in
        // m39 must change too, although m39 lies above the first changed message.
        answering[38].replyToMessageId = "m40";

        QTest::newRow("same sender within 300 s") << start << QList<ArrivalStep> {{{after(grace, 60)}, {}}} << false << true;
        QTest::newRow("same sender after 300 s") << start << QList<ArrivalStep> {{{after(grace, 301)}, {}}} << false << true;
        QTest::newRow("another sender") << start << QList<ArrivalStep> {{{after(alan, 10)}, {}}} << false << true;
        QTest::newRow("a new day") << start << QList<ArrivalStep> {{{after(grace, 86'400)}, {}}} << false << true;
        QTest::newRow("a system note") << start << QList<ArrivalStep> {{{note}, {}}} << false << true;
        QTest::newRow("own message sent, then confirmed")
            << start << QList<ArrivalStep> {{{pending}, {}}, {{confirmed}, {}}} << false << true;
        // The pending message is 30 s after m40 and Alan's 20 s after it; his goes in between, so
        // the tail to lay out starts above the unsent row.
        QTest::newRow("arrival above an own unsent message")
            << start << QList<ArrivalStep> {{{pending}, {}}, {{after(alan, 20)}, {}}} << false << true;
        QTest::newRow("arrivals while New messages shows")
            << start << QList<ArrivalStep> {{{after(alan, 10)}, {}}, {{from("m42", 42, alan)}, {}}} << true << true;
        QTest::newRow("the last message grows") << start << QList<ArrivalStep> {{{grown}, {}}} << false << true;
        QTest::newRow("a failed message discarded")
            << start << QList<ArrivalStep> {{{failed}, {}}, {{}, failed}} << false << true;
        QTest::newRow("an earlier row answers the changed one")
            << answering << QList<ArrivalStep> {{{grown}, {}}} << false << true;
        // The one case where the change is at the front: 1 to 10 come in above 11 to 40, so a full
        // build is expected.
        QTest::newRow("an older page") << history(11, 40) << QList<ArrivalStep> {{history(1, 10), {}}} << false << false;
    }
    void changesAtTheEndMatchAFullBuild()
    {
        QFETCH(QList<Message>, start);
        QFETCH(QList<ArrivalStep>, steps);
        QFETCH(bool, scrolledUp);
        QFETCH(bool, tail);
        ListRig rig(start);
        if (scrolledUp)
            rig.userScroll(rig.bar()->maximum() - 300);
        Conversation conversation = launchGroupChat();
        for (const ArrivalStep &step : steps) {
            // Read before each step; whether the count moves tells which of the two ways of laying
            // out was taken.
            const int builds = rig.view->fullBuilds();
            if (step.discard)
                rig.h.store->discard(*step.discard);
            else
                rig.h.store->add("c1", step.add);
            QCOMPARE(rig.view->fullBuilds() == builds, tail);
            // Taken with no events handled since the change, so it is the direct result of the
            // step and not something corrected by later work.
            const ListShape changed = shapeOf(*rig.view);
            QVERIFY(changed.rows == ChatLayout::rows(rig.h.store->messages("c1")));

            // A changed conversation record builds every row again.
            conversation.unreadCount += 1;
            // Raised in each round, so the record always differs from the one the view holds.
            rig.view->setConversation(conversation);
            // Guards the comparison: without a fresh build here the shape would be compared with
            // itself.
            QVERIFY(rig.view->fullBuilds() > builds);
            const ListShape full = shapeOf(*rig.view);
            QCOMPARE(changed.ids, full.ids);
            QCOMPARE(changed.geometry, full.geometry);
            QCOMPARE(changed.quotes, full.quotes);
            QCOMPARE(changed.value, full.value);
            QCOMPARE(changed.contentHeight, full.contentHeight);
            settle();
        }
        if (scrolledUp) {
            QVERIFY(rig.view->newBelow());
            QVERIFY(rig.view->newMessagesButton()->isVisible());
        } else {
            QTRY_COMPARE(rig.view->distanceFromBottom(), 0);
        }
    }

    void moderationRight_data()
    {
        QTest::addColumn<ConversationKind>("kind");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("permission");
        QTest::addColumn<bool>("moderates");
        QTest::newRow("owner of a group") << ConversationKind::group << "owner" << false << true;
        QTest::newRow("member of a group with the permission") << ConversationKind::group << "member" << true << false;
        QTest::newRow("member of a channel with the permission") << ConversationKind::channel << "member" << true << true;
        QTest::newRow("member of a channel") << ConversationKind::channel << "member" << false << false;
    }
    void moderationRight()
    {
        QFETCH(ConversationKind, kind);
        QFETCH(QString, role);
        QFETCH(bool, permission);
        QFETCH(bool, moderates);
        Conversation conversation = chatConversation("c1", kind);
        ConversationMember me = chatMember(ada, "Ada");
        me.role = role;
        // Ada stands second on purpose of the lookup: her role has to be found by user id, and
        // taking the first member would give Grace's.
        conversation.members = QList<ConversationMember> {chatMember(grace, "Grace"), me};
        OrganizationContext context;
        // Without this the context has no permissions, so the owner's row shows that the role is
        // enough by itself. The two member rows with the permission show that it counts in a
        // channel and not in a group.
        if (permission)
            context.permissions = QStringList {"messaging.use", "messaging.channels.manage"};
        QCOMPARE(MessagesView::canModerate(conversation, ada, context), moderates);
    }
};

// The test class is declared in this source file and not in a header, so its moc output has to be
// included after it.
IVRA_TEST(TestMessagesView)
#include "tst_messagesview.moc"
