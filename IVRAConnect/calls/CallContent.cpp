/*
 * Turns each snapshot of a call into the widgets in the middle of its window. setView first works
 * out who shares and who controls, then refreshes the problem row, the stage, the tiles and the
 * banners from that. Clicks go back to the call store, except that allowing control leaves as a
 * signal. Tiles are matched by id and banners by a list of keys, so a snapshot that changes
 * nothing leaves those widgets in place. Resizes of the grid or the picture arrive through an
 * event filter and redo geometry alone.
 */
#include "calls/CallContent.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "calls/Banner.h"
#include "calls/ControlSurface.h"
#include "calls/Tile.h"
#include "calls/VideoView.h"
#include "viewkit/ExternalLinks.h"
#include "viewkit/Icons.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"
#include "viewkit/TintedPanel.h"

namespace {

// A cell is 8 pixels lower than the strip, which leaves 4 above and 4 below it.
constexpr QSizeF smallCell(171, 96);
constexpr int stripHeight = 104;
constexpr int gap = 8;

QString withoutScreen(const QString &account)
{
    // The last seven characters are dropped without a check, so the account passed in must end in
    // the suffix: "ana-screen" gives "ana".
    return account.chopped(int(QLatin1StringView("-screen").size()));
}

} // namespace

// The values every redraw works out from the view, in the order they depend on each other.
struct CallContent::Derived {
    std::optional<RemoteParticipant> stream;
    bool stage = false;
    std::optional<QString> owner;
    std::optional<Call::Control> watched;
    std::optional<Call::Control> own;
    bool controlling = false;
    bool requested = false;

    // The user's own sharing takes precedence: it leaves `owner` empty, and with it `watched`,
    // `controlling` and `requested`. With "ana-screen" streaming and `me` not sharing, the owner
    // is "ana"; a control record whose sharer is "ana" then becomes `watched`, and `controlling`
    // is true if its controller is `me`. A record about another sharer is ignored on either side,
    // so `watched` and `own` are never both set.
    Derived(const CallStore::View &view, const QString &me)
    {
        stream = CallTiles::screenStream(view);
        stage = stream || view.sharing;
        if (!view.sharing && stream)
            owner = withoutScreen(stream->account);
        const std::optional<Call::Control> &control = view.call.control;
        if (owner && control && control->sharerUserId == *owner)
            watched = control;
        if (view.sharing && control && control->sharerUserId == me)
            own = control;
        controlling = owner && watched && watched->controllerUserId == me;
        requested = watched && watched->requestedByUserIds.contains(me);
    }
};

