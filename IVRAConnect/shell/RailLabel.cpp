// RailLabel and RailButton: geometry, colours and drawing of the rail's entries.
#include "shell/RailLabel.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "viewkit/CountBadge.h"
#include "viewkit/Icons.h"
#include "viewkit/Theme.h"

namespace {

constexpr QSizeF railTileSize {40, 28};
constexpr qreal railIconSide = 20;
constexpr qreal railStackSpacing = 3;

// The unread badge of an entry, over whatever holds the entry; it takes no clicks.
class FloatingBadge final : public QWidget {
public:
    explicit FloatingBadge(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("railBadge"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

    void setBadge(qint64 count, const QRectF &capsule)
    {
        m_count = count;
        m_capsule = capsule;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        CountBadge::paint(painter, m_count, m_capsule, palette());
    }

private:
    qint64 m_count = 0;
    QRectF m_capsule;
};

} // namespace

RailLabel::RailLabel(QString title, QString symbol, bool selected, qint64 badge, QWidget *parent)
    : QWidget(parent), m_title(std::move(title)), m_symbol(std::move(symbol)), m_selected(selected), m_badge(badge)
{
    setFixedSize(frameSize);
    setAttribute(Qt::WA_Hover);
    setProperty("symbol", m_symbol);
}

void RailLabel::setSymbol(const QString &symbol)
{
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    setProperty("symbol", m_symbol);
    update();
}

void RailLabel::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

void RailLabel::setBadge(qint64 badge)
{
    if (badge == m_badge)
        return;
    m_badge = badge;
    update();
}

void RailLabel::setFocusRing(bool shown)
{
    if (shown == m_focusRing)
        return;
    m_focusRing = shown;
    update();
}

void RailLabel::setHover(bool hover)
{
    if (hover == m_hover)
        return;
    m_hover = hover;
    update();
}

QString RailLabel::accessibleText(const QString &title, qint64 badge)
{
    return badge < 1 ? title : title + QStringLiteral(", ") + QString::number(badge) + QStringLiteral(" unread");
}

QFont RailLabel::captionFont(bool selected)
{
    QFont font = Theme::font(Theme::TextStyle::body, selected ? QFont::DemiBold : QFont::Normal);
    constexpr qreal scale = 10.5 / 13.0;
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * scale);
    else
        font.setPixelSize(std::max(1, qRound(font.pixelSize() * scale)));
    return font;
}

RailLabel::Geometry RailLabel::geometry(const QFont &caption, qint64 badge)
{
    Geometry shape;
    const qreal captionHeight = std::ceil(QFontMetricsF(caption).height());
    const qreal stack = railTileSize.height() + railStackSpacing + captionHeight;
    const qreal top = (frameSize.height() - stack) / 2;
    shape.tile = QRectF(QPointF((frameSize.width() - railTileSize.width()) / 2, top), railTileSize);
    shape.icon = QRectF(shape.tile.center() - QPointF(railIconSide / 2, railIconSide / 2),
                        QSizeF(railIconSide, railIconSide));
    shape.caption = QRectF(0, shape.tile.bottom() + railStackSpacing, frameSize.width(), captionHeight);
    if (badge >= 1) {
        const QSizeF natural = CountBadge::badgeSize(CountBadge::text(badge), CountBadge::badgeFont());
        // Its top-right corner on the tile's, scaled about its own centre, then moved.
        const QRectF placed(QPointF(shape.tile.right() - natural.width(), shape.tile.top()), natural);
        const QSizeF scaled = natural * 0.85;
        shape.badge = QRectF(placed.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled)
                          .translated(8, -6);
        // Never over the symbol, however many digits: up to the symbol's top edge.
        if (shape.badge.bottom() > shape.icon.top())
            shape.badge.moveBottom(shape.icon.top());
    }
    return shape;
}

QColor RailLabel::tileFill(bool selected, bool hover, const QPalette &palette)
{
    QColor fill;
    if (selected) {
        fill = palette.color(QPalette::Active, QPalette::Highlight);
        fill.setAlphaF(0.16);
    } else if (hover) {
        fill = palette.color(QPalette::WindowText);
        fill.setAlphaF(0.06);
    } else {
        fill = Qt::transparent;
    }
    return fill;
}

QColor RailLabel::inkColor(bool selected, const QPalette &palette)
{
    return selected ? palette.color(QPalette::Active, QPalette::Highlight) : Theme::secondaryText(palette);
}

QRectF RailLabel::focusRingRect(const Geometry &shape)
{
    return shape.tile.adjusted(-2, -2, 2, 2);
}

void RailLabel::paintEvent(QPaintEvent *)
{
    const QFont caption = captionFont(m_selected);
    const Geometry shape = geometry(caption, m_badge);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    painter.setPen(Qt::NoPen);
    painter.setBrush(tileFill(m_selected, m_hover, palette()));
    painter.drawRoundedRect(shape.tile, 8, 8);
    if (m_focusRing) {
        // Stroked on the ring's centre line, 1 point in from its edge.
        painter.setPen(QPen(palette().color(QPalette::Active, QPalette::Highlight), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(focusRingRect(shape).adjusted(1, 1, -1, -1), 9, 9);
        painter.setPen(Qt::NoPen);
    }

    const QColor ink = inkColor(m_selected, palette());
    Icons::icon(m_symbol, ink).paint(&painter, shape.icon.toAlignedRect());

    painter.setFont(caption);
    painter.setPen(ink);
    painter.drawText(shape.caption, Qt::AlignHCenter | Qt::AlignTop, m_title);
    // The badge floats above: RailButton draws it.
}

void RailLabel::enterEvent(QEnterEvent *event)
{
    setHover(true);
    QWidget::enterEvent(event);
}

void RailLabel::leaveEvent(QEvent *event)
{
    setHover(false);
    QWidget::leaveEvent(event);
}

void RailLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        update();
    QWidget::changeEvent(event);
}

RailButton::RailButton(const QString &title, const QString &symbol, bool selected, qint64 badge,
                       std::function<void()> action, QWidget *parent)
    : QAbstractButton(parent), m_label(new RailLabel(title, symbol, selected, badge, this)), m_action(std::move(action))
{
    setFixedSize(RailLabel::frameSize);
    // Reached with Tab; a click does not leave a focus ring behind.
    setFocusPolicy(Qt::TabFocus);
    setCheckable(true);
    setChecked(selected);
    setProperty("symbol", symbol);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
    m_badgeView = new FloatingBadge(parent ? parent : this);
    refreshAccessibleName();
    placeBadge();
}

RailButton::~RailButton()
{
    // It lives on the rail, beside the entry.
    delete m_badgeView;
}

bool RailButton::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        if (m_badgeView)
            m_badgeView->setParent(parentWidget() ? parentWidget() : this);
        placeBadge();
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        placeBadge();
        break;
    default:
        break;
    }
    return QAbstractButton::event(event);
}

