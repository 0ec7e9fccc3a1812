// MainView: layout of the main window's content, the title bar, the floating overlay, the bell's
// popover and the sheets.
#include "shell/MainView.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QFrame>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <algorithm>

#include "shell/AccountMenu.h"
#include "shell/FirstPaint.h"
#include "session/AppSettings.h"
#include "viewkit/FocusKeeper.h"
#include "viewkit/Icons.h"
#include "viewkit/LeaveGuard.h"
#include "shell/MoreMenu.h"
#include "viewkit/PaintedIconEngine.h"
#include "shell/Rail.h"
#include "viewkit/SearchField.h"
#include "shell/ShortcutsSheet.h"
#include "viewkit/Theme.h"

// The start-up benchmark (bench_startup) waits for the first paint's line.
Q_LOGGING_CATEGORY(lcMainView, "app.mainview", QtInfoMsg)

namespace {

// Lays out the main window's content as a row of rail, hairline and a column with the title bar
// above the current section's screen, while the overlay floats over them outside the layouts. The
// state that decides what is shown lives in the model's navigation, its chat store and the search
// model: buttons change that state, and its change signals call the show, refresh and follow
// functions, which bring the widgets into line. The constructor calls these functions once itself,
// after the widgets exist, because the signals report later changes only. Optional parts supply
// screens, sheets and panels, and an empty one leads to a plain title or to nothing.
constexpr int titleBarHeight = 52;

// The bell: the whole symbol in the accent colour while nothing is unread; with unread
// notifications the bell in the text colour and its dot in the accent colour. Colours are read
// when drawn, so the icon follows the appearance.
class BellIconEngine final : public PaintedIconEngine {
public:
    explicit BellIconEngine(bool badge) : m_badge(badge) { }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        const QPalette palette = QApplication::palette();
        const QColor accent = palette.color(QPalette::Active, QPalette::Highlight);
        if (!m_badge) {
            Icons::icon(QStringLiteral("bell"), accent).paint(painter, rect);
            return;
        }
        Icons::icon(QStringLiteral("bell.badge"), palette.color(QPalette::Active, QPalette::WindowText))
            .paint(painter, rect);
        // The symbol's dot sits at (18, 8) with radius 3 on its 24-unit grid; filled over its outline.
        const qreal unit = rect.width() / 24.0;
        // The painter belongs to the caller, so its pen, brush and render hints are restored after
        // the dot. In an 18-pixel square the unit is 0.75, which puts the dot's centre at (13.5,
        // 6) with radius 3.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(accent);
        painter->drawEllipse(QPointF(rect.x() + 18 * unit, rect.y() + 8 * unit), 4 * unit, 4 * unit);
        painter->restore();
    }

    // QIcon clones its engine when a shared icon is detached, so the copy must carry the badge
    // flag or the dot would be lost.
    QIconEngine *clone() const override { return new BellIconEngine(m_badge); }
    QString key() const override { return QStringLiteral("ivra-bell"); }

private:
    bool m_badge;
};

// The title bar: the navigation group at the leading end, the primary group at the trailing
// end, and the search field centred on the whole window, between the two.
class MainTitleBar final : public QWidget {
public:
    // Takes the three parts as children and places them by hand in arrange(), without a layout.
    // centreOf must be an ancestor of the bar, because mapFrom() converts coordinates only from a
    // parent up the chain.
    MainTitleBar(QWidget *leading, QWidget *field, QWidget *trailing, QWidget *centreOf, QWidget *parent)
        : QWidget(parent), m_leading(leading), m_field(field), m_trailing(trailing), m_centreOf(centreOf)
    {
        setFixedHeight(titleBarHeight);
        for (QWidget *part : {leading, field, trailing})
            part->setParent(this);
    }

