// AppModel: system notifications of unseen chat activity and of a ringing call, what a click or
// an action on them does, the unread badge, and what the chat store learns when the program
// becomes active.
#include <QUuid>

#include "shell/AppModel.h"
#include "session/AppSettings.h"

void AppModel::requestNotificationPermission()
{
    if (m_notifications)
        m_notifications->requestAuthorization();
}

void AppModel::post(const ChatNotice &notice)
{
    if (!m_notifications || !m_settings->messageNotifications())
        return;
    NotificationRequest request;
    request.identifier = QUuid::createUuid().toString(QUuid::WithoutBraces);
    request.title = notice.title;
    request.subtitle = notice.subtitle;
    request.body = notice.body;
    request.thread = notice.conversationId;
    request.conversationId = notice.conversationId;
    request.sound = m_settings->notificationSounds();
    m_notifications->add(request, true);
}

void AppModel::postCallNotification(const CallStoreInterface::Ringing &ringing)
{
    if (!m_notifications)
        return;
    Q_EMIT alertRequested();
    m_attention = true;
    NotificationRequest request;
    request.identifier = QStringLiteral("call");
    request.title = ringing.group ? ringing.caller + QStringLiteral(" in ") + ringing.title : ringing.caller;
    request.body = ringing.call.kind == QLatin1StringView("video") ? QStringLiteral("Incoming video call")
                                                                   : QStringLiteral("Incoming voice call");
    request.category = QStringLiteral("call");
    request.callId = ringing.call.id;
    request.sound = m_settings->notificationSounds();
    m_notifications->add(request, false);
}

void AppModel::withdrawCallNotification()
{
    m_attention = false;
    if (m_notifications)
        m_notifications->remove(QStringLiteral("call"));
}

void AppModel::notificationResponded(const NotificationResponse &response)
{
    if (response.callId && m_calls) {
        if (response.action == QLatin1StringView("decline")) {
            declineCall(m_calls, *response.callId);
            return;
        }
        if (response.action == QLatin1StringView("answer")) {
            // Only the call that rings now is answered; an older notice opens the program.
            const std::optional<CallStoreInterface::Ringing> ringing = m_calls->ringing();
            if (ringing && ringing->call.id == *response.callId) {
                if (openCallWindow)
                    openCallWindow();
                m_calls->join(ringing->call, ringing->title, ringing->call.kind == QLatin1StringView("video"));
                return;
            }
        }
        showMainWindow();
        return;
    }
    showMainWindow();
    if (response.conversationId)
        go(Place {Section::chat, response.conversationId});
}

QCoro::Task<> AppModel::declineCall(std::shared_ptr<CallStoreInterface> calls, QString callId)
{
    try {
        co_await calls->decline(std::move(callId));
    } catch (const std::exception &error) {
        qWarning("declining the call failed: %s", error.what());
    }
}

std::optional<QString> AppModel::badgeLabel(qint64 total, bool shown)
{
    if (!shown || total < 1)
        return std::nullopt;
    return total < 100 ? QString::number(total) : QStringLiteral("99+");
}

void AppModel::updateBadge()
{
    const qint64 total = m_chat ? m_chat->totalUnread() : 0;
    const std::optional<QString> label = badgeLabel(total, m_settings->showBadge());
    if (label != m_badge) {
        m_badge = label;
        if (m_notifications)
            m_notifications->setBadge(label, total);
        Q_EMIT badgeChanged(label);
    }
    Q_EMIT unreadChanged();
}

void AppModel::activeChanged(bool active)
{
    if (!m_chat)
        return;
    m_chat->setAppActive(active);
    if (!active)
        return;
    const std::optional<QString> viewing = m_chat->viewing();
    if (!viewing)
        return;
    const QList<Message> list = m_chat->messages(*viewing);
    for (auto it = list.crbegin(); it != list.crend(); ++it) {
        if (!it->pending) {
            m_chat->markRead(*viewing, it->seq);
            return;
        }
    }
}
