// ExternalLinks: the scheme rule and the desktop's opener.
#include "viewkit/ExternalLinks.h"

#include <QDesktopServices>

std::optional<QUrl> ExternalLinks::httpURL(const QString &text)
{
    // Strict parsing rejects malformed text, such as an address with a space in it, where Qt's
    // tolerant mode would repair it.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    // A text like "https:page" has the right scheme but names no host, so it gives none.
    if (url.host().isEmpty())
        return std::nullopt;
    return url;
}

bool ExternalLinks::isOpenable(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    // The host is asked for only here, since a mailto address has none.
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    return scheme == QLatin1String("mailto");
}

bool ExternalLinks::open(const QUrl &url)
{
    // Tested on each call, so a caller may pass a URL it has not checked.
    if (!isOpenable(url))
        return false;
    return QDesktopServices::openUrl(url);
}
