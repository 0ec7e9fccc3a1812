// MessageText: what a message row writes: the body as rich text with its mentions and links, the
// summary of an answered message, the time, and the meeting link that earns a call button.
// Pure functions over a message; the colours and sizes come in as a style.
#pragma once

#include <QColor>
#include <QHash>
#include <QString>
#include <QUrl>
#include <optional>

#include "service/ChatRecords.h"

namespace MessageText {

// The colours and point sizes the body is written with.
struct Style {
    QColor accent;     // mentions of other people
    QColor strong;     // mentions of the reader or everyone
    QColor secondary;  // the edited mark
    qreal editedPoints = 11;
};

// Plain text as rich text, its links clickable and underlined; punctuation that ends a sentence
// after a link stays outside it.
QString linked(const QString &text);
// The body with its mentions (the reader's and everyone's in the strong colour) and links,
// followed by "  (edited)" once the message was edited.
QString rich(const Message &message, const QHash<QString, QString> &names, const QString &me, const Style &style);

// What a reply quote says of the answered message: "a deleted message", its body, or its number
// of files ("1 file", "3 files").
QString summary(const Message &parent);
// The creation time as the locale writes hours and minutes, in local time.
QString time(const Message &message);
// The first link of the body that points to a meeting.
std::optional<QUrl> callLink(const Message &message);

} // namespace MessageText
