#include "sheets/SheetListStore.h"

#include <QPointer>

#include "service/APIClient.h"
#include "service/Blanks.h"
#include "service/Endpoint.h"
#include "service/SheetsRequests.h"
#include "viewkit/FailureText.h"

SheetListStore::SheetListStore(APIClient &api, QObject *parent) : QObject(parent), m_api(api)
{
}

QCoro::Task<> SheetListStore::load()
{
    const QPointer<SheetListStore> self(this);
    try {
        QList<WorkbookSummary> books = co_await call<QList<WorkbookSummary>>(m_api, SheetsRequests::workbooks());
        if (!self)
            co_return;
        m_books = std::move(books);
        Q_EMIT booksChanged();
    } catch (const RequestCancelled &) {
        // Ended with the session; nobody is waiting for this list.
    } catch (const std::exception &failure) {
        if (self)
            setProblem(failureText(failure));
    }
}

QCoro::Task<> SheetListStore::create(QString name)
{
    const QString trimmed = Blanks::trimmed(name);
    // Return pressed again while the first request runs must not make a second workbook.
    if (trimmed.isEmpty() || m_creating)
        co_return;
    const QPointer<SheetListStore> self(this);
    setCreating(true);
    setCreateError(std::nullopt);
    std::optional<QString> failure;
    try {
        const WorkbookDTO made = co_await call<WorkbookDTO>(m_api, SheetsRequests::createWorkbook(trimmed));
        if (!self)
            co_return;
        Q_EMIT created(made.workbook.id);
    } catch (const RequestCancelled &) {
    } catch (const APIError &error) {
        failure = error.fieldErrors.contains(QStringLiteral("name")) ? error.fieldErrors.value(QStringLiteral("name"))
                                                                     : error.message;
    } catch (const std::exception &error) {
        failure = failureText(error);
    }
    // Opening the new workbook may have ended the screen and this store with it.
    if (!self)
        co_return;
    if (failure)
        setCreateError(failure);
    setCreating(false);
}

QCoro::Task<> SheetListStore::remove(QString id, QString name)
{
    const QPointer<SheetListStore> self(this);
    try {
        co_await call<JSONValue>(m_api, SheetsRequests::deleteWorkbook(id));
        if (!self)
            co_return;
        if (m_books) {
            m_books->removeIf([&id](const WorkbookSummary &book) { return book.id == id; });
            Q_EMIT booksChanged();
        }
        m_done = QStringLiteral("Deleted “") + name + QStringLiteral("”.");
        Q_EMIT doneChanged();
    } catch (const RequestCancelled &) {
    } catch (const std::exception &failure) {
        if (self)
            setProblem(failureText(failure));
    }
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
    const QString needle = Blanks::trimmed(search).toLower();
    if (needle.isEmpty())
        return books;
    QList<WorkbookSummary> kept;
    for (const WorkbookSummary &book : books)
        if (book.name.toLower().contains(needle) || book.owner.name.toLower().contains(needle))
            kept.append(book);
    return kept;
}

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
    if (m_createError == error)
        return;
    m_createError = error;
    Q_EMIT createErrorChanged();
}
