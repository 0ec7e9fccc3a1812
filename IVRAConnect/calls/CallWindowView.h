// CallWindowView: the call window's content: the open call's header, its video tiles or the shared
// screen with the remote-control strips and banners, and the bar of call controls; "The call has
// ended" once the call view is gone.
#pragma once

#include <QAbstractButton>
#include <QHash>
#include <QStringList>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "calls/CallStore.h"
#include "calls/CallTiles.h"

class ControlSurface;
class ImageCache;
class QLabel;
class QPushButton;
class QStackedLayout;
class QTimer;
class QVBoxLayout;
class VideoView;

// A circular toggle of the control bar: a light symbol on a dark disc when on, a dark symbol on a
// faint disc when off; a tint fills it whatever its state.
class RoundButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit RoundButton(QWidget *parent = nullptr);
    void set(const QString &label, const QString &symbol, bool on, std::optional<QColor> tint = std::nullopt);
    bool isOn() const { return m_on; }
    QSize sizeHint() const override { return {44, 44}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    bool m_on = false;
    std::optional<QColor> m_tint;
};

// One participant: the video fitted in its cell, or the avatar, with the name badge.
class Tile : public QWidget {
    Q_OBJECT

public:
    Tile(CallMedia *media, ImageCache *images, QWidget *parent = nullptr);
    void setItem(const TileItem &item);
    const TileItem &item() const { return m_item; }
    void setCell(QRectF cell);

private:
    void placeParts();

    CallMedia *m_media;
    ImageCache *m_images;
    TileItem m_item;
    QRectF m_cell;
    VideoView *m_video = nullptr;
    QWidget *m_avatar = nullptr;
    QLabel *m_badge;
};

class CallWindowView : public QWidget {
    Q_OBJECT

public:
    CallWindowView(CallStore *calls, ImageCache *images, QWidget *parent = nullptr);

    // The header's status: "Calling…", "Connecting…" or the time since the call went live.
    static QString status(const CallStore::View &view, const QString &me, const QDateTime &now);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void refreshTiles(const CallStore::View &view);
    void refreshStage(const CallStore::View &view);
    void refreshBanners(const CallStore::View &view);
    void layoutTiles();
    void startShare();
    void confirmControl(const QString &userId);
    QWidget *buildCallPage();
    QWidget *buildEndedPage();

    QPointer<CallStore> m_calls;
    ImageCache *m_images;
    CallMedia *m_renderedWith = nullptr;
    QStackedLayout *m_pages;
    QWidget *m_ended;
    QWidget *m_call;
    QLabel *m_title;
    QLabel *m_status;
    QLabel *m_problem;
    QWidget *m_grid;
    QHash<QString, Tile *> m_tiles;
    QStringList m_tileOrder;  // the tiles' ids in the order they are laid out
    QWidget *m_stage;
    QLabel *m_stageStrip;
    QPushButton *m_stripStop;
    QWidget *m_askRow;
    QLabel *m_askNote;
    QPushButton *m_ask;
    VideoView *m_screen;
    std::optional<VideoTarget> m_screenTarget;
    ControlSurface *m_surface = nullptr;
    QLabel *m_screenLabel;
    QVBoxLayout *m_banners;
    RoundButton *m_mute;
    RoundButton *m_camera;
    RoundButton *m_share;
    RoundButton *m_leave;
    QTimer *m_clock;
};
