// The calls section: which content it shows, its rows and the buttons that follow the call.
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include "HistoryRig.h"
#include "calls/CallsTab.h"
#include "calls/NewCallSheet.h"
#include "support/TestMain.h"
#include "viewkit/ErrorText.h"
#include "viewkit/StatusDot.h"
#include "viewkit/Theme.h"

namespace {

// Builds a CallsTab over the stores of a HistoryRig and reads it back through object names, the
// current stacked page and the rows' itemId property, so the tests judge what the tab shows. A
// test that needs entries or a failure sets rig.serve before open() or load(), since that function
// answers the history request. Later steps change the reply, the filter or the call store and read
// the same tab again.
struct TabRig {
    explicit TabRig(bool enabled = true) : rig(enabled)
    {
        // The callback captures this, so a TabRig has to stay at the address where it was built.
        tab = std::make_unique<CallsTab>(rig.calls.store.get(), rig.chat.store.get(), [this] { ++rig.shown; }, nullptr);
        tab->resize(700, 600);
    }
    void open()
    {
        tab->show();
        // Runs the event loop until the first load has ended. A timeout returns from open() alone,
        // so the caller's next checks still run.
        QTRY_VERIFY(!tab->history()->loading());
    }
    QWidget *page() const { return tab->findChild<QStackedWidget *>()->currentWidget(); }
    // Gives a null string when another page is current, so the label is looked up only on the page
    // that has it.
    QString placeholder() const
    {
        return page()->objectName() == QLatin1StringView("placeholder")
                   ? page()->findChild<QLabel *>(QStringLiteral("placeholderText"))->text()
                   : QString();
    }
    // Finds a row by its entry id, whatever its position, and gives null when there is none. Look
    // a row up again after a wait rather than keep the pointer.
    QWidget *row(const QString &id) const
    {
        for (QWidget *row : tab->findChildren<QWidget *>(QStringLiteral("callRow")))
            if (row->property("itemId").toString() == id)
                return row;
        return nullptr;
    }
    QPushButton *button(const QString &name) const { return tab->findChild<QPushButton *>(name); }

    // Declared before the tab, so the tab is destroyed first, while the stores it points to still
    // exist.
    HistoryRig rig;
    std::unique_ptr<CallsTab> tab;
};

} // namespace

