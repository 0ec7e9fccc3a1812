// SheetChartStore: the charts of one open workbook as the server keeps them, the only client of
// the charts collection, and the cache of the data the engine computes for each chart. Changes
// show at once and are confirmed by the server's record or taken back. Main thread only.
#pragma once

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include "service/JSONValue.h"
#include "sheets/SheetChart.h"
#include "sheets/SheetLogic.h"

class APIClient;
class SheetWorkbook;

class SheetChartStore : public QObject {
    Q_OBJECT

public:
    // A change made to a record in place, shown before the server answers.
    using Local = std::function<void(SheetChart &chart)>;

    // The store of `workbook`'s charts, sent through its client; `workbook` outlives the requests
    // only if it wants to: a store whose workbook has gone computes no data and inserts nothing.
    explicit SheetChartStore(SheetWorkbook &workbook, QObject *parent = nullptr);

    const QString &workbookId() const { return m_workbookId; }
    // Every chart of every sheet: the server's order after a load, new charts at the end.
    const QList<SheetChart> &list() const { return m_list; }
    // The charts of one sheet, in list order.
    QList<SheetChart> charts(const QString &sheetId) const;
    // The first chart with the id, or none.
    std::optional<SheetChart> chart(const QString &id) const;
    const std::optional<QString> &error() const { return m_error; }
    void setError(const std::optional<QString> &error);
    const std::optional<QString> &selectedId() const { return m_selectedId; }
    void setSelectedId(const std::optional<QString> &id);

    // Replaces the list with the server's; a failure keeps the list and sets `error`.
    QCoro::Task<> load();
    // Creates a chart and selects it.
    QCoro::Task<> create(JSONValue body);
    // Applies `local` at once and sends `patch`; a failure takes back this change alone.
    QCoro::Task<> update(QString id, JSONValue patch, Local local);
    QCoro::Task<> remove(QString id);
    // Creates a chart over the workbook's selection, shaped by the engine's guess.
    QCoro::Task<> insert();

    // The engine's data for the chart, computed again only when the workbook or the chart's
    // source (sheet, range and reading options) changed. Empty once the workbook has gone.
    SheetChartData data(const SheetChart &chart);
    // The value scale for the renderer; 0 … 1 when the engine fails or the workbook has gone.
    // Kept for the next paint: the scale depends on its arguments alone.
    SheetLogic::Ticks ticks(double low, double high, qint64 count);

Q_SIGNALS:
    void listChanged();
    void errorChanged();
    void selectedIdChanged();

private:
    // A change sent and not yet answered, with the members its patch names.
    struct Flight {
        quint64 ticket = 0;
        QStringList keys;
        Local local;
    };
    // A chart with changes in flight: the server's last word on it (its newest answer, or the
    // record before the first change), which change each member was last confirmed by, and the
    // changes still unanswered in the order sent. The list shows the changes over the server's
    // word, except where a later change was confirmed since; so a failure takes back only its
    // own change and never what a later answer confirmed.
    struct Track {
        SheetChart confirmed;
        QHash<QString, quint64> confirmedBy;
        QList<Flight> flights;
    };
    struct DataEntry {
        qint64 version = -1;
        QString sheetId;
        QString range;
        QString seriesIn;
        bool seriesNames = false;
        bool categoryLabels = false;
        SheetChartData data;
    };

    struct TicksKey {
        double low = 0;
        double high = 0;
        qint64 count = 0;
        friend bool operator==(const TicksKey &, const TicksKey &) = default;
        friend size_t qHash(const TicksKey &key, size_t seed = 0) { return qHashMulti(seed, key.low, key.high, key.count); }
    };

    qsizetype indexOf(const QString &id) const;
    void setList(QList<SheetChart> list);
    // The confirmed record with the changes still in flight applied in the order sent.
    static SheetChart shownOf(const Track &track);
    // Shows the chart as shownOf gives it; forgets the track once nothing is in flight.
    void settle(const QString &id, Track &track);
    void confirm(const QString &id, quint64 ticket, const SheetChart &reply);
    void refuse(const QString &id, quint64 ticket);

    APIClient &m_api;
    const QString m_workbookId;
    QPointer<SheetWorkbook> m_workbook;
    QList<SheetChart> m_list;
    std::optional<QString> m_error;
    std::optional<QString> m_selectedId;
    QHash<QString, Track> m_tracks;
    quint64 m_tickets = 0;
    QHash<QString, DataEntry> m_data;
    QHash<TicksKey, SheetLogic::Ticks> m_ticks;
};
