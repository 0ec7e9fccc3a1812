// Opening a workbook: the load, the organization's currency, the failure with its way back, the
// spreadsheet screen switching between the list and a workbook, and leaving, which saves.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "WorkbookRig.h"
#include "sheets/SheetChartStore.h"
#include "sheets/SheetGrid.h"
#include "sheets/SheetList.h"
#include "sheets/SheetScreen.h"
#include "sheets/WorkbookEditor.h"
#include "sheets/WorkbookScreen.h"
#include "sheets/WorkbookScreenStore.h"
#include "support/NeighbourWindow.h"
#include "support/TestMain.h"
#include "viewkit/ErrorText.h"

using namespace SheetTests;

namespace {

// A server for one workbook "w1": the load answers `load`, "/organizations/current" `current`,
// saves and the list answer what a server would.
struct OpenRig {
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    APIClient api {QUrl(QStringLiteral("https://api.test/api/v1")), transport};
    ManualTimers timers;
    HTTPReply load = workbookReply(workbook());
    HTTPReply current = FakeTransport::data(R"({"organization": {"id": "o", "settings": {"currency": "EUR"}}})");

    OpenRig()
    {
        transport->handler = [this](const HTTPRequest &request) {
            const QString path = request.url.path();
            if (isLoad(request))
                return load;
            if (path.endsWith(QStringLiteral("/organizations/current")))
                return current;
            if (isSave(request))
                return syncReply(syncDTO(6));
            if (path.endsWith(QStringLiteral("/sheets/workbooks")))
                return FakeTransport::data("[]");
            return FakeTransport::data("null");
        };
    }
    ~OpenRig()
    {
        transport->handler = {};
        transport->settle();
    }
    int count(const QString &suffix) const { return transport->count(suffix); }
};

} // namespace

class TestWorkbookScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theCurrencyComesFromTheOrganization_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("currency");
        QTest::newRow("given") << QByteArray(R"({"organization": {"settings": {"currency": "EUR"}}})") << "EUR";
        QTest::newRow("no organization") << QByteArray(R"({"membership": {}})") << "INR";
        QTest::newRow("settings null") << QByteArray(R"({"organization": {"settings": null}})") << "INR";
        QTest::newRow("numeric currency") << QByteArray(R"({"organization": {"settings": {"currency": 978}}})") << "INR";
        QTest::newRow("null reply") << QByteArray("null") << "INR";
    }
    // The editor appears only once the currency question is answered, with polling running.
    void theCurrencyComesFromTheOrganization()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, currency);
        OpenRig rig;
        rig.current = FakeTransport::data(reply);
        WorkbookScreenStore store(rig.api, QStringLiteral("w1"), &rig.timers);
        QCoro::Task<> loading = store.load();
        QVERIFY(QTest::qWaitFor([&] { return loading.isReady(); }));
        QVERIFY(store.model());
        QCOMPARE(store.model()->orgCurrency(), currency);
        QCOMPARE(rig.count("/organizations/current"), 1);
        // The poll is armed.
        QVERIFY(!rig.timers.pending().isEmpty());
    }

    void aFailedCurrencyQuestionStillOpens()
    {
        OpenRig rig;
        rig.current = failure(500, QStringLiteral("Down."));
        WorkbookScreen screen(rig.api, QStringLiteral("w1"), &rig.timers);
        QVERIFY(QTest::qWaitFor([&] { return screen.editor() != nullptr; }));
        QCOMPARE(screen.store().model()->orgCurrency(), QStringLiteral("INR"));
        // The editor works with the chart store made beside the workbook.
        QCOMPARE(&screen.editor()->charts(), screen.store().charts());
        QCOMPARE(screen.store().charts()->workbookId(), QStringLiteral("w1"));
    }

    // A failed load shows the server's message and the way back; nothing is built or polled.
    void aFailedLoadShowsTheMessage()
    {
        OpenRig rig;
        rig.load = failure(404, QStringLiteral("This workbook does not exist."));
        WorkbookScreen screen(rig.api, QStringLiteral("w1"), &rig.timers);
        QSignalSpy back(&screen, &WorkbookScreen::back);
        QVERIFY(QTest::qWaitFor([&] { return screen.store().problem().has_value(); }));
        QCOMPARE(screen.findChild<ErrorText *>()->text(), QStringLiteral("This workbook does not exist."));
        QVERIFY(!screen.store().model());
        QVERIFY(!screen.store().charts());
        QVERIFY(!screen.editor());
        QCOMPARE(rig.count("/organizations/current"), 0);
        QVERIFY(rig.timers.pending().isEmpty());
        screen.findChild<QPushButton *>(QStringLiteral("allWorkbooks"))->click();
        QCOMPARE(back.size(), 1);
    }

    // Leaving while the workbook loads builds and polls nothing; leaving an open workbook stops
    // it, and the edit typed just before leaving is still saved.
    void leavingStopsTheWorkbook()
    {
        OpenRig rig;
        {
            WorkbookScreenStore store(rig.api, QStringLiteral("w1"), &rig.timers);
            QCoro::Task<> loading = store.load();
            Q_UNUSED(loading);
        }
        QVERIFY(QTest::qWaitFor([&] { return rig.transport->inFlight() == 0; }));
        QCOMPARE(rig.count("/sheets/workbooks/w1"), 1);
        QCOMPARE(rig.count("/organizations/current"), 0);
        QVERIFY(rig.timers.pending().isEmpty());

        auto store = std::make_unique<WorkbookScreenStore>(rig.api, QStringLiteral("w1"), &rig.timers);
        QCoro::Task<> loading = store->load();
        QVERIFY(QTest::qWaitFor([&] { return loading.isReady(); }));
        store->model()->write({SheetEdit {0, 0, QStringLiteral("kept"), std::nullopt, std::nullopt}}, std::nullopt, true);
        QCOMPARE(rig.count("/cells"), 0);
        store.reset();
        // The workbook ends once its last save is answered.
        QVERIFY(QTest::qWaitFor([&] {
            return rig.count("/cells") == 1 && rig.transport->inFlight() == 0 && rig.timers.pending().isEmpty();
        }));
        const QJsonArray changes = savedChanges(rig.transport->requests.last());
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.first().toObject().value("input").toString(), QStringLiteral("kept"));
    }

    // The engine holds one workbook: the next one loads into it only after the last save of
    // the one left behind has ended.
    void theNextWorkbookWaitsForTheLastSave()
    {
        OpenRig rig;
        auto first = std::make_unique<WorkbookScreenStore>(rig.api, QStringLiteral("w1"), &rig.timers);
        QCoro::Task<> loading = first->load();
        QVERIFY(QTest::qWaitFor([&] { return loading.isReady(); }));
        first->model()->write({SheetEdit {0, 0, QStringLiteral("late"), std::nullopt, std::nullopt}}, std::nullopt, true);
        rig.transport->hold = isSave;
        first.reset();
        QVERIFY(QTest::qWaitFor([&] { return rig.transport->held() == 1; }));

        WorkbookScreenStore second(rig.api, QStringLiteral("w1"), &rig.timers);
        QCoro::Task<> next = second.load();
        QVERIFY(QTest::qWaitFor([&] { return rig.count("/sheets/workbooks/w1") == 2 && rig.transport->inFlight() == 1; }));
        QTest::qWait(20);
        QVERIFY(!second.model());
        rig.transport->hold = {};
        rig.transport->release();
        QVERIFY(QTest::qWaitFor([&] { return next.isReady(); }));
        QVERIFY(second.model());
    }

    // Open A, go back, open B: each opening is a new screen with its own load; going back
    // makes a new list, which loads again.
    void theScreenSwitchesBetweenListAndWorkbook()
    {
        OpenRig rig;
        SheetScreen screen(&rig.api, &rig.timers);
        QPointer<SheetList> list = screen.list();
        QVERIFY(list);
        QVERIFY(QTest::qWaitFor([&] { return rig.count("/sheets/workbooks") == 1; }));

        Q_EMIT list->open(QStringLiteral("w1"));
        QPointer<WorkbookScreen> first = screen.workbook();
        QVERIFY(first);
        QCOMPARE(screen.openId(), QStringLiteral("w1"));
        QVERIFY(QTest::qWaitFor([&] { return first && first->editor(); }));
        QVERIFY(!list);

        Q_EMIT first->editor()->back();
        QVERIFY(screen.list());
        QVERIFY(QTest::qWaitFor([&] { return !first; }));
        QVERIFY(QTest::qWaitFor([&] { return rig.count("/sheets/workbooks") == 2; }));

        Q_EMIT screen.list()->open(QStringLiteral("w1"));
        QVERIFY(screen.workbook());
        QVERIFY(!screen.workbook()->editor());
        QVERIFY(QTest::qWaitFor([&] { return screen.workbook()->editor(); }));
        QCOMPARE(rig.count("/sheets/workbooks/w1"), 2);
    }

    // The list's field held the keyboard: it does not fall to a control outside the screen as the
    // list goes, and the opened workbook's grid takes it.
    void openingFromTheListGivesTheKeyboardToTheGrid()
    {
        OpenRig rig;
        NeighbourWindow shown;
        auto *screen = shown.show(new SheetScreen(&rig.api, &rig.timers, &shown.window));
        auto *field = screen->list()->findChild<QLineEdit *>();
        QVERIFY(field);
        field->setFocus();
        QCOMPARE(QApplication::focusWidget(), field);

        Q_EMIT screen->list()->open(QStringLiteral("w1"));
        QVERIFY(QApplication::focusWidget() != shown.neighbour);
        QVERIFY(QTest::qWaitFor([&] { return screen->workbook()->editor(); }));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(screen->workbook()->editor()->grid()));
    }
};

IVRA_TEST(TestWorkbookScreen)
#include "tst_workbookscreen.moc"
