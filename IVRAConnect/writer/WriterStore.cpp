// WriterStore: the word processor's server operations, each sending its request from the
// request module and handing back the decoded reply.
#include "writer/WriterStore.h"

#include "service/Endpoint.h"
#include "service/WriterRequests.h"
#include "writer/WriterImages.h"

// Each operation builds an endpoint with WriterRequests and passes it to `call` along with the
// shared client; the template argument decides what type the reply is decoded into. Most
// operations return that task directly, so the request is built before they return. `remove` and
// `people` await it instead, because their result differs from the decoded reply. Nothing is
// cached here, and the client is held by reference, so it has to outlive the store.
WriterStore::WriterStore(APIClient &api, QObject *parent)
    : QObject(parent)
    , m_api(api)
{ }

WriterStore::~WriterStore() = default;

QCoro::Task<QList<WriterSummary>> WriterStore::documents()
{
    return call<QList<WriterSummary>>(m_api, WriterRequests::documents());
}

QCoro::Task<WriterDocument> WriterStore::create(QString title)
{
    return call<WriterDocument>(m_api, WriterRequests::create(title));
}

QCoro::Task<> WriterStore::remove(QString id)
{
    // The reply is decoded as plain JSON and dropped, as the caller only needs to know that the
    // request finished. Awaiting it still lets an exception from the call reach whoever awaits
    // this task.
    Endpoint request = WriterRequests::remove(id);
    co_await call<JSONValue>(m_api, std::move(request));
}

QCoro::Task<std::optional<WriterDocument>> WriterStore::document(QString id)
{
    return call<std::optional<WriterDocument>>(m_api, WriterRequests::document(id));
}

WriterAutosave::Send WriterStore::sender(const QString &id)
{
    return WriterAutosave::sender(m_api, id);
}

QCoro::Task<QList<WriterComment>> WriterStore::comments(QString docId)
{
    return call<QList<WriterComment>>(m_api, WriterRequests::comments(docId));
}

QCoro::Task<WriterComment> WriterStore::addComment(QString docId, QString blockId, QString body)
{
    return call<WriterComment>(m_api, WriterRequests::addComment(docId, blockId, body));
}

QCoro::Task<WriterComment> WriterStore::setResolved(QString docId, QString commentId, bool resolved)
{
    return call<WriterComment>(m_api, WriterRequests::setResolved(docId, commentId, resolved));
}

QCoro::Task<QList<WriterVersionSummary>> WriterStore::versions(QString docId)
{
    return call<QList<WriterVersionSummary>>(m_api, WriterRequests::versions(docId));
}

QCoro::Task<std::optional<WriterVersion>> WriterStore::version(QString docId, QString versionId)
{
    return call<std::optional<WriterVersion>>(m_api, WriterRequests::version(docId, versionId));
}

QCoro::Task<WriterDocument> WriterStore::restore(QString docId, QString versionId, qint64 current)
{
    return call<WriterDocument>(m_api, WriterRequests::restore(docId, versionId, current));
}

QCoro::Task<QList<SuitePerson>> WriterStore::people()
{
    // A null list reads as nobody to offer.
    Endpoint request = WriterRequests::people();
    // Decoding into an optional is what lets a null reply through; callers then get an empty list
    // and need no null case of their own.
    const std::optional<QList<SuitePerson>> people
        = co_await call<std::optional<QList<SuitePerson>>>(m_api, std::move(request));
    co_return people.value_or(QList<SuitePerson> {});
}

QCoro::Task<WriterDocument> WriterStore::share(QString docId, QList<ShareEntry> shares)
{
    // Copies the panel-facing entries into the request module's own type, one for one and in the
    // same order. An empty list is sent as well.
    QList<WriterRequests::Share> entries;
    entries.reserve(shares.size());
    for (const ShareEntry &entry : shares)
        entries.append({ entry.userId, entry.access });
    return call<WriterDocument>(m_api, WriterRequests::share(docId, entries));
}

QCoro::Task<WriterDocument> WriterStore::setPublic(QString docId, bool enabled, bool regenerate)
{
    return call<WriterDocument>(m_api, WriterRequests::setPublic(docId, enabled, regenerate));
}

std::unique_ptr<WriterImages> WriterStore::images(const QString &id, QObject *parent)
{
    return std::make_unique<WriterImages>(m_api, id, parent);
}

QUrl WriterStore::webURL(const QString &path) const
{
    return m_api.webURL(path);
}
