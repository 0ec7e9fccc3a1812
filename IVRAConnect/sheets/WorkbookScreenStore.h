// WorkbookScreenStore: one workbook being opened: loads it, builds its SheetWorkbook on the shared
// engine host with the chart store beside it, reads the organization's currency and starts the
// poll; or keeps the text of the failed load. Ending the store stops the workbook, whose last
// save then runs to its end on its own.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "service/JSONValue.h"

class APIClient;
class Logic;
class SheetChartStore;
class SheetWorkbook;
class Timers;

class WorkbookScreenStore : public QObject {
    Q_OBJECT

public:
    // Without `timers` the workbook saves and polls on real time. `api` outlives the store.
    WorkbookScreenStore(APIClient &api, QString id, Timers *timers = nullptr, QObject *parent = nullptr);
    ~WorkbookScreenStore() override;

    const QString &id() const { return m_id; }
    // The open workbook; set once, at the end of a successful load.
    SheetWorkbook *model() const { return m_model.get(); }
    // The open workbook's charts, made with it and not loaded yet.
    SheetChartStore *charts() const { return m_charts.get(); }
    // The text of a failed load.
    const std::optional<QString> &problem() const { return m_problem; }

    // Runs once per store; the editor can show once `model` is set.
    QCoro::Task<> load();

    // The currency code that "/organizations/current" gives, if the reply holds one.
    static std::optional<QString> currencyOf(const std::optional<JSONValue> &current);

Q_SIGNALS:
    void modelChanged();
    void problemChanged();

private:
    // Awaits the workbook's stop, then lets it go.
    static QCoro::Task<> close(std::unique_ptr<SheetWorkbook> model);
    // The organization's currency; none when the question fails.
    QCoro::Task<std::optional<QString>> currency();

    APIClient &m_api;
    const QString m_id;
    Timers *const m_timers;
    bool m_started = false;
    std::unique_ptr<SheetWorkbook> m_model;
    std::unique_ptr<SheetChartStore> m_charts;
    std::optional<QString> m_problem;
};
