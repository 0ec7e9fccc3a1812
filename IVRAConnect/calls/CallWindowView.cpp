#include "calls/CallWindowView.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStackedLayout>
#include <QTimer>

#include "calls/ControlSurface.h"
#include "calls/VideoView.h"
#include "calls/X11Displays.h"
#include "viewkit/Avatar.h"
#include "viewkit/Icons.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

namespace {

QString ownerOf(const RemoteParticipant &stream)
{
    return stream.account.chopped(int(QLatin1StringView("-screen").size()));
}

// A notice row with its buttons, on a tinted rounded background.
QWidget *banner(const QString &text, const QColor &tint, const QList<QWidget *> &actions, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setAttribute(Qt::WA_StyledBackground);
    row->setStyleSheet(QStringLiteral("QWidget#banner { background: rgba(%1, %2, %3, 26); border-radius: 8px; }")
                           .arg(tint.red())
                           .arg(tint.green())
                           .arg(tint.blue()));
    row->setObjectName(QStringLiteral("banner"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    auto *label = new QLabel(text, row);
    label->setFont(Theme::font(Theme::TextStyle::callout));
    label->setWordWrap(true);
    layout->addWidget(label, 1);
    for (QWidget *action : actions) {
        action->setParent(row);
        layout->addWidget(action);
    }
    return row;
}

} // namespace

RoundButton::RoundButton(QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void RoundButton::set(const QString &label, const QString &symbol, bool on, std::optional<QColor> tint)
{
    setToolTip(label);
    setAccessibleName(label);
    setProperty("symbol", symbol);
    m_symbol = symbol;
    m_on = on;
    m_tint = tint;
    update();
}

void RoundButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &colors = palette();
    QColor fill = colors.color(QPalette::WindowText);
    fill.setAlphaF(m_on ? 0.85 : 0.08);
    if (m_tint)
        fill = *m_tint;
    if (!isEnabled())
        fill.setAlphaF(fill.alphaF() * 0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    const QRectF disc = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.drawEllipse(disc);
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(colors.color(QPalette::Highlight), 2));
        painter.drawEllipse(disc.adjusted(1, 1, -1, -1));
    }
    QColor ink = m_tint || m_on ? colors.color(QPalette::Window) : colors.color(QPalette::WindowText);
    if (!isEnabled())
        ink.setAlphaF(0.4);
    const QRect glyph(QPoint(0, 0), QSize(20, 20));
    Icons::icon(m_symbol, ink).paint(&painter, glyph.translated(rect().center() - glyph.center()));
}

Tile::Tile(CallMedia *media, ImageCache *images, QWidget *parent)
    : QWidget(parent), m_media(media), m_images(images), m_badge(new QLabel(this))
{
    m_badge->setTextFormat(Qt::PlainText);
    m_badge->setFont(Theme::font(Theme::TextStyle::caption, QFont::Medium));
    m_badge->setStyleSheet(QStringLiteral(
        "QLabel { color: white; background: rgba(0, 0, 0, 140); border-radius: 9px; padding: 3px 8px; }"));
}

void Tile::setItem(const TileItem &item)
{
    const bool videoChanged = item.video != m_item.video || !m_video;
    const bool personChanged = item.person != m_item.person || !m_avatar;
    m_item = item;
    if (item.video) {
        delete m_avatar;
        m_avatar = nullptr;
        if (!m_video) {
            m_video = new VideoView(this);
            m_video->show();
        }
        if (videoChanged)
            m_media->render(*item.video, m_video);
        connect(m_video, &VideoView::frameSizeChanged, this, &Tile::placeParts, Qt::UniqueConnection);
    } else {
        if (m_video) {
            delete m_video;
            m_video = nullptr;
        }
        if (personChanged || !m_avatar) {
            delete m_avatar;
            const qreal size = m_cell.height() < 120 ? 36 : 72;
            m_avatar = new Avatar(item.person.name, item.person.avatarUrl, size, std::nullopt, m_images, this);
            m_avatar->show();
        }
    }
    m_badge->setText(item.muted ? QStringLiteral("🎙̸ ") + item.label : item.label);
    m_badge->setAccessibleName(item.muted ? item.label + QStringLiteral(", Muted") : item.label);
    setAccessibleName(m_badge->accessibleName());
    m_badge->raise();
    placeParts();
}

void Tile::setCell(QRectF cell)
{
    const bool avatarSize = (cell.height() < 120) != (m_cell.height() < 120);
    m_cell = cell;
    setGeometry(cell.toAlignedRect());
    if (avatarSize && m_avatar) {
        delete m_avatar;
        m_avatar = nullptr;
        setItem(m_item);
        return;
    }
    placeParts();
}

void Tile::placeParts()
{
    TileItem item = m_item;
    if (m_video && !m_video->frame().isNull())
        item.picture = m_video->frame().size();
    const QSizeF box = CallTiles::tileBox(item, m_cell.size());
    const QRect area(QPoint(int((m_cell.width() - box.width()) / 2), int((m_cell.height() - box.height()) / 2)),
                     box.toSize());
    if (m_video) {
        m_video->setGeometry(area);
    }
    if (m_avatar) {
        m_avatar->adjustSize();
        m_avatar->move(area.center() - m_avatar->rect().center());
    }
    m_badge->adjustSize();
    m_badge->setMaximumWidth(std::max(area.width() - 12, 0));
    m_badge->move(area.left() + 6, area.bottom() - 6 - m_badge->height());
}

CallWindowView::CallWindowView(CallStore *calls, ImageCache *images, QWidget *parent)
    : QWidget(parent), m_calls(calls), m_images(images), m_clock(new QTimer(this))
{
    setObjectName(QStringLiteral("callWindowView"));
    setMinimumSize(560, 420);
    m_pages = new QStackedLayout(this);
    m_ended = buildEndedPage();
    m_call = buildCallPage();
    m_pages->addWidget(m_ended);
    m_pages->addWidget(m_call);
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, [this] {
        if (m_calls && m_calls->view())
            m_status->setText(status(*m_calls->view(), m_calls->me(), QDateTime::currentDateTimeUtc()));
    });
    connect(calls, &CallStore::viewChanged, this, &CallWindowView::refresh);
    refresh();
}

