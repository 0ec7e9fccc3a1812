// Small pieces the conversation screen and its details panel build with: fonts at a point size,
// dividers, borderless symbol buttons and the avatar kind of a conversation.
#pragma once

#include <QFont>
#include <QString>

#include "service/ChatRecords.h"
#include "viewkit/Avatar.h"

class QToolButton;
class QWidget;

namespace ConversationBits {

// The application font scaled to `points` on the 13-point body scale of the theme.
QFont font(qreal points, QFont::Weight weight = QFont::Normal);

// A one-pixel line across (horizontal) or down (vertical) in the separator shade of the palette.
QWidget *divider(Qt::Orientation orientation, QWidget *parent);

// A borderless button showing a symbol, with its help text and accessible name.
QToolButton *symbolButton(const QString &symbol, const QString &help, QWidget *parent);
// Changes the symbol, help text and accessible name of such a button.
void setSymbol(QToolButton *button, const QString &symbol, const QString &help);

ConversationAvatar::Kind avatarKind(const Conversation &conversation);

} // namespace ConversationBits
