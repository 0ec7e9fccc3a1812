/*
 * Opens the main, call and settings windows through the model's callbacks and the app, and checks
 * that each exists once, that the main window obeys the keep-on-top setting and that contents
 * follow the session. The app is constructed from a model and supplies the callbacks that open
 * windows, so it must exist before they are called. In the tests that open windows, `closed` is
 * declared after the app and is therefore destroyed first, while app and model are still there.
 */
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>

#include "AppModelFixture.h"
#include "ShownWindows.h"
#include "signin/RootView.h"
#include "session/AppSettings.h"
#include "shell/AppWindows.h"
#include "shell/IVRAConnectApp.h"
#include "shell/SettingsButton.h"
#include "support/TestMain.h"

using namespace AppFixture;

class TestAppWindows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Windows are closed between and within tests; by default closing the last one would ask the
    // application to quit in the middle of the run.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    // Asks for every window twice and counts the shown ones by name; the second request must find
    // the first window and not add another.
    void eachWindowOpensOnce()
    {
        Fixture fixture;
        IVRAConnectApp app(fixture.make());
        WindowsClosed closed;

        // The test never sets this callback: constructing the app did, which is why the app comes
        // first.
        fixture.model->windows()->openMainWindow();
        fixture.model->windows()->openMainWindow();
        QCOMPARE(shownWindows(QStringLiteral("main")).size(), 1);
        auto *main = qobject_cast<QMainWindow *>(findMainWindow());
        QVERIFY(main);
        QCOMPARE(main->windowTitle(), QStringLiteral("IVRA Connect"));
        QCOMPARE(main->size(), MainWindow::defaultSize);
        QVERIFY(qobject_cast<RootView *>(main->centralWidget()));
        QVERIFY(main->menuBar()->findChild<QAction *>(QStringLiteral("newChat")));

        fixture.model->windows()->openCallWindow();
        fixture.model->windows()->openCallWindow();
        const QList<QWidget *> calls = shownWindows(QStringLiteral("call"));
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0]->windowTitle(), QStringLiteral("Call"));
        QCOMPARE(calls[0]->size(), CallWindow::defaultSize);

        // Static and without arguments, so a caller needs neither the model nor the app to reach
        // the settings window.
        SettingsButton::openSettings();
        SettingsButton::openSettings();
        QCOMPARE(shownWindows(QStringLiteral("settings")).size(), 1);

        // A closed window is made anew.
        main->close();
        // Closing only schedules the deletion. Sending the deferred deletes carries it out now, so
        // the search finds nothing, and `main` must not be used after this.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(findMainWindow(), nullptr);
        fixture.model->windows()->openMainWindow();
        QVERIFY(findMainWindow());
    }

    // The setting is on before the window exists, so the flag has to be applied while the window
    // is made and cannot depend on a change signal.
    void theMainWindowTakesTheKeepOnTopSetting()
    {
        Fixture fixture;
        fixture.make()->settings()->setPinOnTop(true);
        IVRAConnectApp app(fixture.model.get());
        WindowsClosed closed;
        app.openMainWindow();
        QVERIFY(findMainWindow()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    }

    // Here the window is already open, so the flag has to follow the setting in both directions on
    // the same window.
    void theOpenMainWindowFollowsTheKeepOnTopSetting()
    {
        Fixture fixture;
        AppModel *model = fixture.make();
        IVRAConnectApp app(model);
        WindowsClosed closed;
        app.openMainWindow();
        QWidget *window = findMainWindow();
        model->settings()->setPinOnTop(true);
        QVERIFY(!window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));  // applied a turn later
        QVERIFY(QTest::qWaitFor([&] { return window->windowFlags().testFlag(Qt::WindowStaysOnTopHint); }));
        // Qt hides a widget when its window flags change, so the window must be shown again
        // afterwards; without that the setting would make it vanish.
        QVERIFY(window->isVisible());
        model->settings()->setPinOnTop(false);
        QVERIFY(QTest::qWaitFor([&] { return !window->windowFlags().testFlag(Qt::WindowStaysOnTopHint); }));
        QVERIFY(window->isVisible());
    }

    // The window opens before the session is ready, so the root view has to move on to the main
    // screen by itself once the phase arrives.
    void readyContentStandsInForTheMainView()
    {
        Fixture fixture;
        fixture.storeAccounts({storedAccount(QStringLiteral("u1"))});
        IVRAConnectApp app(fixture.make(false));
        WindowsClosed closed;
        app.openMainWindow();
        auto *root = qobject_cast<RootView *>(qobject_cast<QMainWindow *>(findMainWindow())->centralWidget());
        QVERIFY(fixture.waitForPhase(SessionStore::Phase::ready));
        QCOMPARE(root->screen(), RootView::Screen::main);
        auto *title = root->findChild<QLabel *>(QStringLiteral("sectionTitle"));
        QVERIFY(title);
        QCOMPARE(title->text(), QStringLiteral("Chat"));
        // The label found earlier is read again: a change of section rewrites the title in place
        // and does not replace the label.
        fixture.model->navigation()->open(Section::calls);
        QCOMPARE(title->text(), QStringLiteral("Calls"));
    }

    // No account is stored, so there is no session to provide stores, and the host shows its
    // placeholder although it was given a way to build a screen.
    void callWindowWithoutStoresShowsNoCall()
    {
        Fixture fixture;
        CallWindowHost host(fixture.make(), [](QWidget *parent) { return new QLabel(QStringLiteral("screen"), parent); });
        auto *label = host.findChild<QLabel *>(QStringLiteral("noCall"));
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("No call"));
        QCOMPARE(host.minimumSize(), QSize(400, 300));
    }

    void callWindowShowsTheScreenWhileBothStoresExist()
    {
        Fixture fixture;
        fixture.storeAccounts({storedAccount(QStringLiteral("u1"))});
        AppModel *model = fixture.make();
        // The host is built before the session is ready, so it starts without stores and must call
        // this function later, when they appear. A plain label takes the place of the call screen,
        // and its object name lets the test tell it from the placeholder.
        CallWindowHost host(model, [](QWidget *parent) {
            auto *screen = new QLabel(QStringLiteral("screen"), parent);
            screen->setObjectName(QStringLiteral("screen"));
            return screen;
        });
        QVERIFY(fixture.waitForPhase(SessionStore::Phase::ready));
        QVERIFY(host.findChild<QLabel *>(QStringLiteral("screen")));
        QVERIFY(!host.findChild<QLabel *>(QStringLiteral("noCall")));
        // Signing out ends the stores, and the host has to return to its placeholder without being
        // asked.
        TestSupport::awaitTask(model->session()->signOut());
        QVERIFY(host.findChild<QLabel *>(QStringLiteral("noCall")));
    }
};

IVRA_TEST(TestAppWindows)
#include "tst_appwindows.moc"
