/*
 * Opens the settings window through the application object and through the static SettingsButton
 * entry point, which installSettingsParts must connect first. The tests hold it to a single window
 * that is reused while open, sized by its current tab and built anew after closing. A click inside
 * it must also reach the model's settings.
 */
#include <QApplication>
#include <QTest>
#include <QToolButton>

#include "AppModelFixture.h"
#include "ShownWindows.h"
#include "session/AppSettings.h"
#include "settings/SettingsView.h"
#include "shell/IVRAConnectApp.h"
#include "shell/SettingsButton.h"
#include "shell/SettingsParts.h"
#include "support/TestMain.h"

using namespace AppFixture;

class TestSettingsWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Without this, closing the settings window could ask the test application itself to quit.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void opensOnceAtTheSizeOfItsTab()
    {
        Fixture fixture;
        IVRAConnectApp app(fixture.make());
        installSettingsParts(app);
        WindowsClosed closed;

        SettingsButton::openSettings();
        QList<QWidget *> windows = shownWindows(QStringLiteral("settings"));
        QCOMPARE(windows.size(), 1);
        QWidget *window = windows[0];
        auto *view = window->findChild<SettingsView *>();
        QVERIFY(view);
        QCOMPARE(window->windowTitle(), QStringLiteral("Settings"));
        QCOMPARE(window->size(), view->sizeHint());
        QCOMPARE(window->width(), 480);

        // Every way in brings the open window forward instead of making a second one.
        view->setCurrentTab(SettingsView::Tab::about);
        window->showMinimized();
        SettingsButton::openSettings();
        app.openSettingsWindow();
        QCOMPARE(shownWindows(QStringLiteral("settings")), QList<QWidget *> {window});
        QVERIFY(!window->isMinimized());
        // The About tab chosen above must survive both calls, which shows that the window was only
        // raised and not rebuilt or reset.
        QCOMPARE(view->currentTab(), SettingsView::Tab::about);

        // The window's height follows the selected tab.
        view->setCurrentTab(SettingsView::Tab::general);
        // The resize may arrive through the event loop, so the size is waited for instead of read
        // at once.
        QVERIFY(QTest::qWaitFor([&] { return window->size() == view->sizeHint(); }));
        const int general = window->height();
        view->setCurrentTab(SettingsView::Tab::appearance);
        // The two tabs differ by 280 - 160 = 120 points, so the window must shrink by exactly that
        // while its width stays.
        QVERIFY(QTest::qWaitFor([&] { return window->height() == general - (280 - 160); }));
        QCOMPARE(window->width(), 480);

        // Closed, it opens anew on the first tab.
        window->close();
        // Deferred deletion normally waits for the event loop. Sending those events now destroys
        // the closed window before the next lookup.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(shownWindows(QStringLiteral("settings")).isEmpty());
        app.openSettingsWindow();
        QCOMPARE(shownWindows(QStringLiteral("settings")).size(), 1);
        QCOMPARE(shownWindows(QStringLiteral("settings"))[0]->findChild<SettingsView *>()->currentTab(), SettingsView::Tab::general);
    }

    void settingsChangeFromTheWindowReachTheModel()
    {
        Fixture fixture;
        AppModel *model = fixture.make();
        IVRAConnectApp app(model);
        installSettingsParts(app);
        WindowsClosed closed;
        app.openSettingsWindow();
        auto *view = shownWindows(QStringLiteral("settings")).value(0)->findChild<SettingsView *>();
        QVERIFY(view);
        QTest::mouseClick(view->page(SettingsView::Tab::general)->findChild<QWidget *>(QStringLiteral("pinOnTop")),
                          Qt::LeftButton);
        QVERIFY(model->settings()->pinOnTop());
    }
};

IVRA_TEST(TestSettingsWindow)
#include "tst_settingswindow.moc"
