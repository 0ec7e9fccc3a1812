/*
 * Builds the paths and Endpoint values for documents and what hangs below them: comments,
 * versions, sharing and images. Ids pass through APIClient::segment before they join a path, so
 * fixed text supplies the separators. Saving and image transfer get only a path or URL, because
 * their bodies are not the JSON objects an Endpoint is given here.
 */
#include "service/WriterRequests.h"

#include "service/APIClient.h"

namespace {

const QString writerDocuments = QStringLiteral("/writer/documents");

QString writerDocumentPath(const QString &id)
{
    return writerDocuments + QLatin1Char('/') + APIClient::segment(id);
}

} // namespace

Endpoint WriterRequests::document(const QString &id)
{
    return {Endpoint::Method::get, writerDocumentPath(id), {}, {}};
}

// The same path as document and remove; only the method the caller uses makes it a save.
QString WriterRequests::savePath(const QString &id)
{
    return writerDocumentPath(id);
}

// Documents, comments, versions and sharing.

Endpoint WriterRequests::documents()
{
    return {Endpoint::Method::get, writerDocuments, {}, {}};
}

Endpoint WriterRequests::create(const QString &title)
{
    const JSONValue::Object body {{QStringLiteral("title"), title}};
    return {Endpoint::Method::post, writerDocuments, {}, body};
}

Endpoint WriterRequests::remove(const QString &id)
{
    return {Endpoint::Method::del, writerDocumentPath(id), {}, {}};
}

Endpoint WriterRequests::comments(const QString &docId)
{
    return {Endpoint::Method::get, writerDocumentPath(docId) + QStringLiteral("/comments"), {}, {}};
}

Endpoint WriterRequests::addComment(const QString &docId, const QString &blockId, const QString &body)
{
    // Named json because the parameter body already holds the comment's text.
    const JSONValue::Object json {{QStringLiteral("blockId"), blockId}, {QStringLiteral("body"), body}};
    return {Endpoint::Method::post, writerDocumentPath(docId) + QStringLiteral("/comments"), {}, json};
}

Endpoint WriterRequests::setResolved(const QString &docId, const QString &commentId, bool resolved)
{
    const JSONValue::Object body {{QStringLiteral("resolved"), resolved}};
    return {Endpoint::Method::patch,
            writerDocumentPath(docId) + QStringLiteral("/comments/") + APIClient::segment(commentId), {}, body};
}

Endpoint WriterRequests::versions(const QString &docId)
{
    return {Endpoint::Method::get, writerDocumentPath(docId) + QStringLiteral("/versions"), {}, {}};
}

Endpoint WriterRequests::version(const QString &docId, const QString &versionId)
{
    return {Endpoint::Method::get,
            writerDocumentPath(docId) + QStringLiteral("/versions/") + APIClient::segment(versionId), {}, {}};
}

// The two versions differ: versionId names the old version in the path, current is the number the
// editor holds. With "v3" and 12 this posts {"version": 12} to ".../versions/v3/restore".
Endpoint WriterRequests::restore(const QString &docId, const QString &versionId, qint64 current)
{
    const JSONValue::Object body {{QStringLiteral("version"), current}};
    return {Endpoint::Method::post,
            writerDocumentPath(docId) + QStringLiteral("/versions/") + APIClient::segment(versionId)
                + QStringLiteral("/restore"),
            {}, body};
}

Endpoint WriterRequests::people()
{
    return {Endpoint::Method::get, QStringLiteral("/writer/people"), {}, {}};
}

Endpoint WriterRequests::share(const QString &docId, const QList<Share> &shares)
{
    // The body lists the people as given, not a difference from earlier sharing; an empty list is
    // sent as "sharedWith": [].
    JSONValue::Array list;
    for (const Share &share : shares)
        list.append(JSONValue::Object {{QStringLiteral("userId"), share.userId},
                                       {QStringLiteral("access"), share.access}});
    const JSONValue::Object body {{QStringLiteral("sharedWith"), list}};
    return {Endpoint::Method::put, writerDocumentPath(docId) + QStringLiteral("/sharing"), {}, body};
}

Endpoint WriterRequests::setPublic(const QString &docId, bool enabled, bool regenerate)
{
    const JSONValue::Object body {{QStringLiteral("enabled"), enabled}, {QStringLiteral("regenerate"), regenerate}};
    return {Endpoint::Method::put, writerDocumentPath(docId) + QStringLiteral("/public"), {}, body};
}

QString WriterRequests::imagesPath(const QString &docId)
{
    return writerDocumentPath(docId) + QStringLiteral("/images");
}

QString WriterRequests::imagePath(const QString &docId, const QString &imageId)
{
    return imagesPath(docId) + QLatin1Char('/') + APIClient::segment(imageId);
}

QUrl WriterRequests::imageURL(const QUrl &baseURL, const QString &docId, const QString &imageId)
{
    // Appended as encoded path text, never resolved: the base's own path ("/api/v1") stays, and
    // no segment can climb out of it.
    QUrl url = baseURL;
    // Read in encoded form so that escapes in the base path survive being joined to the encoded
    // image path. One trailing slash is dropped, as the image path starts with its own: "/api/v1/"
    // and "/writer/..." give "/api/v1/writer/...".
    QString path = url.path(QUrl::FullyEncoded);
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    // TolerantMode takes the existing percent escapes as escapes; DecodedMode would encode their
    // percent signs again, turning "%2F" into "%252F".
    url.setPath(path + imagePath(docId, imageId), QUrl::TolerantMode);
    // A null string removes the query altogether, where an empty but non-null one would leave a
    // bare "?"; the fragment below works the same way.
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}
