/*
 * Runs the sign-in screens against a fake server and checks how they and the session act on each
 * other. A test registers users and stored accounts with its SessionRig first, then lets the store
 * restore or sign in, and the root view changes its screen with the store's phase. Some tests
 * build a picker or an unavailable screen on their own, so that it outlives the phase change its
 * button causes. To look at a state in between, they hold a matching request in the transport and
 * release it later.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "support/SessionRig.h"
#include "service/Config.h"
#include "viewkit/Backdrop.h"
#include "viewkit/Buttons.h"
#include "signin/OrganizationPicker.h"
#include "viewkit/ProgressSpinner.h"
#include "signin/RootView.h"
#include "signin/SignInForm.h"
#include "signin/Unavailable.h"
#include "viewkit/ImageCache.h"
#include "viewkit/Theme.h"
#include "support/TestMain.h"
#include "support/Wait.h"

using TestSupport::awaitTask;

namespace {

// Searches below the current screen, not the screen itself, so a test that expects the screen to
// be of a certain type casts currentWidget() instead. Gives null without a screen or a match.
template <typename T>
T *shown(const RootView &root)
{
    return root.currentWidget() ? root.currentWidget()->findChild<T *>() : nullptr;
}

// A missing screen or title label gives an empty text, so the test fails in its comparison instead
// of crashing.
QString titleOf(const QWidget *screen)
{
    const QLabel *title = screen ? screen->findChild<QLabel *>("title") : nullptr;
    return title ? title->text() : QString();
}

} // namespace

// The root view follows the session's phase; the organization picker and the unavailable screen.
class TestRootView : public QObject {
    Q_OBJECT

    ImageCache cache;

private Q_SLOTS:
    // Walks one root view through a whole session. The user has two organizations, because with a
    // single one the store would go on to ready without the picker.
    void followsThePhase()
    {
        SessionRig rig;
        rig.server.addUser("u1", {FakeServer::organization("o1"), FakeServer::organization("o2")});
        RootView root(&rig.store, &cache);
        QVERIFY(root.minimumWidth() >= 860 && root.minimumHeight() >= 560);

        // Restoring: only the large progress indicator, no card.
        QCOMPARE(root.screen(), RootView::Screen::restoring);
        QCOMPARE(shown<ProgressSpinner>(root)->spinnerSize(), ProgressSpinner::Size::large);
        QVERIFY(!qobject_cast<Backdrop *>(root.currentWidget()));

        // No account is stored, so restoring ends at the sign-in form.
        awaitTask(rig.store.restore());
        QCOMPARE(root.screen(), RootView::Screen::signIn);
        auto *backdrop = qobject_cast<Backdrop *>(root.currentWidget());
        QVERIFY(backdrop);
        QCOMPARE(backdrop->card()->width(), Backdrop::cardWidth);
        QVERIFY(!shown<SignInForm>(root)->adding());

        awaitTask(rig.store.signIn("u1@example.com", "secret u1"));
        QCOMPARE(root.screen(), RootView::Screen::organizationPicker);

        // Ready without the main content: the regular progress indicator stands in.
        QPointer<QWidget> picker = root.currentWidget();
        awaitTask(rig.store.selectOrganization("o2"));
        QCOMPARE(root.screen(), RootView::Screen::preparingMain);
        QCOMPARE(shown<ProgressSpinner>(root)->spinnerSize(), ProgressSpinner::Size::regular);
        QTRY_VERIFY(!picker);  // the old screen is gone

        int built = 0;
        // The factory gives null on its first call, which must leave the progress indicator in
        // place. The second call, from refreshMainContent(), gives the label that becomes the
        // screen.
        root.setMainContent([&built]() -> QWidget * {
            ++built;
            return built == 1 ? nullptr : new QLabel("main content");
        });
        QCOMPARE(root.screen(), RootView::Screen::preparingMain);
        root.refreshMainContent();
        QCOMPARE(root.screen(), RootView::Screen::main);
        QCOMPARE(qobject_cast<QLabel *>(root.currentWidget())->text(), "main content");
        // The session was ready all along; what changed was whether there was content to show for
        // it.
        QCOMPARE(describe(rig.store.phase()), "ready");

        awaitTask(rig.store.signOut());
        QCOMPARE(root.screen(), RootView::Screen::signIn);
        // A new form starts empty.
        QCOMPARE(shown<SignInForm>(root)->email(), "");
    }

    void unavailableKeepsItsScreen()
    {
        SessionRig rig;
        rig.server.addUser("u1", {FakeServer::organization("o1")});
        rig.setStored({"u1", {rig.account("u1")}});
        QString reason = "First reason.";
        // Answers the organizations request itself; std::nullopt leaves the others to the fake
        // server. `reason` is captured by reference, so a later assignment changes the next reply.
        rig.server.override = [&reason](const HTTPRequest &request) -> std::optional<HTTPReply> {
            if (request.url.path().endsWith("/organizations"))
                return FakeServer::failure(500, "TROUBLE", reason);
            return std::nullopt;
        };
        RootView root(&rig.store, &cache);
        awaitTask(rig.store.restore());
        QCOMPARE(root.screen(), RootView::Screen::unavailable);
        QCOMPARE(shown<Unavailable>(root)->message(), "First reason.");
        QCOMPARE(titleOf(root.currentWidget()), "Can't reach IVRA");

        // Same case, new message: a new screen after restoring in between, with the new text.
        reason = "";
        awaitTask(rig.store.reload());
        QCOMPARE(root.screen(), RootView::Screen::unavailable);
        QCOMPARE(shown<Unavailable>(root)->message(), "");
    }

    void tryAgainWaitsForTheReload()
    {
        SessionRig rig;
        rig.server.addUser("u1", {FakeServer::organization("o1")});
        rig.setStored({"u1", {rig.account("u1")}});
        bool failing = true;
        rig.server.override = [&failing](const HTTPRequest &request) -> std::optional<HTTPReply> {
            // Throwing stands for a server that gives no reply at all, unlike the failure reply
            // with status 500 used in other tests.
            if (failing && request.url.path().endsWith("/me"))
                throw TransportError("unreachable");
            return std::nullopt;
        };
        awaitTask(rig.store.restore());
        // Built by hand and not by a root view, which would replace the screen as soon as the
        // phase changes. This one stays to show its button being enabled again.
        Unavailable screen(&rig.store, rig.store.phase().message);
        auto *tryAgain = screen.findChild<ProminentButton *>("tryAgain");

        // From here on the server answers, but the held /me request keeps the reload open until
        // release().
        failing = false;
        rig.transport->hold = [](const HTTPRequest &request) { return request.url.path().endsWith("/me"); };
        QTest::mouseClick(tryAgain, Qt::LeftButton);
        QVERIFY(screen.trying());
        QVERIFY(!tryAgain->isEnabled());
        // The button is disabled now, so this click must not start a second reload. The one held
        // request and the total of two at the end confirm it.
        QTest::mouseClick(tryAgain, Qt::LeftButton);
        QTRY_COMPARE(rig.transport->held(), 1);
        // Cleared before the release, so that requests made later in the reload are not held as
        // well.
        rig.transport->hold = {};
        rig.transport->release();
        QTRY_VERIFY(!screen.trying());
        QVERIFY(tryAgain->isEnabled());
        QCOMPARE(describe(rig.store.phase()), "ready");
        QCOMPARE(rig.requestsTo("/me").size(), 2);  // the restore's and one retry
    }

    void signOutIsBusyWhileItRuns_data()
    {
        QTest::addColumn<bool>("picker");
        QTest::newRow("unavailable screen") << false;
        QTest::newRow("organization picker") << true;
    }
    void signOutIsBusyWhileItRuns()
    {
        QFETCH(bool, picker);
        SessionRig rig;
        rig.server.addUser("u1", {FakeServer::organization("o1"), FakeServer::organization("o2")});
        rig.server.addUser("u2", {FakeServer::organization("o1"), FakeServer::organization("o2")});
        // Two stored accounts: signing out of u1 moves the session on to u2 instead of ending it.
        // With two organizations each, neither goes straight to ready.
        rig.setStored({"u1", {rig.account("u1"), rig.account("u2")}});
        // Failing the organizations request is what leads to the unavailable phase. Without that
        // the same accounts lead to the picker.
        if (!picker)
            rig.server.override = [](const HTTPRequest &request) -> std::optional<HTTPReply> {
                if (request.url.path().endsWith("/organizations"))
                    return FakeServer::failure(500, "TROUBLE", "Server trouble.");
                return std::nullopt;
            };
        awaitTask(rig.store.restore());
        std::unique_ptr<QWidget> screen(picker ? static_cast<QWidget *>(new OrganizationPicker(&rig.store, &cache))
                                               : new Unavailable(&rig.store, rig.store.phase().message));
        auto *signOut = screen->findChild<LinkButton *>("signOut");
        QVERIFY(signOut->isEnabled());

        rig.transport->hold = [](const HTTPRequest &request) { return request.url.path().endsWith("/auth/logout"); };
        QTest::mouseClick(signOut, Qt::LeftButton);
        QTRY_COMPARE(rig.transport->held(), 1);
        QVERIFY(!signOut->isEnabled());
        QTest::mouseClick(signOut, Qt::LeftButton);
        // Lets the event loop run once, so that a second request, had the click caused one, would
        // show up in the count.
        QTest::qWait(0);
        QCOMPARE(rig.transport->held(), 1);

        rig.transport->hold = {};
        rig.transport->release();
        // The button comes back after the sign-out has finished, and by then u2 is the current
        // user and the one stored account.
        QTRY_VERIFY(signOut->isEnabled());
        QTRY_COMPARE(rig.store.user()->id, "u2");
        QCOMPARE(rig.storedIds(), QStringList {"u2"});
        QCOMPARE(rig.requestsTo("/auth/logout").size(), 1);
    }

    void picker_data()
    {
        QTest::addColumn<QStringList>("statuses");  // one per organization; "-" for none
        QTest::addColumn<QString>("title");
        QTest::addColumn<QList<bool>>("usable");
        QTest::newRow("none") << QStringList {} << "No organization yet" << QList<bool> {};
        QTest::newRow("absent and active are usable") << QStringList {"-", "active", "pending"}
                                                      << "Choose an organization" << QList<bool> {true, true, false};
        // The status is compared with its case: "Active" is not "active" and so cannot be chosen.
        QTest::newRow("only unusable ones") << QStringList {"Active", "pending"} << "Choose an organization"
                                            << QList<bool> {false, false};
    }
    void picker()
    {
        QFETCH(QStringList, statuses);
        QFETCH(QString, title);
        QFETCH(QList<bool>, usable);
        SessionRig rig;
        QList<Organization> organizations;
        // The ids follow the position, o0, o1 and so on, and "-" becomes an organization without a
        // status.
        for (int i = 0; i < statuses.size(); ++i)
            organizations << FakeServer::organization(
                QString("o%1").arg(i), statuses[i] == "-" ? std::nullopt : std::optional<QString>(statuses[i]));
        rig.server.addUser("u1", organizations);
        rig.setStored({"u1", {rig.account("u1")}});
        awaitTask(rig.store.restore());
        QCOMPARE(describe(rig.store.phase()), "choosingOrganization");

        OrganizationPicker picker(&rig.store, &cache);
        QCOMPARE(titleOf(&picker), title);
        const QList<OrganizationRow *> rows = picker.rows();
        QCOMPARE(rows.size(), usable.size());
        // The website button belongs to the empty list alone. A list of unusable organizations
        // does not show it.
        QCOMPARE(picker.findChild<QPushButton *>("openWebsite") != nullptr, usable.isEmpty());
        QVERIFY(picker.findChild<LinkButton *>("signOut"));
        for (int i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows[i]->organization(), organizations[i]);
            QCOMPARE(rows[i]->isEnabled(), usable[i]);
            QCOMPARE(rows[i]->findChild<QLabel *>("waiting") != nullptr, !usable[i]);
        }

        // A dimmed row cannot be chosen, by mouse or by keyboard; a usable one is, with Return.
        const int firstUsable = int(usable.indexOf(true));
        for (int i = 0; i < rows.size(); ++i) {
            if (usable[i])
                continue;
            QTest::mouseClick(rows[i], Qt::LeftButton);
            QTest::keyClick(rows[i], Qt::Key_Return);
        }
        // Waits a little, since a choice made by mistake would change the phase only after a
        // reply.
        QTest::qWait(150);
        QCOMPARE(describe(rig.store.phase()), "choosingOrganization");
        if (firstUsable < 0)
            return;
        QTest::keyClick(rows[firstUsable], Qt::Key_Return);
        QTRY_COMPARE(describe(rig.store.phase()), "ready");
        // The choice is also written to the stored account. In the row with three organizations
        // the first usable one is o0.
        QCOMPARE(rig.stored().accounts.first().organizationId, organizations[firstUsable].id);
    }

    void followsTheAppearance()
    {
        SessionRig rig;
        rig.server.addUser("u1", {FakeServer::organization("o1"), FakeServer::organization("o2", "pending")});
        rig.setStored({"u1", {rig.account("u1")}});
        awaitTask(rig.store.reload());
        // The palette belongs to the whole application, so it is kept here and put back at the end
        // for the tests that follow.
        const QPalette before = QApplication::palette();
        QApplication::setPalette(Theme::lightPalette());
        OrganizationPicker picker(&rig.store, &cache);
        picker.show();
        OrganizationRow *waitingRow = picker.rows().last();
        auto *waiting = waitingRow->findChild<QLabel *>("waiting");
        QCOMPARE(waiting->palette().color(QPalette::WindowText), Theme::secondaryText(Theme::lightPalette()));

        QApplication::setPalette(Theme::darkPalette());
        // The new palette reaches the widgets through events, so the first check waits; the row is
        // compared after that.
        QTRY_COMPARE(waiting->palette().color(QPalette::WindowText), Theme::secondaryText(Theme::darkPalette()));
        // The dimmed row keeps the normal text colour of the new palette.
        QCOMPARE(waitingRow->palette().color(QPalette::Disabled, QPalette::WindowText),
                 Theme::darkPalette().color(QPalette::Active, QPalette::WindowText));
        QApplication::setPalette(before);
    }

    void addAccountSheet()
    {
        SessionRig rig;
        rig.server.addUser("u1", {FakeServer::organization("o1")});
        rig.server.addUser("u2", {FakeServer::organization("o2")});
        rig.setStored({"u1", {rig.account("u1")}});
        RootView root(&rig.store, &cache);
        // Set before the restore, so that ready leads straight to the main screen.
        root.setMainContent([] { return new QLabel("main content"); });
        root.show();
        awaitTask(rig.store.restore());
        QCOMPARE(root.screen(), RootView::Screen::main);
        QVERIFY(!root.sheet());

        // Cancelled.
        rig.store.setAddingAccount(true);
        // The store's addingAccount flag opens and closes the sheet. The main screen stays beneath
        // it, and each way of closing has to clear the flag too.
        QVERIFY(root.sheet());
        QCOMPARE(root.sheet()->width(), RootView::sheetWidth);
        auto *form = root.sheet()->findChild<SignInForm *>();
        QVERIFY(form->adding());
        QCOMPARE(root.screen(), RootView::Screen::main);
        QTest::mouseClick(form->findChild<LinkButton *>("cancel"), Qt::LeftButton);
        QVERIFY(!rig.store.addingAccount());
        QVERIFY(!root.sheet());

        // Closed by the window manager.
        rig.store.setAddingAccount(true);
        // A QDialog calls reject() when its window is closed, so this takes the same path as the
        // window manager.
        root.sheet()->reject();
        QVERIFY(!rig.store.addingAccount());

        // Signed in: the sheet closes and the new account goes through restoring.
        rig.store.setAddingAccount(true);
        // Looked up again because this is a new sheet; the earlier pointer belongs to one that has
        // closed.
        form = root.sheet()->findChild<SignInForm *>();
        form->emailField()->setText("u2@example.com");
        form->passwordField()->setText("secret u2");
        QTest::mouseClick(form->submitButton(), Qt::LeftButton);
        QTRY_VERIFY(!root.sheet());
        QTRY_COMPARE(rig.store.user()->id, "u2");
        QTRY_COMPARE(describe(rig.store.phase()), "ready");
        QCOMPARE(root.screen(), RootView::Screen::main);
        // The account just added comes first, ahead of the one already there.
        QCOMPARE(ids(rig.store.accounts()), QStringList({"u2", "u1"}));
    }

    void showsNothingUnderTheTestHost()
    {
        Config::Sources sources = Config::systemSources();
        sources.environment.insert("XCTestConfigurationFilePath", "/dev/null");
        Config::setSources(sources);
        SessionRig rig;
        RootView root(&rig.store, &cache);
        awaitTask(rig.store.restore());
        rig.store.setAddingAccount(true);
        // Put back before the comparisons, because a failing one returns at once and would leave
        // the changed environment to the next test.
        Config::resetSources();
        QCOMPARE(root.screen(), RootView::Screen::nothing);
        QVERIFY(!root.currentWidget());
        QVERIFY(!root.sheet());
    }
};

// RootView tests need widgets and an event loop; the .moc include below is required because the
// Q_OBJECT class is declared in this .cpp file.
IVRA_TEST(TestRootView)
#include "tst_rootview.moc"
