/*
 * Builds the requests of the documents app as plain values and sends nothing itself. The listing,
 * people, folder and file functions return an Endpoint for `call` to send, while the upload and
 * download functions give just a path or a query. An id passes through APIClient::segment before
 * it joins a path.
 */
#include "service/DocumentsRequests.h"

#include <QMimeDatabase>

#include "service/APIClient.h"
#include "service/Blanks.h"
#include "service/JSONValue.h"

namespace {

// The text after the name's last dot; none for a name without one or a dot file such as ".profile".
const QString filesPath = QStringLiteral("/documents/files");
const QString foldersPath = QStringLiteral("/documents/folders");

// "report.tar.gz" gives "gz". A missing dot is at -1 and the dot of ".profile" at 0, so `dot > 0`
// turns both away.
QString extension(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? fileName.mid(dot + 1) : QString();
}

} // namespace

QMap<QString, QString> DocumentsRequests::contents(const std::optional<QString> &folder, const QString &search)
{
    QMap<QString, QString> query;
    if (folder)
        query.insert(QStringLiteral("folder"), *folder);
    // Trimmed before the test, so a search of nothing but blanks sends no "q" and lists the folder
    // as usual.
    const QString text = Blanks::trimmed(search);
    if (!text.isEmpty())
        query.insert(QStringLiteral("q"), text);
    return query;
}

// Works from the name alone, so the file need not exist or be readable.
QString DocumentsRequests::contentType(const QUrl &file)
{
    static const QString unknown = QStringLiteral("application/octet-stream");
    const QString suffix = extension(file.fileName()).toLower();
    if (suffix.isEmpty())
        return unknown;
    // Asked by a made-up name, so only the extension counts: not the file's bytes, nor whole-name
    // patterns such as "README*".
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("file.") + suffix, QMimeDatabase::MatchExtension);
    return type.isValid() && !type.isDefault() ? type.name() : unknown;
}

// All three fields are written every time. A caller that changes one must pass the current values
// of the other two, or they are overwritten.
QJsonObject DocumentsRequests::update(const QString &name, const QString &visibility, const QStringList &sharedWith)
{
    return QJsonObject {{QStringLiteral("name"), Blanks::trimmed(name)},
                        {QStringLiteral("visibility"), visibility},
                        {QStringLiteral("sharedWith"), JSONValue::strings(sharedWith).toJson()}};
}

QString DocumentsRequests::download(const QString &id, std::optional<qint64> version)
{
    // Unlike filesPath, this path carries the /api/v1 prefix itself; appending it to the built-in
    // API URL, which already ends in that prefix, would double it.
    QString path = QStringLiteral("/api/v1/documents/files/") + APIClient::segment(id) + QStringLiteral("/download");
    if (version)
        path += QStringLiteral("?version=") + QString::number(*version);
    return path;
}

const QStringList &DocumentsRequests::accept()
{
    // Built once and kept until the program ends, so the returned reference stays valid.
    static const QStringList extensions {
        QStringLiteral("pdf"),  QStringLiteral("png"),  QStringLiteral("jpg"),  QStringLiteral("jpeg"),
        QStringLiteral("webp"), QStringLiteral("docx"), QStringLiteral("xlsx"), QStringLiteral("pptx"),
        QStringLiteral("txt"),  QStringLiteral("csv")};
    return extensions;
}

Endpoint DocumentsRequests::listing(const std::optional<QString> &folder, const QString &search)
{
    return {Endpoint::Method::get, QStringLiteral("/documents"), contents(folder, search), {}};
}

Endpoint DocumentsRequests::people()
{
    return {Endpoint::Method::get, QStringLiteral("/documents/people"), {}, {}};
}

Endpoint DocumentsRequests::newFolder(const QString &name, const std::optional<QString> &parent)
{
    const JSONValue::Object body {
        {QStringLiteral("name"), Blanks::trimmed(name)},
        {QStringLiteral("parentId"), parent ? JSONValue(*parent) : JSONValue(nullptr)},
    };
    // `call` forwards only the path and the body of a POST, so a query put in the third place
    // would not be sent.
    return {Endpoint::Method::post, foldersPath, {}, body};
}

Endpoint DocumentsRequests::deleteFolder(const QString &id)
{
    return {Endpoint::Method::del, foldersPath + u'/' + APIClient::segment(id), {}, {}};
}

Endpoint DocumentsRequests::updateFile(const QString &id, const QString &name, const QString &visibility,
                                       const QStringList &sharedWith)
{
    return {Endpoint::Method::patch, filesPath + u'/' + APIClient::segment(id), {},
            JSONValue::fromJson(update(name, visibility, sharedWith))};
}

Endpoint DocumentsRequests::deleteFile(const QString &id)
{
    return {Endpoint::Method::del, filesPath + u'/' + APIClient::segment(id), {}, {}};
}

QString DocumentsRequests::uploadPath()
{
    return filesPath;
}

// The name goes out as given, without the trimming that `update` does. The folder's key is
// "folderId" here but "folder" in `contents`, so the two queries are not interchangeable.
QMap<QString, QString> DocumentsRequests::uploadQuery(const QString &name, const QString &visibility,
                                                      const std::optional<QString> &folder)
{
    QMap<QString, QString> query {{QStringLiteral("name"), name}, {QStringLiteral("visibility"), visibility}};
    if (folder)
        query.insert(QStringLiteral("folderId"), *folder);
    return query;
}

QString DocumentsRequests::versionsPath(const QString &id)
{
    return filesPath + u'/' + APIClient::segment(id) + QStringLiteral("/versions");
}
