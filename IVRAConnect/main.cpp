// Entry point of the IVRA Connect desktop client.
#include <QApplication>
#include <QMainWindow>
#include <QSettings>

#include "service/APIClient.h"
#include "service/Config.h"
#include "service/URLSessionTransport.h"
#include "session/AccountVault.h"
#include "session/AppMark.h"
#include "session/KeychainStore.h"
#include "session/RootView.h"
#include "session/SessionStore.h"
#include "shell/AppSettings.h"
#include "shell/ImageCache.h"
#include "shell/UnixSignals.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("IVRA Connect"));
    QApplication::setOrganizationName(QStringLiteral("IVRA"));
    QApplication::setDesktopFileName(QStringLiteral("ivra-connect"));
    QApplication::setWindowIcon(AppMark::icon());
    UnixSignals::quitOnTermination();

    QSettings defaults;
    AppSettings settings(&defaults);
    settings.applyAppearance();

    APIClient api(Config::apiURL(), std::make_shared<URLSessionTransport>());
    ImageCache::shared()->setFetch([&api](QString path) { return api.download(api.url(path)); });
    AccountVault vault(Config::bundleID(), std::make_shared<SecretServiceKeychain>());
    SessionStore session(&api, &vault);

    QMainWindow window;
    window.setObjectName(QStringLiteral("main"));
    window.setWindowTitle(QStringLiteral("IVRA Connect"));
    window.resize(1180, 760);
    window.setCentralWidget(new RootView(&session));
    window.show();

    session.restore();
    return QApplication::exec();
}
