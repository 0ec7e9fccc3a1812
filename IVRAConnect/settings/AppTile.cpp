/*
 * Paints one app's tile by hand on top of QAbstractButton, which supplies the click, the focus and
 * the enabled state. The app and its readiness are fixed at construction. The size hints and
 * parts() measure the same fonts with the same spacing constants, and paintEvent() draws into the
 * rectangles parts() returns, so a change to the text column has to be made in both places.
 * Pointer events flip one hover flag, which feeds the plate's opacity.
 */
#include "settings/AppTile.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include "viewkit/Buttons.h"
#include "viewkit/Icons.h"
#include "viewkit/Theme.h"

namespace {

constexpr int inset = 8;
constexpr int spacing = 10;
constexpr int badgeSide = 32;
constexpr int symbolSide = 16;
constexpr int lineGap = 1;

QString comingSoon()
{
    return QStringLiteral("Coming soon");
}

QFont labelFont()
{
    return Theme::font(Theme::TextStyle::body);
}

QFont noteFont()
{
    return Theme::font(Theme::TextStyle::caption);
}

void fillRounded(QPainter &painter, const QRectF &rect, qreal radius, const QColor &color)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, color);
}

} // namespace

AppTile::AppTile(IVRAApp app, bool ready, QWidget *parent)
    : QAbstractButton(parent), m_app(std::move(app)), m_ready(ready)
{
    // The parameter has been moved from by now, so the body reads m_app.
    setObjectName(QStringLiteral("tile-") + m_app.key);
    setProperty("symbol", m_app.symbol);
    setEnabled(m_ready);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setText(m_app.label);
    setToolTip(m_ready ? QStringLiteral("Open ") + m_app.label : m_app.label + QStringLiteral(" is coming soon"));
    setAccessibleName(m_ready ? m_app.label : m_app.label + QStringLiteral(", coming soon"));
}

AppTile::Parts AppTile::parts(const QSize &size) const
{
    Parts geometry;
    geometry.plate = QRect(QPoint(0, 0), size);
    const int middle = size.height() / 2;
    geometry.badge = QRect(inset, middle - badgeSide / 2, badgeSide, badgeSide);
    geometry.symbol = QRect(0, 0, symbolSide, symbolSide);
    geometry.symbol.moveCenter(geometry.badge.center());

    // QRect::right() is the last pixel inside, hence the extra 1: the badge covers 8 to 39, so the
    // text starts at 39 + 1 + 10 = 50. A tile 180 wide leaves 180 - 8 - 50 = 122 for it.
    const int left = geometry.badge.right() + 1 + spacing;
    const int width = std::max(0, size.width() - inset - left);
    const int labelHeight = QFontMetrics(labelFont()).height();
    const int noteHeight = m_ready ? 0 : QFontMetrics(noteFont()).height();
    const int column = labelHeight + (m_ready ? 0 : lineGap + noteHeight);
    const int top = middle - column / 2;
    geometry.label = QRect(left, top, width, labelHeight);
    if (!m_ready)
        geometry.note = QRect(left, top + labelHeight + lineGap, width, noteHeight);
    return geometry;
}

QSize AppTile::sizeHint() const
{
    const int labelHeight = QFontMetrics(labelFont()).height();
    const int column = labelHeight + (m_ready ? 0 : lineGap + QFontMetrics(noteFont()).height());
    // While the text column is no taller than the 32-pixel badge, the height is 2 * 8 + 32 = 48;
    // larger fonts make the tile grow.
    return {180, 2 * inset + std::max(badgeSide, column)};
}

QSize AppTile::minimumSizeHint() const
{
    // 16 + 32 + 10 = 58 pixels is the badge with its margins; at that width parts() gives the text
    // a width of 0.
    return {2 * inset + badgeSide + spacing, sizeHint().height()};
}

void AppTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Parts parts = this->parts(size());
    const QPalette &colours = palette();

    // The Active group is named outright because a disabled tile would otherwise take the
    // palette's disabled colours; the unready look is chosen below instead.
    QColor plate = colours.color(QPalette::Active, QPalette::WindowText);
    plate.setAlphaF(plateOpacity());
    fillRounded(painter, QRectF(parts.plate).adjusted(0.5, 0.5, -0.5, -0.5), 10, plate);
    if (hasFocus()) {
        QColor ring = colours.color(QPalette::Active, QPalette::Highlight);
        // A 2-pixel pen straddles its path, so the ring is inset by 1 to keep the whole stroke
        // inside the tile.
        painter.setPen(QPen(ring, 2));
        painter.drawRoundedRect(QRectF(parts.plate).adjusted(1, 1, -1, -1), 9, 9);
    }

    const QColor accent = colours.color(QPalette::Active, QPalette::Highlight);
    QColor badge = accent;
    badge.setAlphaF(0.14);
    fillRounded(painter, parts.badge, 8, badge);
    Icons::icon(m_app.symbol, accent).paint(&painter, parts.symbol);

    painter.setFont(labelFont());
    painter.setPen(m_ready ? colours.color(QPalette::Active, QPalette::WindowText) : Theme::secondaryText(colours));
    // Measured with the painter's metrics, so the font must be set before this line.
    const QString label = painter.fontMetrics().elidedText(m_app.label, Qt::ElideRight, parts.label.width());
    painter.drawText(parts.label, Qt::AlignLeft | Qt::AlignVCenter, label);
    if (!m_ready) {
        painter.setFont(noteFont());
        painter.setPen(Theme::secondaryText(colours));
        painter.drawText(parts.note, Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(comingSoon(), Qt::ElideRight, parts.note.width()));
    }
}

void AppTile::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    setHover(true);
}

void AppTile::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    setHover(false);
}

void AppTile::keyPressEvent(QKeyEvent *event)
{
    // An accepted key clicks on the press and stops here; other keys keep the base class's
    // handling.
    if (pressesButton(event) && isEnabled()) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void AppTile::setHover(bool hover)
{
    if (m_hover == hover)
        return;
    m_hover = hover;
    update();
}