    // Places both groups at their size hints and gives the field what is left between them.
    // Example: a bar 900 wide that starts at 60 in a view 960 wide, with groups 100 and 108 wide,
    // gives left 122, right 770 and room 648. The field is then 420 wide; the view's centre 480 is
    // 420 in the bar, so the field starts at 210.
    void arrange()
    {
        constexpr int margin = 10;
        constexpr int gap = 12;
        const QSize leading = m_leading->sizeHint();
        const QSize trailing = m_trailing->sizeHint();
        m_leading->setGeometry(margin, (height() - leading.height()) / 2, leading.width(), leading.height());
        m_trailing->setGeometry(width() - margin - trailing.width(), (height() - trailing.height()) / 2,
                                trailing.width(), trailing.height());
        // QRect::right() is the last pixel inside the rectangle, so 1 is added to reach the first
        // one after it.
        const int left = m_leading->geometry().right() + 1 + gap;
        const int right = m_trailing->geometry().left() - gap;
        // At least 280 wide, ideally 420, at most 520; squeezed only when the window is narrower.
        const int room = std::max(0, right - left);
        const int width = room < 280 ? room : std::min(420, room);
        const int centre = mapFrom(m_centreOf, QPoint(m_centreOf->width() / 2, 0)).x();
        // Centring on the window gives way where the field would run into a group. The inner max
        // keeps the upper bound from falling below the lower one, which std::clamp does not allow;
        // with no room the field has width 0 and starts at left.
        const int x = std::clamp(centre - width / 2, left, std::max(left, right - width));
        const int height = m_field->sizeHint().height();
        m_field->setGeometry(x, (this->height() - height) / 2, width, height);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        arrange();
    }

private:
    QWidget *m_leading;
    QWidget *m_field;
    QWidget *m_trailing;
    QWidget *m_centreOf;
};

// Makes a flat icon button. Having no text, it uses the help string as its accessible name too. An
// empty symbol leaves the icon to the caller, as for the bell, whose icon comes from
// refreshBell().
QToolButton *titleBarButton(const QString &symbol, const QString &help, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIconSize(QSize(18, 18));
    button->setFixedSize(32, 28);
    button->setToolTip(help);
    button->setAccessibleName(help);
    if (!symbol.isEmpty())
        Icons::apply(button, symbol);
    return button;
}

