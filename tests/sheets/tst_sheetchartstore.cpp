#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "ChartRig.h"
#include "SheetsServer.h"
#include "WorkbookRig.h"
#include "service/Logic.h"
#include "sheets/SheetChartStore.h"
#include "support/TestMain.h"
#include "support/Wait.h"

using namespace SheetTests;
using TestSupport::awaitTask;

namespace {

// The bundled engine, counting its "book.chartData" calls, on JSON or on bytes, and its
// "sheetChartTicks" calls ("test.chartCalls" and "test.ticksCalls" answer the counts).
Logic &chartCountingEngine()
{
    static Logic logic(Logic::shared().script() + QStringLiteral(R"(
(function () {
    var realCall = IVRALogic.call;
    var realBinary = IVRALogic.binary;
    var calls = 0;
    var ticks = 0;
    IVRALogic.call = function (name, args) {
        if (name === "test.chartCalls") return JSON.stringify(calls);
        if (name === "test.ticksCalls") return JSON.stringify(ticks);
        if (name === "book.chartData") calls++;
        if (name === "sheetChartTicks") ticks++;
        return realCall(name, args);
    };
    IVRALogic.binary = function (name, bytes) {
        if (name === "book.chartData") calls++;
        return realBinary(name, bytes);
    };
})();)"));
    return logic;
}

qint64 chartDataCalls()
{
    return chartCountingEngine().raw(QStringLiteral("test.chartCalls"), {}).toLongLong();
}

qint64 ticksCalls()
{
    return chartCountingEngine().raw(QStringLiteral("test.ticksCalls"), {}).toLongLong();
}

JSONValue chartPatch(const char *json)
{
    return JSONValue::fromJson(JSON::parse(QByteArray(json)));
}

QCoro::Task<> setChartTitle(SheetChartStore &store, QString title)
{
    return store.update(QStringLiteral("c1"), JSONValue::Object {{QStringLiteral("title"), title}},
                        [title](SheetChart &chart) { chart.title = title; });
}

QCoro::Task<> setChartWidth(SheetChartStore &store, qint64 width)
{
    return store.update(QStringLiteral("c1"), JSONValue::Object {{QStringLiteral("width"), width}},
                        [width](SheetChart &chart) { chart.width = width; });
}

bool isChartTitlePatch(const HTTPRequest &request)
{
    return request.method == "PATCH" && request.body && request.body->contains("title");
}

} // namespace

// The chart store: the collection's requests, changes shown at once and taken back on failure,
// the create body of an inserted chart and the cached chart data.
class TestSheetChartStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void loadCreateRemove()
    {
        ChartRig t;
        t.server.refuse = [](const HTTPRequest &request) { return request.method == "GET"; };
        t.load();
        QCOMPARE(t.store.error(), QStringLiteral("Refused."));
        QVERIFY(t.store.list().isEmpty());
        // A load that works leaves the earlier failure standing.
        t.server.refuse = [](const HTTPRequest &) { return false; };
        t.load();
        QCOMPARE(t.store.error(), QStringLiteral("Refused."));
        QCOMPARE(t.store.list().size(), 2);
        QCOMPARE(t.store.charts("s2").first().id, QStringLiteral("c2"));
        QCOMPARE(t.rig.sent("GET", "/sheets/workbooks/w1/charts").size(), 2);

        awaitTask(t.store.create(chartPatch(R"({"sheetId": "s1", "range": "A1:A2"})")));
        QCOMPARE(t.store.error(), std::nullopt);
        QCOMPARE(t.store.list().last().id, QStringLiteral("n1"));
        QCOMPARE(t.store.list().last().range, QStringLiteral("A1:A2"));
        QCOMPARE(t.store.selectedId(), QStringLiteral("n1"));

        t.server.refuse = [](const HTTPRequest &request) { return request.method != "GET"; };
        awaitTask(t.store.create(chartPatch(R"({"sheetId": "s1", "range": "A1:A2"})")));
        awaitTask(t.store.remove("n1"));
        QCOMPARE(t.store.error(), QStringLiteral("Refused."));
        QCOMPARE(t.store.list().size(), 3);
        QCOMPARE(t.store.selectedId(), QStringLiteral("n1"));

        t.server.refuse = [](const HTTPRequest &) { return false; };
        awaitTask(t.store.remove("n1"));
        QCOMPARE(t.store.error(), std::nullopt);
        QCOMPARE(t.store.list().size(), 2);
        QCOMPARE(t.store.selectedId(), std::nullopt);
        QCOMPARE(t.rig.sent("DELETE", "/charts/n1").size(), 2);
    }

