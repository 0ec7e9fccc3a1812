// AccountAvatar: the signed-in user's picture on the account menu's button, a small circle with
// the dot of the user's own presence; the initials until the photo has loaded.
#pragma once

#include <QCoroTask>
#include <QIcon>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "service/Presence.h"

class Avatar;
class ImageCache;
class SessionStore;

class AccountAvatar : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal side = 22;

    // The photo is fetched through `cache` from the address the session's client gives `path`.
    AccountAvatar(QString name, std::optional<QString> path, std::optional<PresenceState> status,
                  SessionStore *session, ImageCache *cache, QWidget *parent = nullptr);

    QString name() const { return m_name; }
    std::optional<QString> path() const { return m_path; }
    std::optional<PresenceState> status() const { return m_status; }
    // The loaded photo; null while the initials show.
    QImage photo() const { return m_photo; }
    // The initials shown while no photo is loaded; null while the photo shows.
    Avatar *initials() const { return m_initials; }

    void setName(const QString &name);
    // A different path drops the photo being loaded and loads the new one.
    void setPath(const std::optional<QString> &path);
    void setStatus(std::optional<PresenceState> status);

    // `picture` clipped to a circle of `size`, covering it and centred, with the presence dot at
    // its bottom-right edge on a window-coloured ring, where Avatar puts it for the initials; the
    // icon spans the circle and the dot, drawn anew at whatever resolution it is asked for.
    static QIcon round(const QImage &picture, std::optional<PresenceState> status, qreal size);
    static void paintRound(QPainter &painter, const QImage &picture, std::optional<PresenceState> status,
                           qreal size, const QPalette &palette);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void load();
    void refresh();
    static QCoro::Task<> fetch(QPointer<AccountAvatar> self, quint64 generation, ImageCache *cache, QString url);

    QString m_name;
    std::optional<QString> m_path;
    std::optional<PresenceState> m_status;
    SessionStore *m_session;
    ImageCache *m_cache;
    QImage m_photo;
    Avatar *m_initials = nullptr;
    quint64 m_generation = 0;
};