// A hairline between the window's parts, in a shade of the current palette.
class MainViewRule final : public QWidget {
public:
    MainViewRule(Qt::Orientation orientation, QWidget *parent) : QWidget(parent)
    {
        // Only the thickness is fixed; the surrounding layout stretches the line along its other
        // direction.
        if (orientation == Qt::Vertical)
            setFixedWidth(1);
        else
            setFixedHeight(1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QColor ink = palette().color(QPalette::WindowText);
        // The text colour is laid on with an alpha of 60 or 40 out of 255, about 24 or 16 percent,
        // so the background shows through.
        painter.fillRect(rect(), QColor(ink.red(), ink.green(), ink.blue(), Theme::isDark(palette()) ? 60 : 40));
    }
};

// A place whose screen has not been built yet shows only its title.
QLabel *titleOnly(const QString &title, Theme::TextStyle style, QWidget *parent)
{
    auto *label = new QLabel(title, parent);
    label->setObjectName(QStringLiteral("titleOnly"));
    label->setFont(Theme::font(style, QFont::DemiBold));
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QString newChatTitle(AppNavigation::NewChatMode mode)
{
    // There is no default case, so a compiler that checks enum switches can point out a mode added
    // later. The empty string after the switch is for values outside the enum.
    switch (mode) {
    case AppNavigation::NewChatMode::chat: return QStringLiteral("New chat");
    case AppNavigation::NewChatMode::channel: return QStringLiteral("New channel");
    case AppNavigation::NewChatMode::browse: return QStringLiteral("Browse channels");
    }
    return {};
}

QDialog *titleOnlySheet(const QString &title, QWidget *parent)
{
    auto *sheet = new QDialog(parent);
    sheet->setWindowTitle(title);
    auto *stack = new QVBoxLayout(sheet);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(14);
    stack->addWidget(titleOnly(title, Theme::TextStyle::title3, sheet));
    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto *close = new QPushButton(QStringLiteral("Close"), sheet);
    close->setDefault(true);
    QObject::connect(close, &QPushButton::clicked, sheet, &QDialog::reject);
    buttons->addWidget(close);
    stack->addLayout(buttons);
    sheet->setFixedWidth(440);
    return sheet;
}

} // namespace

MainView::MainView(AppModel *model, MainViewParts parts, ImageCache *cache, QWidget *parent)
    : QWidget(parent), m_model(model), m_parts(std::move(parts)), m_cache(cache)
{
    setObjectName(QStringLiteral("mainView"));
    // The window starts with nothing focused rather than the search field, which would open
    // the results panel.
    setFocusPolicy(Qt::ClickFocus);
    // Must come before buildTitleBar(), because buildSearch() connects the field to the search
    // model only if there is one by then.
    if (m_parts.searchModel)
        m_search = m_parts.searchModel(this);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_rail = new Rail(m_model, this);
    row->addWidget(m_rail);
    row->addWidget(new MainViewRule(Qt::Vertical, this));

    auto *column = new QVBoxLayout();
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_titleBar = buildTitleBar();
    column->addWidget(m_titleBar);
    column->addWidget(new MainViewRule(Qt::Horizontal, this));
    m_sectionArea = new QWidget(this);
    auto *area = new QVBoxLayout(m_sectionArea);
    area->setContentsMargins(0, 0, 0, 0);
    // This screen stays for the life of the view and is shown or hidden, unlike the section
    // screens, which are made and deleted on each change.
    m_titleScreen = new QWidget(m_sectionArea);
    auto *centre = new QVBoxLayout(m_titleScreen);
    QLabel *title = titleOnly(QString(), Theme::TextStyle::title2, m_titleScreen);
    title->setObjectName(QStringLiteral("sectionTitle"));
    centre->addWidget(title, 0, Qt::AlignCenter);
    area->addWidget(m_titleScreen);
    column->addWidget(m_sectionArea, 1);
    row->addLayout(column, 1);

    // The overlay is a child of the view but is not added to the row, so it can lie over the other
    // parts. placeOverlay() has to set its geometry.
    m_overlay = new QWidget(this);
    auto *overlay = new QVBoxLayout(m_overlay);
    overlay->setContentsMargins(0, 0, 0, 0);

    // A control of a section that goes leaves the keyboard with the window, not on the rail.
    new FocusKeeper(m_sectionArea);
    connect(m_model->navigation(), &AppNavigation::placeChanged, this, &MainView::showSection);
    // Another section replaces the screen: work it holds is saved first, or the user stays.
    const QPointer<MainView> self(this);
    // The check is kept by the navigation and may be called after the view has gone, hence the
    // guarded pointer; without a view or screen there is nothing to save and the move is allowed.
    // A move within the same section passes without a question, since its screen stays.
    m_model->navigation()->setLeaveCheck([self](const Place &to) {
        return !self || !self->m_screen || self->m_shownSection == to.section || LeaveGuard::confirm(self->m_screen);
    });
    connect(m_model->navigation(), &AppNavigation::backStackChanged, this, &MainView::refreshNavigation);
    connect(m_model->navigation(), &AppNavigation::forwardStackChanged, this, &MainView::refreshNavigation);
    connect(m_model->navigation(), &AppNavigation::showChatListChanged, this, &MainView::refreshNavigation);
    connect(m_model->navigation(), &AppNavigation::showShortcutsChanged, this, &MainView::followShortcuts);
    connect(m_model->navigation(), &AppNavigation::newChatChanged, this, &MainView::followNewChat);
    connect(m_model, &AppModel::chatChanged, this, &MainView::followChat);
    connect(m_model, &AppModel::bellCountChanged, this, &MainView::followChat);
    connect(m_model, &AppModel::myStatusChanged, this, &MainView::followChat);

    followChat();
    showSection();
    refreshNavigation();
    // Needed even after followChat(): with a count of 0, equal to the initial value,
    // setBellCount() returns early and the bell would have no icon.
    refreshBell();
    refreshOverlay();
    // A sheet may have been asked for before this view existed; no signal will come for that, so
    // the current state is checked here and below.
    if (m_model->navigation()->showShortcuts())
        followShortcuts(true);
    if (m_model->navigation()->newChat())
        followNewChat();
}

// Creates the buttons and the field, then hands them to the bar, which becomes their parent. The
// navigation buttons only ask the navigation for a change; their own look follows through
// refreshNavigation().
QWidget *MainView::buildTitleBar()
{
    auto *leading = new QWidget(this);
    auto *navigation = new QHBoxLayout(leading);
    navigation->setContentsMargins(0, 0, 0, 0);
    navigation->setSpacing(2);
    // The help text is left empty because it depends on the list's state; refreshNavigation()
    // fills it in before the constructor ends.
    m_chatListToggle = titleBarButton(QStringLiteral("sidebar.left"), QString(), leading);
    connect(m_chatListToggle, &QToolButton::clicked, m_model,
            [this] { m_model->navigation()->setShowChatList(!m_model->navigation()->showChatList()); });
    m_back = titleBarButton(QStringLiteral("chevron.left"), QStringLiteral("Back"), leading);
    connect(m_back, &QToolButton::clicked, m_model->navigation(), &AppNavigation::back);
    m_forward = titleBarButton(QStringLiteral("chevron.right"), QStringLiteral("Forward"), leading);
    connect(m_forward, &QToolButton::clicked, m_model->navigation(), &AppNavigation::forward);
    for (QWidget *button : {m_chatListToggle, m_back, m_forward})
        navigation->addWidget(button);

    m_searchField = new SearchField(QStringLiteral("Search people, chats and messages"), m_model->navigation()->searchFocus(), this);
    m_searchField->setToolTip(QStringLiteral("Search (%1)").arg(
        QKeySequence(Qt::ControlModifier | Qt::Key_E).toString(QKeySequence::NativeText)));
    buildSearch();

    auto *trailing = new QWidget(this);
    auto *primary = new QHBoxLayout(trailing);
    primary->setContentsMargins(0, 0, 0, 0);
    primary->setSpacing(4);
    m_bell = titleBarButton(QString(), QStringLiteral("Notifications"), trailing);
    connect(m_bell, &QToolButton::clicked, this, [this] { setShowBell(!m_showBell); });
    m_more = new MoreMenu(m_model, m_model->settings(), trailing);
    m_more->setIconSize(QSize(18, 18));
    m_more->setFixedSize(32, 28);
    m_account = new AccountMenu(m_model->session(), m_cache, trailing);
    m_account->setIconSize(QSize(22, 22));
    m_account->setFixedSize(36, 30);
    for (QWidget *button : {static_cast<QWidget *>(m_bell), static_cast<QWidget *>(m_more),
                            static_cast<QWidget *>(m_account)})
        primary->addWidget(button);

    // Return presses a focused button of the title bar, as Space does.
    for (QToolButton *button : {m_chatListToggle, m_back, m_forward, m_bell, static_cast<QToolButton *>(m_more),
                                static_cast<QToolButton *>(m_account)})
        button->installEventFilter(this);

    // Gives the nesting of button, group and bar that eventFilter() checks to recognise a title
    // bar button. The first `this` is the widget to centre on, the second the parent.
    auto *bar = new MainTitleBar(leading, m_searchField, trailing, this, this);
    bar->setObjectName(QStringLiteral("titleBar"));
    return bar;
}

// Connects field and search model in both directions. Focus requests are connected before the
// early return, so the search shortcut still reaches the field when no search model is installed.
void MainView::buildSearch()
{
    connect(m_model->navigation(), &AppNavigation::searchFocusChanged, m_searchField, &SearchField::setFocusRequest);
    if (!m_search)
        return;
    m_searchField->setOnCommand([this](SearchField::Command command) { return m_search->handle(command); });
    // textEdited is emitted for the user's typing but not for setText(), so text set by the
    // program is not sent back as a new query.
    connect(m_searchField, &QLineEdit::textEdited, m_search, &SearchModelInterface::setQuery);
    connect(m_search, &SearchModelInterface::queryChanged, m_searchField,
            [this] { m_searchField->showText(m_search->query()); });
    // Gaining the focus opens the results; losing it leaves them as they are.
    connect(m_searchField, &SearchField::focusChanged, m_search, [this](bool focused) {
        if (focused)
            m_search->setOpen(true);
    });
    connect(m_search, &SearchModelInterface::isOpenChanged, this, &MainView::refreshOverlay);
    // The focus moves to the view only if the field still has it; otherwise a late release would
    // take the keyboard from wherever the user has gone since.
    connect(m_search, &SearchModelInterface::focusReleased, m_searchField, [this] {
        if (m_searchField->hasFocus())
            setFocus(Qt::OtherFocusReason);
    });
    // The model may already hold a query, and queryChanged only reports later ones.
    m_searchField->showText(m_search->query());
}

// Runs each time the view comes on screen, so the search model is attached again each time.
void MainView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_search)
        m_search->attach(m_model);
    // focusWidget() names the child that last took the focus in this window, even while the window
    // is inactive. Only if there is none does the view take it, so a window shown again keeps its
    // place.
    if (!window()->focusWidget())
        setFocus(Qt::OtherFocusReason);
    placeOverlay();
}