QWidget *CallWindowView::buildEndedPage()
{
    auto *page = new QWidget(this);
    auto *column = new QVBoxLayout(page);
    column->setSpacing(8);
    column->addStretch();
    auto *symbol = new QLabel(page);
    symbol->setPixmap(Icons::icon(QStringLiteral("phone.down"), Theme::tertiaryText(palette())).pixmap(36, 36));
    symbol->setProperty("symbol", QStringLiteral("phone.down"));
    auto *text = new QLabel(QStringLiteral("The call has ended"), page);
    text->setObjectName(QStringLiteral("endedText"));
    text->setFont(Theme::font(Theme::TextStyle::title3, QFont::DemiBold));
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    column->addWidget(text, 0, Qt::AlignHCenter);
    column->addStretch();
    return page;
}

QWidget *CallWindowView::buildCallPage()
{
    auto *page = new QWidget(this);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget(page);
    header->setFixedHeight(52);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 0, 16, 0);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    m_title = new QLabel(header);
    m_title->setObjectName(QStringLiteral("callTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Theme::font(Theme::TextStyle::headline, QFont::DemiBold));
    m_status = new QLabel(header);
    m_status->setObjectName(QStringLiteral("callStatus"));
    m_status->setFont(Theme::font(Theme::TextStyle::caption));
    Shade::set(m_status, Shade::secondary);
    lines->addWidget(m_title);
    lines->addWidget(m_status);
    headerRow->addLayout(lines, 1);
    column->addWidget(header);

    auto *content = new QWidget(page);
    auto *area = new QVBoxLayout(content);
    area->setContentsMargins(12, 12, 12, 12);
    area->setSpacing(8);
    m_problem = new QLabel(content);
    m_problem->setObjectName(QStringLiteral("callProblem"));
    m_problem->setWordWrap(true);
    m_problem->setTextFormat(Qt::PlainText);
    m_problem->setFont(Theme::font(Theme::TextStyle::callout));
    const QColor orange = Theme::color(Theme::SystemColor::orange, palette());
    m_problem->setStyleSheet(QStringLiteral("QLabel { background: rgba(%1, %2, %3, 31); border-radius: 8px; padding: 10px; }")
                                 .arg(orange.red())
                                 .arg(orange.green())
                                 .arg(orange.blue()));
    area->addWidget(m_problem);

    m_stage = new QWidget(content);
    auto *stage = new QVBoxLayout(m_stage);
    stage->setContentsMargins(0, 0, 0, 0);
    stage->setSpacing(8);
    auto *strip = new QWidget(m_stage);
    auto *stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(8, 8, 8, 8);
    m_stageStrip = new QLabel(strip);
    m_stageStrip->setObjectName(QStringLiteral("controlStrip"));
    m_stageStrip->setFont(Theme::font(Theme::TextStyle::callout, QFont::Medium));
    m_stripStop = new QPushButton(QStringLiteral("Stop"), strip);
    stripRow->addWidget(m_stageStrip, 1);
    stripRow->addWidget(m_stripStop);
    connect(m_stripStop, &QPushButton::clicked, this, [this] {
        if (m_calls)
            m_calls->releaseControl();
    });
    stage->addWidget(strip);
    m_askRow = new QWidget(m_stage);
    auto *askRow = new QHBoxLayout(m_askRow);
    askRow->setContentsMargins(0, 0, 0, 0);
    askRow->addStretch();
    m_askNote = new QLabel(m_askRow);
    m_askNote->setFont(Theme::font(Theme::TextStyle::callout));
    Shade::set(m_askNote, Shade::secondary);
    m_ask = new QPushButton(m_askRow);
    m_ask->setObjectName(QStringLiteral("askControl"));
    askRow->addWidget(m_askNote);
    askRow->addWidget(m_ask);
    connect(m_ask, &QPushButton::clicked, this, [this] {
        if (m_calls)
            m_calls->requestControl();
    });
    stage->addWidget(m_askRow);
    m_screen = new VideoView(m_stage);
    m_screen->setObjectName(QStringLiteral("stagePicture"));
    m_screen->setMode(VideoView::Mode::fit);
    stage->addWidget(m_screen, 1);
    m_screenLabel = new QLabel(m_screen);
    m_screenLabel->setStyleSheet(QStringLiteral(
        "QLabel { color: white; background: rgba(0, 0, 0, 140); border-radius: 9px; padding: 3px 8px; }"));
    area->addWidget(m_stage, 1);

    m_grid = new QWidget(content);
    m_grid->setObjectName(QStringLiteral("tileGrid"));
    area->addWidget(m_grid, 1);
    m_banners = new QVBoxLayout;
    m_banners->setSpacing(8);
    area->addLayout(m_banners);
    column->addWidget(content, 1);

    auto *bar = new QWidget(page);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(12, 12, 12, 12);
    barRow->setSpacing(14);
    barRow->addStretch();
    m_mute = new RoundButton(bar);
    m_camera = new RoundButton(bar);
    m_share = new RoundButton(bar);
    m_leave = new RoundButton(bar);
    m_mute->setObjectName(QStringLiteral("muteButton"));
    m_camera->setObjectName(QStringLiteral("cameraButton"));
    m_share->setObjectName(QStringLiteral("shareButton"));
    m_leave->setObjectName(QStringLiteral("leaveButton"));
    for (RoundButton *button : {m_mute, m_camera, m_share, m_leave})
        barRow->addWidget(button);
    barRow->addStretch();
    column->addWidget(bar);

    connect(m_mute, &QAbstractButton::clicked, this, [this] {
        if (m_calls)
            m_calls->toggleMute();
    });
    connect(m_camera, &QAbstractButton::clicked, this, [this] {
        if (m_calls)
            m_calls->toggleCamera();
    });
    connect(m_share, &QAbstractButton::clicked, this, [this] {
        if (!m_calls || !m_calls->view())
            return;
        if (m_calls->view()->sharing)
            m_calls->stopShare();
        else
            startShare();
    });
    const auto leave = [this] {
        if (m_calls)
            m_calls->leave();
    };
    connect(m_leave, &QAbstractButton::clicked, this, leave);
    auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W), page);
    connect(shortcut, &QShortcut::activated, this, leave);
    return page;
}

