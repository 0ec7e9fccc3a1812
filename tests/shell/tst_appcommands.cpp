/*
 * Checks the menu bar's commands, the tray menu and the keys they share, against an application
 * model on a fake transport. Menus puts the commands into a window's menu bar and counts the
 * callbacks that would leave the model. A test triggers an item by its name and reads the result
 * from navigation, settings or a counter; then it goes the other way, changing the model and
 * reading the item. Items that need a chat store are checked before sign-in, when ready and after
 * sign-out.
 */
#include <QAction>
#include <QMainWindow>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

#include "AppModelFixture.h"
#include "shell/AppCommands.h"
#include "session/AppSettings.h"
#include "shell/ShortcutsSheet.h"
#include "shell/StatusMenu.h"
#include "support/TestMain.h"

using namespace AppFixture;

namespace {

// A menu bar with the commands in it. The window is not shown by itself, which matters for items
// that need an open main window; keysReachTheModel shows it explicitly.
struct Menus {
    explicit Menus(AppModel *model)
    {
        window.setObjectName(QStringLiteral("main"));
        // The three callbacks are given by position: settings, quit, update check. Swapping two of
        // them would still compile and would show up in the counters.
        commands = new AppCommands(model, model->settings(), window.menuBar(),
                                   AppCommands::Actions {[this] { ++settingsOpened; }, [this] { ++quits; },
                                                         [this] { ++updateChecks; }});
    }

    // A wrong name ends the run with that name in the message instead of a null pointer.
    // itemsAndKeys asks the commands directly, so there a missing item fails one row and the
    // others still run.
    QAction *action(const char *name) const
    {
        QAction *found = commands->action(QString::fromUtf8(name));
        if (!found)
            qFatal("no action %s", name);
        return found;
    }

    QMainWindow window;
    AppCommands *commands;
    int settingsOpened = 0;
    int quits = 0;
    int updateChecks = 0;
};

} // namespace

