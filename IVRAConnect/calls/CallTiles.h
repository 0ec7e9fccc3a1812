// CallTiles: the call window's tiles worked out from the open call: who each participant is
// called, the tile list (own tile first) and the grid that makes the 16:9 cells largest.
#pragma once

#include <QList>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <optional>

#include "calls/CallEngine.h"
#include "calls/CallStore.h"

// One tile: "me" for the own one, else the stream's uid in decimal.
struct TileItem {
    QString id;
    CallStore::Person person;
    QString label;
    bool muted = false;
    std::optional<VideoTarget> video;  // absent: the tile shows the person's avatar
    QSize picture;                     // the stream's last reported size; only its shape is used

    friend bool operator==(const TileItem &, const TileItem &) = default;
};

namespace CallTiles {

// A display name for a user id or media account (without "-screen").
QString name(const QString &id, const CallStore::View &view, const QString &me);
// The own tile, then one per camera stream in the given order.
QList<TileItem> tileList(const CallStore::View &view, const QList<RemoteParticipant> &cameras,
                         const CallMedia *media, const QString &me);
// The view's remote streams without the screen-share connections.
QList<RemoteParticipant> cameras(const CallStore::View &view);
// The first screen-share stream with video.
std::optional<RemoteParticipant> screenStream(const CallStore::View &view);

struct Grid {
    int columns = 1;
    int rows = 1;
    QSizeF cell;
    friend bool operator==(const Grid &, const Grid &) = default;
};
// The column count whose 16:9 cells, 8 points apart, are largest in the area; ties keep fewer columns.
Grid grid(int count, QSizeF area);
// The part of its cell a tile draws: a video keeps its shape (16:9 before its first frame).
QSizeF tileBox(const TileItem &item, QSizeF cell);

}