class TestCallsTab : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Calls off wins over everything; an empty history and an empty filter have their own text.
    void placeholders()
    {
        {
            TabRig off(false);
            off.rig.serve = [](const QUrlQuery &) { return historyReply(entries(3)); };
            off.open();
            // The three entries did load, so the text below cannot come from an empty history.
            QCOMPARE(off.tab->history()->items().size(), 3);
            QCOMPARE(off.placeholder(), CallsTab::callsOff);
            QVERIFY(!off.button(QStringLiteral("newCall"))->isEnabled());
        }
        TabRig s;
        s.open();
        QCOMPARE(s.placeholder(), CallsTab::noCalls);
        QVERIFY(s.button(QStringLiteral("newCall"))->isEnabled());

        QList<CallHistoryItem> page = entries(30);
        page[5].missed = true;
        // The list is captured by reference: changing page[5] later changes the next reply without
        // setting serve again.
        s.rig.serve = [&page](const QUrlQuery &) { return historyReply(page); };
        TestSupport::awaitTask(s.tab->history()->load(true));
        QCOMPARE(s.page()->objectName(), QStringLiteral("history"));
        QTRY_VERIFY(s.button(QStringLiteral("loadMore"))->isVisible());
        // The filter shows the missed entry alone, without "Load more".
        s.tab->findChild<QAbstractButton *>(QStringLiteral("missed"))->click();
        // findChildren also finds hidden widgets, so the other 29 rows must be gone from the tree
        // right after the click.
        QCOMPARE(s.tab->findChildren<QWidget *>(QStringLiteral("callRow")).size(), 1);
        QVERIFY(!s.button(QStringLiteral("loadMore")));
        page[5].missed = false;
        TestSupport::awaitTask(s.tab->history()->load(true));
        // The filter is still on and all 30 entries are now answered ones, so the text is the
        // filter's and not the one for an empty history.
        QCOMPARE(s.placeholder(), CallsTab::noMissedCalls);
    }

    // A failed first load offers "Try again", which shows the spinner until the reply comes.
    void tryAgain()
    {
        TabRig s;
        s.rig.serve = [](const QUrlQuery &) {
            return FakeTransport::reply(500, R"({"error":{"code":"DOWN","message":"History is down."}})");
        };
        s.open();
        QCOMPARE(s.page()->objectName(), QStringLiteral("failure"));
        QCOMPARE(s.tab->findChild<ErrorText *>(QStringLiteral("error"))->text(), QStringLiteral("History is down."));
        s.rig.serve = [](const QUrlQuery &) { return historyReply(entries(2)); };
        // Holds the reply back, so the loading page is still there when it is checked.
        s.rig.calls.transport->hold = [](const HTTPRequest &) { return true; };
        s.button(QStringLiteral("tryAgain"))->click();
        QCOMPARE(s.page()->objectName(), QStringLiteral("loading"));
        s.rig.calls.transport->hold = nullptr;
        s.rig.calls.transport->release();
        QTRY_COMPARE(s.page()->objectName(), QStringLiteral("history"));
    }

    // A row: kind, title with the peer's presence, direction and detail, and a call-back button
    // that needs a conversation and no open call.
    void rows()
    {
        TabRig s;
        // Three cases: a missed audio call from someone else, an own video call that nobody took,
        // and an entry whose conversation has no name to show.
        CallHistoryItem missed = entry("m", base, "dm-grace", true);
        missed.kind = QStringLiteral("audio");
        CallHistoryItem mine = entry("o", base.addSecs(-60), "grp-launch", false, 0);
        mine.startedByUserId = QStringLiteral("user-ada");
        s.rig.serve = [=](const QUrlQuery &) { return historyReply({missed, mine, entry("g", base.addSecs(-120), "gone")}); };
        s.rig.chat.link->answer = [](const QString &, const JSONValue &) {
            return JSONValue(JSONValue::Object {{QStringLiteral("user-grace"), QStringLiteral("online")}});
        };
        s.open();

        QWidget *first = s.row(QStringLiteral("m"));
        QCOMPARE(first->findChild<QLabel *>(QStringLiteral("kind"))->property("symbol").toString(), QStringLiteral("phone.fill"));
        QCOMPARE(first->findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("Grace Hopper"));
        QCOMPARE(first->findChild<QLabel *>(QStringLiteral("detail"))->text(), QStringLiteral("Missed voice call"));
        QCOMPARE(first->findChild<QLabel *>(QStringLiteral("direction"))->property("symbol").toString(),
                 QStringLiteral("arrow.down.left"));
        // Presence comes from the chat link and not with the history, so the dot is polled.
        QTRY_COMPARE(s.row(QStringLiteral("m"))->findChild<StatusDot *>()->state(), std::optional(PresenceState::online));
        QCOMPARE(s.row(QStringLiteral("m"))->findChild<QLabel *>(QStringLiteral("title"))->palette().color(QPalette::WindowText),
                 Theme::color(Theme::SystemColor::red, s.tab->palette()));

        QWidget *outgoing = s.row(QStringLiteral("o"));
        QCOMPARE(outgoing->findChild<QLabel *>(QStringLiteral("detail"))->text(), QStringLiteral("Video call · not answered"));
        QCOMPARE(outgoing->findChild<QLabel *>(QStringLiteral("direction"))->property("symbol").toString(),
                 QStringLiteral("arrow.up.right"));
        // The group row does have a dot widget, but without a state, as there is no single peer.
        QVERIFY(!outgoing->findChild<StatusDot *>()->state());
        auto *callBack = outgoing->findChild<QToolButton *>(QStringLiteral("callBack"));
        QCOMPARE(callBack->property("symbol").toString(), QStringLiteral("video"));
        QVERIFY(callBack->isEnabled());

        QWidget *unnamed = s.row(QStringLiteral("g"));
        QCOMPARE(unnamed->findChild<QLabel *>(QStringLiteral("title"))->text(), QStringLiteral("Conversation"));
        QVERIFY(!unnamed->findChild<QToolButton *>(QStringLiteral("callBack"))->isEnabled());

        // While a call window is open, nothing starts another call.
        const Call call = makeCall(QStringLiteral("k1"), QStringLiteral("active"), bo, QStringLiteral("dm-grace"));
        s.rig.calls.on(QStringLiteral("POST /messaging/calls/k1/join"), joinData(call));
        // The checks follow without a wait, so the buttons must be off as soon as join() returns.
        // The button of row "o" was enabled above, which leaves the open call as the reason.
        s.rig.calls.store->join(call, QStringLiteral("Grace"), false);
        QVERIFY(!s.button(QStringLiteral("newCall"))->isEnabled());
        QVERIFY(!s.row(QStringLiteral("o"))->findChild<QToolButton *>(QStringLiteral("callBack"))->isEnabled());
    }

    void newCallOpensTheSheet()
    {
        TabRig s;
        s.open();
        QVERIFY(!s.tab->newCallSheet());
        s.button(QStringLiteral("newCall"))->click();
        QVERIFY(s.tab->newCallSheet());
        QVERIFY(s.tab->newCallSheet()->isVisible());
        s.tab->newCallSheet()->reject();
        // Polled, because the sheet may go away only once the event loop runs after reject().
        QTRY_VERIFY(!s.tab->newCallSheet());
    }
};

IVRA_TEST(TestCallsTab)
#include "tst_callstab.moc"
