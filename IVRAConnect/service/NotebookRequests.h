// NotebookRequests: the notebook endpoints (notes, their content, shares, public link, history and
// files; notebooks; tags; the trash; people), each written once.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

#include "service/Endpoint.h"

namespace NotebookRequests {

// One checklist item as it is sent: its text and whether it is done.
using Item = std::pair<QString, bool>;
// A person's id and access ("view", "edit").
using Share = std::pair<QString, QString>;

// GET /notebook/notes: "notebookId" for a notebook, else "view"; "tag" when one is chosen; "q"
// with the search text trimmed of tabs and every Unicode space when that is not empty.
Endpoint notes(const QString &view, const std::optional<QString> &bookId, const std::optional<QString> &tag,
               const QString &search);
// POST /notebook/notes {"kind", "notebookId" when given, "tags": [tag] when given}.
Endpoint newNote(const QString &kind, const std::optional<QString> &bookId, const std::optional<QString> &tag);
// GET /notebook/notes/<id>.
Endpoint note(const QString &id);
// PATCH /notebook/notes/<id> with one field and no version.
Endpoint change(const QString &id, const QString &field, const JSONValue &value);
// PATCH /notebook/notes/<id> {"version", "title", "body", "items": [{"text", "done"}]}.
Endpoint saveContent(const QString &id, qint64 version, const QString &title, const QString &body,
                     const QList<Item> &items);
// DELETE /notebook/notes/<id>.
Endpoint deleteNote(const QString &id);
// PUT /notebook/notes/<id>/shares {"shares": [{"userId", "access"}]}.
Endpoint shareNote(const QString &id, const QList<Share> &shares);
// PUT /notebook/notes/<id>/public {"enabled", "regenerate"}.
Endpoint publicLink(const QString &id, bool enabled, bool regenerate);
// GET /notebook/notes/<id>/revisions.
Endpoint revisions(const QString &id);
// POST /notebook/notes/<id>/revisions/<revision>/restore {"version"}.
Endpoint restoreRevision(const QString &id, const QString &revisionId, qint64 version);
// Where a file is attached (POST, the bytes as the body, {"name"} as the query).
QString filesPath(const QString &noteId);
// A file of a note.
QString filePath(const QString &noteId, const QString &fileId);
// Where a file of a note is downloaded from, from the server's root: "/api/v1/notebook/notes/<id>/files/<file>".
QString download(const QString &noteId, const QString &fileId);
// DELETE /notebook/notes/<id>/files/<file>.
Endpoint deleteFile(const QString &noteId, const QString &fileId);
// DELETE /notebook/trash.
Endpoint emptyTrash();
// GET /notebook/people.
Endpoint people();
// GET /notebook/tags.
Endpoint tags();
// GET /notebook/notebooks.
Endpoint books();
// POST /notebook/notebooks, or PATCH /notebook/notebooks/<id> with `bookId`: {"name" trimmed of
// spaces and tabs, "color": "yellow" when none}.
Endpoint saveBook(const std::optional<QString> &bookId, const QString &name, const std::optional<QString> &color);
// PUT /notebook/notebooks/<id>/shares {"shares": [{"userId", "access"}]}.
Endpoint shareBook(const QString &bookId, const QList<Share> &shares);
// DELETE /notebook/notebooks/<id>.
Endpoint deleteBook(const QString &bookId);

} // namespace NotebookRequests
