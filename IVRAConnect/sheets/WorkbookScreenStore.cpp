#include "sheets/WorkbookScreenStore.h"

#include <QCoroTimer>
#include <QList>
#include <QPointer>

#include "service/APIClient.h"
#include "service/AccountRequests.h"
#include "service/Endpoint.h"
#include "service/Logic.h"
#include "service/SheetsRequests.h"
#include "sheets/SheetChartStore.h"
#include "sheets/SheetWorkbook.h"
#include "viewkit/ActionOutcome.h"

namespace {

// The workbooks whose last save is still on its way. The engine holds one workbook at a time, so
// a new one is loaded only once they are gone: a late reply of the old one would otherwise write
// its cells into the new one.
QList<QPointer<SheetWorkbook>> &closing()
{
    static QList<QPointer<SheetWorkbook>> books;
    return books;
}

QCoro::Task<> untilClosed()
{
    // Looked at every few milliseconds: a closing workbook's last save is rare and short.
    for (closing().removeAll(nullptr); !closing().isEmpty(); closing().removeAll(nullptr))
        co_await QCoro::sleepFor(std::chrono::milliseconds(10));
}

} // namespace

WorkbookScreenStore::WorkbookScreenStore(APIClient &api, QString id, Timers *timers, QObject *parent)
    : QObject(parent), m_api(api), m_id(std::move(id)), m_timers(timers)
{
}

WorkbookScreenStore::~WorkbookScreenStore()
{
    // A load still on its way finds the store gone and builds nothing.
    if (m_model)
        close(std::move(m_model));
}

QCoro::Task<> WorkbookScreenStore::close(std::unique_ptr<SheetWorkbook> model)
{
    SheetWorkbook *book = model.get();
    closing().append(book);
    try {
        co_await book->stop();
    } catch (const std::exception &failure) {
        qWarning("workbook close: %s", failure.what());
    }
    model.reset();
}

QCoro::Task<> WorkbookScreenStore::load()
{
    if (m_started)
        co_return;
    m_started = true;
    const QPointer<WorkbookScreenStore> self(this);
    const ActionResult<WorkbookDTO> loaded = co_await resultOf(call<WorkbookDTO>(m_api, SheetsRequests::workbook(m_id)));
    if (!self)
        co_return;
    if (loaded.failure) {
        m_problem = loaded.failure;
        Q_EMIT problemChanged();
    }
    if (!loaded.done)
        co_return;
    co_await untilClosed();
    if (!self)
        co_return;
    auto model = std::make_unique<SheetWorkbook>(m_api, *loaded.value, Logic::shared(), JSONValue(), m_timers);
    const std::optional<QString> code = co_await currency();
    if (!self)
        co_return;
    if (code)
        model->setOrgCurrency(*code);
    model->startPolling();
    m_charts = std::make_unique<SheetChartStore>(*model);
    m_model = std::move(model);
    Q_EMIT modelChanged();
}

QCoro::Task<std::optional<QString>> WorkbookScreenStore::currency()
{
    try {
        const auto current = co_await call<std::optional<JSONValue>>(m_api, AccountRequests::currentOrganization());
        co_return currencyOf(current);
    } catch (const std::exception &failure) {
        // The workbook opens with the default currency.
        qInfo("organization currency: %s", failure.what());
    }
    co_return std::nullopt;
}

std::optional<QString> WorkbookScreenStore::currencyOf(const std::optional<JSONValue> &current)
{
    const JSONValue::Object *top = current ? current->get<JSONValue::Object>() : nullptr;
    const auto member = [](const JSONValue::Object *object, const QString &key) -> const JSONValue * {
        if (!object)
            return nullptr;
        const auto found = object->constFind(key);
        return found == object->cend() ? nullptr : &found.value();
    };
    const JSONValue *organization = member(top, QStringLiteral("organization"));
    const JSONValue *settings =
        member(organization ? organization->get<JSONValue::Object>() : nullptr, QStringLiteral("settings"));
    const JSONValue *code = member(settings ? settings->get<JSONValue::Object>() : nullptr, QStringLiteral("currency"));
    const QString *text = code ? code->get<QString>() : nullptr;
    return text ? std::optional<QString>(*text) : std::nullopt;
}
