// WriterRequests: the word processor's endpoints, each written once. Every document id goes into a
// path as one encoded segment.
#pragma once

#include <QString>
#include <QUrl>

#include "service/Endpoint.h"

namespace WriterRequests {

// GET /writer/documents/<id>: the whole document.
Endpoint document(const QString &id);
// Where a save goes: PUT, the hand-written save body as it is, "application/json"; replies
// {"version", "updatedAt"}, 409 when the version sent is not the document's.
QString savePath(const QString &id);
// Where an image is uploaded: POST, the file's bytes as they are with their image type, no query;
// replies {"id"}, the stored image's id.
QString imagesPath(const QString &docId);
// "/writer/documents/<docId>/images/<imageId>", relative to the REST base URL; an empty image id
// gives the path ending in "/images/".
QString imagePath(const QString &docId, const QString &imageId);
// Where an image is downloaded from: imagePath appended to the REST base URL's own path.
QUrl imageURL(const QUrl &baseURL, const QString &docId, const QString &imageId);

} // namespace WriterRequests