void MainView::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    // std::exchange sets the flag and returns its old value in one step, so only the first paint
    // is reported.
    if (!std::exchange(m_painted, true)) {
        qCDebug(lcMainView, "main view painted");
        FirstPaint::painted();
    }
}

// No layout manages the overlay, so a new window size has to be passed on by hand.
void MainView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeOverlay();
}

// Returns null both when the section has no installed part and when the part itself returns null;
// showSection() treats the two alike. The new screen belongs to the section area.
QWidget *MainView::makeScreen(Section section)
{
    MainViewParts::Screen part;
    switch (section) {
    case Section::chat: part = m_parts.chatSection; break;
    case Section::calendar: part = m_parts.calendarScreen; break;
    case Section::calls: part = m_parts.callsTab; break;
    case Section::apps: part = m_parts.appsView; break;
    }
    return part ? part(m_model, m_sectionArea) : nullptr;
}

void MainView::showSection()
{
    // Only the section picks the screen; a new conversation within the chat section is the
    // chat screen's own business.
    const Section section = m_model->navigation()->place().section;
    // m_shownSection is empty at first and so differs from any section, which makes the
    // constructor's call build the first screen.
    if (m_shownSection == section)
        return;
    m_shownSection = section;
    // The old screen is deleted before the new one is made, so two never exist side by side, and
    // deletion also takes it out of the layout. The title screen is spared for reuse.
    if (m_screen != m_titleScreen)
        delete m_screen;
    m_screen = makeScreen(section);
    if (m_screen) {
        m_screen->setObjectName(QStringLiteral("section-") + rawValue(section));
        m_sectionArea->layout()->addWidget(m_screen);
        m_titleScreen->hide();
        return;
    }
    // A section whose screen is not installed shows its title.
    m_titleScreen->findChild<QLabel *>()->setText(sectionTitle(section));
    m_titleScreen->show();
    m_screen = m_titleScreen;
}

