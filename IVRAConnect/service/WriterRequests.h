// WriterRequests: the word processor's endpoints, each written once. Every document id goes into a
// path as one encoded segment.
#pragma once

#include <QList>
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

// Documents, comments, versions and sharing.

// One person's access as a sharing body sends it.
struct Share {
    QString userId;
    QString access;
};

// GET /writer/documents: the user's own and shared documents.
Endpoint documents();
// POST /writer/documents {"title"}: replies with the new document.
Endpoint create(const QString &title);
// DELETE /writer/documents/<id>.
Endpoint remove(const QString &id);

// GET /writer/documents/<id>/comments.
Endpoint comments(const QString &docId);
// POST /writer/documents/<id>/comments {"blockId", "body"}: replies with the comment.
Endpoint addComment(const QString &docId, const QString &blockId, const QString &body);
// PATCH /writer/documents/<id>/comments/<comment id> {"resolved"}: replies with the comment.
Endpoint setResolved(const QString &docId, const QString &commentId, bool resolved);

// GET /writer/documents/<id>/versions, newest first.
Endpoint versions(const QString &docId);
// GET /writer/documents/<id>/versions/<version id>: the version with its blocks, or null.
Endpoint version(const QString &docId, const QString &versionId);
// POST /writer/documents/<id>/versions/<version id>/restore {"version"}: `current` is the version
// the editor holds; replies with the restored document.
Endpoint restore(const QString &docId, const QString &versionId, qint64 current);

// GET /writer/people: the colleagues a document can be shared with.
Endpoint people();
// PUT /writer/documents/<id>/sharing {"sharedWith": [{"userId", "access"}]}: replies with the
// document.
Endpoint share(const QString &docId, const QList<Share> &shares);
// PUT /writer/documents/<id>/public {"enabled", "regenerate"}: replies with the document.
Endpoint setPublic(const QString &docId, bool enabled, bool regenerate);

} // namespace WriterRequests
