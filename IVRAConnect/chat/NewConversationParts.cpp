/*
 * Paints the rows of people who can be added to a new conversation and the small badge that marks
 * a kind other than staff. A row is a single button: its avatar, name, badge and symbol are child
 * widgets that let the mouse through, so the row's own click signal covers its whole area. The row
 * paints only the highlight behind them. The add symbol is a pixmap with its colour baked in, so
 * it is made again when the palette changes.
 */
#include "chat/NewConversationParts.h"

#include <QBoxLayout>
#include <QEvent>
#include <QPainter>

#include "chat/NewConversation.h"
#include "viewkit/Avatar.h"
#include "viewkit/Icons.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

namespace {

const QString addSymbol = QStringLiteral("plus.circle");

} // namespace

KindBadge::KindBadge(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setObjectName(QStringLiteral("kindBadge"));
    setTextFormat(Qt::PlainText);
    setFont(Theme::font(Theme::TextStyle::caption));
    setContentsMargins(6, 2, 6, 2);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The inner block ends the painter before QLabel paints its text over the capsule, since a widget
// can have only one active painter at a time. A radius of half the height gives round ends: 10 for
// a badge 20 high.
void KindBadge::paintEvent(QPaintEvent *event)
{
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::quaternaryFill(palette()));
        const QRectF capsule = QRectF(rect());
        painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    }
    QLabel::paintEvent(event);
}

PersonRow::PersonRow(const DirectoryPerson &person, ImageCache *images, QWidget *parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("candidate"));
    setProperty("userId", person.userId);
    setText(person.name);
    setAccessibleName(QStringLiteral("Add ") + person.name);
    setFocusPolicy(Qt::StrongFocus);
    // Makes Qt repaint the row when the pointer enters or leaves, which the hover fill in
    // paintEvent() relies on.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 4, 8, 4);
    row->setSpacing(8);
    auto *avatar = new Avatar(person.name, std::nullopt, 24, std::nullopt, images, this);
    auto *name = new QLabel(person.name, this);
    name->setObjectName(QStringLiteral("name"));
    name->setTextFormat(Qt::PlainText);
    // A long name gives way to the badge and the symbol.
    name->setMinimumWidth(1);
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(avatar);
    row->addWidget(name, 1);
    if (person.kind != QLatin1String("staff"))
        row->addWidget(new KindBadge(NewConversation::capitalized(person.kind), this));
    m_symbol = new QLabel(this);
    m_symbol->setObjectName(QStringLiteral("addSymbol"));
    m_symbol->setProperty("symbol", addSymbol);
    row->addWidget(m_symbol);
    // The row takes every click.
    for (QWidget *child : findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    paintSymbol();
}

void PersonRow::paintEvent(QPaintEvent *)
{
    // An idle row paints nothing. Otherwise the strongest state wins: pressed at 0.25, then
    // focused at 0.18, then hovered at 0.10.
    if (!isDown() && !underMouse() && !hasFocus())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::Active, QPalette::Highlight);
    fill.setAlphaF(isDown() ? 0.25 : hasFocus() ? 0.18 : 0.10);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 5, 5);
}

void PersonRow::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (Shade::isPaletteChange(event))
        paintSymbol();
}

// The symbol is as tall as a line of the row's font, and the device pixel ratio keeps it sharp on
// high-density screens.
void PersonRow::paintSymbol()
{
    const int side = QFontMetrics(font()).height();
    m_symbol->setPixmap(
        Icons::icon(addSymbol, Theme::secondaryText(palette())).pixmap(QSize(side, side), devicePixelRatioF()));
}
