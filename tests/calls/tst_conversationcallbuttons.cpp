// The call controls of a conversation's header over a chat store and a call store.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "CallRig.h"
#include "SignedInSession.h"
#include "calls/ConversationCallButtons.h"
#include "calls/ScheduleCall.h"
#include "chat/ChatFixture.h"
#include "support/TestMain.h"
#include "support/Wait.h"

namespace {

// Builds the buttons over a loaded call config and a chat store that already has the conversation,
// both in place before the constructor runs. `buttons` is declared after the stores it points to,
// and so goes away first.
struct ButtonsRig {
    // `permissions`: the user's in the organization; none: no organization context.
    explicit ButtonsRig(Conversation conversation, bool enabled = true,
                        std::optional<QStringList> permissions = QStringList {QStringLiteral("calendar.use")})
        : session(permissions)
    {
        calls.on(QStringLiteral("GET /messaging/calls/config"),
                 data(QJsonObject {{QStringLiteral("enabled"), enabled}}));
        TestSupport::awaitTask(calls.store->loadConfig());
        chat.startWith({conversation});
        buttons = std::make_unique<ConversationCallButtons>(calls.store.get(), chat.store.get(), session.store(),
                                                            conversation.id, [this] { ++shown; });
        // isVisible() is false for a child of a hidden widget, so without this the checks of
        // single buttons would mean nothing.
        buttons->show();
    }
    // The buttons are looked up by object name, and findChild gives null for a name that is gone,
    // so renaming one in the widget must be followed here.
    QToolButton *voice() const { return buttons->findChild<QToolButton *>(QStringLiteral("voiceCall")); }
    QToolButton *video() const { return buttons->findChild<QToolButton *>(QStringLiteral("videoCall")); }
    QPushButton *join() const { return buttons->findChild<QPushButton *>(QStringLiteral("joinCall")); }
    QToolButton *schedule() const { return buttons->findChild<QToolButton *>(QStringLiteral("scheduleCall")); }
    QLabel *error() const { return buttons->findChild<QLabel *>(QStringLiteral("callError")); }

    SignedInSession session;
    CallRig calls;
    ChatHarness chat;
    std::unique_ptr<ConversationCallButtons> buttons;
    // How often the buttons ran their callback, which happens when a call is started or joined.
    int shown = 0;
};

// The id c1 appears in the request paths below, and the name in the call's title and in the
// sheet's "Call: Launch". `members` counts the user too, so 1 is a group with nobody to call.
Conversation conversationOf(ConversationKind kind, qint64 members)
{
    Conversation conversation = chatConversation(QStringLiteral("c1"), kind);
    conversation.name = QStringLiteral("Launch");
    conversation.memberCount = members;
    return conversation;
}

} // namespace

Q_DECLARE_METATYPE(ConversationKind)
Q_DECLARE_METATYPE(std::optional<QStringList>)

