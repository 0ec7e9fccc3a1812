// Avatar and ConversationAvatar: initials, colours and layout of the round pictures.
#include "viewkit/Avatar.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>

#include "viewkit/Icons.h"
#include "viewkit/RemoteImage.h"
#include "viewkit/StatusDot.h"
#include "viewkit/Theme.h"

namespace {

// The window-coloured disc under an avatar's status dot, so the dot stands out on the photo.
class AvatarDotBackdrop final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // Read from the palette at paint time, so the disc follows a change of appearance.
        painter.setBrush(palette().color(QPalette::Window));
        painter.drawEllipse(QRectF(rect()));
    }
};

// The smallest whole-pixel rectangle that holds `rect`, since child widgets can only sit on whole
// pixels. Avatar::paint rounds through here too, so a painted dot lands where the widget's would.
QRect avatarOuterRect(const QRectF &rect)
{
    return rect.toAlignedRect();
}

// The coloured circle with the initials.
void paintInitials(QPainter &painter, const QRectF &circle, const QString &name, qreal size, const QPalette &palette)
{
    const QColor base = Avatar::color(name, palette);
    QLinearGradient gradient(circle.topLeft(), circle.bottomLeft());
    gradient.setColorAt(0, base.lighter(118));
    gradient.setColorAt(1, base);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(circle);

    painter.setFont(Avatar::initialsFont(size));
    painter.setPen(Qt::white);
    painter.drawText(circle, Qt::AlignCenter, Avatar::initials(name));
}

// A channel's rounded square with "#" or the lock.
void paintChannelMark(QPainter &painter, const QRectF &square, const QString &mark, const QPalette &palette)
{
    const qreal size = square.width();
    const qreal radius = ConversationAvatar::cornerRadius(size);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::quaternaryFill(palette));
    painter.drawRoundedRect(square, radius, radius);

    const QColor ink = Theme::secondaryText(palette);
    // A mark other than "#" is taken as an icon name and drawn as a picture instead of text.
    if (mark == QLatin1String("#")) {
        QFont font = Theme::font(Theme::TextStyle::body, QFont::DemiBold);
        // A font's pixel size must be above zero, hence the floor of 1 for tiny squares.
        font.setPixelSize(std::max(1, qRound(size * 0.5)));
        painter.setFont(font);
        painter.setPen(ink);
        painter.drawText(square, Qt::AlignCenter, mark);
    } else {
        const qreal side = size * 0.4;
        const QRectF target(square.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        // Rounded outwards: in a 32-point square at the origin the side is 12.8, from 9.6 to 22.4,
        // which becomes 14 whole pixels from 9 to 23.
        Icons::icon(mark, ink).paint(&painter, target.toAlignedRect());
    }
}

} // namespace

Avatar::Avatar(QString name, std::optional<QString> path, qreal size, std::optional<PresenceState> status,
               ImageCache *cache, QWidget *parent)
    : QWidget(parent), m_name(std::move(name)), m_size(size), m_status(status)
{
    // Laid out as if there were a status, so the dot has its place even when a status only comes
    // later through setStatus(). While there is none, refresh() hides the dot and leaves the
    // widget at the size of the circle.
    const Geometry shape = geometry(m_size, true);
    if (path && !path->isEmpty()) {
        // Once a photo is known the placeholder stays when it cannot be loaded; no initials.
        m_photo = new RemoteImage(*path, true, cache, this);
        m_photo->setCircular(true);
        m_photo->setGeometry(avatarOuterRect(shape.circle));
    }
    // Created after the photo, so it stacks above it.
    auto *backdrop = new AvatarDotBackdrop(this);
    backdrop->setGeometry(avatarOuterRect(shape.dotBackdrop));
    m_dot = new StatusDot(m_status, shape.dot.width(), true, backdrop);
    // The dot is a child of the backdrop, so its position is taken relative to it. At size 40 with
    // the backdrop at 27, the dot starts at 28.5, rounds to 28 and is moved to (1, 1).
    m_dot->move(avatarOuterRect(shape.dot).topLeft() - backdrop->pos());
    refresh();
}

void Avatar::setStatus(std::optional<PresenceState> status)
{
    if (status == m_status)
        return;
    m_status = status;
    refresh();
}