    void updateShowsAtOnceAndKeepsTheServersRecord()
    {
        ChartRig t;
        t.load();
        t.store.setError(QStringLiteral("old"));
        // An id the list does not hold: the error is cleared and nothing is sent.
        awaitTask(t.store.update("nope", chartPatch(R"({"title": "x"})"), [](SheetChart &c) { c.title = "x"; }));
        QCOMPARE(t.store.error(), std::nullopt);
        QCOMPARE(t.rig.sent("PATCH", "/nope").size(), 0);

        // The server answers with its own record, which replaces the local change.
        t.server.charts[0]["height"] = 222;
        QCoro::Task<> moving = t.store.update("c1", chartPatch(R"({"anchor": {"row": 3, "col": 1}, "offsetX": 5, "offsetY": 6})"),
                                              [](SheetChart &c) { c.anchor = {3, 1}; c.offsetX = 5; c.offsetY = 6; });
        QCOMPARE(t.chart("c1").anchor, (SheetChart::Anchor {3, 1}));
        awaitTask(moving);
        QCOMPARE(t.chart("c1").offsetY, 6);
        QCOMPARE(t.chart("c1").height, 222);
        QCOMPARE(JSON::parse(*t.rig.sent("PATCH", "/charts/c1").first().body).toObject(),
                 (QJsonObject {{"anchor", QJsonObject {{"row", 3}, {"col", 1}}}, {"offsetX", 5}, {"offsetY", 6}}));
    }

    // A failure takes back its own change only: neither a later successful change of another
    // member nor a later confirmed value of the same member is lost.
    void failureTakesBackOnlyItsOwnChange_data()
    {
        QTest::addColumn<bool>("sameMember");
        QTest::newRow("another member") << false;
        QTest::newRow("the same member") << true;
    }
    void failureTakesBackOnlyItsOwnChange()
    {
        QFETCH(bool, sameMember);
        ChartRig t;
        t.load();
        const auto doomed = [](const HTTPRequest &request) { return request.body && request.body->contains("\"doomed\""); };
        t.rig.transport->hold = doomed;
        t.server.refuse = doomed;
        QCoro::Task<> first = setChartTitle(t.store, "doomed");
        QCoro::Task<> second = sameMember ? t.store.update("c1", chartPatch(R"({"title": "kept"})"),
                                                           [](SheetChart &c) { c.title = "kept"; })
                                          : setChartWidth(t.store, 640);
        awaitTask(second);
        QCOMPARE(t.chart("c1").title, sameMember ? QStringLiteral("kept") : QStringLiteral("doomed"));
        t.rig.transport->hold = {};
        t.rig.transport->release();
        awaitTask(first);
        QCOMPARE(t.store.error(), QStringLiteral("Refused."));
        QCOMPARE(t.chart("c1").title, sameMember ? QStringLiteral("kept") : QString());
        QCOMPARE(t.chart("c1").width, sameMember ? 480 : 640);
    }

    // The second of two changes fails while the first is in flight: the record goes back to how
    // it stood when the second began, the first change included.
    void overlappingFailureKeepsTheEarlierChange()
    {
        ChartRig t;
        t.load();
        t.rig.transport->hold = [](const HTTPRequest &request) { return isChartTitlePatch(request); };
        t.server.refuse = [](const HTTPRequest &request) { return !isChartTitlePatch(request) && request.method == "PATCH"; };
        QCoro::Task<> first = setChartTitle(t.store, "Sales");
        awaitTask(setChartWidth(t.store, 10));
        QCOMPARE(t.chart("c1").title, QStringLiteral("Sales"));
        QCOMPARE(t.chart("c1").width, 480);
        t.rig.transport->hold = {};
        t.rig.transport->release();
        awaitTask(first);
        QCOMPARE(t.chart("c1").title, QStringLiteral("Sales"));
        QCOMPARE(t.server.charts[0]["title"], QJsonValue("Sales"));
    }