class TestConversationCallButtons : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A group needs someone else in it and at most 16 members: 16 is the last size with buttons
    // and 17 the first without. A channel gets none even with 5 members, and switching calls off
    // in the config hides them for a direct conversation as well.
    void shown_data()
    {
        QTest::addColumn<ConversationKind>("kind");
        QTest::addColumn<qint64>("members");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("shown");
        QTest::newRow("direct") << ConversationKind::direct << qint64(2) << true << true;
        QTest::newRow("group of 16") << ConversationKind::group << qint64(16) << true << true;
        QTest::newRow("group of 17") << ConversationKind::group << qint64(17) << true << false;
        QTest::newRow("alone") << ConversationKind::group << qint64(1) << true << false;
        QTest::newRow("channel") << ConversationKind::channel << qint64(5) << true << false;
        QTest::newRow("calls off") << ConversationKind::direct << qint64(2) << false << false;
    }
    void shown()
    {
        QFETCH(ConversationKind, kind);
        QFETCH(qint64, members);
        QFETCH(bool, enabled);
        QFETCH(bool, shown);
        ButtonsRig rig(conversationOf(kind, members), enabled);
        // Voice or join, since one takes the other's place; when the row expects nothing, neither
        // may show.
        QCOMPARE(rig.voice()->isVisible() || rig.join()->isVisible(), shown);
        QCOMPARE(rig.schedule()->isVisible(), shown);
        if (shown) {
            QVERIFY(rig.voice()->isVisible() && rig.voice()->isEnabled());
            QVERIFY(rig.video()->isVisible());
            QVERIFY(!rig.join()->isVisible());
        }
    }

    // An absent list is a case of its own: with no organization there are no permissions to look
    // in, and the button hides just as without calendar.use.
    void scheduleButton_data()
    {
        QTest::addColumn<std::optional<QStringList>>("permissions");
        QTest::addColumn<bool>("shown");
        QTest::newRow("calendar.use") << std::optional(QStringList {"messaging.use", "calendar.use"}) << true;
        QTest::newRow("without calendar.use") << std::optional(QStringList {"messaging.use"}) << false;
        QTest::newRow("no organization context") << std::optional<QStringList>() << false;
    }
    void scheduleButton()
    {
        QFETCH(std::optional<QStringList>, permissions);
        QFETCH(bool, shown);
        ButtonsRig rig(conversationOf(ConversationKind::group, 3), true, permissions);
        QCOMPARE(rig.schedule()->isVisible(), shown);
        // The permission governs scheduling only; the voice button stays.
        QVERIFY(rig.voice()->isVisible());
        if (!shown)
            return;
        QCOMPARE(rig.schedule()->property("symbol").toString(), QStringLiteral("calendar.badge.plus"));
        QCOMPARE(rig.schedule()->toolTip(), QStringLiteral("Schedule a call"));
        // In a call elsewhere it stays enabled; it opens the sheet for this conversation, once.
        rig.calls.live(makeCall(QStringLiteral("k2"), QStringLiteral("active"), bo, QStringLiteral("c2")));
        QVERIFY(rig.schedule()->isEnabled());
        rig.schedule()->click();
        // The second click finds the sheet already open and must not add another, which the count
        // of 1 checks over the whole window.
        rig.schedule()->click();
        QVERIFY(rig.buttons->scheduling());
        QCOMPARE(rig.buttons->window()->findChildren<ScheduleCall *>().size(), 1);
        QCOMPARE(rig.buttons->scheduling()->findChild<QLineEdit *>(QStringLiteral("title"))->text(),
                 QStringLiteral("Call: Launch"));
    }

    // A call running in the conversation is joined, with the camera; in it, the buttons rest.
    void runningCall()
    {
        ButtonsRig rig(conversationOf(ConversationKind::group, 3));
        Call call = makeCall(QStringLiteral("k1"), QStringLiteral("active"));
        // The call itself is audio, yet withCamera below is true: the camera goes with the join
        // and not with the call's kind.
        call.kind = QStringLiteral("audio");
        rig.calls.store->update(call);
        QVERIFY(rig.join()->isVisible() && rig.join()->isEnabled());
        QCOMPARE(rig.join()->property("symbol").toString(), QStringLiteral("phone.fill"));
        QVERIFY(!rig.voice()->isVisible());

        rig.calls.on(QStringLiteral("POST /messaging/calls/k1/join"), joinData(call));
        rig.join()->click();
        QCOMPARE(rig.shown, 1);
        // Read without waiting: the view must be there when click() returns.
        QVERIFY(rig.calls.store->view());
        QCOMPARE(rig.calls.store->view()->title, QStringLiteral("Launch"));
        QVERIFY(rig.calls.store->view()->withCamera);
        QVERIFY(rig.voice()->isVisible() && !rig.voice()->isEnabled());
        QVERIFY(!rig.video()->isEnabled());
        QVERIFY(!rig.join()->isVisible());
    }

    // The user is in k2 of conversation c2 before k1 appears here. The button shows that a call
    // runs, but stays disabled, as joining would mean being in two calls.
    void joinWhileInAnotherCall()
    {
        ButtonsRig rig(conversationOf(ConversationKind::group, 3));
        const Call other = makeCall(QStringLiteral("k2"), QStringLiteral("active"), bo, QStringLiteral("c2"));
        rig.calls.on(QStringLiteral("POST /messaging/calls/k2/join"), joinData(other));
        rig.calls.store->join(other, QStringLiteral("Other"), false);
        rig.calls.store->update(makeCall(QStringLiteral("k1"), QStringLiteral("active")));
        QVERIFY(rig.join()->isVisible());
        QVERIFY(!rig.join()->isEnabled());
    }

    // A refused start shows the server's text; the next start clears it before it is sent.
    void failedStart()
    {
        ButtonsRig rig(conversationOf(ConversationKind::direct, 2));
        rig.calls.fail(QStringLiteral("POST /messaging/conversations/c1/calls"), 409);
        rig.voice()->click();
        // The callback runs on the click, before the answer is known, so a refused start counts as
        // well.
        QCOMPARE(rig.shown, 1);
        QTRY_COMPARE(rig.error()->text(), QStringLiteral("Refused by the server."));
        QVERIFY(rig.error()->isVisible());
        QCOMPARE(rig.calls.bodyOf(QStringLiteral("POST /messaging/conversations/c1/calls")).value("kind").toString(),
                 QStringLiteral("audio"));
        rig.video()->click();
        // Checked without running the event loop, so the empty text comes from the click itself
        // and not from a later answer.
        QVERIFY(rig.error()->text().isEmpty());
        // Counts both starts, audio and video; the body read next is that of the later one.
        QTRY_COMPARE(rig.calls.count(QStringLiteral("POST /messaging/conversations/c1/calls")), 2);
        QCOMPARE(rig.calls.bodyOf(QStringLiteral("POST /messaging/conversations/c1/calls")).value("kind").toString(),
                 QStringLiteral("video"));
    }
};

IVRA_TEST(TestConversationCallButtons)
#include "tst_conversationcallbuttons.moc"
