// Receipts: who of the other members has read each of the user's own messages in one
// conversation, from the read cursors of the conversation record and the live reads the chat
// store collected since. A member who read a later message has read every earlier one.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

#include "service/ChatRecords.h"

struct Receipts {
    struct Info {
        QList<ConversationMember> seen;    // in member order
        QList<ConversationMember> unseen;  // the other members, in member order
        bool direct = false;
        friend bool operator==(const Info &, const Info &) = default;
    };

    // `live`: the store's reads of this conversation by user id (its keys are not used).
    Receipts(const Conversation &conversation, QString me, const QHash<QString, MemberRead> &live = {});
    Receipts() = default;

    // Only the user's own delivered messages have receipts: none for someone else's, a pending,
    // a failed or a deleted one.
    std::optional<Info> info(const Message &message) const;

    QList<ConversationMember> others;
    QHash<QString, qint64> readTo;  // user id -> highest seq read
    bool direct = false;
    QString me;
};
