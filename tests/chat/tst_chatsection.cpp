/*
 * Checks which widgets a ChatSection holds as permissions, settings, the selected conversation and
 * the store change. Tests mostly act on the FakeNavigation and then look at the section, which
 * creates and destroys its list, handle, conversation view, placeholder and gate in response. The
 * list's width travels through the navigation's defaults under "chatListWidth", where drags write
 * it and a rebuilt list finds it again. Session adds a signed-in account with chosen permissions;
 * without one the section has no permissions to go by.
 */
#include <QJsonArray>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include "ChatFixture.h"
#include "FakeNavigation.h"
#include "chat/ChatList.h"
#include "chat/ChatSection.h"
#include "chat/ConversationView.h"
#include "chat/ResizeHandle.h"
#include "support/SessionRig.h"
#include "support/TestMain.h"
#include "support/Wait.h"
#include "viewkit/SearchField.h"

namespace {

// A session in organization "Organization o1" with these permissions.
struct Session {
    // Read by the server override on each request, not copied into it. A test can change the list
    // and call reload() on the store to have the session see the new permissions.
    QStringList permissions;
    SessionRig rig;

    explicit Session(QStringList granted) : permissions(std::move(granted))
    {
        rig.server.addUser(QStringLiteral("u1"), {FakeServer::organization(QStringLiteral("o1"))});
        // Captures this, so a Session must stay where it was built. Returning std::nullopt leaves
        // other requests to the fake server's usual handling.
        rig.server.override = [this](const HTTPRequest &request) -> std::optional<HTTPReply> {
            if (!request.url.path().endsWith(QStringLiteral("/organizations/current")))
                return std::nullopt;
            return FakeServer::data(QJsonObject {
                {QStringLiteral("organization"), JSON::write(FakeServer::organization(QStringLiteral("o1")))},
                {QStringLiteral("membership"), QJsonObject {{QStringLiteral("kind"), QStringLiteral("member")}}},
                {QStringLiteral("permissions"), QJsonArray::fromStringList(permissions)}});
        };
        // The account has to be stored, and the override in place, before restore() runs, because
        // restoring is what signs in and loads the permissions.
        rig.setStored({QStringLiteral("u1"), {rig.account(QStringLiteral("u1"), QStringLiteral("o1"))}});
        TestSupport::awaitTask(rig.store.restore());
    }
};

// A section over a started store, in a window wide enough for the list and the pane.
struct Sectioned {
    // The order of these members matters: they are destroyed from the bottom up, so the section
    // goes before the navigation it points to, and the navigation before the harness that owns its
    // store.
    ChatHarness harness;
    FakeNavigation navigation;
    std::unique_ptr<ChatSection> section;

    explicit Sectioned(SessionStore *session = nullptr, std::optional<double> storedWidth = std::nullopt)
        : navigation(nullptr, session)
    {
        harness.startWith({chatConversation(QStringLiteral("c1")), chatConversation(QStringLiteral("c2"))});
        navigation.setChat(harness.store.get());
        // Written before the section is built, so the width is there when the section first needs
        // it. Without a value the key stays unset, as on a first launch.
        if (storedWidth)
            navigation.defaults().setValue(QStringLiteral("chatListWidth"), *storedWidth);
        section = std::make_unique<ChatSection>(&navigation);
        section->resize(1100, 700);
    }
    // The width belongs to the list's parent widget. There must be a list to ask, so this can't be
    // called while the gate shows or the list is hidden.
    int columnWidth() const { return section->list()->parentWidget()->width(); }
    double stored() { return navigation.defaults().value(QStringLiteral("chatListWidth")).toDouble(); }
};

} // namespace

