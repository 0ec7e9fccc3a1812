/*
 * Builds two pages once, the running call and the ended notice, and switches between them as the
 * store's view comes and goes. The store's viewChanged signal leads to refresh(), which copies the
 * view and passes it to the header, controls, content and chat panel. Button clicks go the other
 * way, mostly as calls on the store, whose next signal brings the new state back. A one-shot timer
 * keeps the call length running between signals. Sheets and the control question are tracked by
 * guarded pointers and closed when the view disappears.
 */
#include "calls/CallWindowView.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "calls/DevicesMenu.h"
#include "calls/InviteGuests.h"
#include "calls/PeopleButton.h"
#include "calls/SharePicker.h"
#include "chat/ChatStore.h"
#include "viewkit/Icons.h"
#include "calls/DigitsLabel.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

namespace {

// Shared by the layout and refreshChat(), which adds the chat's width to it, so the two minimum
// widths stay in step.
constexpr int mainMinimumWidth = 520;

QFrame *divider(Qt::Orientation orientation, QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(orientation == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedWidth(1);
    return line;
}

} // namespace

CallWindowView::CallWindowView(CallStore *calls, ChatStore *chat, ImageCache *images, ChatPanel chatPanel,
                               QWidget *parent)
    : QWidget(parent),
      m_calls(calls),
      m_chat(chat),
      m_images(images),
      m_makeChatPanel(std::move(chatPanel)),
      m_clock(new QTimer(this))
{
    setObjectName(QStringLiteral("callWindowView"));
    setMinimumSize(560, 420);
    m_pages = new QStackedLayout(this);
    m_ended = buildEndedPage();
    m_call = buildCallPage();
    m_pages->addWidget(m_ended);
    m_pages->addWidget(m_call);
    // tick() works out the delay to the next change and starts the timer again itself, so a
    // repeating timer is not wanted.
    m_clock->setSingleShot(true);
    connect(m_clock, &QTimer::timeout, this, &CallWindowView::tick);
    connect(calls, &CallStore::viewChanged, this, &CallWindowView::refresh);
    // Has to come last: it fills widgets that the two build functions create, and picks the right
    // first page even if a call is already open.
    refresh();
}

QWidget *CallWindowView::buildEndedPage()
{
    auto *page = new QWidget(this);
    auto *column = new QVBoxLayout(page);
    column->setSpacing(8);
    column->addStretch();
    auto *symbol = new QLabel(page);
    symbol->setPixmap(Icons::icon(QStringLiteral("phone.down"), Theme::tertiaryText(palette()))
                          .pixmap(QSize(36, 36), devicePixelRatioF()));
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
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto *main = new QWidget(page);
    main->setObjectName(QStringLiteral("mainColumn"));
    main->setMinimumWidth(mainMinimumWidth);
    auto *column = new QVBoxLayout(main);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader(main));
    column->addWidget(divider(Qt::Horizontal, main));
    m_content = new CallContent(m_calls, m_images, main);
    connect(m_content, &CallContent::confirmControl, this, &CallWindowView::askControl);
    column->addWidget(m_content, 1);
    column->addWidget(divider(Qt::Horizontal, main));
    // buildControls() creates m_leave, which the shortcut below connects to, so the controls have
    // to be built before that connection is made.
    column->addWidget(buildControls(main));
    row->addWidget(main, 1);

    m_chatSide = new QWidget(page);
    m_chatSide->setObjectName(QStringLiteral("chatSide"));
    auto *side = new QHBoxLayout(m_chatSide);
    side->setContentsMargins(0, 0, 0, 0);
    side->setSpacing(0);
    side->addWidget(divider(Qt::Vertical, m_chatSide));
    // The extra 1 is the divider's width, which leaves the panel the full chatWidth. setShowChat()
    // and refreshChat() count the same 361.
    m_chatSide->setFixedWidth(chatWidth + 1);
    m_chatSide->hide();
    row->addWidget(m_chatSide);

    // Leaves from anywhere in the window.
    auto *leave = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W), page);
    leave->setContext(Qt::WindowShortcut);
    // The shortcut clicks the button instead of calling the store, so both ways of leaving run the
    // same handler.
    connect(leave, &QShortcut::activated, m_leave, &QAbstractButton::click);
    return page;
}

