/*
 * Turns notebook actions into Endpoint values that a caller sends later; nothing is sent or stored
 * here. Paths start from one base for notes and one for notebooks, and the parts of a note, such
 * as its files, shares and revisions, hang below notePath. Optional arguments mostly decide which
 * keys are present, so an absent value is left out rather than sent as null. Notes and notebooks
 * share one body format for their shares.
 */
#include "service/NotebookRequests.h"

#include "service/Blanks.h"

namespace {

const QString notesPath = QStringLiteral("/notebook/notes");
const QString booksPath = QStringLiteral("/notebook/notebooks");

QString notePath(const QString &id)
{
    return notesPath + u'/' + APIClient::segment(id);
}

QString bookPath(const QString &id)
{
    return booksPath + u'/' + APIClient::segment(id);
}

// Used by shareNote and shareBook alike, so a change here alters both requests. An empty list
// still sends the key, with an empty array. One person "u1" who may edit gives {"shares":
// [{"userId": "u1", "access": "edit"}]}.
JSONValue sharesBody(const QList<NotebookRequests::Share> &shares)
{
    JSONValue::Array list;
    for (const auto &[userId, access] : shares)
        list.append(JSONValue::Object {{QStringLiteral("userId"), userId}, {QStringLiteral("access"), access}});
    return JSONValue::Object {{QStringLiteral("shares"), list}};
}

} // namespace

Endpoint NotebookRequests::notes(const QString &view, const std::optional<QString> &bookId,
                                 const std::optional<QString> &tag, const QString &search)
{
    APIClient::Query query;
    // A notebook takes precedence: when `bookId` is given, `view` is ignored and not sent.
    if (bookId)
        query.insert(QStringLiteral("notebookId"), *bookId);
    else
        query.insert(QStringLiteral("view"), view);
    if (tag)
        query.insert(QStringLiteral("tag"), *tag);
    // Trimming comes before the test for emptiness, so a search of blanks alone sends no "q" and
    // does not narrow the list. "  plan " is sent as "plan".
    const QString text = Blanks::trimmedUnicodeSpaces(search);
    if (!text.isEmpty())
        query.insert(QStringLiteral("q"), text);
    return {Endpoint::Method::get, notesPath, query, {}};
}

Endpoint NotebookRequests::newNote(const QString &kind, const std::optional<QString> &bookId,
                                   const std::optional<QString> &tag)
{
    JSONValue::Object body {{QStringLiteral("kind"), kind}};
    if (bookId)
        body.insert(QStringLiteral("notebookId"), *bookId);
    // The single tag is wrapped in a list because the body's key takes an array: "work" becomes
    // "tags": ["work"].
    if (tag)
        body.insert(QStringLiteral("tags"), JSONValue::strings({*tag}));
    return {Endpoint::Method::post, notesPath, {}, body};
}

Endpoint NotebookRequests::note(const QString &id)
{
    return {Endpoint::Method::get, notePath(id), {}, {}};
}

// `field` is used as the JSON key without a check, so it must be a name the server knows. Content
// belongs in saveContent, which sends the version along.
Endpoint NotebookRequests::change(const QString &id, const QString &field, const JSONValue &value)
{
    return {Endpoint::Method::patch, notePath(id), {}, JSONValue::Object {{field, value}}};
}

// Title, body and items go out together on every save, whichever of them changed. Items keep the
// order of the list, and an empty list is sent as an empty array, not left out.
Endpoint NotebookRequests::saveContent(const QString &id, qint64 version, const QString &title, const QString &body,
                                       const QList<Item> &items)
{
    JSONValue::Array list;
    for (const auto &[text, done] : items)
        list.append(JSONValue::Object {{QStringLiteral("text"), text}, {QStringLiteral("done"), done}});
    const JSONValue::Object content {
        {QStringLiteral("version"), version},
        {QStringLiteral("title"), title},
        {QStringLiteral("body"), body},
        {QStringLiteral("items"), list},
    };
    return {Endpoint::Method::patch, notePath(id), {}, content};
}