// The toggle's text names what a click will do, not the present state, and goes to both tooltip
// and accessible name. Back and Forward are enabled only while their stack has an entry.
void MainView::refreshNavigation()
{
    const QString toggle =
        m_model->navigation()->showChatList() ? QStringLiteral("Hide chat list") : QStringLiteral("Show chat list");
    m_chatListToggle->setToolTip(toggle);
    m_chatListToggle->setAccessibleName(toggle);
    m_back->setEnabled(!m_model->navigation()->backStack().isEmpty());
    m_forward->setEnabled(!m_model->navigation()->forwardStack().isEmpty());
}

QString MainView::bellLabel(qint64 count)
{
    // Negative counts are treated like zero.
    if (count < 1)
        return QStringLiteral("Notifications");
    return QStringLiteral("Notifications, ") + QString::number(count) + QStringLiteral(" unread");
}

void MainView::setBellCount(qint64 count)
{
    if (count == m_bellCount)
        return;
    m_bellCount = count;
    refreshBell();
}

// Serves three signals, for the store, the count and the status, and reads everything again on
// each, so it does not matter which one came. Without a store the count is 0, the status is empty
// and the setter is removed.
void MainView::followChat()
{
    const QPointer<ChatStore> chat = m_model->chat();
    setBellCount(chat ? chat->bellCount() : 0);
    m_account->setMyStatus(chat ? chat->myStatus() : std::nullopt);
    if (!chat) {
        m_account->setStatusSetter(nullptr);
        return;
    }
    // The setter goes through the model, so a status chosen after the chat ended reaches no store.
    m_account->setStatusSetter([model = QPointer<AppModel>(m_model)](QString choice) {
        return MainView::setStatus(model, std::move(choice));
    });
}

// A static coroutine with parameters by value: they live in its own frame while the request is
// awaited, so neither the view nor the lambda that started it needs to last that long.
QCoro::Task<> MainView::setStatus(QPointer<AppModel> model, QString choice)
{
    if (!model || !model->chat())
        co_return;
    // Held for the request: the store may be dropped from the model meanwhile.
    const QPointer<ChatStore> chat = model->chat();
    co_await chat->setStatus(std::move(choice));
}