// Brings the size, the dot and the accessible name in line with m_status. The constructor and
// setStatus() both end here, so whatever else comes to depend on the status belongs here too.
void Avatar::refresh()
{
    const Geometry shape = geometry(m_size, m_status.has_value());
    setFixedSize(shape.widget);
    m_dot->setState(m_status);
    // Hiding the backdrop hides the dot with it, as its child.
    m_dot->parentWidget()->setVisible(m_status.has_value());
    // One element for assistive technology: the initials and the presence label.
    QStringList spoken;
    // With a photo only the presence is spoken; without a status the accessible name is empty.
    if (m_status) {
        if (!m_photo && !initials(m_name).isEmpty())
            spoken << initials(m_name);
        spoken << label(*m_status);
    }
    setAccessibleName(spoken.join(QLatin1String(", ")));
    update();
}

int Avatar::colorIndex(const QString &name)
{
    quint64 sum = 0; // wraps like the signed sum it stands for; never negative here
    // Going through UCS-4 counts a character outside the basic plane once, not as two surrogates.
    // "Al" gives 65 + 108 = 173, so index 3, orange.
    for (const char32_t scalar : name.toUcs4())
        sum += scalar;
    return int(sum % 10);
}

QColor Avatar::color(const QString &name, const QPalette &palette)
{
    using Theme::SystemColor;
    // Indexed by colorIndex(), so there must be ten entries, and reordering them would change the
    // colours people already have.
    static constexpr SystemColor colors[] = {SystemColor::indigo, SystemColor::purple, SystemColor::pink,
                                             SystemColor::orange, SystemColor::teal,   SystemColor::blue,
                                             SystemColor::green,  SystemColor::brown,  SystemColor::cyan,
                                             SystemColor::mint};
    return Theme::color(colors[colorIndex(name)], palette);
}

QString Avatar::initials(const QString &name)
{
    // Skipping empty parts keeps doubled or leading spaces from counting as words; an empty name
    // gives no initials. "ada  de vries" becomes "AD": the first two words, not the first and
    // last.
    const QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString letters;
    for (const QString &word : words.mid(0, 2)) {
        // The first character as the user sees it, combining marks and all.
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, word);
        // The finder gives -1 when it has no further boundary; the whole word is used then.
        const qsizetype end = finder.toNextBoundary();
        letters += word.left(end > 0 ? end : word.size());
    }
    // Upper-casing can lengthen the text, as "ß" becomes "SS", so the result may exceed two
    // letters.
    return letters.toUpper();
}

QFont Avatar::initialsFont(qreal size)
{
    QFont font = Theme::font(Theme::TextStyle::body, QFont::DemiBold);
    font.setPixelSize(std::max(1, qRound(size * 0.38)));
    return font;
}

// The one source of the layout: the widget, its size hint and the static paint() all take their
// rectangles from here, which keeps painted rows and real widgets alike.
Avatar::Geometry Avatar::geometry(qreal size, bool withStatus)
{
    Geometry shape;
    shape.circle = QRectF(0, 0, size, size);
    shape.initialsPixelSize = size * 0.38;
    // The initials are centred on their line, so their capitals end on its baseline.
    const QFontMetricsF metrics(initialsFont(size));
    // The line box, ascent plus descent, is centred in the square; the baseline lies one ascent
    // below its top.
    const qreal baseline = (size - metrics.ascent() - metrics.descent()) / 2 + metrics.ascent();
    shape.initials = QRectF(0, baseline - metrics.capHeight(), size, metrics.capHeight());
    // The floor of 8 takes over below a size of about 27: size 40 gives a dot of 12 on a disc of
    // 15, size 24 a dot of 8 on a disc of 11.
    const qreal dot = std::max(size * 0.3, 8.0);
    const qreal backdrop = dot + 3; // 1.5 points around the dot
    // Down the diagonal, 2 points out of the square, and no higher than the initials' baseline
    // (on a whole point there, as the dot is a widget of its own).
    const qreal corner = std::max(size + 2 - backdrop, std::ceil(baseline));
    // At size 40 the corner is 40 + 2 - 15 = 27 and the disc ends at 42, unless the baseline
    // rounds up to more than 27 and pushes both further out.
    shape.dotBackdrop = QRectF(corner, corner, backdrop, backdrop);
    shape.dot = shape.dotBackdrop.adjusted(1.5, 1.5, -1.5, -1.5);
    // The disc lies on the diagonal, so one side serves for width and height.
    const int side = int(std::ceil(withStatus ? shape.dotBackdrop.bottom() : size));
    shape.widget = QSize(side, side);
    return shape;
}

