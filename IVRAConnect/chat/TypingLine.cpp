// TypingLine: the names and the line's look.
#include "chat/TypingLine.h"

#include <QEvent>

#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

TypingLine::TypingLine(QWidget *parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("typingLine"));
    setTextFormat(Qt::PlainText);
    setFont(Theme::font(Theme::TextStyle::caption));
    setFixedHeight(lineHeight);
    setContentsMargins(inset, 0, inset, 0);
    setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    // The text's width is ignored in the layout, so a long list of names cannot widen the column.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    Shade::set(this, Shade::secondary);
    // Puts the single space in place from the start.
    setTyping({}, {});
}

QString TypingLine::line(const QStringList &userIds, const QHash<QString, QString> &names)
{
    if (userIds.isEmpty())
        return QStringLiteral(" ");
    QStringList shown;
    // Each id adds an entry, named or not, and the verb follows that count: two unknown ids give
    // "Someone, Someone are typing…".
    for (const QString &id : userIds)
        shown << names.value(id, QStringLiteral("Someone"));
    return shown.join(QStringLiteral(", ")) + (shown.size() == 1 ? QStringLiteral(" is") : QStringLiteral(" are"))
           + QStringLiteral(" typing…");
}

void TypingLine::setTyping(const QStringList &userIds, const QHash<QString, QString> &names)
{
    const QString shown = line(userIds, names);
    // The label gets the space, while the accessible name is left empty in that case.
    setText(shown);
    // Nobody typing: nothing to read out.
    setAccessibleName(userIds.isEmpty() ? QString() : shown);
}

void TypingLine::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // The shade is worked out from the palette, so it has to be set again when that changes.
    if (Shade::isPaletteChange(event))
        Shade::refresh(this);
}