QWidget *CallWindowView::buildHeader(QWidget *parent)
{
    auto *header = new QWidget(parent);
    header->setFixedHeight(52);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(10);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(2);
    lines->addStretch();
    m_title = new QLabel(header);
    m_title->setObjectName(QStringLiteral("callTitle"));
    // Plain text keeps a title containing markup characters from being drawn as rich text.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Theme::font(Theme::TextStyle::headline));
    // Ignoring the label's preferred width keeps a long title from forcing the window wider; the
    // title gets whatever room is left.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lines->addWidget(m_title);
    auto *status = new QHBoxLayout;
    status->setSpacing(4);
    const QFont caption = Theme::font(Theme::TextStyle::caption);
    m_kind = new QLabel(header);
    m_kind->setObjectName(QStringLiteral("callKind"));
    m_status = new QLabel(header);
    m_status->setObjectName(QStringLiteral("callStatus"));
    m_length = new DigitsLabel(header);
    m_length->setObjectName(QStringLiteral("callLength"));
    m_length->setAccessibleName(QStringLiteral("Call length"));
    for (QLabel *label : {m_kind, m_status, m_length}) {
        label->setFont(caption);
        Shade::set(label, Shade::secondary);
        status->addWidget(label);
    }
    status->addStretch();
    lines->addLayout(status);
    lines->addStretch();
    row->addLayout(lines, 1);
    // The button can ask for a name long after this function returns, so the lambda reads the
    // store's current view each time and gives an empty name if the store or the view is gone.
    m_people = new PeopleButton(m_chat, [this](const QString &id) {
        return m_calls && m_calls->view() ? CallTiles::name(id, *m_calls->view(), m_calls->me()) : QString();
    }, header);
    row->addWidget(m_people);
    return header;
}

QWidget *CallWindowView::buildControls(QWidget *parent)
{
    auto *bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("controlBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(14);
    m_mute = new RoundButton(bar);
    m_camera = new RoundButton(bar);
    m_devices = new DevicesMenu(m_calls, bar);
    m_share = new RoundButton(bar);
    m_invite = new RoundButton(bar);
    m_chatButton = new RoundButton(bar);
    m_leave = new RoundButton(bar);
    m_mute->setObjectName(QStringLiteral("muteButton"));
    m_camera->setObjectName(QStringLiteral("cameraButton"));
    m_share->setObjectName(QStringLiteral("shareButton"));
    m_invite->setObjectName(QStringLiteral("inviteButton"));
    m_chatButton->setObjectName(QStringLiteral("chatButton"));
    m_leave->setObjectName(QStringLiteral("leaveButton"));
    row->addStretch();
    for (QWidget *button : std::initializer_list<QWidget *> {m_mute, m_camera, m_devices, m_share, m_invite,
                                                             m_chatButton, m_leave})
        row->addWidget(button);
    row->addStretch();

    // m_calls is a QPointer that turns null when the store is destroyed, so the click handlers
    // test it before each use.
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
        // One button does both jobs: it ends a running share at once, but starting one goes
        // through the picker.
        if (m_calls->view()->sharing)
            m_calls->stopShare();
        else
            openPicker();
    });
    connect(m_invite, &QAbstractButton::clicked, this, &CallWindowView::openInvite);
    connect(m_chatButton, &QAbstractButton::clicked, this, [this] { setShowChat(!m_showChat); });
    connect(m_leave, &QAbstractButton::clicked, this, [this] {
        if (m_calls)
            m_calls->leave();
    });
    return bar;
}

QString CallWindowView::kindText(const Call &call)
{
    return call.kind == QLatin1StringView("video") ? QStringLiteral("Video call ·") : QStringLiteral("Voice call ·");
}

// Once the call is live the elapsed time wins over the call's status. Before that, "Calling…"
// needs both a ringing call and this user as its starter; someone who has just accepted sees
// "Connecting…".
QString CallWindowView::statusText(const CallStore::View &view, const QString &me, const QDateTime &now)
{
    if (view.liveAt)
        return elapsed(*view.liveAt, now);
    const bool calling = view.call.status == CallStatus::ringing && view.call.startedByUserId == me;
    return calling ? QStringLiteral("Calling…") : QStringLiteral("Connecting…");
}

QString CallWindowView::elapsed(const QDateTime &liveAt, const QDateTime &now)
{
    return DigitsLabel::elapsed(liveAt, now);
}

void CallWindowView::refresh()
{
    // Taking a copy keeps the view the same for the whole refresh, whatever the calls below do to
    // the store.
    const std::optional<CallStore::View> view = m_calls ? m_calls->view() : std::nullopt;
    if (!view) {
        m_clock->stop();
        closeSheets();
        // Passing no view deletes the chat panel but leaves m_showChat as it was, so the chat
        // opens again with the next call in this window.
        refreshChat(nullptr);
        m_pages->setCurrentWidget(m_ended);
        return;
    }
    m_pages->setCurrentWidget(m_call);
    m_title->setText(view->title);
    m_kind->setText(kindText(view->call));
    // Exactly one of the two labels shows: the status text before the call is live, the running
    // length after. tick() fills whichever is visible.
    m_status->setVisible(!view->liveAt);
    m_length->setVisible(view->liveAt.has_value());
    tick();
    m_people->setView(*view);
    refreshControls(*view);
    m_content->setView(*view);
    refreshChat(&*view);
    // The name of the person asking may become known, or change, while the question is open, so
    // its text is written again from the new view.
    if (m_alert && m_confirmControl)
        m_alert->setText(QStringLiteral("Let ") + CallTiles::name(*m_confirmControl, *view, m_calls->me())
                         + QStringLiteral(" control your screen?"));
}