QString CallWindowView::status(const CallStore::View &view, const QString &me, const QDateTime &now)
{
    const QString kind = view.call.kind == QLatin1StringView("video") ? QStringLiteral("Video call · ")
                                                                       : QStringLiteral("Voice call · ");
    if (!view.liveAt) {
        const bool calling = view.call.status == QLatin1StringView("ringing") && view.call.startedByUserId == me;
        return kind + (calling ? QStringLiteral("Calling…") : QStringLiteral("Connecting…"));
    }
    const qint64 seconds = std::max<qint64>(view.liveAt->secsTo(now), 0);
    return kind + QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void CallWindowView::refresh()
{
    const std::optional<CallStore::View> view = m_calls ? m_calls->view() : std::nullopt;
    if (!view) {
        m_clock->stop();
        m_pages->setCurrentWidget(m_ended);
        return;
    }
    m_pages->setCurrentWidget(m_call);
    const bool live = view->liveAt.has_value();
    m_title->setText(view->title);
    m_status->setText(status(*view, m_calls->me(), QDateTime::currentDateTimeUtc()));
    if (live && !m_clock->isActive())
        m_clock->start();
    m_problem->setVisible(view->problem.has_value());
    m_problem->setText(view->problem.value_or(QString()));

    m_mute->set(view->muted ? QStringLiteral("Unmute") : QStringLiteral("Mute"),
                view->muted ? QStringLiteral("mic.slash.fill") : QStringLiteral("mic.fill"), view->muted);
    m_camera->set(view->cameraOff ? QStringLiteral("Turn camera on") : QStringLiteral("Turn camera off"),
                  view->cameraOff ? QStringLiteral("video.slash.fill") : QStringLiteral("video.fill"), view->cameraOff);
    m_camera->setVisible(view->call.kind == QLatin1StringView("video"));
    m_share->set(view->sharing ? QStringLiteral("Stop sharing") : QStringLiteral("Share screen"),
                 QStringLiteral("rectangle.on.rectangle"), view->sharing.has_value());
    m_leave->set(QStringLiteral("Leave call"), QStringLiteral("phone.down.fill"), false,
                 Theme::color(Theme::SystemColor::red, palette()));
    for (RoundButton *button : {m_mute, m_camera, m_share})
        button->setEnabled(live);

    refreshStage(*view);
    refreshTiles(*view);
    refreshBanners(*view);
}

void CallWindowView::refreshStage(const CallStore::View &view)
{
    CallMedia *media = m_calls->media();
    const std::optional<RemoteParticipant> stream = CallTiles::screenStream(view);
    const bool stage = stream || view.sharing;
    m_stage->setVisible(stage);
    const QString me = m_calls->me();
    const std::optional<QString> owner = !view.sharing && stream ? std::optional(ownerOf(*stream)) : std::nullopt;
    const std::optional<Call::Control> &control = view.call.control;
    const std::optional<Call::Control> watched = owner && control && control->sharerUserId == *owner ? control : std::nullopt;
    const std::optional<Call::Control> own = view.sharing && control && control->sharerUserId == me ? control : std::nullopt;
    const bool controlling = owner && watched && watched->controllerUserId == me;
    const bool requested = watched && watched->requestedByUserIds.contains(me);

    QString strip;
    if (controlling)
        strip = QStringLiteral("You control ") + CallTiles::name(*owner, view, me) + QStringLiteral("'s screen");
    else if (own && own->controllerUserId)
        strip = CallTiles::name(*own->controllerUserId, view, me) + QStringLiteral(" controls your screen");
    m_stageStrip->parentWidget()->setVisible(!strip.isEmpty());
    m_stageStrip->setText(strip);

    m_askRow->setVisible(watched && owner && !controlling);
    if (watched) {
        m_askNote->setVisible(watched->controllerUserId.has_value());
        m_askNote->setText(watched->controllerUserId
                               ? CallTiles::name(*watched->controllerUserId, view, me) + QStringLiteral(" controls this screen")
                               : QString());
        m_ask->setText(requested ? QStringLiteral("Waiting for ") + CallTiles::name(*owner, view, me) + QStringLiteral("…")
                                 : QStringLiteral("Ask for control"));
        m_ask->setEnabled(!requested);
    }

    std::optional<VideoTarget> target;
    if (view.sharing && media)
        target = VideoTarget::localScreen();
    else if (stream && media)
        target = VideoTarget::remote(stream->uid, true);
    if (target != m_screenTarget || media != m_renderedWith) {
        m_screenTarget = target;
        m_screen->clear();
        if (target)
            media->render(*target, m_screen);
    }
    m_screenLabel->setText(view.sharing ? QStringLiteral("Your screen")
                           : stream     ? CallTiles::name(ownerOf(*stream), view, me) + QStringLiteral("'s screen")
                                        : QString());
    m_screenLabel->adjustSize();
    m_screenLabel->move(8, m_screen->height() - 8 - m_screenLabel->height());

    const bool surface = controlling && stream && media;
    if (surface && !m_surface) {
        const quint64 uid = stream->uid;
        QPointer<CallStore> calls = m_calls;
        m_surface = new ControlSurface(
            CallTiles::name(*owner, view, me),
            [calls, uid] { return calls && calls->media() ? calls->media()->videoSize(uid) : QSize(); },
            [calls](const ControlEvent &event) {
                if (calls)
                    calls->sendControl(event);
            },
            m_screen);
        m_surface->setGeometry(m_screen->rect());
        m_surface->show();
    } else if (!surface && m_surface) {
        delete m_surface;
        m_surface = nullptr;
    }
}

void CallWindowView::refreshTiles(const CallStore::View &view)
{
    CallMedia *media = m_calls->media();
    if (media != m_renderedWith) {
        // A new media connection: every tile attaches its video again.
        qDeleteAll(m_tiles);
        m_tiles.clear();
        m_renderedWith = media;
    }
    const QList<TileItem> items = CallTiles::tileList(view, CallTiles::cameras(view), media, m_calls->me());
    QHash<QString, Tile *> kept;
    m_tileOrder.clear();
    for (const TileItem &item : items) {
        m_tileOrder << item.id;
        Tile *tile = m_tiles.take(item.id);
        if (!tile) {
            tile = new Tile(media, m_images, m_grid);
            tile->setObjectName(QStringLiteral("tile-") + item.id);
            tile->show();
        }
        tile->setItem(item);
        kept.insert(item.id, tile);
    }
    qDeleteAll(m_tiles);
    m_tiles = kept;
    m_grid->setFixedHeight(m_stage->isVisible() ? 104 : QWIDGETSIZE_MAX);
    m_grid->setMinimumHeight(m_stage->isVisible() ? 104 : 0);
    layoutTiles();
}

void CallWindowView::layoutTiles()
{
    const QSizeF area = m_grid->size();
    if (m_stage->isVisible()) {
        // The small tiles under the stage, in a row.
        double x = 0;
        for (const QString &id : std::as_const(m_tileOrder)) {
            if (Tile *tile = m_tiles.value(id)) {
                tile->setCell(QRectF(x, (area.height() - 96) / 2, 171, 96));
                x += 171 + 8;
            }
        }
        return;
    }
    const int count = int(m_tileOrder.size());
    const CallTiles::Grid grid = CallTiles::grid(count, area);
    const QSizeF cell = grid.cell;
    const double top = (area.height() - (grid.rows * cell.height() + 8 * (grid.rows - 1))) / 2;
    for (int index = 0; index < count; ++index) {
        const int row = index / grid.columns;
        const int inRow = std::min<int>(grid.columns, count - row * grid.columns);
        const double left = (area.width() - (inRow * cell.width() + 8 * (inRow - 1))) / 2;
        const int position = index % grid.columns;
        if (Tile *tile = m_tiles.value(m_tileOrder[index]))
            tile->setCell(QRectF(left + position * (cell.width() + 8), top + row * (cell.height() + 8), cell.width(),
                                 cell.height()));
    }
}

void CallWindowView::refreshBanners(const CallStore::View &view)
{
    while (QLayoutItem *item = m_banners->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QColor accent = palette().color(QPalette::Highlight);
    const QString me = m_calls->me();
    for (const Call::Guest &guest : view.call.guests) {
        if (guest.state != QLatin1StringView("waiting"))
            continue;
        auto *admit = new QPushButton(QStringLiteral("Admit"));
        auto *deny = new QPushButton(QStringLiteral("Deny"));
        admit->setDefault(true);
        const QString id = guest.id;
        connect(admit, &QPushButton::clicked, this, [this, id] {
            if (m_calls)
                m_calls->decideGuest(id, true);
        });
        connect(deny, &QPushButton::clicked, this, [this, id] {
            if (m_calls)
                m_calls->decideGuest(id, false);
        });
        m_banners->addWidget(banner(guest.name + QStringLiteral(" (guest) is waiting"), accent, {admit, deny}, this));
    }
    const std::optional<Call::Control> &control = view.call.control;
    if (view.sharing && control && control->sharerUserId == me) {
        for (const QString &id : control->requestedByUserIds) {
            auto *allow = new QPushButton(QStringLiteral("Allow"));
            auto *deny = new QPushButton(QStringLiteral("Deny"));
            allow->setObjectName(QStringLiteral("allowControl"));
            connect(allow, &QPushButton::clicked, this, [this, id] { confirmControl(id); });
            connect(deny, &QPushButton::clicked, this, [this, id] {
                if (m_calls)
                    m_calls->denyControl(id);
            });
            m_banners->addWidget(
                banner(CallTiles::name(id, view, me) + QStringLiteral(" wants to control your screen"), accent, {allow, deny}, this));
        }
    }
}

void CallWindowView::confirmControl(const QString &userId)
{
    if (!m_calls || !m_calls->view())
        return;
    const QString name = CallTiles::name(userId, *m_calls->view(), m_calls->me());
    QMessageBox box(this);
    box.setWindowModality(Qt::WindowModal);
    box.setText(QStringLiteral("Let ") + name + QStringLiteral(" control your screen?"));
    box.setInformativeText(QStringLiteral("They can move your pointer and type on this computer until you press Esc or Stop."));
    QPushButton *allow = box.addButton(QStringLiteral("Allow"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("Don't allow"), QMessageBox::RejectRole);
    box.exec();
    if (box.clickedButton() == allow && m_calls)
        m_calls->allowControl(userId);
}

void CallWindowView::startShare()
{
    // The whole primary display; choosing among displays and windows comes with the share picker.
    const QList<X11Display> displays = X11Displays::list();
    quint32 id = displays.isEmpty() ? 0 : displays.first().id;
    for (const X11Display &display : displays) {
        if (display.primary)
            id = display.id;
    }
    m_calls->startShare(ShareSource::display(id));
}

void CallWindowView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    QTimer::singleShot(0, this, [this] {
        layoutTiles();
        if (m_surface)
            m_surface->setGeometry(m_screen->rect());
        m_screenLabel->move(8, m_screen->height() - 8 - m_screenLabel->height());
    });
}
