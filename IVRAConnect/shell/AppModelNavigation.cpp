// AppModel: navigation with Back and Forward, the in-app link router, direct conversations and
// the main window.
#include "shell/AppModel.h"

#include <QUrlQuery>

#include "service/APIClient.h"
#include "service/JSON.h"
#include "session/SessionStore.h"
#include "viewkit/ExternalLinks.h"

void AppModel::setPlace(const Place &place)
{
    m_place = place;
    Q_EMIT placeChanged(m_place);
}

void AppModel::go(const Place &place)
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

void AppModel::back()
{
    if (m_backStack.isEmpty() || (m_leaveCheck && !m_leaveCheck(m_backStack.last())))
        return;
    const Place previous = m_backStack.takeLast();
    Q_EMIT backStackChanged();
    m_forwardStack.append(m_place);
    Q_EMIT forwardStackChanged();
    setPlace(previous);
}

void AppModel::forward()
{
    if (m_forwardStack.isEmpty() || (m_leaveCheck && !m_leaveCheck(m_forwardStack.last())))
        return;
    const Place next = m_forwardStack.takeLast();
    Q_EMIT forwardStackChanged();
    m_backStack.append(m_place);
    Q_EMIT backStackChanged();
    setPlace(next);
}

std::optional<QString> AppModel::lastConversation() const
{
    if (m_place.section == Section::chat && m_place.conversationId)
        return m_place.conversationId;
    for (auto it = m_backStack.crbegin(); it != m_backStack.crend(); ++it)
        if (it->section == Section::chat && it->conversationId)
            return it->conversationId;
    return std::nullopt;
}

void AppModel::open(Section section)
{
    go(Place {section, section == Section::chat ? lastConversation() : std::nullopt});
}

void AppModel::setShowChatList(bool show)
{
    if (m_showChatList == show)
        return;
    m_showChatList = show;
    Q_EMIT showChatListChanged(show);
}

void AppModel::focusSearch()
{
    ++m_searchFocus;
    Q_EMIT searchFocusChanged(m_searchFocus);
}

void AppModel::setShowShortcuts(bool show)
{
    if (m_showShortcuts == show)
        return;
    m_showShortcuts = show;
    Q_EMIT showShortcutsChanged(show);
}

void AppModel::setNewChat(std::optional<NewChatMode> mode)
{
    if (m_newChat == mode)
        return;
    m_newChat = mode;
    Q_EMIT newChatChanged();
}

void AppModel::setCalendarLink(const std::optional<CalendarLink> &link)
{
    // Every request is handed on, even one equal to the last, because the screen takes it.
    m_calendarLink = link;
    Q_EMIT calendarLinkChanged();
}

void AppModel::follow(const QString &link)
{
    if (!followInApp(link))
        openInBrowser(m_session->api()->url(link));
}

bool AppModel::followInApp(const QString &link)
{
    if (link.startsWith(QLatin1String("/messages/"))) {
        const QStringList pieces = link.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (pieces.size() >= 2) {
            showMainWindow();
            go(Place {Section::chat, pieces[1]});
            return true;
        }
    }

    if (link.startsWith(QLatin1String("/suite/calendar"))) {
        const QUrl url(link, QUrl::StrictMode);
        const QUrlQuery query(url);
        const QString eventId = query.queryItemValue(QStringLiteral("event"), QUrl::FullyDecoded);
        if (url.isValid() && !eventId.isEmpty()) {
            showMainWindow();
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

void AppModel::openInBrowser(const QUrl &url)
{
    if (!ExternalLinks::isOpenable(url))
        return;
    if (m_browserOpener)
        m_browserOpener(url);
    else
        ExternalLinks::open(url);
}

QCoro::Task<> AppModel::openDirect(QString userId)
{
    const std::shared_ptr<ChatStoreInterface> chat = m_chat;
    if (!chat)
        co_return;
    const QPointer<AppModel> self(this);
    const Conversation conversation = co_await chat->openDirect(userId);
    if (self)
        self->go(Place {Section::chat, conversation.id});
}

void AppModel::showMainWindow()
{
    if (openMainWindow)
        openMainWindow();
}