void CallWindowView::tick()
{
    // refresh() also calls this between timeouts, so a pending shot is dropped first. When there
    // is no view or the call is not yet live, the timer stays stopped until the next refresh.
    m_clock->stop();
    if (!m_calls || !m_calls->view())
        return;
    const CallStore::View &view = *m_calls->view();
    const QDateTime at = now();
    const QString text = statusText(view, m_calls->me(), at);
    if (!view.liveAt) {
        m_status->setText(text);
        return;
    }
    // Skipping an unchanged text avoids needless layout work when refresh() runs several times
    // within one second.
    if (m_length->text() != text) {
        m_length->setText(text);
        m_length->updateGeometry();
    }
    // The next whole second counted from the moment the call went live.
    const qint64 since = view.liveAt->msecsTo(at);
    // At 12340 ms the remainder is 340, so the timer waits 660 ms and fires as the 13th second
    // completes. Recomputing each time keeps delays from adding up. If the live moment still lies
    // ahead, by 1500 ms for instance, it waits just that long.
    m_clock->start(int(since < 0 ? -since : 1000 - since % 1000));
}

// Sets labels, icons and highlights from the view and from the window's own m_inviting and
// m_showChat, so it has to run again whenever either of those flags changes.
void CallWindowView::refreshControls(const CallStore::View &view)
{
    const bool live = view.liveAt.has_value();
    m_mute->set(view.muted ? QStringLiteral("Unmute") : QStringLiteral("Mute"),
                view.muted ? QStringLiteral("mic.slash.fill") : QStringLiteral("mic.fill"), view.muted);
    m_camera->set(view.cameraOff ? QStringLiteral("Turn camera on") : QStringLiteral("Turn camera off"),
                  view.cameraOff ? QStringLiteral("video.slash.fill") : QStringLiteral("video.fill"), view.cameraOff);
    // A voice call has no camera button at all, rather than a disabled one.
    m_camera->setVisible(view.call.kind == QLatin1StringView("video"));
    m_share->set(view.sharing ? QStringLiteral("Stop sharing") : QStringLiteral("Share screen"),
                 QStringLiteral("rectangle.on.rectangle"), view.sharing.has_value());
    m_invite->set(QStringLiteral("Invite by email"), QStringLiteral("envelope"), m_inviting);
    m_chatButton->set(m_showChat ? QStringLiteral("Hide chat") : QStringLiteral("Chat"),
                      QStringLiteral("bubble.left.and.bubble.right"), m_showChat);
    m_leave->set(QStringLiteral("Leave call"), QStringLiteral("phone.down.fill"), false,
                 Theme::color(Theme::SystemColor::red, palette()));
    // These four act on the running media and wait until the call is live. Inviting, the chat and
    // leaving are left enabled, so a call that is still ringing can be left.
    for (QWidget *control : std::initializer_list<QWidget *> {m_mute, m_camera, m_devices, m_share})
        control->setEnabled(live);
}

// Brings the side panel in line with m_showChat and the view. It can be called repeatedly: a panel
// that already belongs to the right conversation is kept, along with its state.
void CallWindowView::refreshChat(const CallStore::View *view)
{
    const bool shown = m_showChat && view;
    if (!shown || (m_chatPanel && m_chatPanelId != view->call.conversationId)) {
        // A panel belongs to one conversation; hiding it lets it go.
        delete m_chatPanel;
        m_chatPanelId.clear();
    }
    // The QPointer turns null when the panel is deleted, so a change of conversation removes the
    // old panel above and builds the new one here in the same pass.
    if (shown && !m_chatPanel) {
        m_chatPanelId = view->call.conversationId;
        m_chatPanel = m_makeChatPanel ? m_makeChatPanel(m_chatPanelId, m_chatSide) : new QWidget(m_chatSide);
        m_chatPanel->setObjectName(QStringLiteral("chatPanel"));
        m_chatSide->layout()->addWidget(m_chatPanel);
    }
    m_chatSide->setVisible(shown);
    // With the chat open the minimum is 520 + 360 + 1 = 881, so the call column keeps its own
    // minimum beside the panel.
    setMinimumWidth(shown ? mainMinimumWidth + chatWidth + 1 : 560);
}

