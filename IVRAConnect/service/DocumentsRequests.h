// DocumentsRequests: what the documents requests carry: the query of a folder listing, the MIME
// type of a local file, the body of a document update, the download path of a file or one of its
// versions, and the file types offered for upload.
#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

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

} // namespace DocumentsRequests
