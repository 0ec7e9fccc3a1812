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
