// ChatNotice: one unseen chat activity, as the chat store reports it for a notification.
#pragma once

#include <QString>
#include <optional>

struct ChatNotice {
    QString conversationId;
    QString title;
    std::optional<QString> subtitle;
    QString body;

    friend bool operator==(const ChatNotice &, const ChatNotice &) = default;
};
