// AccountAvatar: loading the photo and drawing the round picture with its presence dot.
#include "shell/AccountAvatar.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "session/SessionStore.h"
#include "viewkit/Avatar.h"
#include "viewkit/ImageCache.h"
#include "viewkit/PaintedIconEngine.h"
#include "viewkit/Theme.h"

namespace {

// Draws the round picture at the size it is asked for, so it stays sharp on any screen.
class RoundPictureEngine final : public PaintedIconEngine {
public:
    RoundPictureEngine(QImage picture, std::optional<PresenceState> status, qreal size)
        : m_picture(std::move(picture)), m_status(status), m_size(size)
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        // The picture and, with a status, the dot that reaches past its circle.
        const qreal extent = Avatar::geometry(m_size, m_status.has_value()).widget.width();
        painter->save();
        painter->translate(rect.topLeft());
        painter->scale(rect.width() / extent, rect.height() / extent);
        AccountAvatar::paintRound(*painter, m_picture, m_status, m_size, QApplication::palette());
        painter->restore();
    }

    QIconEngine *clone() const override { return new RoundPictureEngine(m_picture, m_status, m_size); }
    QString key() const override { return QStringLiteral("ivra-round-picture"); }

private:
    QImage m_picture;
    std::optional<PresenceState> m_status;
    qreal m_size;
};

} // namespace

AccountAvatar::AccountAvatar(QString name, std::optional<QString> path, std::optional<PresenceState> status,
                             SessionStore *session, ImageCache *cache, QWidget *parent)
    : QWidget(parent), m_name(std::move(name)), m_path(std::move(path)), m_status(status), m_session(session),
      m_cache(cache)
{
    // Room for the initials' dot, which sits 2 points outside their circle.
    setFixedSize(Avatar::geometry(side, true).widget);
    refresh();
    load();
}

void AccountAvatar::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    refresh();
}

void AccountAvatar::setPath(const std::optional<QString> &path)
{
    if (path == m_path)
        return;
    m_path = path;
    load();
}

void AccountAvatar::setStatus(std::optional<PresenceState> status)
{
    if (status == m_status)
        return;
    m_status = status;
    refresh();
}

QSize AccountAvatar::sizeHint() const
{
    return Avatar::geometry(side, true).widget;
}

void AccountAvatar::load()
{
    const quint64 generation = ++m_generation;
    if (!m_path || m_path->isEmpty() || !m_cache || !m_session) {
        m_photo = QImage();
        refresh();
        return;
    }
    const QString url = m_session->url(*m_path).toString();
    fetch(this, generation, m_cache, url);
}

QCoro::Task<> AccountAvatar::fetch(QPointer<AccountAvatar> self, quint64 generation, ImageCache *cache, QString url)
{
    const QImage image = co_await cache->image(url);
    // The view may be gone, or its path changed while this one loaded.
    if (!self || self->m_generation != generation)
        co_return;
    self->m_photo = image;
    self->refresh();
}

void AccountAvatar::refresh()
{
    if (m_photo.isNull()) {
        // The initials only: no path, so the avatar loads nothing of its own.
        if (!m_initials || m_initials->name() != m_name) {
            delete m_initials;
            m_initials = new Avatar(m_name, std::nullopt, side, m_status, m_cache, this);
            m_initials->show();
        }
        m_initials->setStatus(m_status);
    } else {
        delete m_initials;
        m_initials = nullptr;
    }
    QString spoken = m_name;
    if (m_status)
        spoken += QStringLiteral(", ") + label(*m_status);
    setAccessibleName(spoken);
    update();
}

void AccountAvatar::paintEvent(QPaintEvent *)
{
    if (m_photo.isNull())
        return;
    QPainter painter(this);
    paintRound(painter, m_photo, m_status, side, palette());
}

QIcon AccountAvatar::round(const QImage &picture, std::optional<PresenceState> status, qreal size)
{
    return QIcon(new RoundPictureEngine(picture, status, size));
}

void AccountAvatar::paintRound(QPainter &painter, const QImage &picture, std::optional<PresenceState> status,
                               qreal size, const QPalette &palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, size, size));
    painter.setClipPath(circle);
    // Covering the square: the shorter side fits, the longer is cut by the circle. A side of
    // a point or less counts as one.
    const QSizeF points = picture.deviceIndependentSize();
    const qreal k = std::max(size / std::max(points.width(), 1.0), size / std::max(points.height(), 1.0));
    const QSizeF drawn = points * k;
    painter.drawImage(QRectF(QPointF((size - drawn.width()) / 2, (size - drawn.height()) / 2), drawn), picture);
    painter.restore();

    if (!status)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Where the initials have their dot, so that it stays put when the photo arrives.
    const Avatar::Geometry shape = Avatar::geometry(size, true);
    const QRectF dot = shape.dot;
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette.color(QPalette::Window));
    painter.drawEllipse(shape.dotBackdrop);
    switch (*status) {
    case PresenceState::online:
    case PresenceState::away:
    case PresenceState::onLeave: {
        const Theme::SystemColor color = *status == PresenceState::online ? Theme::SystemColor::green
                                         : *status == PresenceState::away ? Theme::SystemColor::orange
                                                                          : Theme::SystemColor::purple;
        painter.setBrush(Theme::color(color, palette));
        painter.drawEllipse(dot);
        break;
    }
    case PresenceState::offline:
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Theme::color(Theme::SystemColor::gray, palette), 2));
        painter.drawEllipse(dot.adjusted(1, 1, -1, -1));
        break;
    }
    painter.restore();
}