    void removedChartStaysRemoved_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("update succeeds") << false;
        QTest::newRow("update fails") << true;
    }
    void removedChartStaysRemoved()
    {
        QFETCH(bool, fails);
        ChartRig t;
        t.load();
        t.rig.transport->hold = [](const HTTPRequest &request) { return isChartTitlePatch(request); };
        QCoro::Task<> update = setChartTitle(t.store, "late");
        awaitTask(t.store.remove("c1"));
        QVERIFY(!t.store.chart("c1"));
        if (!fails)
            t.server.charts.prepend(chartJson("c1"));  // so that the patch finds it
        t.rig.transport->hold = {};
        t.rig.transport->release();
        awaitTask(update);
        QVERIFY(!t.store.chart("c1"));
        QCOMPARE(t.store.list().size(), 1);
    }

    // The inserted chart's body comes from the engine's guess over the selection; a failed guess
    // at the last columns still gives a body the server takes.
    void insertBuildsTheBodyFromTheSelection()
    {
        {
            ChartRig t(workbook({cellDTO(s1, 0, 0, "Fruit"), cellDTO(s1, 0, 1, "Qty"), cellDTO(s1, 1, 0, "apple"),
                                 cellDTO(s1, 1, 1, "3"), cellDTO(s1, 2, 0, "pear"), cellDTO(s1, 2, 1, "5")}));
            select(*t.rig.book, 1, 1, 1, 1);
            awaitTask(t.store.insert());
            const QJsonObject body = JSON::parse(*t.rig.sent("POST", "/charts").first().body).toObject();
            QCOMPARE(body["sheetId"], QJsonValue("s1"));
            QCOMPARE(body["range"], QJsonValue("A1:B3"));
            QCOMPARE(body["anchor"], QJsonValue(QJsonObject {{"row", 0}, {"col", 3}}));
            QCOMPARE(t.store.selectedId(), QStringLiteral("n1"));
        }
        ChartRig t(workbook(), scriptedEngine());
        answerEngine("book.chartGuess", "throw");
        select(*t.rig.book, 2, 198, 4, 199);
        awaitTask(t.store.insert());
        answerEngine("book.chartGuess", "");
        const QJsonObject body = JSON::parse(*t.rig.sent("POST", "/charts").first().body).toObject();
        QCOMPARE(body, (QJsonObject {{"sheetId", "s1"}, {"range", "GQ3:GR5"}, {"type", "column"}, {"seriesNames", true},
                                     {"categoryLabels", true}, {"anchor", QJsonObject {{"row", 2}, {"col", 199}}},
                                     {"offsetX", 0}, {"offsetY", 0}}));
        QCOMPARE(t.store.list().size(), 1);
    }

    // The engine computes a chart's data again only when the workbook or the chart's source
    // changed, and a value scale only once.
    void dataIsCachedPerChartAndVersion()
    {
        ChartRig t(workbook({cellDTO(s1, 0, 0, "x"), cellDTO(s1, 0, 1, "Qty"), cellDTO(s1, 1, 0, "a"),
                             cellDTO(s1, 1, 1, "3")}),
                   chartCountingEngine());
        t.load();
        const qint64 before = chartDataCalls();
        const SheetChartData first = t.store.data(t.chart("c1"));
        QCOMPARE(first.series.value(0).values.value(0), 3.0);
        t.store.data(t.chart("c1"));
        t.store.data(t.chart("c1"));
        QCOMPARE(chartDataCalls(), before + 1);

        t.store.data(t.chart("c2"));  // another chart has its own entry
        t.store.data(t.chart("c1"));
        QCOMPARE(chartDataCalls(), before + 2);

        t.rig.type(2, 1, "7");
        QCOMPARE(t.store.data(t.chart("c1")).series.value(0).values.value(1), 7.0);
        QCOMPARE(chartDataCalls(), before + 3);

        SheetChart narrower = t.chart("c1");
        narrower.range = QStringLiteral("A1:B2");
        QCOMPARE(t.store.data(narrower).categories, QStringList {"a"});
        QCOMPARE(chartDataCalls(), before + 4);
        // A change that does not touch the source reads the cache.
        narrower.title = QStringLiteral("Title");
        t.store.data(narrower);
        QCOMPARE(chartDataCalls(), before + 4);

        // The value scale depends on its arguments alone: each asked of the engine once.
        const qint64 scales = ticksCalls();
        const SheetLogic::Ticks scale = t.store.ticks(0, 97, 5);
        QCOMPARE(scale.max, 100.0);
        QCOMPARE(t.store.ticks(0, 97, 5), scale);
        QCOMPARE(ticksCalls(), scales + 1);
        QVERIFY(t.store.ticks(0, 97, 3) != scale);
        QCOMPARE(ticksCalls(), scales + 2);

        t.rig.book.reset();
        QCOMPARE(t.store.data(t.chart("c1")).series.size(), 0);
        QCOMPARE(t.store.ticks(0, 5, 3), (SheetLogic::Ticks {0, 1, {0, 1}}));
    }
};

IVRA_TEST(TestSheetChartStore)
#include "tst_sheetchartstore.moc"
