#include "documents/DocumentsStore.h"

#include <QPointer>

#include "service/Graphemes.h"
#include "service/APIClient.h"
#include "service/Blanks.h"
#include "service/DocumentsRequests.h"
#include "service/JSONValue.h"
#include "viewkit/FailureText.h"

namespace {

constexpr int searchDelayMs = 300;
constexpr qsizetype nameLimit = 160;

} // namespace

DocumentsStore::DocumentsStore(APIClient *api, QObject *parent) : QObject(parent), m_api(api)
{
    m_search.setSingleShot(true);
    m_search.setInterval(searchDelayMs);
    connect(&m_search, &QTimer::timeout, this, &DocumentsStore::reload);
}

void DocumentsStore::setFolder(const std::optional<QString> &folder)
{
    m_folder = folder;
    // Opening a folder, even the open one again, clears the search and lists at once; the last
    // listing stays until the new one arrives.
    setQuery(QString());
    reload();
    Q_EMIT folderChanged();
}

void DocumentsStore::setQuery(const QString &query)
{
    m_query = query;
    searchSoon();
    Q_EMIT queryChanged();
}

void DocumentsStore::setProblem(const std::optional<QString> &problem)
{
    m_problem = problem;
    Q_EMIT problemChanged();
}

void DocumentsStore::searchSoon()
{
    m_search.start();
}

void DocumentsStore::reload()
{
    load(++m_token);
}

QCoro::Task<> DocumentsStore::load(quint64 token)
{
    const QPointer<DocumentsStore> self(this);
    const APIClient::Query query = DocumentsRequests::contents(m_folder, m_query);
    try {
        FolderContents reply = co_await m_api->get<FolderContents>(QStringLiteral("/documents"), query);
        if (!self || token != m_token)
            co_return;
        m_contents = std::move(reply);
        Q_EMIT contentsChanged();
        setProblem(std::nullopt);
    } catch (const RequestCancelled &) {
        // Ended by the client (signing out); nobody asked for this listing any more.
    } catch (const std::exception &failure) {
        if (!self || token != m_token)
            co_return;
        setProblem(failureText(failure));
    }
}

QCoro::Task<> DocumentsStore::upload(QUrl file, QString name, QString visibility, Progress progress)
{
    const QPointer<DocumentsStore> self(this);
    QString title = Blanks::trimmed(name);
    if (title.isEmpty())
        title = file.fileName();
    APIClient::Query query;
    query.insert(QStringLiteral("name"), Graphemes::prefix(title, nameLimit));
    query.insert(QStringLiteral("visibility"), visibility);
    if (m_folder)
        query.insert(QStringLiteral("folderId"), *m_folder);
    const QByteArray contentType = DocumentsRequests::contentType(file).toUtf8();
    // The client streams the file and refuses one it cannot open before sending anything.
    co_await m_api->uploadFile<JSONValue>(QStringLiteral("/documents/files"), file.toLocalFile(), contentType,
                                          std::move(query), QByteArrayLiteral("POST"), std::move(progress));
    if (self)
        self->reload();
}

QCoro::Task<QList<SuitePerson>> DocumentsStore::people()
{
    co_return co_await m_api->get<QList<SuitePerson>>(QStringLiteral("/documents/people"));
}