CallContent::CallContent(CallStore *calls, ImageCache *images, QWidget *parent)
    : QWidget(parent), m_calls(calls), m_images(images)
{
    setObjectName(QStringLiteral("callContent"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    buildProblem();
    column->addWidget(m_problem);
    buildStage();
    column->addWidget(m_stage, 1);
    m_grid = new QWidget(this);
    m_grid->setObjectName(QStringLiteral("tileGrid"));
    m_grid->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The stage and the grid have the same stretch, and refreshStage shows one of them at a time,
    // so the visible one gets the spare height.
    column->addWidget(m_grid, 1);
    m_grid->installEventFilter(this);
    // Needs buildStage to have run, since that is where the picture area is created.
    m_picture->installEventFilter(this);
    m_banners = new QVBoxLayout;
    m_banners->setSpacing(8);
    column->addLayout(m_banners);
}

void CallContent::buildProblem()
{
    m_problem = new TintedPanel(Theme::SystemColor::orange, 0.12, this);
    m_problem->setObjectName(QStringLiteral("callProblem"));
    auto *row = new QHBoxLayout(m_problem);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(8);
    auto *icon = new QLabel(m_problem);
    icon->setProperty("symbol", QStringLiteral("exclamationmark.triangle.fill"));
    icon->setPixmap(Icons::icon(QStringLiteral("exclamationmark.triangle.fill"),
                                Theme::color(Theme::SystemColor::orange, palette()))
                        .pixmap(QSize(16, 16), devicePixelRatioF()));
    m_problemText = new QLabel(m_problem);
    m_problemText->setObjectName(QStringLiteral("problemText"));
    m_problemText->setTextFormat(Qt::PlainText);
    m_problemText->setWordWrap(true);
    m_problemText->setFont(Theme::font(Theme::TextStyle::callout));
    m_settings = Banner::plain(QStringLiteral("Open your system settings"), m_problem);
    m_settings->setObjectName(QStringLiteral("openSettings"));
    // The page is read at the click, not captured here, so the button opens what the latest
    // refreshProblem stored.
    connect(m_settings, &QPushButton::clicked, this, [this] {
        if (m_settingsPage)
            ExternalLinks::open(*m_settingsPage);
    });
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(m_problemText, 1);
    row->addWidget(m_settings);
}

void CallContent::buildStage()
{
    m_stage = new QWidget(this);
    m_stage->setObjectName(QStringLiteral("stage"));
    auto *column = new QVBoxLayout(m_stage);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(gap);
    // Both strips end control through the same call, whether this user is the one controlling or
    // the one sharing.
    const auto release = [this] {
        if (m_calls)
            m_calls->releaseControl();
    };
    m_controlling = new ControlStrip({}, release, m_stage);
    m_controlling->setObjectName(QStringLiteral("controllingStrip"));
    m_controlled = new ControlStrip({}, release, m_stage);
    m_controlled->setObjectName(QStringLiteral("controlledStrip"));
    column->addWidget(m_controlling);
    column->addWidget(m_controlled);

    m_askRow = new QWidget(m_stage);
    auto *ask = new QHBoxLayout(m_askRow);
    ask->setContentsMargins(0, 0, 0, 0);
    ask->addStretch();
    m_askNote = new QLabel(m_askRow);
    m_askNote->setObjectName(QStringLiteral("controllerNote"));
    m_askNote->setTextFormat(Qt::PlainText);
    m_askNote->setFont(Theme::font(Theme::TextStyle::callout));
    Shade::set(m_askNote, Shade::secondary);
    m_ask = new QPushButton(m_askRow);
    m_ask->setObjectName(QStringLiteral("askControl"));
    connect(m_ask, &QPushButton::clicked, this, [this] {
        if (m_calls)
            m_calls->requestControl();
    });
    ask->addWidget(m_askNote);
    ask->addWidget(m_ask);
    column->addWidget(m_askRow);

    // The children of this widget overlap and are in no layout; placeOverlays gives them their
    // geometry whenever the area resizes or the stage is refreshed.
    m_picture = new QWidget(m_stage);
    m_picture->setObjectName(QStringLiteral("stage picture"));
    m_picture->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_screen = new VideoView(m_picture);
    m_screen->setObjectName(QStringLiteral("stagePicture"));
    m_screen->setMode(VideoView::Mode::fit);
    m_screenLabel = new TileLabel({}, m_picture);
    m_screenLabel->setObjectName(QStringLiteral("screenLabel"));
    column->addWidget(m_picture, 1);

    m_strip = new QScrollArea(m_stage);
    m_strip->setObjectName(QStringLiteral("tileStrip"));
    m_strip->setFixedHeight(stripHeight);
    m_strip->setFrameShape(QFrame::NoFrame);
    m_strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // layoutTiles sets the row's width from the number of tiles; a resizable scroll area would
    // override that size with its own.
    m_strip->setWidgetResizable(false);
    m_strip->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_strip->viewport()->setAutoFillBackground(false);
    // Created without a parent because setWidget takes ownership of it.
    m_stripRow = new QWidget;
    m_stripRow->setAutoFillBackground(false);
    m_strip->setWidget(m_stripRow);
    column->addWidget(m_strip);
}

std::optional<QUrl> CallContent::settingsPage(MediaPermission)
{
    return std::nullopt;
}

void CallContent::setView(const CallStore::View &view)
{
    // The pointer clears itself when the store is destroyed. The refresh methods use it without
    // checking again, so they rely on being called from here.
    if (!m_calls)
        return;
    const Derived derived(view, m_calls->me());
    refreshProblem(view);
    // A new media connection: every picture attaches again.
    if (m_calls->media() != m_renderedWith) {
        // A tile receives its media when it is constructed, so old tiles cannot move to the new
        // connection and are deleted. Forgetting the screen target makes the comparison in
        // refreshStage see a change even if the same screen is still shown, which starts its
        // rendering on the new media.
        qDeleteAll(m_tiles);
        m_tiles.clear();
        m_order.clear();
        m_screenTarget.reset();
        m_renderedWith = m_calls->media();
    }
    refreshStage(view, derived);
    refreshTiles(view, derived.stage);
    refreshBanners(view, derived);
}

void CallContent::refreshProblem(const CallStore::View &view)
{
    m_problem->setVisible(view.problem.has_value());
    m_problemText->setText(view.problem.value_or(QString()));
    m_settingsPage = view.permission ? settingsPage(*view.permission) : std::nullopt;
    m_settings->setVisible(m_settingsPage.has_value());
}

void CallContent::refreshStage(const CallStore::View &view, const Derived &derived)
{
    m_stage->setVisible(derived.stage);
    m_grid->setVisible(!derived.stage);
    const QString me = m_calls->me();
    const auto name = [&](const QString &id) { return CallTiles::name(id, view, me); };

    m_controlling->setVisible(derived.controlling);
    if (derived.controlling)
        m_controlling->setText(QStringLiteral("You control ") + name(*derived.owner) + QStringLiteral("'s screen"));
    // A control record can exist with requests and no controller yet. The strip then stays hidden
    // while refreshBanners still lists the requests.
    const bool controlled = derived.own && derived.own->controllerUserId;
    m_controlled->setVisible(controlled);
    if (controlled)
        m_controlled->setText(name(*derived.own->controllerUserId) + QStringLiteral(" controls your screen"));

    // The row needs a control record for the screen being watched, and it gives way to the strip
    // once this user has control. Until then the button either asks or, after a request, is
    // disabled and names the owner it waits for.
    m_askRow->setVisible(derived.watched && derived.owner && !derived.controlling);
    if (derived.watched && derived.owner) {
        const std::optional<QString> &controller = derived.watched->controllerUserId;
        m_askNote->setVisible(controller.has_value());
        m_askNote->setText(controller ? name(*controller) + QStringLiteral(" controls this screen") : QString());
        m_ask->setText(derived.requested ? QStringLiteral("Waiting for ") + name(*derived.owner) + QStringLiteral("…")
                                         : QStringLiteral("Ask for control"));
        m_ask->setEnabled(!derived.requested);
    }

    CallMedia *media = m_calls->media();
    std::optional<VideoTarget> target;
    // The user's own screen comes before a remote one, and without media there is no target at
    // all. That is why `media` can be used unchecked below once a target is set.
    if (view.sharing && media)
        target = VideoTarget::localScreen();
    else if (derived.stream && media)
        target = VideoTarget::remote(derived.stream->uid, true);
    // Rendering restarts only when the target changes; otherwise every snapshot would clear the
    // picture and attach it again.
    if (target != m_screenTarget) {
        m_screenTarget = target;
        m_screen->clear();
        if (target)
            media->render(*target, m_screen);
    }
    m_screen->setVisible(target.has_value());
    // An empty text also hides the label, which placeOverlays decides from the text.
    m_screenLabel->set(view.sharing        ? QStringLiteral("Your screen")
                       : derived.stream ? name(withoutScreen(derived.stream->account)) + QStringLiteral("'s screen")
                                        : QString());

    const bool surface = derived.controlling && derived.stream && media && !view.sharing;
    m_name = derived.owner ? name(*derived.owner) : QString();
    if (surface && !m_surface) {
        const quint64 uid = derived.stream->uid;
        // The callbacks hold a guarded pointer of their own, so a surface that outlives the store
        // gets an empty size and its events go nowhere.
        const QPointer<CallStore> calls = m_calls;
        // The picture's size is read from the media each time the surface asks.
        m_surface = new ControlSurface(
            m_name, [calls, uid] { return calls && calls->media() ? calls->media()->videoSize(uid) : QSize(); },
            [calls](const ControlEvent &event) {
                if (calls)
                    calls->sendControl(event);
            },
            m_picture);
        m_surface->show();
    } else if (!surface && m_surface) {
        // Deleted at once, so no further input is sent after control ends, the stream stops or the
        // user starts sharing.
        delete m_surface;
        m_surface = nullptr;
    }
    // Needed even without a resize: a new surface has no geometry yet, and the label's width
    // follows its text.
    placeOverlays();
}

// Reuses tiles by id. Each listed tile is taken out of the old map or created, so what remains
// there has left the call and is deleted. From a, b, c to b, d: b is kept, d is created, a and c
// go.
void CallContent::refreshTiles(const CallStore::View &view, bool stage)
{
    CallMedia *media = m_calls->media();
    if (stage != m_small) {
        // The grid's tiles and the strip's have different parents: start the other set afresh.
        qDeleteAll(m_tiles);
        m_tiles.clear();
        m_small = stage;
    }
    QWidget *parent = stage ? m_stripRow : m_grid;
    const QList<TileItem> items = CallTiles::tileList(view, CallTiles::cameras(view), media, m_calls->me());
    QHash<QString, Tile *> kept;
    m_order.clear();
    for (const TileItem &item : items) {
        m_order << item.id;
        Tile *tile = m_tiles.take(item.id);
        if (!tile) {
            tile = new Tile(media, m_images, parent);
            tile->setObjectName(QStringLiteral("tile-") + item.id);
            // A child added to a parent that is already visible stays hidden until it is shown.
            tile->show();
        }
        tile->setItem(item);
        kept.insert(item.id, tile);
    }
    qDeleteAll(m_tiles);
    m_tiles = kept;
    layoutTiles();
}

void CallContent::layoutTiles()
{
    const int count = int(m_order.size());
    if (m_small) {
        // Three tiles take 3 × 171 + 2 × 8 = 529 pixels, at x 0, 179 and 358. The lower bound
        // keeps the width at 0 for an empty strip instead of −8.
        const int width = count * int(smallCell.width()) + std::max(count - 1, 0) * gap;
        m_stripRow->resize(width, stripHeight);
        for (int index = 0; index < count; ++index) {
            if (Tile *tile = m_tiles.value(m_order[index]))
                tile->setCell(QRectF(QPointF(index * (smallCell.width() + gap), (stripHeight - smallCell.height()) / 2),
                                     smallCell));
        }
        return;
    }
    const QSizeF area = m_grid->size();
    // The loop below divides by the number of columns, so the grid must have at least one whenever
    // there are tiles.
    const CallTiles::Grid grid = CallTiles::grid(count, area);
    const QSizeF cell = grid.cell;
    const double top = (area.height() - (grid.rows * cell.height() + gap * (grid.rows - 1))) / 2;
    for (int index = 0; index < count; ++index) {
        const int row = index / grid.columns;
        // The last row may be short and is centred by its own count. Five tiles in three columns
        // of 200 over a width of 640: the first row holds 3 and starts at 12, the second holds 5 −
        // 3 = 2 and starts at 116.
        const int inRow = std::min<int>(grid.columns, count - row * grid.columns);
        const double left = (area.width() - (inRow * cell.width() + gap * (inRow - 1))) / 2;
        const int position = index % grid.columns;
        if (Tile *tile = m_tiles.value(m_order[index]))
            tile->setCell(QRectF(left + position * (cell.width() + gap), top + row * (cell.height() + gap),
                                 cell.width(), cell.height()));
    }
}

void CallContent::placeOverlays()
{
    const QRect area = m_picture->rect();
    m_screen->setGeometry(area);
    QPainterPath path;
    path.addRoundedRect(QRectF(area), 10, 10);
    // The mask cuts the video widget itself to the rounded shape, so it has to be rebuilt for
    // every new size.
    m_screen->setMask(QRegion(path.toFillPolygon().toPolygon()));
    if (m_surface)
        m_surface->setGeometry(area);
    const QSize hint = m_screenLabel->sizeHint();
    // Leaves 8 pixels on each side: an area 300 wide caps the label at 284, and one narrower than
    // 16 gives 0 rather than a negative width.
    m_screenLabel->resize(std::min(hint.width(), std::max(area.width() - 16, 0)), hint.height());
    m_screenLabel->move(8, area.height() - 8 - m_screenLabel->height());
    m_screenLabel->setVisible(!m_screenLabel->text().isEmpty());
    // The input surface is created later than the label and would otherwise cover it.
    m_screenLabel->raise();
}

// Collects the wanted banners first, guests before control requests, and touches widgets only if
// that list differs from the last one. Any difference, in order too, rebuilds them all.
void CallContent::refreshBanners(const CallStore::View &view, const Derived &derived)
{
    const QString me = m_calls->me();
    struct Entry {
        QString key;
        QString text;
        QString id;
        bool guest;
    };
    QList<Entry> entries;
    for (const Call::Guest &guest : view.call.guests) {
        if (guest.state == QLatin1StringView("waiting"))
            entries << Entry {QStringLiteral("guest ") + guest.id, guest.name + QStringLiteral(" (guest) is waiting"),
                              guest.id, true};
    }
    if (derived.own) {
        for (const QString &id : derived.own->requestedByUserIds)
            entries << Entry {QStringLiteral("request ") + id,
                              CallTiles::name(id, view, me) + QStringLiteral(" wants to control your screen"), id,
                              false};
    }
    QStringList keys;
    // The text is part of the comparison, so a changed name replaces the banner although its id is
    // the same.
    for (const Entry &entry : entries)
        keys << entry.key + QLatin1Char('\n') + entry.text;
    // Unchanged banners stay, so a button under the pointer or with focus is not replaced.
    if (keys == m_bannerKeys)
        return;
    m_bannerKeys = keys;
    while (QLayoutItem *item = m_banners->takeAt(0)) {
        // Deleting a layout item does not delete the widget it holds, so both are deleted here.
        delete item->widget();
        delete item;
    }
    for (const Entry &entry : entries) {
        // The click handlers outlive `entries`, so they capture their own copy of the id.
        const QString id = entry.id;
        QPushButton *yes = Banner::prominent(entry.guest ? QStringLiteral("Admit") : QStringLiteral("Allow"));
        QPushButton *no = Banner::plain(QStringLiteral("Deny"));
        yes->setObjectName(entry.guest ? QStringLiteral("admitGuest") : QStringLiteral("allowControl"));
        no->setObjectName(entry.guest ? QStringLiteral("denyGuest") : QStringLiteral("denyControl"));
        if (entry.guest) {
            connect(yes, &QPushButton::clicked, this, [this, id] {
                if (m_calls)
                    m_calls->decideGuest(id, true);
            });
            connect(no, &QPushButton::clicked, this, [this, id] {
                if (m_calls)
                    m_calls->decideGuest(id, false);
            });
        } else {
            // Allowing only emits the signal and grants nothing here, while denying goes straight
            // to the store.
            connect(yes, &QPushButton::clicked, this, [this, id] { Q_EMIT confirmControl(id); });
            connect(no, &QPushButton::clicked, this, [this, id] {
                if (m_calls)
                    m_calls->denyControl(id);
            });
        }
        auto *banner = new Banner(entry.text, {yes, no}, this);
        banner->setObjectName(entry.key);
        m_banners->addWidget(banner);
    }
}

bool CallContent::showsStage() const
{
    // isHidden() reports what refreshStage last set, even while the window itself is not on
    // screen; isVisible() would be false then.
    return !m_stage->isHidden();
}

QList<Tile *> CallContent::tiles() const
{
    QList<Tile *> tiles;
    for (const QString &id : m_order)
        tiles << m_tiles.value(id);
    return tiles;
}

QList<Banner *> CallContent::banners() const
{
    QList<Banner *> banners;
    for (int index = 0; index < m_banners->count(); ++index) {
        if (auto *banner = qobject_cast<Banner *>(m_banners->itemAt(index)->widget()))
            banners << banner;
    }
    return banners;
}

bool CallContent::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == m_grid)
            layoutTiles();
        else if (watched == m_picture)
            placeOverlays();
    }
    // The result of the base class is returned after the layout work, so the resize is not
    // swallowed and still reaches the watched widget.
    return QWidget::eventFilter(watched, event);
}
