// ConversationBits: fonts, dividers and symbol buttons of the conversation screen.
#include "chat/ConversationBits.h"

#include <QPainter>
#include <QToolButton>
#include <algorithm>

#include "viewkit/Icons.h"
#include "viewkit/Theme.h"

namespace {

// Supplies the conversation screen with scaled fonts, one-pixel dividers and icon buttons. The
// functions keep no state: a caller gets a new font or widget, and a widget belongs to the parent
// passed in. The line reads its shade from the palette at each paint, so it follows a theme change
// by itself.
class DividerLine final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Theme::quaternaryFill(palette()));
    }
};

} // namespace

namespace ConversationBits {

QFont font(qreal points, QFont::Weight weight)
{
    QFont font = Theme::font(Theme::TextStyle::body, weight);
    // The theme's body font counts as 13 points, so 15 gives a factor of about 1.15 and 6.5 halves
    // it.
    const qreal scale = points / 13.0;
    // Qt reports a point size of -1 for a font set in pixels, so that case scales the pixel size,
    // kept at 1 or more because Qt rejects 0.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * scale);
    else
        font.setPixelSize(std::max(1, qRound(font.pixelSize() * scale)));
    return font;
}

QWidget *divider(Qt::Orientation orientation, QWidget *parent)
{
    auto *line = new DividerLine(parent);
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedWidth(1);
    return line;
}

QToolButton *symbolButton(const QString &symbol, const QString &help, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::TabFocus);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(16, 16));
    setSymbol(button, symbol, help);
    return button;
}

void setSymbol(QToolButton *button, const QString &symbol, const QString &help)
{
    Icons::apply(button, symbol);
    button->setToolTip(help);
    button->setAccessibleName(help);
}

ConversationAvatar::Kind avatarKind(const Conversation &conversation)
{
    // A conversation that is not a channel, a group included, gets the person kind.
    if (conversation.kind != ConversationKind::channel)
        return ConversationAvatar::Kind::person;
    return conversation.isPrivateChannel() ? ConversationAvatar::Kind::privateChannel
                                           : ConversationAvatar::Kind::channel;
}

} // namespace ConversationBits
