/*
 * Shows one participant as a video or an avatar with a name badge. `setItem()` chooses between the
 * two and deletes the one not needed, while `setCell()` takes the place the layout gives. Both
 * finish with `placeParts()`, which arranges the children inside `box()`, the same area that is
 * painted dark behind them. A change of the video's frame size runs `placeParts()` too, so the box
 * follows the stream's shape.
 */
#include "calls/Tile.h"

#include <QPainter>
#include <QPainterPath>

#include "calls/CallEngine.h"
#include "calls/VideoView.h"
#include "viewkit/Avatar.h"
#include "viewkit/Icons.h"
#include "viewkit/Theme.h"

namespace {

const QMarginsF badgePadding(8, 3, 8, 3);
constexpr int badgeSpacing = 4;

QFont badgeFont()
{
    return Theme::font(Theme::TextStyle::caption, QFont::Medium);
}

// Stays below the text's line height, so the icon fits into a badge whose height counts the text
// alone.
int iconSide()
{
    return QFontMetrics(badgeFont()).height() - 2;
}

// A widget mask is made of whole pixels, so the rounded path is turned into an integer polygon
// first.
QRegion rounded(const QRectF &box, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    return QRegion(path.toFillPolygon().toPolygon());
}

} // namespace

TileLabel::TileLabel(const QString &text, QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    set(text);
}

void TileLabel::set(const QString &text, bool muted)
{
    // The constructor's call must get through although an empty, unmuted text equals the members'
    // defaults; the still empty accessible name lets it pass.
    if (text == m_text && muted == m_muted && !accessibleName().isEmpty())
        return;
    m_text = text;
    m_muted = muted;
    setProperty("symbol", muted ? QStringLiteral("mic.slash.fill") : QString());
    setAccessibleName(muted ? QStringLiteral("Muted, ") + text : text);
    // The size hint depends on the text and on the icon, so a surrounding layout has to ask for it
    // again.
    updateGeometry();
    update();
}

QSize TileLabel::sizeHint() const
{
    const QFontMetrics metrics(badgeFont());
    qreal width = badgePadding.left() + metrics.horizontalAdvance(m_text) + badgePadding.right();
    if (m_muted)
        width += iconSide() + badgeSpacing;
    // Rounded up so that the text is not cut by a fraction. With text 50 wide, a line height of 16
    // and the icon, the badge is 8 + 50 + 8 + 14 + 4 = 84 by 22.
    return QSizeF(std::ceil(width), metrics.height() + badgePadding.top() + badgePadding.bottom()).toSize();
}

QSize TileLabel::minimumSizeHint() const
{
    const QSize full = sizeHint();
    // Lets a layout squeeze a long badge down to 40, where `shownText()` shortens the text;
    // shorter badges keep their full width.
    return {std::min(full.width(), 40), full.height()};
}

QString TileLabel::shownText() const
{
    const QFontMetrics metrics(badgeFont());
    // Takes off what `sizeHint()` added: a muted badge 84 wide with a 14 pixel icon leaves 84 - 16
    // - 18 = 50 for the text.
    int room = int(std::ceil(width() - badgePadding.left() - badgePadding.right()));
    if (m_muted)
        room -= iconSide() + badgeSpacing;
    // A badge as wide as its text asked for shows it whole (eliding measures a little differently).
    if (metrics.horizontalAdvance(m_text) <= room)
        return m_text;
    return metrics.elidedText(m_text, Qt::ElideRight, std::max(room, 0));
}

void TileLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = rect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, int(255 * 0.55)));
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    QRectF inside = capsule.marginsRemoved(badgePadding);
    if (m_muted) {
        const int side = iconSide();
        const QRect icon(int(inside.left()), int(inside.center().y() - side / 2.0), side, side);
        Icons::icon(QStringLiteral("mic.slash.fill"), Qt::white).paint(&painter, icon);
        inside.setLeft(inside.left() + side + badgeSpacing);
    }
    painter.setFont(badgeFont());
    painter.setPen(Qt::white);
    painter.drawText(inside, Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

Tile::Tile(CallMedia *media, ImageCache *images, QWidget *parent)
    : QWidget(parent), m_media(media), m_images(images), m_label(new TileLabel({}, this))
{
}

void Tile::setItem(const TileItem &item)
{
    // Also true when there is no view: the last one was deleted with its video, so even an
    // unchanged video has to be rendered into the new view. A change of label or mute state alone
    // does not call `render()` again.
    const bool videoChanged = item.video != m_item.video || (item.video && !m_video);
    const bool personChanged = item.person != m_item.person;
    m_item = item;
    if (item.video) {
        delete m_avatar;
        m_avatar = nullptr;
        if (!m_video) {
            m_video = new VideoView(this);
            connect(m_video, &VideoView::frameSizeChanged, this, &Tile::placeParts);
            m_video->show();
        }
        if (videoChanged && m_media)
            m_media->render(*item.video, m_video);
    } else {
        delete m_video;
        m_video = nullptr;
        if (personChanged || !m_avatar)
            makeAvatar();
    }
    m_label->set(item.label, item.muted);
    setAccessibleName(m_label->accessibleName());
    // A newly created child lies above its older siblings, so a fresh video view or avatar would
    // cover the badge.
    m_label->raise();
    placeParts();
}

void Tile::makeAvatar()
{
    delete m_avatar;
    // Before the first `setCell()` the height is 0, which gives 36; `setCell()` makes a new avatar
    // when the real height asks for 72.
    m_avatarSize = avatarSize(m_cell.height());
    m_avatar = new Avatar(m_item.person.name, m_item.person.avatarUrl, m_avatarSize, std::nullopt, m_images, this);
    m_avatar->setObjectName(QStringLiteral("tileAvatar"));
    m_avatar->show();
}

void Tile::setCell(QRectF cell)
{
    m_cell = cell;
    setGeometry(cell.toAlignedRect());
    if (m_avatar && avatarSize(cell.height()) != m_avatarSize)
        makeAvatar();
    placeParts();
}

QRectF Tile::box() const
{
    TileItem item = m_item;
    // A frame tells the stream's shape before the engine reports a size.
    if (m_video && !m_video->frame().isNull() && item.picture.isEmpty())
        item.picture = m_video->frame().size();
    const QSizeF box = CallTiles::tileBox(item, m_cell.size());
    // The widget is the cell rounded outward to whole pixels, so the box is fitted to the cell but
    // centred in the widget.
    return {QPointF((width() - box.width()) / 2, (height() - box.height()) / 2), box};
}

void Tile::placeParts()
{
    const QRectF area = box();
    if (m_video) {
        m_video->setGeometry(area.toAlignedRect());
        // A mask is in the view's own coordinates, hence the origin at 0, 0 and not at the area's
        // corner.
        m_video->setMask(rounded(QRectF(QPointF(0, 0), area.size()), radius));
    }
    if (m_avatar) {
        m_avatar->adjustSize();
        m_avatar->move((area.center() - QRectF(m_avatar->rect()).center()).toPoint());
    }
    // Keeps 6 pixels free on either side of the badge: a box 100 wide leaves 88, and one narrower
    // than 12 leaves none.
    const int room = std::max(int(area.width()) - 12, 0);
    const QSize hint = m_label->sizeHint();
    m_label->resize(std::min(hint.width(), room), hint.height());
    m_label->move(int(area.left()) + 6, int(area.bottom()) - 6 - m_label->height());
    update();
}

void Tile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, int(255 * 0.85)));
    painter.drawRoundedRect(box(), radius, radius);
}
