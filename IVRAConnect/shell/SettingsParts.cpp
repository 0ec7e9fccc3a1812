/*
 * Builds the callbacks through which the settings window acts on the program, and plugs that
 * window and the update checks into the application. installSettingsParts stores factories and
 * callbacks rather than widgets, so the settings view and its hooks are made when the application
 * asks for the content. The hooks reach the browser through the model, the shared Updater for
 * checks, and the session bus or an installed desktop program for notifications. They hold plain
 * pointers to the model and its settings, which must outlive them.
 */
#include "shell/SettingsParts.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

#include "settings/AudioVideoSettings.h"
#include "settings/SettingsView.h"
#include "settings/Updater.h"
#include "shell/AppModel.h"
#include "shell/IVRAConnectApp.h"

namespace {

const QString notificationService = QStringLiteral("org.freedesktop.Notifications");

// Asks the session bus `method` about the notification service; `answer` gets the reply.
void askBus(QObject *context, const QString &method, std::function<void(const QDBusMessage &)> answer)
{
    // The question goes to the bus daemon itself, not to the notification service, so it can be
    // answered while that service is not running.
    const QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), method);
    // NameHasOwner takes the name to look up; the other method asked here, ListActivatableNames,
    // takes no argument.
    const QDBusMessage withArguments = method == QLatin1String("NameHasOwner")
                                           ? QDBusMessage(message) << notificationService
                                           : message;
    // The context is both the watcher's parent and the receiver, so when it is destroyed the
    // pending answer is dropped and the callback never runs.
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(withArguments), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [watcher, answer = std::move(answer)] {
                         watcher->deleteLater();
                         answer(watcher->reply());
                     });
}

// The desktop shows our notifications while a notification service runs on the session bus or
// can be started there; without one they are off. No bus: no answer, so no notice.
void readNotificationPermission(QObject *context, std::function<void(bool)> done)
{
    if (!QDBusConnection::sessionBus().isConnected())
        return;
    QPointer<QObject> guard(context);
    // A running service settles the question with one call. If it has no owner, or this call
    // fails, the list of names the bus can start decides.
    askBus(context, QStringLiteral("NameHasOwner"), [guard, done](const QDBusMessage &running) {
        if (running.type() == QDBusMessage::ReplyMessage && running.arguments().value(0).toBool()) {
            done(true);
            return;
        }
        if (!guard)
            return;
        askBus(guard, QStringLiteral("ListActivatableNames"), [done](const QDBusMessage &names) {
            // An error here leaves the callback uncalled: unknown is not reported as "off".
            if (names.type() == QDBusMessage::ReplyMessage)
                done(names.arguments().value(0).toStringList().contains(notificationService));
        });
    });
}

// The notification page of the desktop's settings program, where there is one.
std::function<void()> notificationSettingsOpener()
{
    // The first installed program wins, so the order is the preference. A null argument means the
    // program is started without one.
    const std::pair<const char *, const char *> programs[] = {
        {"gnome-control-center", "notifications"}, {"systemsettings", "kcm_notifications"},
        {"xfce4-notifyd-config", nullptr}};
    for (const auto &[program, argument] : programs) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(program));
        if (path.isEmpty())
            continue;
        QStringList arguments;
        if (argument)
            arguments << QString::fromLatin1(argument);
        return [path, arguments] { QProcess::startDetached(path, arguments); };
    }
    // An empty function stands for "no such program", so a caller must test it before calling.
    return {};
}

} // namespace

SettingsHooks settingsHooks(AppModel *model)
{
    SettingsHooks hooks;
    hooks.openURL = [model](const QUrl &url) { model->navigation()->openInBrowser(url); };
    hooks.checkForUpdates = [] { Updater::shared()->checkNow(); };
    hooks.readNotificationPermission = readNotificationPermission;
    // The search for a program runs here, once for each set of hooks; a program installed later is
    // found when the hooks are next built.
    hooks.openNotificationSettings = notificationSettingsOpener();
    hooks.audioVideo = [settings = model->settings()](QWidget *parent) -> QWidget * {
        return new AudioVideoSettings(settings, parent);
    };
    return hooks;
}

void installSettingsParts(IVRAConnectApp &app)
{
    AppModel *model = app.model();
    // The session is read from the model when the content is made, not at installation, so a new
    // view gets the session of that moment.
    app.setSettingsContent([model](QWidget *parent) -> QWidget * {
        return new SettingsView(model->session(), model->settings(), model->images(), settingsHooks(model), parent);
    });
    app.setUpdateChecks([] { Updater::shared()->start(); }, [] { Updater::shared()->checkNow(); });
}
