// What the chat screen benchmarks share: fixed fonts and theme, a chat store over a transport that
// answers at once, a navigation that hands that store to the screens, and percentiles of times.
#pragma once

#include <QApplication>
#include <QFont>
#include <QList>
#include <QUrl>
#include <algorithm>
#include <memory>
#include <optional>

#include "chat/ChatNavigation.h"
#include "chat/ChatStore.h"
#include "service/APIClient.h"
#include "support/FakeSessionConnection.h"
#include "viewkit/ImageCache.h"
#include "viewkit/Theme.h"

namespace ChatBench {

// Answers every request at once: `body` for a path ending in `path`, no data for the rest.
class Transport final : public HTTPTransport {
public:
    Transport() = default;
    Transport(QString path, QByteArray body) : m_path(std::move(path)), m_body(std::move(body)) { }

    QCoro::Task<HTTPReply> send(HTTPRequest request) override
    {
        HTTPReply reply;
        reply.status = 200;
        reply.body = !m_path.isEmpty() && request.url.path().endsWith(m_path) ? m_body : QByteArray(R"({"data":null})");
        co_return reply;
    }

private:
    QString m_path;
    QByteArray m_body;
};

// A chat store of the user `userId` ("Me") over `transport` and a scripted realtime link, not started.
struct Chat {
    Chat(std::shared_ptr<HTTPTransport> transport, const QString &userId)
        : api(QUrl(QStringLiteral("http://127.0.0.1:9/api/v1")), std::move(transport)),
          connection(api),
          store(connection, User {userId, QStringLiteral("me@example.com"), QStringLiteral("Me"), {}}, QStringLiteral("org"))
    {
    }

    APIClient api;
    FakeSessionConnection connection;
    ChatStore store;
};

// The screens' view of the application: the store, the image cache and one open conversation.
class Navigation final : public ChatNavigation {
public:
    Navigation(ChatStore *chat, ImageCache *images, QString conversationId)
        : m_chat(chat), m_images(images), m_conversationId(std::move(conversationId))
    {
    }
    ChatStore *chat() const override { return m_chat; }
    SessionStore *session() const override { return nullptr; }
    AppSettings *settings() const override { return nullptr; }
    ImageCache *images() const override { return m_images; }
    std::optional<QString> conversationId() const override { return m_conversationId; }
    void go(const std::optional<QString> &) override { }
    bool showChatList() const override { return true; }
    void setNewChat(std::optional<NewChatMode>) override { }

private:
    ChatStore *m_chat;
    ImageCache *m_images;
    QString m_conversationId;
};

// Fixed fonts and the light theme, so that runs on different desktops compare.
inline void useFixedLook()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(10);
    QApplication::setFont(font);
    Theme::apply(Theme::Scheme::light);
}

// The value at `p` (0 to 1) of times sorted in ascending order.
inline double percentile(const QList<double> &sorted, double p)
{
    const qsizetype at = std::min(sorted.size() - 1, qsizetype(p * double(sorted.size() - 1) + 0.5));
    return sorted.at(at);
}

} // namespace ChatBench
