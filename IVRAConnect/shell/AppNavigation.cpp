#include "shell/AppNavigation.h"

#include <QUrlQuery>

#include "service/JSON.h"
#include "viewkit/ExternalLinks.h"

AppNavigation::AppNavigation(std::function<QUrl(const QString &path)> address, QObject *parent)
    : QObject(parent), m_address(std::move(address))
{
}

void AppNavigation::setPlace(const Place &place)
{
    m_place = place;
    Q_EMIT placeChanged(m_place);
}

void AppNavigation::go(const Place &place)
{
    if (place == m_place || (m_leaveCheck && !m_leaveCheck(place)))
        return;
    m_backStack.append(m_place);
    Q_EMIT backStackChanged();
    if (!m_forwardStack.isEmpty()) {
        m_forwardStack.clear();
        Q_EMIT forwardStackChanged();
    }
    setPlace(place);
}

void AppNavigation::back()
{
    if (m_backStack.isEmpty() || (m_leaveCheck && !m_leaveCheck(m_backStack.last())))
        return;
    const Place previous = m_backStack.takeLast();
    Q_EMIT backStackChanged();
    m_forwardStack.append(m_place);
    Q_EMIT forwardStackChanged();
    setPlace(previous);
}

void AppNavigation::forward()
{
    if (m_forwardStack.isEmpty() || (m_leaveCheck && !m_leaveCheck(m_forwardStack.last())))
        return;
    const Place next = m_forwardStack.takeLast();
    Q_EMIT forwardStackChanged();
    m_backStack.append(m_place);
    Q_EMIT backStackChanged();
    setPlace(next);
}

std::optional<QString> AppNavigation::lastConversation() const
{
    if (m_place.section == Section::chat && m_place.conversationId)
        return m_place.conversationId;
    for (auto it = m_backStack.crbegin(); it != m_backStack.crend(); ++it)
        if (it->section == Section::chat && it->conversationId)
            return it->conversationId;
    return std::nullopt;
}

void AppNavigation::open(Section section)
{
    go(Place {section, section == Section::chat ? lastConversation() : std::nullopt});
}

void AppNavigation::reset()
{
    setPlace(Place {});
    if (!m_backStack.isEmpty()) {
        m_backStack.clear();
        Q_EMIT backStackChanged();
    }
    if (!m_forwardStack.isEmpty()) {
        m_forwardStack.clear();
        Q_EMIT forwardStackChanged();
    }
}

void AppNavigation::setShowChatList(bool show)
{
    if (m_showChatList == show)
        return;
    m_showChatList = show;
    Q_EMIT showChatListChanged(show);
}

void AppNavigation::focusSearch()
{
    ++m_searchFocus;
    Q_EMIT searchFocusChanged(m_searchFocus);
}

void AppNavigation::setShowShortcuts(bool show)
{
    if (m_showShortcuts == show)
        return;
    m_showShortcuts = show;
    Q_EMIT showShortcutsChanged(show);
}

void AppNavigation::setNewChat(std::optional<NewChatMode> mode)
{
    if (m_newChat == mode)
        return;
    m_newChat = mode;
    Q_EMIT newChatChanged();
}

void AppNavigation::setCalendarLink(const std::optional<CalendarLink> &link)
{
    // Every request is handed on, even one equal to the last, because the screen takes it.
    m_calendarLink = link;
    Q_EMIT calendarLinkChanged();
}

void AppNavigation::follow(const QString &link)
{
    if (!followInApp(link))
        openInBrowser(m_address(link));
}

bool AppNavigation::followInApp(const QString &link)
{
    if (link.startsWith(QLatin1String("/messages/"))) {
        const QStringList pieces = link.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (pieces.size() >= 2) {
            Q_EMIT mainWindowWanted();
            go(Place {Section::chat, pieces[1]});
            return true;
        }
    }

    if (link.startsWith(QLatin1String("/suite/calendar"))) {
        const QUrl url(link, QUrl::StrictMode);
        const QUrlQuery query(url);
        const QString eventId = query.queryItemValue(QStringLiteral("event"), QUrl::FullyDecoded);
        if (url.isValid() && !eventId.isEmpty()) {
            Q_EMIT mainWindowWanted();
            go(Place {Section::calendar, std::nullopt});
            std::optional<QDateTime> at;
            const QString atText = query.queryItemValue(QStringLiteral("at"), QUrl::FullyDecoded);
            if (!atText.isEmpty()) {
                const QDateTime parsed = JSON::parseDate(atText);
                if (parsed.isValid())
                    at = parsed;
            }
            setCalendarLink(CalendarLink {eventId, at});
            return true;
        }
    }

    return false;
}

void AppNavigation::openWebsite(const QString &path)
{
    openInBrowser(m_address(path));
}

void AppNavigation::openInBrowser(const QUrl &url)
{
    if (!ExternalLinks::isOpenable(url))
        return;
    if (m_browserOpener)
        m_browserOpener(url);
    else
        ExternalLinks::open(url);
}
