// DocumentsRequests: the documents endpoints (listing, people, folders, files, their versions and
// downloads), each written once, and what they carry: the query of a folder listing, the MIME
// type of a local file, the body of a document update and the file types offered for upload.
#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

#include "service/Endpoint.h"

namespace DocumentsRequests {

// "folder" when a folder is given, "q" with the search text trimmed of spaces and tabs when that
// is not empty.
QMap<QString, QString> contents(const std::optional<QString> &folder, const QString &search);
// The MIME type of the file by its lower-cased extension; "application/octet-stream" when unknown.
QString contentType(const QUrl &file);
// {"name": trimmed name, "visibility", "sharedWith": the ids in order}.
QJsonObject update(const QString &name, const QString &visibility, const QStringList &sharedWith);
// "/api/v1/documents/files/<id>/download", with "?version=<n>" for one version.
QString download(const QString &id, std::optional<qint64> version = std::nullopt);
// The extensions offered for upload, in order: "pdf", "png", "jpg", "jpeg", "webp", "docx",
// "xlsx", "pptx", "txt", "csv".
const QStringList &accept();

// GET /documents with the query of `contents`.
Endpoint listing(const std::optional<QString> &folder, const QString &search);
// GET /documents/people.
Endpoint people();
// POST /documents/folders {"name": trimmed name, "parentId": the parent or null}.
Endpoint newFolder(const QString &name, const std::optional<QString> &parent);
// DELETE /documents/folders/<id>.
Endpoint deleteFolder(const QString &id);
// PATCH /documents/files/<id> with the body of `update`.
Endpoint updateFile(const QString &id, const QString &name, const QString &visibility, const QStringList &sharedWith);
// DELETE /documents/files/<id>.
Endpoint deleteFile(const QString &id);
// Where a new file is uploaded (POST, the file as the body): "/documents/files".
QString uploadPath();
// {"name", "visibility", "folderId" when a folder is given}: the query of a new file.
QMap<QString, QString> uploadQuery(const QString &name, const QString &visibility, const std::optional<QString> &folder);
// Where a new version of a file is uploaded (POST, the file as the body, {"name"} as the query).
QString versionsPath(const QString &id);

} // namespace DocumentsRequests
