#include "service/WriterRequests.h"

#include "service/APIClient.h"

namespace {

QString writerDocumentPath(const QString &id)
{
    return QStringLiteral("/writer/documents/") + APIClient::segment(id);
}

} // namespace

Endpoint WriterRequests::document(const QString &id)
{
    return {Endpoint::Method::get, writerDocumentPath(id), {}, {}};
}

QString WriterRequests::savePath(const QString &id)
{
    return writerDocumentPath(id);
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
    QString path = url.path(QUrl::FullyEncoded);
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + imagePath(docId, imageId), QUrl::TolerantMode);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}
