// Leaving an open presentation by every route that takes its workspace away: the apps page's
// back button, another section of the rail, closing the main window, quitting, signing out and
// switching organization each ask the guards inside the presentation's workspace, stay when one
// says no, and go on when all say yes.
#include <QTest>
#include <algorithm>
#include <QMenu>
#include <QToolButton>

#include "AppModelFixture.h"
#include "settings/AppsView.h"
#include "shell/AppDelegate.h"
#include "shell/AccountMenu.h"
#include "shell/AppWindows.h"
#include "shell/AppsParts.h"
#include "shell/MainView.h"
#include "show/ShowRig.h"
#include "show/ShowDeckScreen.h"
#include "show/ShowEditor.h"
#include "show/ShowHome.h"
#include "show/ShowScreen.h"
#include "show/ShowWorkspace.h"
#include "support/TestMain.h"
#include "viewkit/LeaveGuard.h"

using namespace AppFixture;

namespace {

enum class LeaveRoute { appsBack, otherSection, closeWindow, quit, signOut, switchOrganization };

QAction *menuEntry(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// The main window with the presentation "d1" open in its workspace, with an unsaved title.
struct OpenDeck {
    Fixture fixture;
    AppModel *model = nullptr;
    ImageCache cache;
    std::unique_ptr<AppDelegate> delegate;
    std::unique_ptr<MainWindow> window;
    AppsView *apps = nullptr;
    QPointer<ShowWorkspace> workspace;
    // The widgets whose guards a route asked, in order.
    QList<const QWidget *> asked;
    bool answer = false;

    OpenDeck()
    {
        const ShowPresentation deck = ShowTests::presentation(ShowTests::slides(2));
        fixture.routes.insert(QStringLiteral("/slides/presentations"), "[]");
        fixture.routes.insert(QStringLiteral("/slides/presentations/d1"), ShowTests::deckJson(deck));
        fixture.organizations.insert(QStringLiteral("u1"), {QStringLiteral("o1"), QStringLiteral("o2")});
        fixture.storeAccounts({storedAccount(QStringLiteral("u1"), QStringLiteral("o1"))});
        model = fixture.make();
        delegate = std::make_unique<AppDelegate>(model);
        LeaveGuard::setTestAnswer([this](const QWidget *owner) {
            asked.append(owner);
            return answer;
        });
    }
    ~OpenDeck()
    {
        LeaveGuard::setTestAnswer({});
        window.reset();
        // The closed workspace's last save ends while the session's client still lives, as it
        // does in the program, where the client lasts until the process ends.
        fixture.transport->settle();
    }
    OpenDeck(const OpenDeck &) = delete;
    OpenDeck &operator=(const OpenDeck &) = delete;

    bool open()
    {
        if (!fixture.waitForPhase(SessionStore::Phase::ready))
            return false;
        MainViewParts parts;
        installAppsParts(parts);
        window = std::make_unique<MainWindow>(
            [this, parts](QWidget *parent) { return new MainView(model, parts, &cache, parent); });
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->show();
        model->navigation()->open(Section::apps);
        apps = window->findChild<AppsView *>();
        if (!apps)
            return false;
        apps->setOpen(QStringLiteral("slides"));
        auto *screen = qobject_cast<ShowScreen *>(apps->screen());
        if (!screen)
            return false;
        screen->home()->setOpen(QStringLiteral("d1"));
        if (!QTest::qWaitFor([screen] { return screen->home()->deckScreen()->workspace(); }))
            return false;
        workspace = screen->home()->deckScreen()->workspace();
        workspace->editor().editDeck([](ShowEditor::Deck &edited) { edited.title = QStringLiteral("Plan, revised"); });
        return workspace->editor().status() == ShowEditor::Status::pending;
    }

    QMenu *accountMenu() const { return window->findChild<AccountMenu *>()->menu(); }
    QString organization() const
    {
        const std::optional<OrganizationContext> &context = model->session()->context();
        return context ? context->organization.id : QString();
    }

    // Whether a guard inside the workspace was asked.
    bool workspaceAsked() const
    {
        return std::any_of(asked.cbegin(), asked.cend(), [this](const QWidget *owner) {
            return workspace && (owner == workspace || workspace->isAncestorOf(owner));
        });
    }

    // Takes the route; true when it went on.
    bool take(LeaveRoute route)
    {
        asked.clear();
        switch (route) {
        case LeaveRoute::appsBack:
            apps->findChild<QToolButton *>(QStringLiteral("back"))->click();
            return !apps->screen();
        case LeaveRoute::otherSection:
            model->navigation()->open(Section::calendar);
            return model->navigation()->place().section == Section::calendar;
        case LeaveRoute::closeWindow:
            return window->close();
        case LeaveRoute::quit:
            return delegate->quitRequested([] {}) != AppDelegate::QuitReply::cancel;
        case LeaveRoute::signOut:
            menuEntry(accountMenu(), QStringLiteral("Sign out"))->trigger();
            return model->session()->signingOut();
        case LeaveRoute::switchOrganization: {
            QAction *o2 = menuEntry(accountMenu(), QStringLiteral("Switch organization"))->menu()->actions().value(0);
            o2->trigger();
            // A refused switch changes nothing, so a short wait tells it apart.
            return QTest::qWaitFor([this] { return organization() == QStringLiteral("o2"); }, answer ? 5000 : 500);
        }
        }
        return false;
    }
};

} // namespace

Q_DECLARE_METATYPE(LeaveRoute)

class TestShowLeave : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyRouteAsksTheWorkspace_data()
    {
        QTest::addColumn<LeaveRoute>("route");
        QTest::addColumn<bool>("removes");  // the route takes the workspace away when it goes on
        QTest::newRow("the apps page's back button") << LeaveRoute::appsBack << true;
        QTest::newRow("another section") << LeaveRoute::otherSection << true;
        QTest::newRow("closing the window") << LeaveRoute::closeWindow << false;
        QTest::newRow("quitting") << LeaveRoute::quit << false;
        QTest::newRow("signing out") << LeaveRoute::signOut << false;
        QTest::newRow("switching organization") << LeaveRoute::switchOrganization << true;
    }
    void everyRouteAsksTheWorkspace()
    {
        QFETCH(LeaveRoute, route);
        QFETCH(bool, removes);
        OpenDeck deck;
        QVERIFY(deck.open());

        deck.answer = false;
        QVERIFY(!deck.take(route));
        QVERIFY(deck.workspaceAsked());
        QVERIFY(deck.workspace);
        QVERIFY(deck.workspace->isVisible());
        QCOMPARE(deck.model->navigation()->place().section, Section::apps);

        deck.answer = true;
        QVERIFY(deck.take(route));
        if (removes)
            QTRY_VERIFY(!deck.workspace);
        else
            QVERIFY(deck.workspaceAsked());
    }
};

IVRA_TEST(TestShowLeave)
#include "tst_showleave.moc"