void RailButton::placeBadge()
{
    auto *view = static_cast<FloatingBadge *>(m_badgeView.data());
    if (!view)
        return;
    const qint64 count = m_label->badge();
    if (count < 1 || isHidden()) {
        view->hide();
        return;
    }
    QRectF where = RailLabel::geometry(RailLabel::captionFont(m_label->selected()), count).badge;
    if (view->parentWidget() != this)
        where.translate(pos());
    const QRect cell = where.toAlignedRect();
    view->setGeometry(cell);
    view->setBadge(count, where.translated(-cell.topLeft()));
    view->setVisible(true);
    view->raise();
}

void RailButton::setSelected(bool selected)
{
    setChecked(selected);
    m_label->setSelected(selected);
    placeBadge();
}

void RailButton::setSymbol(const QString &symbol)
{
    setProperty("symbol", symbol);
    m_label->setSymbol(symbol);
}

void RailButton::setBadge(qint64 badge)
{
    m_label->setBadge(badge);
    refreshAccessibleName();
    placeBadge();
}

void RailButton::refreshAccessibleName()
{
    setAccessibleName(RailLabel::accessibleText(m_label->title(), m_label->badge()));
}

void RailButton::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void RailButton::focusInEvent(QFocusEvent *event)
{
    m_label->setFocusRing(true);
    QAbstractButton::focusInEvent(event);
}

void RailButton::focusOutEvent(QFocusEvent *event)
{
    m_label->setFocusRing(false);
    QAbstractButton::focusOutEvent(event);
}

void RailButton::paintEvent(QPaintEvent *)
{
    // The label draws everything; a plain button has no bezel of its own.
}