void CallWindowView::setShowChat(bool show)
{
    if (show == m_showChat)
        return;
    m_showChat = show;
    QWidget *top = window();
    // Read before refreshChat(), which raises the minimum width and may thereby widen the window
    // already; measuring afterwards could count the panel twice.
    const int before = top->width();
    if (m_calls && m_calls->view()) {
        refreshControls(*m_calls->view());
        refreshChat(&*m_calls->view());
    }
    // The window grows by the panel instead of squeezing the call.
    if (!top->isMaximized() && !top->isFullScreen()) {
        // A window 900 wide grows to 1261 when the chat opens and returns to 900 when it closes.
        // The minimum width is the lower bound, and a maximized or full-screen window keeps its
        // size.
        const int change = show ? chatWidth + 1 : -(chatWidth + 1);
        top->resize(std::max(before + change, top->minimumWidth()), top->height());
    }
}

void CallWindowView::openInvite()
{
    // Only one invitation sheet can be open at a time, and it needs a call to invite to.
    if (m_inviteSheet || !m_calls || !m_calls->view())
        return;
    m_inviting = true;
    m_inviteSheet = new InviteGuests(m_calls, this);
    m_inviteSheet->setAttribute(Qt::WA_DeleteOnClose);
    m_inviteSheet->setWindowModality(Qt::WindowModal);
    // The pointer is cleared here instead of waiting for the dialog's deferred deletion, so the
    // button can open a new sheet straight away. The view is tested because the sheet may be
    // closing along with the call.
    connect(m_inviteSheet, &QDialog::finished, this, [this] {
        m_inviting = false;
        m_inviteSheet.clear();
        if (m_calls && m_calls->view())
            refreshControls(*m_calls->view());
    });
    // Runs after m_inviting is set, so the invite button is highlighted while the sheet is open.
    refreshControls(*m_calls->view());
    m_inviteSheet->open();
}

void CallWindowView::openPicker()
{
    if (m_picker || !m_calls || !m_calls->view())
        return;
    m_picking = true;
    m_picker = new SharePicker(m_calls, this);
    m_picker->setAttribute(Qt::WA_DeleteOnClose);
    m_picker->setWindowModality(Qt::WindowModal);
    // No button reflects m_picking, so unlike the invitation this handler has no controls to
    // refresh.
    connect(m_picker, &QDialog::finished, this, [this] {
        m_picking = false;
        m_picker.clear();
    });
    m_picker->open();
}

void CallWindowView::askControl(const QString &userId)
{
    if (!m_calls || !m_calls->view())
        return;
    // A later request replaces the one waiting for an answer. The open alert gets the new name
    // below, so "Allow" applies to the person named in the text at that moment.
    m_confirmControl = userId;
    const QString text = QStringLiteral("Let ") + CallTiles::name(userId, *m_calls->view(), m_calls->me())
                         + QStringLiteral(" control your screen?");
    if (m_alert) {
        m_alert->setText(text);
        return;
    }
    m_alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Remote control"), text, QMessageBox::NoButton, this);
    m_alert->setObjectName(QStringLiteral("controlConfirmation"));
    m_alert->setInformativeText(
        QStringLiteral("They can move your pointer and type on this computer until you press Esc or Stop."));
    QPushButton *deny = m_alert->addButton(QStringLiteral("Don't allow"), QMessageBox::RejectRole);
    deny->setObjectName(QStringLiteral("dontAllow"));
    QPushButton *allow = m_alert->addButton(QStringLiteral("Allow"), QMessageBox::AcceptRole);
    allow->setObjectName(QStringLiteral("allow"));
    // Esc and Enter both lead to the refusing button, so control cannot be granted by a stray key
    // press on the fresh alert.
    m_alert->setEscapeButton(deny);
    m_alert->setDefaultButton(deny);
    m_alert->setAttribute(Qt::WA_DeleteOnClose);
    m_alert->setWindowModality(Qt::WindowModal);
    // Only "Allow" grants; every other way out of the alert just clears the request.
    connect(m_alert, &QDialog::finished, this, [this, allow] {
        if (m_alert && m_alert->clickedButton() == allow && m_calls && m_confirmControl)
            m_calls->allowControl(*m_confirmControl);
        m_confirmControl.reset();
        m_alert.clear();
    });
    m_alert->open();
}

void CallWindowView::closeSheets()
{
    // The sheets and the alert go with the call; their finished handlers clear the state.
    for (QDialog *sheet : std::initializer_list<QDialog *> {m_inviteSheet.data(), m_picker.data(), m_alert.data()}) {
        if (sheet)
            sheet->reject();
    }
    // Resetting the state again here covers the case where no sheet was open, and leaves all three
    // values cleared whichever path was taken.
    m_inviting = false;
    m_picking = false;
    m_confirmControl.reset();
}
