/*
 * Turns the calls of the documents app into requests through the client and, once a change has
 * gone through, loads the listing again rather than editing it in place. Loads are numbered by
 * m_token, and a reply counts only while its number is the newest, so a slow answer for an earlier
 * folder or search can't replace a later one. A failed load ends up in m_problem, while the
 * operations let their failures reach the caller. Coroutines that touch the store after a wait
 * hold a QPointer to it, as it may be destroyed meanwhile.
 */
#include "documents/DocumentsStore.h"

#include <QPointer>

#include "service/Graphemes.h"
#include "service/APIClient.h"
#include "service/Endpoint.h"
#include "service/Blanks.h"
#include "service/DocumentsRequests.h"
#include "service/JSONValue.h"
#include "session/SessionStore.h"
#include "viewkit/FailureText.h"
#include "viewkit/SuiteFiles.h"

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

DocumentsStore::DocumentsStore(SessionStore *session, QObject *parent)
    : DocumentsStore(session ? session->api() : nullptr, parent)
{
}

void DocumentsStore::setFolder(const std::optional<QString> &folder)
{
    // Set before reload(), because load() reads the folder and the search text as soon as it is
    // called.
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
    // Starting a running timer restarts it: changes at 0, 200 and 400 ms give one load, at 700 ms.
    m_search.start();
}

void DocumentsStore::reload()
{
    // With load 4 still waiting, this starts load 5, and the reply to 4 is then dropped because 4
    // != 5. Nobody awaits the task, so load() has to deal with its failures itself.
    load(++m_token);
}

QCoro::Task<> DocumentsStore::load(quint64 token)
{
    const QPointer<DocumentsStore> self(this);
    try {
        FolderContents reply = co_await call<FolderContents>(*m_api, DocumentsRequests::listing(m_folder, m_query));
        // The pointer is tested first, since m_token can't be read once the store is gone.
        if (!self || token != m_token)
            co_return;
        m_contents = std::move(reply);
        Q_EMIT contentsChanged();
        setProblem(std::nullopt);
    } catch (const RequestCancelled &) {
        // Ended by the client (signing out); nobody asked for this listing any more.
    } catch (const std::exception &failure) {
        // A failure of an outdated load is dropped as well, so it can't put a problem over a newer
        // listing.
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
    // Built before the wait, so the document goes to the folder open at this moment, even if the
    // user opens another one during the upload.
    APIClient::Query query = DocumentsRequests::uploadQuery(Graphemes::prefix(title, nameLimit), visibility, m_folder);
    const QByteArray contentType = DocumentsRequests::contentType(file).toUtf8();
    // The client streams the file and refuses one it cannot open before sending anything.
    co_await m_api->uploadFile<JSONValue>(DocumentsRequests::uploadPath(), file.toLocalFile(), contentType,
                                          std::move(query), QByteArrayLiteral("POST"), std::move(progress));
    if (self)
        self->reload();
}

QCoro::Task<QList<SuitePerson>> DocumentsStore::people()
{
    co_return co_await call<QList<SuitePerson>>(*m_api, DocumentsRequests::people());
}

void DocumentsStore::reloadIfAlive(const QPointer<DocumentsStore> &store)
{
    if (store)
        store->reload();
}

QCoro::Task<> DocumentsStore::newFolder(QString name)
{
    const QPointer<DocumentsStore> self(this);
    // A failure throws out of this line, so the reload below runs after success alone.
    co_await call<JSONValue>(*m_api, DocumentsRequests::newFolder(name, m_folder));
    reloadIfAlive(self);
}

QCoro::Task<> DocumentsStore::deleteFolder(QString id)
{
    const QPointer<DocumentsStore> self(this);
    co_await call<JSONValue>(*m_api, DocumentsRequests::deleteFolder(id));
    reloadIfAlive(self);
}

QCoro::Task<> DocumentsStore::updateFile(QString id, QString name, QString visibility, QStringList sharedWith)
{
    const QPointer<DocumentsStore> self(this);
    co_await call<JSONValue>(*m_api, DocumentsRequests::updateFile(id, name, visibility, sharedWith));
    reloadIfAlive(self);
}

QCoro::Task<> DocumentsStore::addVersion(QString id, QString name, QString filePath, Progress progress)
{
    const QPointer<DocumentsStore> self(this);
    const QByteArray type = DocumentsRequests::contentType(QUrl::fromLocalFile(filePath)).toUtf8();
    const APIClient::Query query {{QStringLiteral("name"), name}};
    co_await m_api->uploadFile<JSONValue>(DocumentsRequests::versionsPath(id), filePath, type, query,
                                          QByteArrayLiteral("POST"), std::move(progress));
    reloadIfAlive(self);
}

QCoro::Task<> DocumentsStore::deleteFile(QString id)
{
    const QPointer<DocumentsStore> self(this);
    co_await call<JSONValue>(*m_api, DocumentsRequests::deleteFile(id));
    reloadIfAlive(self);
}

QCoro::Task<QUrl> DocumentsStore::temporaryCopy(QString id, QString name, Progress progress)
{
    co_return co_await SuiteFiles::temporary(*m_api, DocumentsRequests::download(id), name, std::move(progress));
}

QCoro::Task<> DocumentsStore::saveCopy(QString id, std::optional<qint64> version, QString target, Progress progress)
{
    // Nothing in the listing changes and no member is used after the wait, so there is neither a
    // reload nor a guard.
    co_await m_api->download(m_api->url(DocumentsRequests::download(id, version)), target, std::move(progress));
}