class TestChatSection : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void withoutTheChatPermissionOnlyTheGateShows()
    {
        // A permission that has nothing to do with chat: the session is valid and loaded, it just
        // lacks "messaging.use".
        Session session({QStringLiteral("calendar.use")});
        Sectioned shown(&session.rig.store);
        ChatSection *section = shown.section.get();
        QVERIFY(!section->allowed());
        QVERIFY(section->gate());
        QCOMPARE(section->gate()->findChild<QLabel *>(QStringLiteral("title"))->text(),
                 QStringLiteral("Chat isn't available to you here"));
        QCOMPARE(section->gate()->findChild<QLabel *>(QStringLiteral("line"))->text(),
                 QStringLiteral("Ask an administrator of Organization o1 for access."));
        QCOMPARE(section->gate()->findChild<QLabel *>(QStringLiteral("symbol"))->property("symbol").toString(),
                 QStringLiteral("bubble.left.and.exclamationmark.bubble.right"));
        // The widgets must not exist at all; one that was merely hidden would still be found here.
        QVERIFY(section->findChildren<ChatList *>().isEmpty());
        QVERIFY(section->findChildren<ResizeHandle *>().isEmpty());
        QVERIFY(section->findChildren<ConversationView *>().isEmpty());
        // Choosing a conversation behind the gate builds no view, but the navigation keeps the
        // choice: once the permission arrives, the view for c1 appears without choosing again.
        shown.navigation.setConversationId(QStringLiteral("c1"));
        QVERIFY(section->findChildren<ConversationView *>().isEmpty());

        // The permission granted: the chat comes, the gate goes.
        session.permissions = {QStringLiteral("messaging.use")};
        // Changing the list alone does nothing; the reload fetches it from the server, and the
        // section reacts to the result.
        TestSupport::awaitTask(session.rig.store.reload());
        QVERIFY(section->allowed());
        QVERIFY(!section->gate());
        QVERIFY(section->list());
        QCOMPARE(section->conversation()->conversationId(), QStringLiteral("c1"));
    }

    void withoutAContextTheChatShows()
    {
        // No session store means no permissions to check, and the section then shows the chat
        // instead of the gate.
        Sectioned shown;
        QVERIFY(shown.section->allowed());
        QVERIFY(!shown.section->gate());
        QVERIFY(shown.section->list());
        QVERIFY(shown.section->handle());
        QVERIFY(shown.section->placeholder());
    }

    void listWidthFromTheSettings_data()
    {
        QTest::addColumn<std::optional<double>>("stored");
        QTest::addColumn<int>("width");
        QTest::newRow("first launch") << std::optional<double>() << 300;
        QTest::newRow("stored") << std::optional(352.0) << 352;
        QTest::newRow("outside the range, used as it is") << std::optional(600.0) << 600;
    }

    void listWidthFromTheSettings()
    {
        QFETCH(std::optional<double>, stored);
        QFETCH(int, width);
        Sectioned shown(nullptr, stored);
        shown.section->show();
        // The widths are compared once the window is really on screen and its layout has been
        // applied.
        QVERIFY(QTest::qWaitForWindowExposed(shown.section.get()));
        QCOMPARE(shown.columnWidth(), width);
        QCOMPARE(shown.section->listWidth(), double(width));
        // Holds even for the widest case: 600 for the list and 1 for the handle leave 499 of the
        // window's 1100.
        QVERIFY(shown.section->findChild<QWidget *>(QStringLiteral("chatPane"))->width() >= 420);
    }

    // Each drag is a list of pointer positions after a press at x = 500.
    void dragsMeasureFromTheirStart_data()
    {
        QTest::addColumn<double>("initial");
        QTest::addColumn<QList<double>>("moves");
        QTest::addColumn<QList<double>>("widths");  // the stored width after each move
        // Each width is the starting width plus the distance from x = 500, limited to 240 to 460.
        // For 540 that is 300 + 40 = 340, for 470 it is 300 - 30 = 270.
        QTest::newRow("follows the pointer") << 300.0 << QList<double> {510, 540, 470} << QList<double> {310, 340, 270};
        QTest::newRow("stops at either end") << 300.0 << QList<double> {100, 900} << QList<double> {240, 460};
        // Position 0 would give -200 and stops at 240. Moving to 450 then gives 300 - 50 = 250,
        // because the distance counts from the press and not from the limited width.
        QTest::newRow("back within the same drag") << 300.0 << QList<double> {0, 450} << QList<double> {240, 250};
        // The start is the true 600, not 460: moving to 400 gives 500, which is still over the
        // limit.
        QTest::newRow("from a stored width outside the range")
            << 600.0 << QList<double> {501, 400} << QList<double> {460, 460};
        // Half a point leaves the stored 300 untouched, and so does returning to the press
        // position.
        QTest::newRow("less than a point is no drag") << 300.0 << QList<double> {500.5, 500} << QList<double> {300, 300};
    }

    void dragsMeasureFromTheirStart()
    {
        QFETCH(double, initial);
        QFETCH(QList<double>, moves);
        QFETCH(QList<double>, widths);
        Sectioned shown(nullptr, initial);
        ResizeHandle *handle = shown.section->handle();
        handle->dragPressed({500, 300});
        for (qsizetype i = 0; i < moves.size(); ++i) {
            handle->dragMoved({moves.at(i), 300});
            // The width is stored with every move, not only on release, and the column follows at
            // once.
            QCOMPARE(shown.stored(), widths.at(i));
            QCOMPARE(shown.columnWidth(), int(widths.at(i)));
        }
        handle->dragReleased();
        // The start exists only during a drag; clearing it on release lets the next press measure
        // afresh.
        QCOMPARE(handle->start(), std::nullopt);

        // The next drag starts from where the last one left the width.
        handle->dragPressed({200, 0});
        handle->dragMoved({210, 0});
        // A move of 10 is added to the last width. After 270 that gives 280; after 460 the limit
        // holds it at 460.
        QCOMPARE(shown.stored(), std::clamp(widths.last() + 10, 240.0, 460.0));
    }

    void theHandleTakesThePointerAroundItsLine()
    {
        Sectioned shown;
        shown.section->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown.section.get()));
        ResizeHandle *handle = shown.section->handle();
        QWidget *hit = handle->hitArea();
        QCOMPARE(handle->width(), 1);
        // The visible line is 1 wide, but a separate widget of 9 takes the pointer, reaching 4 to
        // either side of it.
        QCOMPARE(hit->width(), 9);
        QCOMPARE(hit->geometry().center().x(), handle->geometry().center().x());
        QCOMPARE(hit->cursor().shape(), Qt::SplitHCursor);

        // Local x = 4 is the middle of the hit area, right on the line. Moving to 44 is a drag of
        // 40 from the default width: 300 + 40 = 340.
        QTest::mousePress(hit, Qt::LeftButton, {}, QPoint(4, 100));
        QTest::mouseMove(hit, QPoint(44, 100));
        QTest::mouseRelease(hit, Qt::LeftButton, {}, QPoint(44, 100));
        QCOMPARE(shown.stored(), 340.0);
        // The layout may follow a little later than the stored value, so the column and the hit
        // area are given time to catch up.
        QTRY_COMPARE(shown.columnWidth(), 340);
        QTRY_COMPARE(hit->geometry().center().x(), handle->geometry().center().x());
    }

    void hidingTheListRemovesTheHandle()
    {
        Sectioned shown(nullptr, 320.0);
        // The filter marks this particular list: after hiding and showing, an empty filter proves
        // that a new one was built, while the width comes back from the settings.
        shown.section->list()->setFilter(QStringLiteral("Name"));
        shown.navigation.setShowChatList(false);
        QVERIFY(!shown.section->list());
        QVERIFY(!shown.section->handle());
        QVERIFY(shown.section->findChildren<ChatList *>().isEmpty());
        QVERIFY(shown.section->findChildren<ResizeHandle *>().isEmpty());

        shown.navigation.setShowChatList(true);
        QVERIFY(shown.section->handle());
        QCOMPARE(shown.section->list()->filter(), QString());
        QCOMPARE(shown.columnWidth(), 320);
    }

    void eachConversationGetsAViewOfItsOwn()
    {
        Sectioned shown;
        QVERIFY(shown.section->placeholder());
        shown.navigation.setConversationId(QStringLiteral("c1"));
        // A QPointer turns null when its object is deleted, so the check after the switch shows
        // that the old view is gone at once, before the event loop runs again.
        QPointer<ConversationView> first = shown.section->conversation();
        QCOMPARE(first->conversationId(), QStringLiteral("c1"));
        QVERIFY(!shown.section->placeholder());

        shown.navigation.setConversationId(QStringLiteral("c2"));
        QVERIFY(!first);
        QCOMPARE(shown.section->conversation()->conversationId(), QStringLiteral("c2"));
        QCOMPARE(shown.section->findChildren<ConversationView *>().size(), 1);

        // Without a conversation the placeholder returns, and its button asks the navigation for a
        // new chat, which the fake records.
        shown.navigation.setConversationId(std::nullopt);
        QVERIFY(!shown.section->conversation());
        shown.section->placeholder()->findChild<QPushButton *>(QStringLiteral("newChat"))->click();
        QCOMPARE(shown.navigation.newChats, QList<std::optional<ChatNavigation::NewChatMode>> {ChatNavigation::NewChatMode::chat});
    }

    void aNewStoreGetsANewList()
    {
        Sectioned shown;
        shown.navigation.setConversationId(QStringLiteral("c1"));
        QPointer<ChatList> list = shown.section->list();
        QPointer<ConversationView> view = shown.section->conversation();
        list->setFilter(QStringLiteral("old"));

        // Declared after shown and so destroyed before it. That is why the test ends by handing
        // the first store back: otherwise the section would outlive the store it uses.
        ChatHarness other;
        other.startWith({chatConversation(QStringLiteral("c9"))});
        shown.navigation.setChat(other.store.get());
        QVERIFY(!list);
        QVERIFY(!view);
        QCOMPARE(shown.section->list()->filter(), QString());
        QCOMPARE(shown.section->list()->shown().first().id, QStringLiteral("c9"));
        // The selection belongs to the navigation and survives the change of store: the view is a
        // new one, but for the same id.
        QCOMPARE(shown.section->conversation()->conversationId(), QStringLiteral("c1"));
        shown.navigation.setChat(shown.harness.store.get());
    }

    void theKeyboardReachesTheFilterAndTheList()
    {
        Sectioned shown;
        shown.section->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown.section.get()));
        ChatList *list = shown.section->list();
        list->filterField()->setFocus();
        QTRY_VERIFY(list->filterField()->hasFocus());
        // Tab goes to whichever widget holds the focus at that moment, and must land on the list
        // with no other stop in between.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(list->listView()));
        QTest::keyClick(list->listView(), Qt::Key_Down);
        // Moving the selection with the arrow key is enough to navigate; no Return is needed, and
        // one key press makes one navigation.
        QTRY_COMPARE(shown.navigation.went->size(), 1);
    }
};

IVRA_TEST(TestChatSection)
#include "tst_chatsection.moc"
