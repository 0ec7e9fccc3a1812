// Avatar: a person's round picture, their photo or else their initials on a colour that is the
// same for the same name, with an optional presence dot. ConversationAvatar: the picture of a
// conversation; channels without a photo show "#" or a lock on a rounded square.
#pragma once

#include <QImage>
#include <QWidget>
#include <optional>

#include "service/Presence.h"

class ImageCache;
class QPainter;
class RemoteImage;
class StatusDot;

class Avatar : public QWidget {
    Q_OBJECT

public:
    // `path` is the server path (or URL) of the photo; absent or empty shows the initials.
    Avatar(QString name, std::optional<QString> path, qreal size, std::optional<PresenceState> status,
           ImageCache *cache, QWidget *parent = nullptr);

    QString name() const { return m_name; }
    std::optional<PresenceState> status() const { return m_status; }
    void setStatus(std::optional<PresenceState> status);
    bool showsPhoto() const { return m_photo != nullptr; }

    // The palette index, 0 to 9, of a name: the sum of its Unicode scalar values, modulo 10.
    static int colorIndex(const QString &name);
    // Indigo, purple, pink, orange, teal, blue, green, brown, cyan, mint.
    static QColor color(const QString &name, const QPalette &palette);
    // The first characters of the first two space-separated words, upper-cased.
    static QString initials(const QString &name);

    // Where the parts go: the circle fills the top-left size-by-size square; the status dot
    // sits on a window-coloured disc at the bottom-right, pushed 2 points out of the square and
    // further where the initials would reach into it, which the widget grows to hold.
    struct Geometry {
        QRectF circle;
        qreal initialsPixelSize = 0;
        // The band the capitals of the initials fill, from their cap height to their baseline.
        QRectF initials;
        QRectF dotBackdrop;
        QRectF dot;
        QSize widget;
    };
    static Geometry geometry(qreal size, bool withStatus);
    // The initials' font: semibold at 0.38 of the avatar's size.
    static QFont initialsFont(qreal size);

    // Draws the whole avatar with its top-left at `origin`, for views that paint their rows
    // themselves: `photo` absent gives the initials, a null image the placeholder of a photo
    // still loading (or that failed), else the photo. The status dot sits on a disc of the
    // palette's window colour.
    static void paint(QPainter &painter, const QPointF &origin, const QString &name,
                      const std::optional<QImage> &photo, qreal size, std::optional<PresenceState> status,
                      const QPalette &palette);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();

    QString m_name;
    qreal m_size;
    std::optional<PresenceState> m_status;
    RemoteImage *m_photo = nullptr;
    StatusDot *m_dot = nullptr;
};

class ConversationAvatar : public QWidget {
    Q_OBJECT

public:
    // How a conversation is pictured: `channel` and `privateChannel` (kind "channel", with
    // visibility "private" for the latter) show a symbol when they have no photo.
    enum class Kind { person, channel, privateChannel };

    ConversationAvatar(QString name, std::optional<QString> avatarUrl, Kind kind, qreal size,
                       std::optional<PresenceState> status, ImageCache *cache, QWidget *parent = nullptr);

    // The Avatar shown for people, groups and channels with a photo; null for the channel symbol.
    Avatar *avatar() const { return m_avatar; }
    // "lock.fill" or "#" for a channel without a photo, else empty.
    QString channelMark() const { return m_mark; }
    // The rounded square's corner radius: 0.28 of its side.
    static qreal cornerRadius(qreal size) { return size * 0.28; }

    // Draws the picture at `origin` as the widget does, with `photo` as in Avatar::paint; a
    // channel with no photo path (`photo` absent) shows its symbol.
    static void paint(QPainter &painter, const QPointF &origin, const QString &name,
                      const std::optional<QImage> &photo, Kind kind, qreal size,
                      std::optional<PresenceState> status, const QPalette &palette);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_size;
    QString m_mark;
    Avatar *m_avatar = nullptr;
};
