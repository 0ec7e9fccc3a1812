/*
 * Describes the requests without sending them: the functions return an Endpoint, a bare path or a
 * full URL for the caller to use. Paths to a single presentation all come from showDeckPath, so
 * its id is encoded in one place. Nothing is stored between calls, so their order does not matter.
 */
#include "service/ShowRequests.h"

#include "service/APIClient.h"

namespace {

const QString showRoot = QStringLiteral("/slides/presentations");

QString showDeckPath(const QString &id)
{
    return showRoot + QLatin1Char('/') + APIClient::segment(id);
}

} // namespace

Endpoint ShowRequests::presentations()
{
    return {Endpoint::Method::get, showRoot, {}, {}};
}

Endpoint ShowRequests::create(const QString &title, const QString &themeId)
{
    const JSONValue::Object body {{QStringLiteral("title"), title}, {QStringLiteral("themeId"), themeId}};
    return {Endpoint::Method::post, showRoot, {}, body};
}

Endpoint ShowRequests::presentation(const QString &id)
{
    return {Endpoint::Method::get, showDeckPath(id), {}, {}};
}

Endpoint ShowRequests::remove(const QString &id)
{
    return {Endpoint::Method::del, showDeckPath(id), {}, {}};
}

QString ShowRequests::savePath(const QString &id)
{
    return showDeckPath(id);
}

QString ShowRequests::imagesPath(const QString &id)
{
    return showDeckPath(id) + QStringLiteral("/images");
}

QUrl ShowRequests::imageURL(const QUrl &baseURL, const QString &id, const QString &imageId)
{
    // Appended as encoded path text, never resolved, so that no segment can climb out of it.
    QUrl url = baseURL;
    // Taken encoded, since the default decoded form would lose escapes such as %2F in the base
    // path.
    QString path = url.path(QUrl::FullyEncoded);
    // imagesPath starts with a slash, so "/api/" becomes "/api" here to avoid a double one.
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    // The ids are already escaped; setPath's default DecodedMode would escape the percent signs
    // again, making "%2F" into "%252F".
    url.setPath(path + imagesPath(id) + QLatin1Char('/') + APIClient::segment(imageId), QUrl::TolerantMode);
    return url;
}

Endpoint ShowRequests::people()
{
    return {Endpoint::Method::get, QStringLiteral("/slides/people"), {}, {}};
}

Endpoint ShowRequests::share(const QString &id, const QList<Share> &shares, bool link)
{
    // An empty `shares` still sends "sharedWith", as an empty array.
    JSONValue::Array list;
    for (const auto &[userId, access] : shares)
        list.append(JSONValue::Object {{QStringLiteral("userId"), userId}, {QStringLiteral("access"), access}});
    const JSONValue::Object body {{QStringLiteral("sharedWith"), list}, {QStringLiteral("link"), link}};
    return {Endpoint::Method::put, showDeckPath(id) + QStringLiteral("/sharing"), {}, body};
}

Endpoint ShowRequests::publicLink(const QString &id, bool enabled, bool regenerate)
{
    const JSONValue::Object body {{QStringLiteral("enabled"), enabled}, {QStringLiteral("regenerate"), regenerate}};
    return {Endpoint::Method::put, showDeckPath(id) + QStringLiteral("/public"), {}, body};
}
