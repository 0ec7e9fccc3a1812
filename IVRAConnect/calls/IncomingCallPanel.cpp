/*
 * Shows a ringing call in a frameless window that stays on top and turns its buttons into requests
 * to the call store. IncomingCallPanel creates the window on the first show(); further ones only
 * swap the IncomingCallView inside it, until hide() lets the window go. The view takes its texts
 * from the ring it was built with, but answering and declining ask the store again what rings now.
 * The view holds the store weakly and the panel only passes it on, so neither keeps it alive; a
 * decline under way does.
 */
#include "calls/IncomingCallPanel.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include "calls/X11Workspaces.h"
#include "viewkit/OneLineLabel.h"
#include "viewkit/Avatar.h"
#include "viewkit/Icons.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

namespace {

// The floating window: the window colour with a hairline edge, moved by dragging its background.
class PanelWindow : public QWidget {
public:
    PanelWindow()
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    {
        setObjectName(QStringLiteral("incomingCallPanel"));
        setAttribute(Qt::WA_ShowWithoutActivating);
        // Closing the window by other means frees it too; the panel's QPointer then turns null and
        // the next show() makes a new window.
        setAttribute(Qt::WA_DeleteOnClose);
        setFixedSize(IncomingCallPanel::width, IncomingCallPanel::height);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Window));
        painter.setPen(Theme::separator(palette()));
        // A one-pixel outline covers one pixel more than the rectangle's size, so without the -1
        // the right and bottom edges would fall outside the window.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return QWidget::mousePressEvent(event);
        // The window manager moves the window where it can; elsewhere the drag is followed here.
        m_grab.reset();
        // Keeps the pointer's offset from the window's corner. With the window at (1500, 20) and a
        // press at (1600, 60) it is (100, 40), and a move to (1580, 70) puts the window at (1480,
        // 30).
        if (!windowHandle() || !windowHandle()->startSystemMove())
            m_grab = event->globalPosition().toPoint() - pos();
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (m_grab && (event->buttons() & Qt::LeftButton))
            move(event->globalPosition().toPoint() - *m_grab);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        m_grab.reset();
        QWidget::mouseReleaseEvent(event);
    }

private:
    // Set only during a drag that is followed here; while it is empty, mouse moves do nothing.
    std::optional<QPoint> m_grab;
};

} // namespace

IncomingCallView::IncomingCallView(Ringing ring, const std::shared_ptr<CallStore> &calls, ImageCache *images,
                                   std::function<void()> showCallWindow, QWidget *parent)
    : QWidget(parent), m_ring(std::move(ring)), m_calls(calls), m_showCallWindow(std::move(showCallWindow))
{
    setObjectName(QStringLiteral("incomingCallView"));
    setAccessibleName(QStringLiteral("Incoming call from ") + m_ring.caller);
    setFixedWidth(IncomingCallPanel::width);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    stack->setSpacing(12);
    stack->addStretch(1);

    auto *who = new QHBoxLayout();
    who->setSpacing(12);
    auto *avatar = new Avatar(m_ring.group ? m_ring.title : m_ring.caller, m_ring.avatarUrl, 48, std::nullopt, images, this);
    avatar->setObjectName(QStringLiteral("callerAvatar"));
    who->addWidget(avatar, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto *heading = new OneLineLabel(this->heading(), this);
    // The ignored width keeps a long name from asking for more room than the fixed-width panel
    // has; the heading takes what the avatar leaves.
    heading->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    heading->setObjectName(QStringLiteral("callHeading"));
    heading->setFont(Theme::font(Theme::TextStyle::headline));
    auto *kind = new QLabel(isVideo() ? QStringLiteral("Incoming video call") : QStringLiteral("Incoming voice call"), this);
    kind->setObjectName(QStringLiteral("callKind"));
    kind->setTextFormat(Qt::PlainText);
    kind->setFont(Theme::font(Theme::TextStyle::callout));
    Shade::set(kind, Shade::secondary);
    texts->addWidget(heading);
    texts->addWidget(kind);
    who->addLayout(texts, 1);
    stack->addLayout(who);

    auto *buttons = new QHBoxLayout();
    buttons->setSpacing(10);
    const QColor red = Theme::color(Theme::SystemColor::red, palette());
    const QColor green = Theme::color(Theme::SystemColor::green, palette());
    QPushButton *decline = button(QStringLiteral("Decline"), QStringLiteral("phone.down.fill"), red, QStringLiteral("decline"));
    connect(decline, &QPushButton::clicked, this, &IncomingCallView::decline);
    buttons->addWidget(decline, 1);
    // For a video call this button answers with the camera off, and the extra Video button below
    // answers with it on. A voice call has just the one way to answer.
    QPushButton *voice = button(isVideo() ? QStringLiteral("Voice") : QStringLiteral("Answer"), QStringLiteral("phone.fill"),
                                green, QStringLiteral("answer"));
    connect(voice, &QPushButton::clicked, this, [this] { answer(false); });
    buttons->addWidget(voice, 1);
    if (isVideo()) {
        QPushButton *video = button(QStringLiteral("Video"), QStringLiteral("video.fill"), green, QStringLiteral("answerVideo"));
        connect(video, &QPushButton::clicked, this, [this] { answer(true); });
        buttons->addWidget(video, 1);
    }
    stack->addLayout(buttons);
    stack->addStretch(1);
    Shade::refresh(this);
}

QString IncomingCallView::heading() const
{
    return m_ring.group ? m_ring.caller + QStringLiteral(" in ") + m_ring.title : m_ring.caller;
}

bool IncomingCallView::isVideo() const
{
    return m_ring.call.kind == QLatin1StringView("video");
}

QPushButton *IncomingCallView::button(const QString &title, const QString &symbol, const QColor &tint,
                                      const QString &name)
{
    auto *button = new QPushButton(title, this);
    button->setObjectName(name);
    button->setProperty("symbol", symbol);
    button->setIcon(Icons::icon(symbol, Qt::white));
    button->setIconSize(QSize(15, 15));
    button->setMinimumHeight(34);
    // With the width ignored and equal stretch in the row, the buttons share it evenly whatever
    // their titles. Of the 360 pixels 328 remain inside the margins, so two buttons get 159 each
    // and three about 102.
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    button->setFont(Theme::font(Theme::TextStyle::body, QFont::DemiBold));
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px;"
                                         " padding: 6px 8px; }"
                                         "QPushButton:hover { background: %2; }"
                                         "QPushButton:pressed { background: %3; }"
                                         "QPushButton:focus { border: 2px solid %4; }")
                              .arg(tint.name(), tint.lighter(110).name(), tint.darker(120).name(),
                                   palette().color(QPalette::Highlight).name()));
    return button;
}

