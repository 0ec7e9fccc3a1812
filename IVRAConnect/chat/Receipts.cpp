// Receipts: the read positions of one conversation's members and the split of each message.
#include "chat/Receipts.h"

// The members come first without the user, then the stored cursors, then the live reads; raise
// treats both sources alike.
Receipts::Receipts(const Conversation &conversation, QString me, const QHash<QString, MemberRead> &live)
    : direct(conversation.kind == ConversationKind::direct), me(std::move(me))
{
    // The parameter hides the field and has been moved from by now, so the test needs this->me.
    for (const ConversationMember &member : conversation.members.value_or(QList<ConversationMember> {}))
        if (member.userId != this->me)
            others.append(member);
    const auto raise = [this](const MemberRead &read) {
        qint64 &position = readTo[read.userId];
        // A new entry starts at 0 and only grows: 12 followed by 9 stays 12.
        position = std::max(position, read.lastReadSeq);
    };
    for (const MemberRead &read : conversation.readCursors.value_or(QList<MemberRead> {}))
        raise(read);
    // Live reads only ever move a member forward.
    for (const MemberRead &read : live)
        raise(read);
}

std::optional<Receipts::Info> Receipts::info(const Message &message) const
{
    if (message.sender.id != me || message.pending || message.failed || message.deleted)
        return std::nullopt;
    Info info;
    info.direct = direct;
    for (const ConversationMember &member : others) {
        // A member without a read position counts as 0. For a message with seq 7, position 9 is
        // seen and 5 unseen.
        if (readTo.value(member.userId, 0) >= message.seq)
            info.seen.append(member);
        else
            info.unseen.append(member);
    }
    return info;
}
