// Tile: one participant of the call window: the video fitted to its picture's shape, or the
// avatar, under a rounded black box with the name badge. TileLabel: that badge on its own, for
// labels over a large picture.
#pragma once

#include <QRectF>
#include <QWidget>

#include "calls/CallTiles.h"

class CallMedia;
class ImageCache;
class VideoView;

// The badge look: caption text at medium weight, white, on a black capsule at 55 %, with 8 by 3
// points of padding; a muted badge starts with the crossed-out microphone.
class TileLabel : public QWidget {
    Q_OBJECT

public:
    explicit TileLabel(const QString &text = {}, QWidget *parent = nullptr);

    void set(const QString &text, bool muted = false);
    QString text() const { return m_text; }
    bool muted() const { return m_muted; }
    // The text as drawn: cut to one line in the width it was given.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    bool m_muted = false;
};

class Tile : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal radius = 10;

    Tile(CallMedia *media, ImageCache *images, QWidget *parent = nullptr);
    void setItem(const TileItem &item);
    const TileItem &item() const { return m_item; }
    // The cell the layout gives the tile, in the parent's coordinates.
    void setCell(QRectF cell);
    QRectF cell() const { return m_cell; }
    // The visible box inside the tile: the video's shape fitted into the cell, or the whole cell.
    QRectF box() const;
    // 36 points in cells lower than 120, else 72.
    static qreal avatarSize(qreal cellHeight) { return cellHeight < 120 ? 36 : 72; }
    TileLabel *label() const { return m_label; }
    VideoView *video() const { return m_video; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void placeParts();
    void makeAvatar();

    CallMedia *m_media;
    ImageCache *m_images;
    TileItem m_item;
    QRectF m_cell;
    VideoView *m_video = nullptr;
    QWidget *m_avatar = nullptr;
    qreal m_avatarSize = 0;
    TileLabel *m_label;
};