class TestAppCommands : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The name is the key under which the commands hand out the action, and the text is what the
    // user reads. Empty keys mean that the item must have no shortcut.
    void itemsAndKeys_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("menu");

        QTest::newRow("new chat") << "newChat" << "New chat" << "Ctrl+N" << "File";
        QTest::newRow("settings") << "settings" << "Settings…" << "Ctrl+," << "File";
        QTest::newRow("quit") << "quit" << "Quit IVRA Connect" << "Ctrl+Q" << "File";
        QTest::newRow("chat") << "section.chat" << "Chat" << "Ctrl+1" << "View";
        QTest::newRow("calendar") << "section.calendar" << "Calendar" << "Ctrl+2" << "View";
        QTest::newRow("calls") << "section.calls" << "Calls" << "Ctrl+3" << "View";
        QTest::newRow("search") << "search" << "Search" << "Ctrl+E" << "View";
        QTest::newRow("chat list") << "toggleChatList" << "Hide chat list" << "Ctrl+Alt+S" << "View";
        QTest::newRow("back") << "back" << "Back" << "Ctrl+[" << "View";
        QTest::newRow("forward") << "forward" << "Forward" << "Ctrl+]" << "View";
        QTest::newRow("actual size") << "actualSize" << "Actual size" << "Ctrl+0" << "View";
        // The second plus is the key itself: Ctrl together with "+".
        QTest::newRow("zoom in") << "zoomIn" << "Zoom in" << "Ctrl++" << "View";
        QTest::newRow("zoom out") << "zoomOut" << "Zoom out" << "Ctrl+-" << "View";
        QTest::newRow("on top") << "keepOnTop" << "Keep window on top" << "" << "Window";
        QTest::newRow("website") << "openInBrowser" << "Open IVRA in the browser" << "" << "Help";
        QTest::newRow("shortcuts") << "keyboardShortcuts" << "Keyboard shortcuts" << "Ctrl+/" << "Help";
        QTest::newRow("updates") << "checkForUpdates" << "Check for updates…" << "" << "Help";
    }

    void itemsAndKeys()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, keys);
        QFETCH(QString, menu);
        Fixture fixture;
        Menus menus(fixture.make());
        QAction *action = menus.commands->action(name);
        QVERIFY(action);
        QCOMPARE(action->text(), text);
        // The portable form doesn't depend on the platform or the language, so the table can hold
        // fixed texts.
        QCOMPARE(action->shortcut().toString(QKeySequence::PortableText), keys);
        // The action is a child of the menu it sits in, which is how the test learns the menu's
        // title. The "&" that marks the access key is taken out, so "&File" compares as "File".
        auto *parent = qobject_cast<QMenu *>(action->parent());
        QVERIFY(parent);
        QCOMPARE(parent->title().remove(QLatin1Char('&')), menu);
    }

    void navigationItems()
    {
        Fixture fixture;
        AppModel *model = fixture.make();
        Menus menus(model);

        QVERIFY(!menus.action("back")->isEnabled());
        QVERIFY(!menus.action("forward")->isEnabled());
        model->navigation()->go(Place {Section::chat, QStringLiteral("c1")});
        menus.action("section.calendar")->trigger();
        QCOMPARE(model->navigation()->place(), (Place {Section::calendar, std::nullopt}));
        QVERIFY(menus.action("back")->isEnabled());

        menus.action("section.calls")->trigger();
        menus.action("section.chat")->trigger();
        // Choosing the chat section returns to the conversation that was open last, c1, and not to
        // an empty chat section.
        QCOMPARE(model->navigation()->place(), (Place {Section::chat, QStringLiteral("c1")}));

        // The history is now c1, calendar, calls, c1. One step back gives calls, one forward gives
        // c1 again, and with that the end is reached and the item is disabled.
        menus.action("back")->trigger();
        QCOMPARE(model->navigation()->place(), (Place {Section::calls, std::nullopt}));
        QVERIFY(menus.action("forward")->isEnabled());
        menus.action("forward")->trigger();
        QCOMPARE(model->navigation()->place(), (Place {Section::chat, QStringLiteral("c1")}));
        QVERIFY(!menus.action("forward")->isEnabled());

        // The focus request is a growing number and not a flag, so a second search is announced
        // too, even if the first one has not been answered by a change of place.
        QSignalSpy focus(model->navigation(), &AppNavigation::searchFocusChanged);
        menus.action("search")->trigger();
        menus.action("search")->trigger();
        QCOMPARE(model->navigation()->searchFocus(), 2);
        QCOMPARE(focus.count(), 2);

        menus.action("toggleChatList")->trigger();
        QVERIFY(!model->navigation()->showChatList());
        // The text names what the next click does, so it changes together with the state.
        QCOMPARE(menus.action("toggleChatList")->text(), QStringLiteral("Show chat list"));
        menus.action("toggleChatList")->trigger();
        QVERIFY(model->navigation()->showChatList());
        QCOMPARE(menus.action("toggleChatList")->text(), QStringLiteral("Hide chat list"));
    }

    void newChatNeedsAChatStore()
    {
        Fixture fixture;
        // Stored before the model is made, so that it has an account to restore. Until that is
        // done there is no chat store and the item is disabled.
        fixture.storeAccounts({storedAccount(QStringLiteral("u1"))});
        AppModel *model = fixture.make();
        Menus menus(model);
        QVERIFY(!menus.action("newChat")->isEnabled());
        QVERIFY(fixture.waitForPhase(SessionStore::Phase::ready));
        QVERIFY(menus.action("newChat")->isEnabled());

        model->navigation()->go(Place {Section::chat, QStringLiteral("c1")});
        model->navigation()->go(Place {Section::apps, std::nullopt});
        // Chosen from another section, the item first goes back to the chat section, with the
        // conversation that was open there, and then sets the new chat mode.
        menus.action("newChat")->trigger();
        QCOMPARE(model->navigation()->place(), (Place {Section::chat, QStringLiteral("c1")}));
        QCOMPARE(model->navigation()->newChat(), AppNavigation::NewChatMode::chat);

        TestSupport::awaitTask(model->session()->signOut());
        QVERIFY(!menus.action("newChat")->isEnabled());
    }

    void zoomAndWindowItems()
    {
        Fixture fixture;
        AppModel *model = fixture.make();
        AppSettings *settings = model->settings();
        Menus menus(model);

        menus.action("zoomIn")->trigger();
        QCOMPARE(settings->textScale(), 1.15);
        // 1.5 is the upper end and 0.85 the lower one; zooming beyond them changes nothing.
        settings->setTextScale(1.5);
        menus.action("zoomIn")->trigger();
        QCOMPARE(settings->textScale(), 1.5);
        settings->setTextScale(0.85);
        menus.action("zoomOut")->trigger();
        QCOMPARE(settings->textScale(), 0.85);
        // 1.2 is not one of the steps. Zooming in from such a value goes to 1.0 and not to the
        // next larger step.
        settings->setTextScale(1.2);
        menus.action("zoomIn")->trigger();
        QCOMPARE(settings->textScale(), 1.0);
        settings->setTextScale(1.3);
        menus.action("actualSize")->trigger();
        QCOMPARE(settings->textScale(), 1.0);

        QAction *onTop = menus.action("keepOnTop");
        QVERIFY(onTop->isCheckable());
        QVERIFY(!onTop->isChecked());
        onTop->trigger();
        QVERIFY(settings->pinOnTop());
        // The item and the setting follow each other both ways: the click changed the setting, and
        // here a change made elsewhere takes the mark away.
        settings->setPinOnTop(false);
        QVERIFY(!onTop->isChecked());
    }

    void helpAndApplicationItems()
    {
        Fixture fixture;
        AppModel *model = fixture.make();
        QList<QUrl> opened;
        // Takes the place of the real browser, so the test can compare the address and nothing
        // opens on the desktop.
        model->navigation()->setBrowserOpener([&opened](const QUrl &url) { opened << url; });
        int windowsOpened = 0;
        model->windows()->openMainWindow = [&windowsOpened] { ++windowsOpened; };
        Menus menus(model);

        menus.action("openInBrowser")->trigger();
        QCOMPARE(opened, QList<QUrl> {QUrl(QStringLiteral("https://api.test/"))});

        // The menus' window is not shown: the main window is opened first.
        menus.action("keyboardShortcuts")->trigger();
        QCOMPARE(windowsOpened, 1);
        // The sheet is requested through the model, so the request is there even though the hook
        // has opened no real window.
        QVERIFY(model->navigation()->showShortcuts());

        menus.action("settings")->trigger();
        QCOMPARE(menus.settingsOpened, 1);
        menus.action("quit")->trigger();
        QCOMPARE(menus.quits, 1);
        menus.action("checkForUpdates")->trigger();
        QCOMPARE(menus.updateChecks, 1);
    }

    void keysAreDistinctAndLeaveTheSuperKeyAlone()
    {
        Fixture fixture;
        AppModel *model = fixture.make();
        Menus menus(model);
        // Empty callbacks are enough, as the tray's items are read here and not triggered.
        StatusMenu tray(model, model->settings(), {});
        // The search goes down through the menus of the bar. The tray's items are not below it and
        // are added by hand.
        QList<QAction *> actions = menus.window.menuBar()->findChildren<QAction *>();
        actions << tray.actions();
        QHash<QKeySequence, QString> seen;
        for (const QAction *action : actions) {
            for (const QKeySequence &keys : action->shortcuts()) {
                // Meta is the Super key on Linux desktops. The first key combination of a sequence
                // is the one looked at.
                QVERIFY2(!(keys[0].keyboardModifiers() & Qt::MetaModifier), qPrintable(action->text()));
                // The same item may sit in two menus (Quit); two different items never share keys.
                const QString owner = seen.value(keys, action->text());
                // For keys not seen yet, owner is the action's own text and the check passes. Quit
                // with Ctrl+Q from the bar and again from the tray has equal texts and passes as
                // well. Another item on Ctrl+Q would fail, with both names in the message.
                QVERIFY2(owner == action->text(), qPrintable(owner + QStringLiteral(" and ") + action->text()));
                seen.insert(keys, action->text());
            }
        }
        // The shortcuts sheet lists the keys the menu really takes.
        for (const ShortcutsSheet::Row &row : ShortcutsSheet::rows())
            if (row.action == QLatin1String("Show or hide the chat list"))
                QCOMPARE(row.keys, menus.action("toggleChatList")->shortcut().toString(QKeySequence::NativeText));
        // The sheet's key texts are all different too.
        QSet<QString> keys;
        for (const ShortcutsSheet::Row &row : ShortcutsSheet::rows()) {
            QVERIFY2(!keys.contains(row.keys), qPrintable(row.keys));
            keys.insert(row.keys);
        }
    }

    void keysReachTheModel()
    {
        Fixture fixture;
        AppModel *model = fixture.make();
        Menus menus(model);
        menus.window.show();
        menus.window.activateWindow();
        // Shortcuts work in the active window, so a key sent before activation could get lost.
        QVERIFY(QTest::qWaitForWindowActive(&menus.window));

        QTest::keyClick(&menus.window, Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(model->navigation()->place(), (Place {Section::calendar, std::nullopt}));
        QTest::keyClick(&menus.window, Qt::Key_BracketLeft, Qt::ControlModifier);
        // Back to where the model started, since the calendar was the first move.
        QCOMPARE(model->navigation()->place(), Place {});
        QTest::keyClick(&menus.window, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(!model->navigation()->showChatList());
    }

    // The casts give the values exactly the column's type, which QTest insists on. Zero and
    // negative totals give no line, and one takes the singular.
    void unreadLine_data()
    {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("line");
        QTest::newRow("none") << qint64(0) << "";
        QTest::newRow("negative") << qint64(-2) << "";
        QTest::newRow("one") << qint64(1) << "1 unread message";
        QTest::newRow("many") << qint64(250) << "250 unread messages";
    }

    void unreadLine()
    {
        QFETCH(qint64, total);
        QFETCH(QString, line);
        // A missing line is compared as an empty text, so the table needs no optional column.
        QCOMPARE(StatusMenu::unreadLine(total).value_or(QString()), line);
    }

    // Follows the tray menu through a whole session: the fixed order of its items, then the unread
    // line before sign-in, when ready, with unread messages and after sign-out, and at last
    // opening and quitting.
    void statusMenu()
    {
        Fixture fixture;
        fixture.storeAccounts({storedAccount(QStringLiteral("u1"))});
        AppModel *model = fixture.make();
        int windowsOpened = 0;
        int quits = 0;
        int updateChecks = 0;
        StatusMenu menu(model, model->settings(),
                        StatusMenu::Actions {[&windowsOpened] { ++windowsOpened; }, [&quits] { ++quits; },
                                             [&updateChecks] { ++updateChecks; }});
        const QList<QAction *> items = menu.actions();
        QCOMPARE(items.size(), 7);
        QCOMPARE(items[0], menu.openAction());
        QCOMPARE(items[1], menu.unreadAction());
        QVERIFY(items[2]->isSeparator());
        QCOMPARE(items[3], menu.startAtLoginAction());
        QCOMPARE(items[4], menu.checkForUpdatesAction());
        QVERIFY(items[5]->isSeparator());
        QCOMPARE(items[6], menu.quitAction());
        QCOMPARE(menu.checkForUpdatesAction()->text(), QStringLiteral("Check for updates…"));
        menu.checkForUpdatesAction()->trigger();
        menu.checkForUpdatesAction()->trigger();
        QCOMPARE(updateChecks, 2);  // each choice starts a check of its own
        QCOMPARE(menu.openAction()->text(), QStringLiteral("Open IVRA Connect"));
        QCOMPARE(menu.quitAction()->text(), QStringLiteral("Quit IVRA Connect"));
        QCOMPARE(menu.quitAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));

        // No chat store: no unread line.
        QVERIFY(!menu.unreadAction()->isVisible());
        QVERIFY(fixture.waitForPhase(SessionStore::Phase::ready));
        QVERIFY(!menu.unreadAction()->isVisible());  // nothing unread
        fixture.setUnread(12);
        QVERIFY(menu.unreadAction()->isVisible());
        // The line is information, so it is shown disabled.
        QVERIFY(!menu.unreadAction()->isEnabled());
        QCOMPARE(menu.unreadAction()->text(), QStringLiteral("12 unread messages"));
        TestSupport::awaitTask(model->session()->signOut());
        // The 12 unread messages belonged to the session, so the line goes away with it.
        QVERIFY(!menu.unreadAction()->isVisible());

        // Opening: a new main window when none is open, else the open one comes forward.
        menu.openAction()->trigger();
        QCOMPARE(windowsOpened, 1);
        // A plain widget is enough: shown under the name "main", it counts as the open main
        // window, and the hook is not called again.
        QWidget window;
        window.setObjectName(QStringLiteral("main"));
        window.show();
        menu.openAction()->trigger();
        QCOMPARE(windowsOpened, 1);

        menu.quitAction()->trigger();
        QCOMPARE(quits, 1);
    }

    void startAtLogin()
    {
        Fixture fixture;
        AppModel *model = fixture.make();
        StatusMenu menu(model, model->settings(), {});
        QAction *toggle = menu.startAtLoginAction();
        QVERIFY(toggle->isCheckable());
        QVERIFY(!toggle->isChecked());
        toggle->trigger();
        QVERIFY(model->settings()->openAtLogin());
        QVERIFY(toggle->isChecked());
        toggle->trigger();
        QVERIFY(!model->settings()->openAtLogin());
        QVERIFY(!toggle->isChecked());

        // A refused change leaves the toggle showing the real state.
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        QVERIFY(QDir().mkpath(config));
        QFile blocker(config + QStringLiteral("/autostart"));
        // The clicks above may have left a real autostart folder, and a file can't be opened for
        // writing where a folder of the same name exists.
        QDir(blocker.fileName()).removeRecursively();
        QVERIFY(blocker.open(QIODevice::WriteOnly));  // a file where the folder should be
        blocker.close();
        // A checkable action flips its mark by itself when triggered. As the setting can't be
        // saved, the menu has to take the mark back, and the settings keep the problem for
        // display.
        toggle->trigger();
        QVERIFY(!toggle->isChecked());
        QVERIFY(model->settings()->loginItemProblem());
        // Removed again, so that the folder can be created the next time it is needed.
        QVERIFY(blocker.remove());
    }
};

IVRA_TEST(TestAppCommands)
#include "tst_appcommands.moc"
