// ShowEditor's sharing: the colleagues, the sharing list with the organization link, and the
// public link. These requests go out at once, whatever the save status: they change no slides.
#include <QPointer>

#include "service/APIClient.h"
#include "service/Endpoint.h"
#include "service/ShowRequests.h"
#include "show/ShowEditor.h"

QCoro::Task<QList<SuitePerson>> ShowEditor::people()
{
    co_return co_await call<QList<SuitePerson>>(m_api, ShowRequests::people());
}

QCoro::Task<> ShowEditor::saveSharing(QList<std::pair<QString, QString>> shares, bool link)
{
    const QPointer<ShowEditor> self(this);
    const ShowPresentation answer = co_await call<ShowPresentation>(m_api, ShowRequests::share(m_meta.id, shares, link));
    if (self)
        setMeta(answer);
}

QCoro::Task<> ShowEditor::savePublicLink(bool enabled, bool regenerate)
{
    const QPointer<ShowEditor> self(this);
    const ShowPresentation answer =
        co_await call<ShowPresentation>(m_api, ShowRequests::publicLink(m_meta.id, enabled, regenerate));
    if (self)
        setMeta(answer);
}

QUrl ShowEditor::webURL(const QString &path) const
{
    return m_api.url(path);
}

std::optional<QUrl> ShowEditor::linkURL() const
{
    if (!m_meta.linkToken)
        return std::nullopt;
    // The token is the server's: one encoded segment, whatever it holds.
    const QString token = QString::fromLatin1(QUrl::toPercentEncoding(*m_meta.linkToken));
    return m_api.url(QStringLiteral("/suite/slides/l/") + token);
}
