// IVRAConnectApp: start-up, the windows by name, the tray item and the ways of quitting.
#include "shell/IVRAConnectApp.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QLoggingCategory>
#include <QMenuBar>
#include <QSystemTrayIcon>
#include <QTimer>

#include "viewkit/AppMark.h"
#include "viewkit/AppStyle.h"
#include "signin/RootView.h"
#include "shell/AppCommands.h"
#include "shell/AppDelegate.h"
#include "shell/AppWindows.h"
#include "shell/FirstPaint.h"
#include "shell/AppModel.h"
#include "service/Config.h"
#include "session/AccountVault.h"
#include "session/AppSettings.h"
#include "session/KeychainStore.h"
#include "viewkit/ImageCache.h"
#include "shell/MainView.h"
#include "shell/SettingsButton.h"
#include "shell/SingleInstance.h"
#include "shell/StatusMenu.h"
#include "shell/UnixSignals.h"

// Window events are logged at debug level ("app.debug=true" shows them).
Q_LOGGING_CATEGORY(lcAppWindows, "app", QtInfoMsg)

namespace {

// The first shown top-level window whose name begins with `prefix`.
QWidget *shownWindow(const QString &prefix)
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->objectName().startsWith(prefix) && widget->isVisible())
            return widget;
    return nullptr;
}

void bringForward(QWidget *window)
{
    if (window->isMinimized())
        window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
}

QIcon statusIcon()
{
    return QIcon(QStringLiteral(":/StatusIcon.svg"));
}

// The tray picture with the unread count in a red disc at its top right.
QIcon statusIcon(const std::optional<QString> &badge)
{
    if (!badge)
        return statusIcon();
    constexpr int side = 64;
    QPixmap picture = statusIcon().pixmap(side, side);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(badge->size() > 2 ? 20 : 26);
    painter.setFont(font);
    const int width = std::max(36, QFontMetrics(font).horizontalAdvance(*badge) + 12);
    const QRectF disc(side - width, 0, width, 36);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(QStringLiteral("#e5484d")));
    painter.drawRoundedRect(disc, 18, 18);
    painter.setPen(Qt::white);
    painter.drawText(disc, Qt::AlignCenter, *badge);
    painter.end();
    return QIcon(picture);
}

} // namespace

void IVRAConnectApp::describe()
{
    QApplication::setApplicationName(QStringLiteral("IVRA Connect"));
    QApplication::setOrganizationName(QStringLiteral("IVRA"));
    QApplication::setDesktopFileName(QStringLiteral("ivra-connect"));
    // The picture is rendered at four sizes for each window; the windows made before it is set
    // take it then.
    FirstPaint::after(qApp, [] { QApplication::setWindowIcon(AppMark::icon()); });
}

int IVRAConnectApp::main(int argc, char *argv[], const std::function<void(IVRAConnectApp &)> &install)
{
    QApplication application(argc, argv);
    // Before the first window, which would otherwise make Fusion's own style first.
    QApplication::setStyle(new AppStyle);
    describe();

    SingleInstance instance(QStringLiteral("ivra-connect"));
    if (!instance.claim())
        return 0;
    // The session's first step reads the stored accounts: they are read while the window is made.
    SecretServiceKeychain::readAhead(Config::bundleID(), AccountVault::account);

    IVRAConnectApp app(AppModel::shared());
    // The realtime link (and its TLS library) waits for the main view's first picture. A launch
    // that shows another screen instead lets the held work go when it shows it.
    app.model()->stores()->setConnectionStart(FirstPaint::after);
    SessionStore *session = app.model()->session();
    QObject::connect(session, &SessionStore::phaseChanged, &app, [session] {
        const SessionStore::Phase::Kind kind = session->phase().kind;
        if (kind != SessionStore::Phase::restoring && kind != SessionStore::Phase::ready)
            FirstPaint::painted();
    });
    QObject::connect(&instance, &SingleInstance::activationRequested, &app, &IVRAConnectApp::openMainWindow);
    UnixSignals::onTermination([&app] { app.terminate(); });
    if (install)
        install(app);
    app.launch();
    return QApplication::exec();
}

IVRAConnectApp::IVRAConnectApp(AppModel *model, QObject *parent)
    : QObject(parent), m_model(model), m_delegate(new AppDelegate(model, this))
{
    // The delegate decides what closing the last window means.
    QApplication::setQuitOnLastWindowClosed(false);
    connect(qApp, &QGuiApplication::lastWindowClosed, this, &IVRAConnectApp::lastWindowClosed);

    m_model->windows()->openMainWindow = [this] { openMainWindow(); };
    m_model->windows()->openCallWindow = [this] { openCallWindow(); };
    m_model->windows()->closeCallWindow = [] {
        if (QWidget *window = shownWindow(QStringLiteral("call")))
            window->close();
    };
    connect(m_model->windows(), &WindowController::alertRequested, this, [] {
        if (QWidget *window = findMainWindow())
            QApplication::alert(window);
    });
    // Posted, so that a window made in the same turn gets the level too.
    connect(m_model->settings(), &AppSettings::pinOnTopChanged, this, [this](bool pinned) {
        QTimer::singleShot(0, this, [pinned] { setStaysOnTop(findMainWindow(), pinned); });
    });
    SettingsButton::setOpener([this] { openSettingsWindow(); });
}

