/*
 * Drives a shown MainView with mouse clicks, key presses and model calls, and checks after each
 * step that widgets and model agree. Most tests build a Shown fixture, some first filling a
 * MainViewParts whose factories supply simple screens, panels and sheets; where no factory is
 * given, the view is expected to show a plain title. State is checked in both directions: a click
 * must reach the navigation model or settings, and a change made there must reach the widgets.
 * QTRY checks are used where a result may arrive only once the event loop runs, plain checks where
 * it must hold at once.
 */
#include <QBoxLayout>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "AppModelFixture.h"
#include "ShownMainView.h"
#include "shell/AppWindows.h"
#include "signin/RootView.h"
#include "shell/AccountMenu.h"
#include "session/AppSettings.h"
#include "shell/IVRAConnectApp.h"
#include "viewkit/ImageCache.h"
#include "shell/MainView.h"
#include "shell/MoreMenu.h"
#include "shell/Rail.h"
#include "shell/RailLabel.h"
#include "viewkit/SearchField.h"
#include "shell/ShortcutsSheet.h"
#include "support/TestMain.h"
#include "support/Wait.h"

namespace {

// Search that records what the window asks of it.
class RecordingSearch final : public SearchModelInterface {
public:
    using SearchModelInterface::SearchModelInterface;

    QString query() const override { return m_query; }
    // Announces every call, even one with the same text, unlike setOpen below.
    void setQuery(const QString &query) override
    {
        m_query = query;
        Q_EMIT queryChanged();
    }
    bool isOpen() const override { return m_open; }
    void setOpen(bool open) override
    {
        // Repeating the current state is silent, so isOpenChanged stands for a real change. An
        // Escape while already closed therefore emits no isOpenChanged, though it still clears the
        // query.
        if (open == m_open)
            return;
        m_open = open;
        Q_EMIT isOpenChanged();
    }
    // Escape is the only command with an effect here; the others are just recorded. The result is
    // true for every command, acted on or not.
    bool handle(SearchField::Command command) override
    {
        // Recorded before acting on it, so the list keeps the order of the keys even if a slot
        // connected to the signals below sends another command.
        commands << command;
        if (command == SearchField::Command::escape) {
            setOpen(false);
            setQuery(QString());
            Q_EMIT focusReleased();
        }
        return true;
    }
    // Keeps the pointer only, so that a test can check which model the view passed in.
    void attach(AppModel *model) override { attachedTo = model; }

    QString m_query;
    bool m_open = false;
    // In order of arrival. The search test compares the whole list, so an extra command fails it
    // as surely as a missing one.
    QList<SearchField::Command> commands;
    AppModel *attachedTo = nullptr;
};

// Returns the first entry whose text starts with the prefix, or null when there is none. Matching
// by prefix lets "Actual size" find its entry whatever percentage follows. Callers trigger the
// result directly, so the prefix has to match an entry that exists.
QAction *moreEntry(MoreMenu *more, const QString &prefix)
{
    for (QAction *action : more->menu()->actions())
        if (!action->isSeparator() && action->text().startsWith(prefix))
            return action;
    return nullptr;
}

using Shown = AppFixture::ShownMainView;

// The status choice of the account menu whose text starts with `prefix`.
QAction *statusEntry(AccountMenu *account, const QString &prefix)
{
    // The checkable test keeps a plain entry that happens to start with the same word from being
    // taken for a status choice.
    for (QAction *action : account->menu()->actions())
        if (action->isCheckable() && action->text().startsWith(prefix))
            return action;
    return nullptr;
}

// Gives the text of the only label below the widget, and an empty string for none or several, so a
// screen with more than its title fails the comparison. The search covers descendants, not the
// widget itself: pass the container, not the label.
QString titleShown(QWidget *screen)
{
    const QList<QLabel *> labels = screen->findChildren<QLabel *>();
    return labels.size() == 1 ? labels.first()->text() : QString();
}

} // namespace