Endpoint NotebookRequests::deleteNote(const QString &id)
{
    return {Endpoint::Method::del, notePath(id), {}, {}};
}

Endpoint NotebookRequests::shareNote(const QString &id, const QList<Share> &shares)
{
    return {Endpoint::Method::put, notePath(id) + QStringLiteral("/shares"), {}, sharesBody(shares)};
}

Endpoint NotebookRequests::publicLink(const QString &id, bool enabled, bool regenerate)
{
    const JSONValue::Object body {{QStringLiteral("enabled"), enabled}, {QStringLiteral("regenerate"), regenerate}};
    return {Endpoint::Method::put, notePath(id) + QStringLiteral("/public"), {}, body};
}

Endpoint NotebookRequests::revisions(const QString &id)
{
    return {Endpoint::Method::get, notePath(id) + QStringLiteral("/revisions"), {}, {}};
}

// Both ids are encoded separately, so neither can add a path level of its own. Note "n1" and
// revision "r2" give "/notebook/notes/n1/revisions/r2/restore".
Endpoint NotebookRequests::restoreRevision(const QString &id, const QString &revisionId, qint64 version)
{
    return {Endpoint::Method::post,
            notePath(id) + QStringLiteral("/revisions/") + APIClient::segment(revisionId) + QStringLiteral("/restore"),
            {},
            JSONValue::Object {{QStringLiteral("version"), version}}};
}

QString NotebookRequests::filesPath(const QString &noteId)
{
    return notePath(noteId) + QStringLiteral("/files");
}

QString NotebookRequests::filePath(const QString &noteId, const QString &fileId)
{
    return filesPath(noteId) + u'/' + APIClient::segment(fileId);
}

// Adds the prefix to filePath, which deleteFile uses without it. Pass the result only where a path
// from the server's root is expected, or the prefix could be doubled.
QString NotebookRequests::download(const QString &noteId, const QString &fileId)
{
    return QStringLiteral("/api/v1") + filePath(noteId, fileId);
}

Endpoint NotebookRequests::deleteFile(const QString &noteId, const QString &fileId)
{
    return {Endpoint::Method::del, filePath(noteId, fileId), {}, {}};
}

Endpoint NotebookRequests::emptyTrash()
{
    return {Endpoint::Method::del, QStringLiteral("/notebook/trash"), {}, {}};
}

Endpoint NotebookRequests::people()
{
    return {Endpoint::Method::get, QStringLiteral("/notebook/people"), {}, {}};
}

Endpoint NotebookRequests::tags()
{
    return {Endpoint::Method::get, QStringLiteral("/notebook/tags"), {}, {}};
}

Endpoint NotebookRequests::books()
{
    return {Endpoint::Method::get, booksPath, {}, {}};
}

Endpoint NotebookRequests::saveBook(const std::optional<QString> &bookId, const QString &name,
                                    const std::optional<QString> &color)
{
    // The body is the same for making and changing a notebook. A missing colour therefore sends
    // "yellow" in a change as well, so a caller must pass the present colour to keep it. A name of
    // spaces alone is sent as an empty text, not refused here.
    const JSONValue::Object body {
        {QStringLiteral("name"), Blanks::trimmed(name)},
        {QStringLiteral("color"), color.value_or(QStringLiteral("yellow"))},
    };
    // The presence of an id picks the request: with one the existing notebook is patched, without
    // one a new notebook is posted to the list's path.
    if (bookId)
        return {Endpoint::Method::patch, bookPath(*bookId), {}, body};
    return {Endpoint::Method::post, booksPath, {}, body};
}

Endpoint NotebookRequests::shareBook(const QString &bookId, const QList<Share> &shares)
{
    return {Endpoint::Method::put, bookPath(bookId) + QStringLiteral("/shares"), {}, sharesBody(shares)};
}

Endpoint NotebookRequests::deleteBook(const QString &bookId)
{
    return {Endpoint::Method::del, bookPath(bookId), {}, {}};
}