// An engine's badge is fixed when it is made, so going from 0 to 1 unread needs a new one; QIcon
// takes ownership of it. The exact count appears only in the accessible name.
void MainView::refreshBell()
{
    const bool badge = m_bellCount >= 1;
    m_bell->setIcon(QIcon(new BellIconEngine(badge)));
    m_bell->setProperty("symbol", badge ? QStringLiteral("bell.badge") : QStringLiteral("bell"));
    m_bell->setAccessibleName(bellLabel(m_bellCount));
}

QWidget *MainView::bellPopover() const
{
    return m_bellPopover;
}

// Defined here because turning the QPointer into a plain pointer needs the complete class, which
// the header only declares. The result is null once the sheet has been deleted.
ShortcutsSheet *MainView::shortcutsSheet() const
{
    return m_shortcuts;
}

QDialog *MainView::newChatSheet() const
{
    return m_newChat;
}

// Opening builds a new popover each time. The flag is set before anything is closed or shown, so
// the Hide event that close() causes finds it already false, and a repeated call returns at once.
void MainView::setShowBell(bool show)
{
    if (show == m_showBell)
        return;
    m_showBell = show;
    if (!show) {
        if (m_bellPopover)
            m_bellPopover->close();
        return;
    }
    // Qt::Popup makes this a window of its own that closes on a click outside, though the view
    // still owns it. Its position is therefore in screen coordinates.
    auto *popover = new QFrame(this, Qt::Popup);
    popover->setObjectName(QStringLiteral("bellPopover"));
    popover->setAttribute(Qt::WA_DeleteOnClose);
    // A click on the bell while the popover is open only closes it.
    popover->setAttribute(Qt::WA_NoMouseReplay);
    popover->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(popover);
    QWidget *content = m_parts.notificationsPanel
                           ? m_parts.notificationsPanel(m_model, [this] { setShowBell(false); }, popover)
                           : nullptr;
    if (content) {
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
    } else {
        layout->setContentsMargins(16, 14, 16, 14);
        layout->addWidget(titleOnly(QStringLiteral("Notifications"), Theme::TextStyle::headline, popover));
        popover->setMinimumWidth(320);
    }
    popover->installEventFilter(this);
    m_bellPopover = popover;
    // The size must be settled first, as the position below is worked out from the popover's
    // width.
    popover->adjustSize();
    // Hanging from the bell: centred under its bottom edge, kept inside the window.
    const QPoint below = m_bell->mapToGlobal(QPoint(m_bell->width() / 2, m_bell->height() + 4));
    const QRect bounds(window()->mapToGlobal(QPoint(0, 0)), window()->size());
    // Example: the window covers x 100 to 1099, the popover is 320 wide and the bell's centre is
    // at 1020. Centring gives 860, the upper bound is 1099 - 8 - 320 = 771, so it starts at 771.
    // In a window too narrow for it the left margin wins, and the max keeps the clamp's bounds in
    // order.
    const int left = std::clamp(below.x() - popover->width() / 2, bounds.left() + 8,
                                std::max(bounds.left() + 8, bounds.right() - 8 - popover->width()));
    popover->move(left, below.y());
    popover->show();
}

// Watches three kinds of objects: the title bar's buttons for Return, the bell's popover for being
// hidden, and the overlay's content for a change of size. Only the key press is consumed; the
// other events go on to their widget.
bool MainView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        auto *button = qobject_cast<QToolButton *>(watched);
        if (button && button->parentWidget() && button->parentWidget()->parentWidget() == m_titleBar
            && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            // A disabled button is not clicked, but the key is still used up and does not travel
            // on to a parent.
            if (button->isEnabled())
                button->click();
            return true;
        }
    }
    // Catches each way the popover can go, including a click outside that never passes through
    // setShowBell(). Otherwise the flag would stay true and the next click on the bell would close
    // nothing instead of opening.
    if (event->type() == QEvent::Hide && watched == m_bellPopover.data())
        m_showBell = false;
    // A layout request means that the content's size hint may have changed, for instance as
    // results arrive, so the overlay is measured again.
    if (event->type() == QEvent::LayoutRequest && m_overlay->layout()->count()
        && watched == m_overlay->layout()->itemAt(0)->widget())
        placeOverlay();
    return QWidget::eventFilter(watched, event);
}