IVRAConnectApp::~IVRAConnectApp()
{
    m_model->windows()->openMainWindow = nullptr;
    m_model->windows()->openCallWindow = nullptr;
    m_model->windows()->closeCallWindow = nullptr;
    SettingsButton::setOpener(nullptr);
    delete m_statusItem;
    delete m_statusMenu;
}

void IVRAConnectApp::launch()
{
    openMainWindow();

    // The tray item waits for the main view's first picture, which it would otherwise delay.
    FirstPaint::after(this, [this] { showStatusItem(); });

    m_delegate->launched();
}

void IVRAConnectApp::showStatusItem()
{
    m_statusMenu = new StatusMenu(m_model, m_model->settings(),
                                  StatusMenu::Actions {[this] { openMainWindow(); }, [this] { quit(); },
                                                      [this] { checkForUpdates(); }});
    m_statusItem = new QSystemTrayIcon(statusIcon(m_model->badgeLabel()), this);
    connect(m_model, &AppModel::badgeChanged, m_statusItem,
            [this](const std::optional<QString> &label) { m_statusItem->setIcon(statusIcon(label)); });
    m_statusItem->setToolTip(QStringLiteral("IVRA Connect"));
    m_statusItem->setContextMenu(m_statusMenu);
    // A click shows the menu too: the tray item is a pull-down menu.
    connect(m_statusItem, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            m_statusMenu->popup(QCursor::pos());
    });
    m_statusItem->show();
}

QWidget *IVRAConnectApp::mainContent(QWidget *parent) const
{
    auto *root = new RootView(m_model->session(), ImageCache::shared(), parent);
    root->setMainContent([this]() -> QWidget * {
        // The screens work on the session's stores; without the libraries that make them there
        // is nothing to wait for.
        if (m_model->makesStores() && (!m_model->chat() || !m_model->calls()))
            return nullptr;
        return new MainView(m_model, m_mainViewParts, ImageCache::shared());
    });
    connect(m_model, &AppModel::chatChanged, root, &RootView::refreshMainContent);
    connect(m_model, &AppModel::callsChanged, root, &RootView::refreshMainContent);
    return root;
}

void IVRAConnectApp::setUpdateChecks(std::function<void()> start, std::function<void()> check)
{
    m_delegate->setStartUpdates(std::move(start));
    m_checkForUpdates = std::move(check);
}

void IVRAConnectApp::checkForUpdates()
{
    if (m_checkForUpdates)
        m_checkForUpdates();
}

void IVRAConnectApp::openMainWindow()
{
    if (raiseMainWindow()) {
        qCDebug(lcAppWindows, "main window raised");
        return;
    }
    auto *window = new MainWindow([this](QWidget *parent) { return mainContent(parent); });
    new AppCommands(m_model, m_model->settings(), window->menuBar(),
                    AppCommands::Actions {[this] { openSettingsWindow(); }, [this] { quit(); },
                                          [this] { checkForUpdates(); }});
    setStaysOnTop(window, m_model->settings()->pinOnTop());
    connect(window, &QObject::destroyed, this, [] { qCDebug(lcAppWindows, "main window closed"); });
    bringForward(window);
    qCDebug(lcAppWindows, "main window opened");
}

void IVRAConnectApp::openCallWindow()
{
    if (QWidget *window = shownWindow(QStringLiteral("call"))) {
        bringForward(window);
        return;
    }
    bringForward(new CallWindow(m_model, m_callScreen));
}

void IVRAConnectApp::openSettingsWindow()
{
    if (QWidget *window = shownWindow(QStringLiteral("settings"))) {
        bringForward(window);
        return;
    }
    bringForward(new SettingsWindow(m_settingsContent));
}

namespace {

// Ends the event loop. (QCoreApplication::quit() first asks every window to close, which a
// window that is closing right then refuses.)
void endEventLoop()
{
    QCoreApplication::exit(0);
}

} // namespace

void IVRAConnectApp::quit()
{
    if (m_quitting)
        return;
    m_quitting = true;
    switch (m_delegate->quitRequested(endEventLoop)) {
    case AppDelegate::QuitReply::now:
        endEventLoop();
        break;
    case AppDelegate::QuitReply::later:
        break;
    case AppDelegate::QuitReply::cancel:
        m_quitting = false;
        break;
    }
}

void IVRAConnectApp::terminate()
{
    if (m_quitting) {
        endEventLoop();
        return;
    }
    quit();
}

void IVRAConnectApp::lastWindowClosed()
{
    // Asked once the closing is over: a quit request in the middle of it is refused.
    if (m_delegate->quitsWhenLastWindowCloses())
        QMetaObject::invokeMethod(this, &IVRAConnectApp::quit, Qt::QueuedConnection);
}
