// CallContent: the middle of the call window: the problem banner, the grid of tiles or the stage
// of a shared screen (remote-control strips, the ask row, the picture with its input surface when
// controlling, the small tiles below), then the banners of waiting guests and control requests.
#pragma once

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <optional>

#include "calls/CallStore.h"
#include "calls/CallTiles.h"

class Banner;
class ControlStrip;
class ControlSurface;
class ImageCache;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class Tile;
class TileLabel;
class VideoView;

class CallContent : public QWidget {
    Q_OBJECT

public:
    CallContent(CallStore *calls, ImageCache *images, QWidget *parent = nullptr);

    void setView(const CallStore::View &view);

    // The page of the system settings that grants a permission. This desktop has none to open, so
    // the problem banner shows its text alone.
    static std::optional<QUrl> settingsPage(MediaPermission permission);

    // What the content shows, for tests.
    bool showsStage() const;
    QList<Tile *> tiles() const;  // in layout order, the grid's or the strip's
    QList<Banner *> banners() const;
    ControlSurface *surface() const { return m_surface; }
    VideoView *stagePicture() const { return m_screen; }

Q_SIGNALS:
    // "Allow" on a control request: the window asks before anything is granted.
    void confirmControl(const QString &userId);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Derived;
    void buildProblem();
    void buildStage();
    void refreshProblem(const CallStore::View &view);
    void refreshStage(const CallStore::View &view, const Derived &derived);
    void refreshTiles(const CallStore::View &view, bool stage);
    void refreshBanners(const CallStore::View &view, const Derived &derived);
    void layoutTiles();
    void placeOverlays();

    QPointer<CallStore> m_calls;
    ImageCache *m_images;
    CallMedia *m_renderedWith = nullptr;
    QString m_name;  // the owner's name on stage, for the input surface

    QWidget *m_problem;
    QLabel *m_problemText;
    QPushButton *m_settings;
    std::optional<QUrl> m_settingsPage;

    QWidget *m_stage;
    ControlStrip *m_controlling;
    ControlStrip *m_controlled;
    QWidget *m_askRow;
    QLabel *m_askNote;
    QPushButton *m_ask;
    QWidget *m_picture;
    VideoView *m_screen;
    std::optional<VideoTarget> m_screenTarget;
    ControlSurface *m_surface = nullptr;
    TileLabel *m_screenLabel;
    QScrollArea *m_strip;
    QWidget *m_stripRow;

    QWidget *m_grid;
    QHash<QString, Tile *> m_tiles;
    QStringList m_order;  // the tiles' ids in layout order
    bool m_small = false;

    QVBoxLayout *m_banners;
    QStringList m_bannerKeys;
};