// Swaps the overlay's content between results panel and call pill. Its layout holds at most one
// widget, which the other functions rely on when they read item 0.
void MainView::refreshOverlay()
{
    const bool searching = m_search && m_search->isOpen();
    QLayout *layout = m_overlay->layout();
    QWidget *current = layout->count() ? layout->itemAt(0)->widget() : nullptr;
    // Content of the right kind is kept, so it does not lose its state. If there is none, the code
    // goes on and tries to build it.
    if (current && searching == m_overlayIsSearch)
        return;
    delete current;
    m_overlayIsSearch = searching;
    QWidget *content = nullptr;
    // While search is open without an installed panel the content stays null and the overlay is
    // hidden; the pill does not step in, since it needs search to be closed.
    if (searching && m_parts.searchPanel)
        content = m_parts.searchPanel(m_search, m_model, m_overlay);
    else if (!searching && m_parts.callPill)
        content = m_parts.callPill(m_model, m_overlay);
    if (content) {
        layout->addWidget(content);
        content->installEventFilter(this);
    }
    m_overlay->setVisible(content != nullptr);
    placeOverlay();
}

void MainView::placeOverlay()
{
    QLayout *layout = m_overlay->layout();
    if (!layout->count()) {
        m_overlay->hide();
        return;
    }
    // Over the top of the whole row, centred, 6 points below its edge (the search results and
    // the call pill alike, so that the gap above the pill takes no clicks).
    const QSize wanted = layout->itemAt(0)->widget()->sizeHint().boundedTo(size());
    // With a bar 52 high at the top, bottom() is 51, its last row. Adding 2 steps past that row
    // and the 1-pixel rule to 53, and the gap of 6 gives 59.
    const int top = m_titleBar->geometry().bottom() + 2 + 6;
    m_overlay->setGeometry((width() - wanted.width()) / 2, top, wanted.width(), wanted.height());
    m_overlay->raise();
}

// Opens or closes the sheet to match the navigation's flag, which remains the one place where the
// state is kept.
void MainView::followShortcuts(bool show)
{
    if (!show) {
        // When the user closes the sheet, finished resets the flag and leads back here with the
        // dialog already hidden; the visibility test then prevents a second close.
        if (m_shortcuts && m_shortcuts->isVisible())
            m_shortcuts->close();
        return;
    }
    if (m_shortcuts)
        return;
    m_shortcuts = new ShortcutsSheet(this);
    m_shortcuts->setAttribute(Qt::WA_DeleteOnClose);
    // However it closes, the model hears of it.
    connect(m_shortcuts, &QDialog::finished, m_model, [this] { m_model->navigation()->setShowShortcuts(false); });
    // open() returns at once and blocks only the parent window, unlike exec(), which would run a
    // nested event loop here.
    m_shortcuts->open();
}

void MainView::followNewChat()
{
    const std::optional<AppNavigation::NewChatMode> mode = m_model->navigation()->newChat();
    // Nothing to do if the mode is unchanged and its sheet exists, or if no sheet is wanted or
    // recorded. The same mode without a sheet goes on and opens one.
    if (mode == m_newChatMode && (m_newChat || !mode))
        return;
    m_newChatMode = mode;
    // A different mode replaces the sheet; none closes it.
    if (m_newChat) {
        // When chat gives way to channel, the old sheet's finished signal must not reset the mode
        // just chosen. So the pointer is cleared and the connections are cut before close().
        // Closing only hides a dialog by default, hence deleteLater(), which also suits a call
        // that comes from the sheet's own signal.
        QDialog *old = m_newChat;
        m_newChat = nullptr;
        old->disconnect(this);
        old->disconnect(m_model);
        old->close();
        old->deleteLater();
    }
    if (!mode)
        return;
    QDialog *sheet = m_parts.newChatSheet ? m_parts.newChatSheet(m_model, *mode, this) : nullptr;
    if (!sheet)
        sheet = titleOnlySheet(newChatTitle(*mode), this);
    sheet->setObjectName(QStringLiteral("newChat-") + newChatTitle(*mode));
    m_newChat = sheet;
    connect(sheet, &QDialog::finished, m_model, [this, sheet] {
        // Only the current sheet may clear the state. Pointer and mode are emptied before the
        // navigation is told, so the followNewChat() call that this causes finds nothing left to
        // do.
        if (m_newChat == sheet) {
            m_newChat = nullptr;
            m_newChatMode.reset();
            sheet->deleteLater();
            m_model->navigation()->setNewChat(std::nullopt);
        }
    });
    sheet->open();
}
