/*
 * Runs a timer that renews itself: start arms it, each shot runs one cycle, and the cycle arms the
 * next shot only after its own work has ended. The work goes through the workbook's queue; pull,
 * retryReload and runOperation are the bodies that run inside it. A generation number and a
 * running flag tell a suspended cycle whether start or stop has overtaken it. The workbook can go
 * away during an await, so a QPointer is tested before members are used again.
 */
#include "sheets/SheetPoll.h"

#include <QPointer>

#include "service/SheetsRequests.h"
#include "sheets/SheetSaver.h"
#include "viewkit/FailureText.h"

namespace {


// Lets the queued lambdas stay plain functions that return a task. A lambda that is itself a
// coroutine reads its captures from the closure, which may be destroyed while it is suspended.
QCoro::Task<bool> pollAnswer(bool answer)
{
    co_return answer;
}

QCoro::Task<std::optional<WorkbookMeta>> noMeta()
{
    co_return std::nullopt;
}

} // namespace

SheetPoll::~SheetPoll()
{
    if (m_timer != 0)
        m_book.timers().cancel(m_timer);
}

void SheetPoll::start()
{
    if (m_timer != 0)
        m_book.timers().cancel(m_timer);
    m_timer = 0;
    // A cycle still suspended from before now holds an old number and will not arm a second timer
    // beside the new one.
    ++m_generation;
    m_running = true;
    arm();
}

void SheetPoll::arm()
{
    const QPointer<SheetWorkbook> book(&m_book);
    const quint64 generation = m_generation;
    m_timer = m_book.timers().after(m_book.pollInterval(), [book, generation] {
        if (!book)
            return;
        // The timer has fired, so its id is cleared before the cycle; 0 means that none is armed.
        book->m_poll->m_timer = 0;
        book->m_poll->cycle(generation);
    });
}

QCoro::Task<> SheetPoll::cycle(quint64 generation)
{
    const QPointer<SheetWorkbook> book(&m_book);
    if (m_book.visible()) {
        try {
            if (m_book.m_owedReload) {
                // The reload has to be queued here, while flush and sync queue their own work.
                std::function<QCoro::Task<bool>()> operation = [book] {
                    return book ? book->m_poll->retryReload() : pollAnswer(false);
                };
                co_await m_book.enqueue<bool>(std::move(operation));
            } else if (!m_book.pending().isEmpty()) {
                co_await m_book.flush();
            } else {
                co_await sync();
            }
        } catch (const std::exception &error) {
            // The next cycle tries again.
            qDebug("workbook poll: %s", error.what());
        }
    }
    if (!book)
        co_return;
    if (m_running && generation == m_generation)
        arm();
}

QCoro::Task<bool> SheetPoll::retryReload()
{
    // An operation ahead in the queue may have settled the debt in the meantime.
    if (!m_book.m_owedReload)
        co_return true;
    co_return co_await m_book.reload(*m_book.m_owedReload);
}

QCoro::Task<bool> SheetPoll::stop()
{
    m_running = false;
    ++m_generation;
    if (m_timer != 0)
        m_book.timers().cancel(m_timer);
    m_timer = 0;
    if (m_book.pending().isEmpty())
        co_return true;
    const QPointer<SheetWorkbook> book(&m_book);
    // The result is held until the workbook is known to exist, since the error text is set on it
    // afterwards.
    const bool saved = co_await m_book.flush();
    if (!book)
        co_return saved;
    // Closing must not drop edits silently.
    if (!m_book.pending().isEmpty())
        m_book.setError(SheetWorkbook::unsavedText(m_book.pending().size()));
    co_return saved;
}

QCoro::Task<> SheetPoll::sync()
{
    const QPointer<SheetWorkbook> book(&m_book);
    std::function<QCoro::Task<bool>()> operation = [book] { return book ? book->m_poll->pull() : pollAnswer(false); };
    co_await m_book.enqueue<bool>(std::move(operation));
}

QCoro::Task<bool> SheetPoll::pull()
{
    const QPointer<SheetWorkbook> book(&m_book);
    const SheetSyncDTO changes =
        co_await call<SheetSyncDTO>(m_book.api(), SheetsRequests::changes(m_book.id(), m_book.revision()));
    if (!book)
        co_return false;
    if (changes.reload)
        co_return co_await m_book.reload(SheetWorkbook::reloadedText());
    m_book.apply(changes, {}, {});
    co_return true;
}

QCoro::Task<std::optional<WorkbookMeta>> SheetPoll::runSheet(SheetWorkbook::SheetOperation operation)
{
    const QPointer<SheetWorkbook> book(&m_book);
    // The operation does not run when the save fails; the caller then gets no metadata.
    if (!co_await m_book.flush() || !book)
        co_return std::nullopt;
    std::function<QCoro::Task<std::optional<WorkbookMeta>>()> queued = [book, operation] {
        return book ? book->m_poll->runOperation(operation) : noMeta();
    };
    std::optional<WorkbookMeta> result;
    try {
        result = co_await m_book.enqueue<std::optional<WorkbookMeta>>(std::move(queued));
    } catch (const std::exception &error) {
        qWarning("sheet operation: %s", error.what());
    }
    if (!book || !result)
        co_return result;
    // The operation has already succeeded, so a failing pull is only logged and the result stands.
    try {
        co_await book->sync();
    } catch (const std::exception &error) {
        qDebug("pull after a sheet operation: %s", error.what());
    }
    co_return result;
}

QCoro::Task<std::optional<WorkbookMeta>> SheetPoll::runOperation(SheetWorkbook::SheetOperation operation)
{
    const QPointer<SheetWorkbook> book(&m_book);
    std::optional<QString> failure;
    try {
        std::optional<WorkbookMeta> meta = co_await operation();
        // Success clears the error of an earlier operation; the metadata is returned even if the
        // workbook is gone.
        if (book)
            book->setSheetError(std::nullopt);
        co_return meta;
    } catch (const std::exception &error) {
        failure = failureText(error);
    }
    if (book)
        book->setSheetError(failure);
    co_return std::nullopt;
}
