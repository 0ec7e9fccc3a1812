/*
 * Derives a conversation's shown title and privacy; only channels get "#" or count as private.
 */
#include "service/ChatRecords.h"

QString Conversation::title() const
{
    return kind == ConversationKind::channel ? QLatin1Char('#') + name : name;
}

bool Conversation::isPrivateChannel() const
{
    return kind == ConversationKind::channel && visibility == QLatin1StringView("private");
}
