/*
 * Keeps the state of a workbook list and runs its load, create and delete requests as coroutines.
 * Each request awaits its answer, checks that the store still exists, and only then changes
 * members and emits the matching change signal. Failures of load and remove share one problem
 * text, while create has an error of its own. Filtering and access labels are static and touch no
 * state.
 */
#include "sheets/SheetListStore.h"

#include <QPointer>

#include "service/APIClient.h"
#include "service/Blanks.h"
#include "service/Endpoint.h"
#include "service/SheetsRequests.h"
#include "viewkit/ActionOutcome.h"

SheetListStore::SheetListStore(APIClient &api, QObject *parent) : QObject(parent), m_api(api)
{
}

QCoro::Task<> SheetListStore::load()
{
    // The store can be destroyed during the await, so members may be touched afterwards only once
    // this guarded pointer proves non-null.
    const QPointer<SheetListStore> self(this);
    ActionResult<QList<WorkbookSummary>> loaded =
        co_await resultOf(call<QList<WorkbookSummary>>(m_api, SheetsRequests::workbooks()));
    // A cancelled load ended with the session; nobody is waiting for this list.
    if (!self)
        co_return;
    // A result with neither a value nor a failure changes nothing and emits nothing.
    if (loaded.value) {
        m_books = std::move(loaded.value);
        Q_EMIT booksChanged();
    } else if (loaded.failure) {
        setProblem(*loaded.failure);
    }
}

QCoro::Task<> SheetListStore::create(QString name)
{
    const QString trimmed = Blanks::trimmed(name);
    // Return pressed again while the first request runs must not make a second workbook.
    if (trimmed.isEmpty() || m_creating)
        co_return;
    const QPointer<SheetListStore> self(this);
    // Set before the await, so that a second call arriving meanwhile is turned away by the check
    // above.
    setCreating(true);
    setCreateError(std::nullopt);
    const ActionResult<WorkbookDTO> made =
        co_await resultOf(call<WorkbookDTO>(m_api, SheetsRequests::createWorkbook(trimmed)));
    if (!self)
        co_return;
    if (made.value) {
        Q_EMIT created(made.value->workbook.id);
        // Opening the new workbook may have ended the screen and this store with it.
        if (!self)
            co_return;
    } else if (made.failure) {
        const QString field = QStringLiteral("name");
        // A message the server ties to the name field is preferred to the general failure text.
        setCreateError(made.error && made.error->fieldErrors.contains(field) ? made.error->fieldErrors.value(field)
                                                                             : *made.failure);
    }
    // Reached after success and failure alike; without it every later create would be refused.
    setCreating(false);
}

// Both strings are taken by value, since they are used after the await, when a caller's own may be
// gone.
QCoro::Task<> SheetListStore::remove(QString id, QString name)
{
    const QPointer<SheetListStore> self(this);
    const ActionResult<JSONValue> removed = co_await resultOf(call<JSONValue>(m_api, SheetsRequests::deleteWorkbook(id)));
    if (!self)
        co_return;
    if (removed.failure)
        setProblem(*removed.failure);
    // The row and the confirmation change only for a result marked done.
    if (!removed.done)
        co_return;
    // A delete can finish before any list has loaded; there is then no row to drop, but the
    // confirmation still appears.
    if (m_books) {
        m_books->removeIf([&id](const WorkbookSummary &book) { return book.id == id; });
        Q_EMIT booksChanged();
    }
    m_done = QStringLiteral("Deleted “") + name + QStringLiteral("”.");
    Q_EMIT doneChanged();
}

std::optional<QString> SheetListStore::accessText(const QString &access)
{
    if (access == QLatin1StringView("owner"))
        return QStringLiteral("Owner");
    if (access == QLatin1StringView("edit"))
        return QStringLiteral("Can edit");
    if (access == QLatin1StringView("view"))
        return QStringLiteral("Can view");
    return std::nullopt;
}

QList<WorkbookSummary> SheetListStore::filtered(const QList<WorkbookSummary> &books, const QString &search)
{
    // Both sides are lowercased: the search " Ann " becomes "ann" and keeps a workbook called
    // "Planning" as well as one owned by "Anna".
    const QString needle = Blanks::trimmed(search).toLower();
    if (needle.isEmpty())
        return books;
    QList<WorkbookSummary> kept;
    for (const WorkbookSummary &book : books)
        if (book.name.toLower().contains(needle) || book.owner.name.toLower().contains(needle))
            kept.append(book);
    return kept;
}

// Emits even when the text is unchanged, so the same failure happening twice is announced twice.
void SheetListStore::setProblem(const QString &problem)
{
    m_problem = problem;
    Q_EMIT problemChanged();
}

void SheetListStore::setCreating(bool creating)
{
    if (m_creating == creating)
        return;
    m_creating = creating;
    Q_EMIT creatingChanged();
}

void SheetListStore::setCreateError(const std::optional<QString> &error)
{
    // Clearing an error that is not there emits nothing. A retry that fails alike still signals
    // twice, as create clears the old error first.
    if (m_createError == error)
        return;
    m_createError = error;
    Q_EMIT createErrorChanged();
}