void IncomingCallView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (Shade::isPaletteChange(event))
        Shade::refresh(this);
}

// Enter on the number pad arrives with KeypadModifier set, so that one is let through. With Shift,
// Ctrl or another modifier the key goes to the base class and answers nothing.
void IncomingCallView::keyPressEvent(QKeyEvent *event)
{
    // Return answers a video call with the camera on; a voice call has no key.
    if (isVideo() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && !(event->modifiers() & ~Qt::KeypadModifier)) {
        answer(true);
        return;
    }
    QWidget::keyPressEvent(event);
}

void IncomingCallView::answer(bool camera)
{
    if (m_showCallWindow)
        m_showCallWindow();
    // The call that rings now, not the one this view was filled with.
    const std::shared_ptr<CallStore> calls = m_calls.lock();
    // This is a copy, so it stays valid even if joining makes the store drop its ringing call, and
    // the locked pointer keeps the store alive until join() returns.
    const std::optional<Ringing> ringing = calls ? calls->ringing() : std::nullopt;
    if (!ringing)
        return;
    calls->join(ringing->call, ringing->title, camera);
}

void IncomingCallView::decline()
{
    if (std::shared_ptr<CallStore> calls = m_calls.lock())
        declineRinging(std::move(calls));
}

// Static and with the shared pointer by value, so the store lives until the reply is in, while the
// view may be deleted in the meantime. The task is dropped by decline(), so a failure has to be
// caught here and is only logged.
QCoro::Task<> IncomingCallView::declineRinging(std::shared_ptr<CallStore> calls)
{
    const std::optional<Ringing> ringing = calls->ringing();
    if (!ringing)
        co_return;
    try {
        co_await calls->decline(ringing->call.id);
    } catch (const std::exception &error) {
        qWarning("declining the call failed: %s", error.what());
    }
}

IncomingCallPanel::IncomingCallPanel(std::function<void()> showCallWindow, QObject *parent)
    : QObject(parent), m_showCallWindow(std::move(showCallWindow))
{
}

IncomingCallPanel::~IncomingCallPanel()
{
    // The window has no parent that would free it. If it is already gone the pointer is null, and
    // deleting null does nothing.
    delete m_panel;
}

QPoint IncomingCallPanel::origin(const std::optional<QRect> &available)
{
    if (!available)
        return {0, 0};
    // An available area of 1920 pixels starting at (0, 0) gives x = 1920 - 360 - 20 = 1540 and y =
    // 20. Adding x and width avoids QRect::right(), which is one pixel less.
    return {available->x() + available->width() - width - margin, available->y() + margin};
}

void IncomingCallPanel::show(const CallStore::Ringing &ring, const std::shared_ptr<CallStore> &calls,
                             ImageCache *images)
{
    // Created without a parent; adding it to the window's layout gives it one in both branches
    // below, and with that an owner.
    auto *view = new IncomingCallView(ring, calls, images, m_showCallWindow);
    if (m_panel) {
        // Refilled where it is, even where the user dragged it. The old content may be the
        // sender of what brought this value, so it is freed later.
        if (m_view) {
            m_view->hide();
            m_view->deleteLater();
        }
        m_view = view;
        m_panel->layout()->addWidget(view);
        m_panel->setWindowTitle(view->accessibleName());
        return;
    }
    auto *panel = new PanelWindow();
    m_view = view;
    panel->layout()->addWidget(view);
    panel->setWindowTitle(view->accessibleName());
    const QScreen *screen = QGuiApplication::primaryScreen();
    panel->move(origin(screen ? std::optional<QRect>(screen->availableGeometry()) : std::nullopt));
    X11Workspaces::showOnAll(panel);
    panel->show();
    panel->raise();
    m_panel = panel;
}

void IncomingCallPanel::hide()
{
    if (!m_panel)
        return;
    // Answer and Decline stop the ringing, which hides the panel, from inside its own button's
    // click: the window goes off screen now and is freed once that has returned.
    QWidget *panel = m_panel;
    // Both pointers are emptied before the window is freed, so a show() that comes in between
    // builds a new window instead of filling the one about to go.
    m_panel.clear();
    m_view.clear();
    panel->hide();
    panel->deleteLater();
}