// Each private slot is a test of its own and builds its fixture inside the function, so no window
// or model carries over from one to the next.
class TestMainView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Back and Forward are enabled just while their stacks hold something. Opening the calendar
    // puts chat on the back stack; Back then empties that stack and puts the calendar on the
    // forward one, so the two buttons swap states.
    void navigationButtonsFollowTheStacks()
    {
        Shown shown;
        MainView *view = shown.view;
        QVERIFY(!view->backButton()->isEnabled());
        QVERIFY(!view->forwardButton()->isEnabled());
        QCOMPARE(view->backButton()->property("symbol").toString(), "chevron.left");
        QCOMPARE(view->backButton()->toolTip(), "Back");

        // Clicks the rail entry instead of calling the model, so the way from rail to model to
        // buttons is covered as well.
        QTest::mouseClick(view->rail()->entry(Section::calendar), Qt::LeftButton);
        QVERIFY(view->backButton()->isEnabled());
        QVERIFY(!view->forwardButton()->isEnabled());
        QTest::mouseClick(view->backButton(), Qt::LeftButton);
        QCOMPARE(shown.model->navigation()->place().section, Section::chat);
        QVERIFY(!view->backButton()->isEnabled());
        QVERIFY(view->forwardButton()->isEnabled());

        // The text names what the next click will do, not the present state, so it has to change
        // with every toggle, and the accessible name with it.
        QCOMPARE(view->chatListToggle()->toolTip(), "Hide chat list");
        QTest::mouseClick(view->chatListToggle(), Qt::LeftButton);
        QVERIFY(!shown.model->navigation()->showChatList());
        QCOMPARE(view->chatListToggle()->toolTip(), "Show chat list");
        QCOMPARE(view->chatListToggle()->accessibleName(), "Show chat list");
    }

    // By default a QToolButton is clicked by Space, not by Return or Enter, so the title bar has
    // to add those keys itself. Each button is tried through its effect, not through a clicked
    // signal.
    void returnPressesTheFocusedTitleBarButton()
    {
        Shown shown;
        MainView *view = shown.view;
        shown.window.activateWindow();
        // Focus takes effect only in the active window; without this wait the setFocus calls below
        // would merely be remembered.
        QVERIFY(QTest::qWaitForWindowActive(&shown.window));
        // The cast is needed because a braced list in a range-for must have one element type. The
        // policy is a set of flags, so a strong focus policy passes too.
        for (QToolButton *button : {view->chatListToggle(), view->backButton(), view->bellButton(),
                                    static_cast<QToolButton *>(view->accountMenu())})
            QVERIFY(button->focusPolicy() & Qt::TabFocus);

        view->chatListToggle()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(view->chatListToggle(), Qt::Key_Return);
        QVERIFY(!shown.model->navigation()->showChatList());
        // Gives Back somewhere to go. With an empty stack the button would be disabled and could
        // not take the focus.
        shown.model->navigation()->open(Section::calendar);
        view->backButton()->setFocus(Qt::TabFocusReason);
        // Key_Enter is the keypad's key and Key_Return the main one; both have to work.
        QTest::keyClick(view->backButton(), Qt::Key_Enter);
        QCOMPARE(shown.model->navigation()->place().section, Section::chat);
        // A disabled button does nothing.
        QVERIFY(!view->backButton()->isEnabled());
        QTest::keyClick(view->backButton(), Qt::Key_Return);
        QCOMPARE(shown.model->navigation()->place().section, Section::chat);

        view->bellButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(view->bellButton(), Qt::Key_Return);
        QVERIFY(view->showBell());
        view->setShowBell(false);
        view->accountMenu()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(view->accountMenu(), Qt::Key_Return);
        // The menu may open after the key press has returned, so the check keeps the event loop
        // running until it is visible.
        QTRY_VERIFY(view->accountMenu()->menu()->isVisible());
        // An open popup holds on to mouse and keyboard input, so it is closed before the test
        // ends.
        view->accountMenu()->menu()->hide();
    }

    void sectionsShowTheirTitleUntilTheirScreenIsInstalled()
    {
        // Declared before the fixture, because the factory holds a reference to it and locals are
        // destroyed in reverse order.
        int callsTabsMade = 0;
        MainViewParts parts;
        parts.callsTab = [&callsTabsMade](AppModel *, QWidget *parent) {
            ++callsTabsMade;
            auto *tab = new QWidget(parent);
            // Stamps each tab with its running number. Comparing addresses would not do, since a
            // new widget may be given the memory of a deleted one.
            tab->setProperty("made", callsTabsMade);
            return tab;
        };
        Shown shown(parts);
        MainView *view = shown.view;
        QCOMPARE(titleShown(view->sectionScreen()), "Chat");

        shown.model->navigation()->open(Section::calendar);
        QCOMPARE(titleShown(view->sectionScreen()), "Calendar");
        shown.model->navigation()->open(Section::calls);
        // The number 1 also shows that the factory was not called in advance: chat and calendar
        // had been open before without building a calls tab.
        QCOMPARE(view->sectionScreen()->property("made").toInt(), 1);
        // Made afresh each time the section comes back.
        shown.model->navigation()->open(Section::apps);
        QCOMPARE(titleShown(view->sectionScreen()), "Apps");
        shown.model->navigation()->open(Section::calls);
        QCOMPARE(view->sectionScreen()->property("made").toInt(), 2);

        // Another conversation in the chat section keeps the screen.
        shown.model->navigation()->open(Section::chat);
        QWidget *chatScreen = view->sectionScreen();
        // The place changes but its section does not, so the view must keep the very same widget.
        // Building it again would lose whatever state the screen holds.
        shown.model->navigation()->go(Place {Section::chat, QStringLiteral("c1")});
        QCOMPARE(view->sectionScreen(), chatScreen);
    }

    // A control of the section that goes away or is turned off hands the keyboard to the window,
    // not to the next control in the chain on the rail or the title bar; within the section Qt's
    // order stands.
    void aControlThatGoesLeavesTheKeyboardInItsSection()
    {
        MainViewParts parts;
        parts.callsTab = [](AppModel *, QWidget *parent) {
            auto *tab = new QWidget(parent);
            auto *column = new QVBoxLayout(tab);
            // Two buttons are the least that shows both cases: hiding the first leaves a next
            // control inside the section, hiding the second leaves none.
            for (const char *name : {"first", "second"}) {
                auto *button = new QPushButton(QString::fromLatin1(name), tab);
                // The names let the test fetch the buttons with findChild after the factory has
                // returned.
                button->setObjectName(QString::fromLatin1(name));
                column->addWidget(button);
            }
            return tab;
        };
        Shown shown(parts);
        shown.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&shown.window));
        shown.model->navigation()->open(Section::calls);
        auto *first = shown.view->sectionScreen()->findChild<QPushButton *>(QStringLiteral("first"));
        auto *second = shown.view->sectionScreen()->findChild<QPushButton *>(QStringLiteral("second"));

        // A widget that is not visible yet cannot take the focus at once, so the test waits before
        // setting it.
        QTRY_VERIFY(first->isVisible());
        first->setFocus(Qt::TabFocusReason);
        first->hide();
        QCOMPARE(QApplication::focusWidget(), second);

        second->hide();
        // The window itself holds the focus now. Qt's own choice would have been the next control
        // in the tab chain, outside the section.
        QCOMPARE(QApplication::focusWidget(), &shown.window);

        // A control turned off while busy lets the keyboard go the same way.
        second->show();
        second->setFocus(Qt::TabFocusReason);
        second->setEnabled(false);
        QCOMPARE(QApplication::focusWidget(), &shown.window);
        // A disabled button cannot take the focus, and the Tab step below starts from this one.
        second->setEnabled(true);

        // Tabbing on from the section's last control still reaches the rail.
        second->setFocus(Qt::TabFocusReason);
        QTest::keyClick(second, Qt::Key_Tab);
        QVERIFY(shown.view->isAncestorOf(QApplication::focusWidget()));
        // Inside the view but outside the section's screen leaves its other controls, such as the
        // rail's; which one gets the focus is not fixed here. A Tab press must not be mistaken for
        // a control that went away.
        QVERIFY(!shown.view->sectionScreen()->isAncestorOf(QApplication::focusWidget()));
    }

    // The count decides both the symbol and the accessible name: 1 gives "bell.badge" and
    // "Notifications, 1 unread", and 0 brings the plain bell back.
    void bellFollowsTheCount()
    {
        Shown shown;
        MainView *view = shown.view;
        QCOMPARE(view->bellButton()->property("symbol").toString(), "bell");
        QCOMPARE(view->bellButton()->accessibleName(), "Notifications");
        QCOMPARE(view->bellButton()->toolTip(), "Notifications");
        view->setBellCount(1);
        QCOMPARE(view->bellButton()->property("symbol").toString(), "bell.badge");
        QCOMPARE(view->bellButton()->accessibleName(), "Notifications, 1 unread");
        view->setBellCount(0);
        QCOMPARE(view->bellButton()->property("symbol").toString(), "bell");

        QTest::mouseClick(view->bellButton(), Qt::LeftButton);
        QVERIFY(view->showBell());
        QVERIFY(view->bellPopover() && view->bellPopover()->isVisible());
        // No panel factory was given, so the popover falls back to a single title label.
        QCOMPARE(titleShown(view->bellPopover()), "Notifications");
        // Closes the popover directly, as a click elsewhere might, to check that showBell is
        // written back and does not stay true.
        view->bellPopover()->close();
        QVERIFY(!view->showBell());
    }

    void bellAndOwnStatusComeFromTheChatStore()
    {
        Shown shown;
        // A guarded pointer, since signing out takes the store away; it turns null by itself if
        // the store is deleted.
        const QPointer<ChatStore> chat = shown.model->chat();
        QVERIFY(chat);
        AccountMenu *account = shown.view->accountMenu();
        QVERIFY(!statusEntry(account, "Away")->isEnabled());  // no status known yet

        // The reply has to be in place before refreshBell asks for it. The count then arrives
        // through the event loop, hence the QTRY check.
        shown.fixture.routes.insert("/notifications/unread-count", R"({"count":4})");
        chat->refreshBell();
        QTRY_COMPARE(shown.view->bellCount(), 4);
        QCOMPARE(shown.view->bellButton()->accessibleName(), "Notifications, 4 unread");

        shown.fixture.routes.insert("/messaging/status", R"({"choice":"online","state":"online"})");
        // Waits for the whole task, so the check mark can be tested right after it.
        TestSupport::awaitTask(chat->loadMyStatus());
        QVERIFY(statusEntry(account, "Online")->isChecked());
        statusEntry(account, "Away")->trigger();
        // Triggering the entry only starts the request. The check repeats until the last recorded
        // request is the PUT, and its body is compared after that.
        QTRY_COMPARE(shown.fixture.transport->requests.last().method, QByteArray("PUT"));
        // The body is optional, so the expected bytes are wrapped too; a request without a body
        // would compare unequal. Only the choice is sent, not the state.
        QCOMPARE(shown.fixture.transport->requests.last().body, std::optional<QByteArray>(R"({"choice":"away"})"));

        // Signed out: no store, no count, no status to choose.
        TestSupport::awaitTask(shown.model->session()->signOut());
        QCOMPARE(shown.view->bellCount(), 0);
        QVERIFY(!statusEntry(account, "Away")->isEnabled());
    }

    void bellPanelClosesItself()
    {
        // Holds the callback the view hands to its panel. Calling it from the test plays the part
        // of a panel that dismisses itself.
        std::function<void()> closePanel;
        MainViewParts parts;
        parts.notificationsPanel = [&closePanel](AppModel *, std::function<void()> close, QWidget *parent) {
            closePanel = std::move(close);
            return new QLabel("panel", parent);
        };
        Shown shown(parts);
        shown.view->setShowBell(true);
        QCOMPARE(titleShown(shown.view->bellPopover()), "panel");
        closePanel();
        QVERIFY(!shown.view->showBell());
        // The flag drops at once, but the popover itself may go only when the event loop runs.
        QTRY_VERIFY(!shown.view->bellPopover());
    }

    // The model's flag and the sheet must stay in step from either side: Return on the sheet
    // clears the flag, and clearing the flag closes the sheet. If closing left the flag set,
    // setting it again would be no change and could not reopen the sheet.
    void shortcutsSheetFollowsTheModel()
    {
        Shown shown;
        shown.model->navigation()->setShowShortcuts(true);
        QVERIFY(shown.view->shortcutsSheet());
        QTRY_VERIFY(shown.view->shortcutsSheet()->isVisible());
        QTest::keyClick(shown.view->shortcutsSheet(), Qt::Key_Return);
        QVERIFY(!shown.model->navigation()->showShortcuts());
        QTRY_VERIFY(!shown.view->shortcutsSheet());

        // Opened again from the "More" menu.
        moreEntry(shown.view->moreMenu(), "Keyboard shortcuts")->trigger();
        QVERIFY(shown.model->navigation()->showShortcuts());
        QVERIFY(shown.view->shortcutsSheet());
        shown.model->navigation()->setShowShortcuts(false);
        QTRY_VERIFY(!shown.view->shortcutsSheet());
    }

    void newChatSheetIsKeyedByMode()
    {
        // Modes in the order the factory was asked for them. Comparing the whole list also shows
        // that no sheet was built twice.
        QList<AppNavigation::NewChatMode> made;
        MainViewParts parts;
        parts.newChatSheet = [&made](AppModel *, AppNavigation::NewChatMode mode, QWidget *parent) {
            made << mode;
            return new QDialog(parent);
        };
        Shown shown(parts);
        shown.model->navigation()->setNewChat(AppNavigation::NewChatMode::chat);
        // Becomes null by itself when the dialog is deleted, which is how the test sees the first
        // sheet go.
        QPointer<QDialog> first = shown.view->newChatSheet();
        QVERIFY(first && first->isVisible());

        // Another mode replaces the sheet, and the model keeps that mode.
        shown.model->navigation()->setNewChat(AppNavigation::NewChatMode::browse);
        QCOMPARE(made, (QList {AppNavigation::NewChatMode::chat, AppNavigation::NewChatMode::browse}));
        QVERIFY(shown.view->newChatSheet() && shown.view->newChatSheet() != first);
        // The first sheet's going must not count as a dismissal. If it did, it would write "no
        // mode" over the browse mode just set, as reject does below.
        QCOMPARE(shown.model->navigation()->newChat(), AppNavigation::NewChatMode::browse);
        QTRY_VERIFY(!first);

        // Dismissing writes "no mode" back.
        shown.view->newChatSheet()->reject();
        QCOMPARE(shown.model->navigation()->newChat(), std::nullopt);
        QVERIFY(!shown.view->newChatSheet());
    }

    // With no sheet factory the view still opens a dialog, with a title chosen by the mode: the
    // channel mode gives "New channel". Clearing the mode has to take it away at once.
    void newChatWithoutItsSheetShowsTheTitle()
    {
        Shown shown;
        shown.model->navigation()->setNewChat(AppNavigation::NewChatMode::channel);
        QDialog *sheet = shown.view->newChatSheet();
        QVERIFY(sheet);
        QCOMPARE(sheet->findChild<QLabel *>()->text(), "New channel");
        shown.model->navigation()->setNewChat(std::nullopt);
        QVERIFY(!shown.view->newChatSheet());
    }

    // The overlay shows one thing at a time: the call pill while search is closed and the results
    // while it is open. The test follows one full round from pill to results and back.
    void searchOpensOnFocusAndCoversTheCallPill()
    {
        RecordingSearch *search = nullptr;
        MainViewParts parts;
        // Stores the new search for the test and returns it in the same expression; its parent
        // owns it.
        parts.searchModel = [&search](QObject *parent) { return search = new RecordingSearch(parent); };
        parts.searchPanel = [](SearchModelInterface *, AppModel *, QWidget *parent) {
            auto *panel = new QLabel("results", parent);
            panel->setFixedSize(400, 300);
            return panel;
        };
        parts.callPill = [](AppModel *, QWidget *parent) {
            auto *pill = new QLabel("pill", parent);
            pill->setFixedSize(200, 30);
            return pill;
        };
        Shown shown(parts);
        MainView *view = shown.view;
        QVERIFY(search);
        QCOMPARE(search->attachedTo, shown.model);
        QCOMPARE(titleShown(view->overlay()), "pill");
        // The pill too: centred, 6 points below the title bar, clear of its controls.
        QCOMPARE(view->overlay()->x() * 2 + view->overlay()->width(), view->width());
        QCOMPARE(view->overlay()->y(), 52 + 1 + 6);
        QVERIFY(!search->isOpen());
        QCOMPARE(view->searchField()->placeholderText(), "Search people, chats and messages");
        QCOMPARE(view->searchField()->toolTip(), "Search (Ctrl+E)");

        // A focus request from the menus; gaining the focus opens the results.
        shown.model->navigation()->focusSearch();
        QTRY_VERIFY(view->searchField()->hasFocus());
        QTRY_VERIFY(search->isOpen());
        QCOMPARE(titleShown(view->overlay()), "results");
        // Centred over the whole row, 6 points below the title bar.
        QCOMPARE(view->overlay()->x() * 2 + view->overlay()->width(), view->width());
        // The same 59 as for the pill, so swapping the overlay's content does not move its top
        // edge.
        QCOMPARE(view->overlay()->y(), 52 + 1 + 6);

        QTest::keyClicks(view->searchField(), "ada");
        // The letters reach the search through setQuery, not as commands, which is why they are
        // missing from the command list below.
        QCOMPARE(search->query(), "ada");
        QTest::keyClick(view->searchField(), Qt::Key_Down);
        // Leaving the field leaves the results open.
        view->rail()->entry(Section::calls)->setFocus();
        // The expected result is that nothing happens, so there is no condition to wait for.
        // Running the event loop briefly gives a late close the chance to show up.
        QTest::qWait(10);
        QVERIFY(search->isOpen());

        // The field must hold the focus again, or the later check that Escape releases it would
        // prove nothing.
        view->searchField()->setFocus();
        QTest::keyClick(view->searchField(), Qt::Key_Escape);
        QCOMPARE(search->commands,
                 (QList {SearchField::Command::down, SearchField::Command::escape}));
        QVERIFY(!search->isOpen());
        // Only the search's own query was cleared, so an empty field shows that the field follows
        // the model.
        QCOMPARE(view->searchField()->text(), "");
        QVERIFY(!view->searchField()->hasFocus());
        QCOMPARE(titleShown(view->overlay()), "pill");
    }

    void moreMenuEntries()
    {
        Shown shown;
        MoreMenu *more = shown.view->moreMenu();
        AppSettings *settings = shown.model->settings();
        QCOMPARE(more->property("symbol").toString(), "ellipsis.circle");
        QCOMPARE(more->toolTip(), "More");
        QStringList texts;
        // Separators are written as "-", so a single comparison covers the entries, their order
        // and their grouping.
        for (QAction *action : more->menu()->actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(texts, (QStringList {"Keep window on top", "Settings…", "-", "Zoom in", "Zoom out",
                                      "Actual size (100%)", "-", "Keyboard shortcuts", "Open IVRA in the browser"}));

        QAction *pin = moreEntry(more, "Keep window on top");
        QVERIFY(!pin->isChecked());
        pin->trigger();
        QVERIFY(settings->pinOnTop());
        // Changes the setting behind the menu's back; the entry must follow it and not just its
        // own clicks.
        settings->setPinOnTop(false);
        QVERIFY(!pin->isChecked());

        moreEntry(more, "Zoom in")->trigger();
        QCOMPARE(settings->textScale(), 1.15);
        QVERIFY(moreEntry(more, "Actual size (115%)"));
        // More steps than the range has room for: six steps of 0.15 from 1.0 would give 1.9, but
        // the scale stops at 1.5.
        for (int i = 0; i < 5; ++i)
            moreEntry(more, "Zoom in")->trigger();
        QCOMPARE(settings->textScale(), 1.5);
        QVERIFY(moreEntry(more, "Actual size (150%)"));
        moreEntry(more, "Actual size")->trigger();
        QCOMPARE(settings->textScale(), 1.0);
        // The lower end works alike: three steps of 0.15 would give 0.55, but the scale stops at
        // 0.85.
        for (int i = 0; i < 3; ++i)
            moreEntry(more, "Zoom out")->trigger();
        QCOMPARE(settings->textScale(), 0.85);
        QCOMPARE(MoreMenu::actualSizeText(1.3), "Actual size (130%)");

        QList<QUrl> opened;
        // Replaces the opener, so the test records the address and starts no real browser.
        shown.model->navigation()->setBrowserOpener([&opened](const QUrl &url) { opened << url; });
        moreEntry(more, "Open IVRA in the browser")->trigger();
        QCOMPARE(opened, QList {QUrl("https://api.test/")});
    }

    void theProgramShowsItOnceTheSessionIsReady_data()
    {
        QTest::addColumn<bool>("withStores");
        QTest::newRow("with the session's stores") << true;
        QTest::newRow("built without store libraries") << false;
    }

    // Runs once for each row above and starts from the application object instead of the Shown
    // fixture. The main view has to come up either way; without stores only the chat store is
    // absent.
    void theProgramShowsItOnceTheSessionIsReady()
    {
        QFETCH(bool, withStores);
        AppFixture::Fixture fixture;
        // Stored before the model is made, so that the session finds an account at start and can
        // become ready instead of signed out.
        fixture.storeAccounts({AppFixture::storedAccount("u1")});
        AppModel *model = fixture.make(withStores);
        IVRAConnectApp app(model);
        app.openMainWindow();
        QWidget *window = findMainWindow();
        QVERIFY(window);
        auto *root = window->findChild<RootView *>();
        QVERIFY(root);
        QVERIFY(fixture.waitForPhase(SessionStore::Phase::ready));
        QTRY_COMPARE(root->screen(), RootView::Screen::main);
        QVERIFY(qobject_cast<MainView *>(root->currentWidget()));
        QCOMPARE(bool(model->chat()), withStores);
        // Deleted by hand while the application object, the model and the fixture it uses still
        // exist; those go at the end of the function.
        delete window;
    }

    void accountMenuIsTheSessions()
    {
        Shown shown;
        AccountMenu *account = shown.view->accountMenu();
        QCOMPARE(account->accessibleName(), "Account, User u1");
        QStringList texts;
        for (QAction *action : account->menu()->actions())
            texts << action->text();
        // Only the first three entries have a fixed position here: name, mail address and
        // organization. What follows them is checked by content.
        QCOMPARE(texts.mid(0, 3), (QStringList {"User u1", "u1@example.com", "Org o1"}));
        // One organization and one account: nothing to switch to.
        QVERIFY(!texts.contains("Switch organization"));
        QVERIFY(std::none_of(texts.cbegin(), texts.cend(), [](const QString &text) { return text.startsWith("Switch to"); }));
    }
};

// The class has Q_OBJECT inside a .cpp file, so its moc file must be included here, after the
// class is complete.
IVRA_TEST(TestMainView)
#include "tst_mainview.moc"
