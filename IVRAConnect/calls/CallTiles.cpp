/*
 * Turns a call view into what the window draws: names, a list of tiles and the size of their
 * cells. The functions keep no state; callers pass in the view, the user's id and, for tiles, the
 * media object. cameras() filters the remote streams, its result goes to tileList(), and the
 * length of that list can serve as the count for grid(). tileBox() then fits one tile's picture
 * into the resulting cell.
 */
#include "calls/CallTiles.h"

#include <algorithm>
#include <cmath>

namespace {
const QLatin1StringView screenSuffix("-screen");
const QLatin1StringView guestPrefix("guest-");

// Screen shares join under their own account, so "42-screen" becomes "42" and an account without
// the suffix is returned as it is.
QString baseAccount(const QString &account)
{
    return account.endsWith(screenSuffix) ? account.chopped(screenSuffix.size()) : account;
}
}

// Guests are looked up in the call's guest list, others in the view's people. "You" is only the
// fallback for an own id that is not among the people, and a guest id not on the list gives "Guest
// (guest)".
QString CallTiles::name(const QString &id, const CallStore::View &view, const QString &me)
{
    if (id.startsWith(guestPrefix)) {
        const QString guestId = id.mid(guestPrefix.size());
        QString guest = QStringLiteral("Guest");
        for (const Call::Guest &entry : view.call.guests) {
            if (entry.id == guestId) {
                guest = entry.name;
                break;
            }
        }
        return guest + QStringLiteral(" (guest)");
    }
    if (const auto person = view.people.constFind(id); person != view.people.constEnd())
        return person->name;
    if (id == me)
        return QStringLiteral("You");
    return QStringLiteral("Someone");
}

QList<RemoteParticipant> CallTiles::cameras(const CallStore::View &view)
{
    QList<RemoteParticipant> cameras;
    for (const RemoteParticipant &participant : view.remote) {
        if (!participant.isScreen())
            cameras << participant;
    }
    return cameras;
}

std::optional<RemoteParticipant> CallTiles::screenStream(const CallStore::View &view)
{
    for (const RemoteParticipant &participant : view.remote) {
        if (participant.isScreen() && participant.hasVideo)
            return participant;
    }
    return std::nullopt;
}

QList<TileItem> CallTiles::tileList(const CallStore::View &view, const QList<RemoteParticipant> &cameras,
                                    const CallMedia *media, const QString &me)
{
    QList<TileItem> tiles;
    TileItem own;
    own.id = QStringLiteral("me");
    own.person = view.people.value(me, CallStore::Person {QStringLiteral("You"), std::nullopt});
    own.label = QStringLiteral("You");
    own.muted = view.muted;
    // The own camera is shown only in a live video call with the camera on; without a media object
    // the tile falls back to the avatar.
    if (!view.cameraOff && view.call.kind == QLatin1StringView("video") && view.liveAt && media)
        own.video = VideoTarget::localCamera();
    own.picture = media ? media->videoSize(0) : QSize();
    tiles << own;

    for (const RemoteParticipant &participant : cameras) {
        const QString base = baseAccount(participant.account);
        TileItem tile;
        tile.id = QString::number(participant.uid);
        tile.label = name(base, view, me);
        tile.person = view.people.value(base, CallStore::Person {tile.label, std::nullopt});
        tile.muted = !participant.hasAudio;
        if (participant.hasVideo && media)
            tile.video = VideoTarget::remote(participant.uid, false);
        tile.picture = media ? media->videoSize(participant.uid) : QSize();
        tiles << tile;
    }
    return tiles;
}

// Tries each column count from 1 to n. For 2 tiles in 1000 by 400, one column gives cells about
// 348 wide (two rows, each 196 high), while two columns give 496 by 279 and win.
CallTiles::Grid CallTiles::grid(int count, QSizeF area)
{
    const int n = std::max(count, 1);
    // This result stands if the area is too small for any layout: one column with empty cells. A
    // count below 1 is treated as 1.
    Grid best {1, n, QSizeF(0, 0)};
    for (int c = 1; c <= n; ++c) {
        // Rounds up, so 5 tiles in 2 columns take 3 rows.
        const int r = (n + c - 1) / c;
        const double w = (area.width() - 8.0 * (c - 1)) / c;
        if (w <= 0)
            continue;
        const double h = (area.height() - 8.0 * (r - 1)) / r;
        if (h <= 0)
            continue;
        const double width = std::min(h * 16.0 / 9.0, w);
        if (width > best.cell.width())
            best = Grid {c, r, QSizeF(width, width * 9.0 / 16.0)};
    }
    return best;
}

QSizeF CallTiles::tileBox(const TileItem &item, QSizeF cell)
{
    if (!item.video)
        return cell;
    const double ratio = item.picture.width() > 0 && item.picture.height() > 0
                             ? double(item.picture.width()) / item.picture.height()
                             : 16.0 / 9.0;
    // A 640 by 480 picture in a 496 by 279 cell is limited by the height: 279 * 4/3 gives a width
    // of 372, and the height stays 279. A wider picture is limited by the cell's width instead.
    const double width = std::min(cell.height() * ratio, cell.width());
    return {width, width / ratio};
}
