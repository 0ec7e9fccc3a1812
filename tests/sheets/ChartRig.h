// A chart store over the workbook rig and a stand-in for the server's charts collection, for
// the tests of the chart store and the chart layer.
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <functional>

#include "WorkbookRig.h"
#include "service/Logic.h"
#include "sheets/SheetChartStore.h"
#include "support/Wait.h"

namespace SheetTests {

// Builds a complete chart record of workbook "w1" in which only the id and the sheet vary. The
// server also starts each new chart from it, so its values double as the defaults of a created
// chart.
inline QJsonObject chartJson(const QString &id, const QString &sheetId = QStringLiteral("s1"))
{
    return QJsonObject {
        {"id", id}, {"workbookId", "w1"}, {"sheetId", sheetId}, {"type", "column"}, {"title", ""}, {"range", "A1:B3"},
        {"seriesIn", "columns"}, {"seriesNames", true}, {"categoryLabels", true}, {"legend", "bottom"},
        {"xAxisTitle", ""}, {"yAxisTitle", ""}, {"palette", "default"}, {"seriesColors", QJsonArray()},
        {"dataLabels", false}, {"anchor", QJsonObject {{"row", 0}, {"col", 4}}}, {"offsetX", 0}, {"offsetY", 0},
        {"width", 480}, {"height", 300},
    };
}

// A QJsonDocument holds an array or an object only. Any other value goes through toObject() and
// comes out as "{}", which is why the answer to DELETE spells out "null" itself.
inline QByteArray chartJsonText(const QJsonValue &value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

// The server's side of the charts collection: patches merge member by member; a request for
// which `refuse` is true is answered 400 "Refused.".
struct ChartServer {
    QList<QJsonObject> charts {chartJson("c1"), chartJson("c2", "s2")};
    std::function<bool(const HTTPRequest &)> refuse = [](const HTTPRequest &) { return false; };
    // Counts up only, so an id such as "n1" is not handed out again after its chart is deleted.
    int made = 0;

    HTTPReply answer(const HTTPRequest &request)
    {
        // Asked before anything is touched, so a refused request leaves both the list and the
        // counter as they were.
        if (refuse(request))
            return failure(400, QStringLiteral("Refused."));
        const QString id = request.url.path().section(u'/', -1);
        const auto at = std::ranges::find_if(charts, [&id](const QJsonObject &c) { return c["id"] == id; });
        if (request.method == "GET") {
            QJsonArray list;
            for (const QJsonObject &chart : std::as_const(charts))
                list.append(chart);
            return FakeTransport::data(chartJsonText(list));
        }
        if (request.method == "POST") {
            // The first chart made is "n1". Members of the body are laid over the defaults, so an
            // "id" in the body would replace the generated one.
            QJsonObject chart = chartJson(QStringLiteral("n%1").arg(++made));
            const QJsonObject body = JSON::parse(*request.body).toObject();
            for (auto it = body.begin(); it != body.end(); ++it)
                chart.insert(it.key(), it.value());
            charts.append(chart);
            return FakeTransport::data(chartJsonText(chart));
        }
        if (at == charts.end())
            return failure(404, QStringLiteral("The chart was not found."));
        if (request.method == "DELETE") {
            charts.erase(at);
            return FakeTransport::data("null");
        }
        // Each member is replaced whole: a patch with {"anchor": {"row": 2}} leaves an anchor
        // without "col".
        const QJsonObject body = JSON::parse(*request.body).toObject();
        for (auto it = body.begin(); it != body.end(); ++it)
            at->insert(it.key(), it.value());
        return FakeTransport::data(chartJsonText(*at));
    }
};

struct ChartRig {
    // The order matters: the store is built from the rig's book and is destroyed before it. The
    // server goes before the rig too, whose destructor therefore clears the handler first.
    WorkbookRig rig;
    ChartServer server;
    SheetChartStore store {*rig.book};

    explicit ChartRig(const WorkbookDTO &dto = workbook(), Logic &logic = Logic::shared()) : rig(dto, logic)
    {
        rig.transport->handler = [this](const HTTPRequest &request) { return server.answer(request); };
    }
    void load() { TestSupport::awaitTask(store.load()); }
    SheetChart chart(const QString &id) const { return store.chart(id).value_or(SheetChart()); }
    // A timeout marks the test as failed but returns only from this helper, so the calling test
    // runs on.
    void waitIdle() { QVERIFY(QTest::qWaitFor([this] { return rig.transport->inFlight() == 0; }, 5000)); }
};

} // namespace SheetTests