QSize Avatar::sizeHint() const
{
    return geometry(m_size, m_status.has_value()).widget;
}

void Avatar::changeEvent(QEvent *event)
{
    // The colours are looked up while painting, so a repaint is all a new palette needs.
    if (event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

void Avatar::paintEvent(QPaintEvent *)
{
    // The RemoteImage child draws the circle, also while its photo is loading or has failed.
    if (m_photo)
        return;
    const Geometry shape = geometry(m_size, m_status.has_value());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintInitials(painter, shape.circle, m_name, m_size, palette());
}

void Avatar::paint(QPainter &painter, const QPointF &origin, const QString &name, const std::optional<QImage> &photo,
                   qreal size, std::optional<PresenceState> status, const QPalette &palette)
{
    const Geometry shape = geometry(size, status.has_value());
    painter.save();
    painter.translate(origin);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    if (!photo) {
        paintInitials(painter, shape.circle, name, size, palette);
    } else {
        // A second save, so that the circular clip can be dropped before the dot is drawn; the dot
        // reaches outside the circle and would be cut off.
        painter.save();
        QPainterPath circle;
        circle.addEllipse(shape.circle);
        // Intersecting keeps a clip the caller has already set, such as that of a list row.
        painter.setClipPath(circle, Qt::IntersectClip);
        if (photo->isNull())
            painter.fillRect(shape.circle, Theme::quaternaryFill(palette));
        else
            painter.drawImage(RemoteImage::placement(photo->size(), shape.circle, true), *photo);
        painter.restore();
    }
    if (status) {
        // On whole pixels, where the widget puts its dot.
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.color(QPalette::Window));
        painter.drawEllipse(QRectF(avatarOuterRect(shape.dotBackdrop)));
        const qreal side = shape.dot.width();
        // Centres the dot in its whole-pixel square: at size 32 the side is 9.6, the square 10 and
        // the margin 0.2.
        const qreal margin = (std::ceil(side) - side) / 2;
        const QPointF corner = QPointF(avatarOuterRect(shape.dot).topLeft()) + QPointF(margin, margin);
        StatusDot::paint(painter, *status, QRectF(corner, QSizeF(side, side)), palette);
    }
    painter.restore();
}

ConversationAvatar::ConversationAvatar(QString name, std::optional<QString> avatarUrl, Kind kind, qreal size,
                                       std::optional<PresenceState> status, ImageCache *cache, QWidget *parent)
    : QWidget(parent), m_size(size)
{
    const bool hasPhoto = avatarUrl && !avatarUrl->isEmpty();
    // A person gets an Avatar even without a photo, for the initials; a channel only when it has
    // one. The channel symbol shows no status.
    if (kind != Kind::person && !hasPhoto) {
        m_mark = kind == Kind::privateChannel ? QStringLiteral("lock.fill") : QStringLiteral("#");
        if (kind == Kind::privateChannel)
            setProperty("symbol", m_mark);
        const int side = int(std::ceil(size));
        setFixedSize(side, side);
        return;
    }
    // `avatarUrl` is moved from here, so hasPhoto has to be worked out before.
    m_avatar = new Avatar(std::move(name), std::move(avatarUrl), size, status, cache, this);
    setFixedSize(m_avatar->size());
}

QSize ConversationAvatar::sizeHint() const
{
    if (m_avatar)
        return m_avatar->sizeHint();
    const int side = int(std::ceil(m_size));
    return {side, side};
}

void ConversationAvatar::paintEvent(QPaintEvent *)
{
    // The child Avatar fills this widget and draws everything itself.
    if (m_avatar)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintChannelMark(painter, QRectF(0, 0, m_size, m_size), m_mark, palette());
}

void ConversationAvatar::paint(QPainter &painter, const QPointF &origin, const QString &name,
                               const std::optional<QImage> &photo, Kind kind, qreal size,
                               std::optional<PresenceState> status, const QPalette &palette)
{
    // A null image still counts as a photo here, so a channel whose photo is loading shows the
    // round placeholder, not its symbol.
    if (kind == Kind::person || photo) {
        Avatar::paint(painter, origin, name, photo, size, status, palette);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Has to choose the same marks as the constructor, or painted rows and widgets would differ.
    paintChannelMark(painter, QRectF(origin, QSizeF(size, size)),
                     kind == Kind::privateChannel ? QStringLiteral("lock.fill") : QStringLiteral("#"), palette);
    painter.restore();
}
