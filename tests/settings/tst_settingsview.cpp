/*
 * Checks each settings tab through its real widgets, which are found by object name, over
 * temporary settings and a session with a fake server. ViewRig owns the data behind a view and
 * records what the view asks of its hooks, so it must outlive the views it makes. Tests work in
 * both directions: a click must reach AppSettings or SessionStore, and a change made there must
 * show in the widgets. Stored values are read again through a second AppSettings. The account
 * tests wait for the session, since switching, signing out and choosing an organization finish
 * later.
 */
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "service/Config.h"
#include "session/AppSettings.h"
#include "settings/AboutSettings.h"
#include "settings/AccountSettings.h"
#include "settings/PreferenceTabs.h"
#include "settings/SettingsView.h"
#include "viewkit/ImageCache.h"
#include "viewkit/LeaveGuard.h"
#include "viewkit/Theme.h"
#include "viewkit/ToggleSwitch.h"
#include "support/SessionRig.h"
#include "support/TestMain.h"
#include "support/Wait.h"

using Getter = bool (AppSettings::*)() const;
// Lets QFETCH carry a pointer to member through the test data. The declarations must stand at
// global scope, outside the namespace below.
Q_DECLARE_METATYPE(Getter)
Q_DECLARE_METATYPE(SettingsView::Tab)

namespace {

// Settings over a throw-away file that a fresh AppSettings can read again, and a session over
// the fake server.
struct ViewRig {
    // The order of these members matters: the folder must exist before a file in it is opened, the
    // settings are built on the store's pointer, and destruction runs the other way round.
    QTemporaryDir dir;
    std::unique_ptr<QSettings> store = open();
    std::unique_ptr<AppSettings> settings = std::make_unique<AppSettings>(store.get(), loginItem());
    SessionRig session;
    QList<QUrl> opened;
    int updateChecks = 0;
    std::optional<bool> permission;  // none: the desktop never answers
    int permissionReads = 0;

    // Sends the autostart entry to the temporary folder instead of the user's own configuration.
    // The variable belongs to the whole process, so each new rig points it at its own folder.
    ViewRig() { qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8()); }

    // Each call gives a separate QSettings over the same file.
    std::unique_ptr<QSettings> open() const
    {
        return std::make_unique<QSettings>(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    }
    LoginItem loginItem() const
    {
        return LoginItem(QStringLiteral("ivra-connect-test"), QStringLiteral("IVRA Connect"),
                         QStringLiteral("/opt/ivra/ivra-connect"));
    }
    // What the next start of the program reads.
    std::unique_ptr<AppSettings> reread(std::unique_ptr<QSettings> &other) const
    {
        // Writes out pending changes before the file is opened a second time.
        store->sync();
        // The caller keeps this QSettings because the AppSettings returned is built on a plain
        // pointer to it. Passing the same holder again destroys the earlier one, so the earlier
        // AppSettings must be gone by then, as it is when used as a temporary.
        other = open();
        return std::make_unique<AppSettings>(other.get(), loginItem());
    }
    // The hooks capture the rig's address, so a view that uses them must not outlive it.
    SettingsHooks hooks()
    {
        SettingsHooks hooks;
        hooks.openURL = [this](const QUrl &url) { opened << url; };
        hooks.checkForUpdates = [this] { ++updateChecks; };
        hooks.readNotificationPermission = [this](QObject *, std::function<void(bool)> done) {
            // Counted before the answer, so a desktop that stays silent is still seen to have been
            // asked.
            ++permissionReads;
            if (permission)
                done(*permission);
        };
        hooks.openNotificationSettings = [] {};
        return hooks;
    }
    // The view gets plain pointers to the rig's session store and settings and owns neither.
    std::unique_ptr<SettingsView> view()
    {
        return std::make_unique<SettingsView>(&session.store, settings.get(), ImageCache::shared(), hooks());
    }
    // Signs `userId` in with these stored accounts, the first one active.
    void signIn(const QStringList &accounts, const std::optional<QString> &organization)
    {
        // The first id must exist, because first() needs a list that is not empty. Only that
        // account gets the organization; the others are stored without one.
        VaultState state;
        state.activeUserId = accounts.first();
        for (const QString &id : accounts)
            state.accounts << session.account(id, id == accounts.first() ? organization : std::nullopt);
        session.setStored(state);
        // Waits for the restore to end, so a test starts from a settled session.
        TestSupport::awaitTask(session.store.restore());
    }
};

// Ends the whole run when the widget is missing, so callers can use the result without a null
// check. Tests that expect a widget to be absent call findChild instead.
template <typename T>
T *find(QWidget *view, const QString &name)
{
    T *found = view->findChild<T *>(name);
    if (!found)
        qFatal("no %s", qPrintable(name));
    return found;
}

QStringList comboItems(QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

} // namespace

class TestSettingsView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void switchesWriteTheSettingsAndFollowThem_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Getter>("get");
        QTest::addColumn<SettingsView::Tab>("tab");
        // The parameter types turn each value into exactly the type of its column, which QTest
        // checks as the data is streamed in.
        const auto row = [](const char *name, Getter get, SettingsView::Tab tab) {
            QTest::newRow(name) << QString::fromLatin1(name) << get << tab;
        };
        row("startInBackground", &AppSettings::startInBackground, SettingsView::Tab::general);
        row("keepRunningWhenClosed", &AppSettings::keepRunningWhenClosed, SettingsView::Tab::general);
        row("pinOnTop", &AppSettings::pinOnTop, SettingsView::Tab::general);
        row("messageNotifications", &AppSettings::messageNotifications, SettingsView::Tab::notifications);
        row("notificationSounds", &AppSettings::notificationSounds, SettingsView::Tab::notifications);
        row("showBadge", &AppSettings::showBadge, SettingsView::Tab::notifications);
        row("callNotifications", &AppSettings::callNotifications, SettingsView::Tab::notifications);
    }

    void switchesWriteTheSettingsAndFollowThem()
    {
        QFETCH(QString, name);
        QFETCH(Getter, get);
        QFETCH(SettingsView::Tab, tab);
        ViewRig rig;
        auto view = rig.view();
        // The page can be reached by tab without selecting that tab first.
        auto *toggle = find<ToggleSwitch>(view->page(tab), name);
        // The starting value is read rather than assumed, so one test serves settings that start
        // on and settings that start off.
        const bool initial = (rig.settings.get()->*get)();
        QCOMPARE(toggle->isChecked(), initial);

        QTest::mouseClick(toggle, Qt::LeftButton);
        QCOMPARE((rig.settings.get()->*get)(), !initial);
        QCOMPARE(toggle->isChecked(), !initial);
        // Stored at once: the next start reads the new value.
        std::unique_ptr<QSettings> store;
        // The temporary AppSettings is gone at the end of the statement, so the same holder can be
        // used again below.
        QCOMPARE((rig.reread(store).get()->*get)(), !initial);

        // And back.
        QTest::mouseClick(toggle, Qt::LeftButton);
        QCOMPARE((rig.settings.get()->*get)(), initial);
        QCOMPARE((rig.reread(store).get()->*get)(), initial);
    }

    void theSoundSwitchRestsWhileNotificationsAreOff()
    {
        ViewRig rig;
        auto view = rig.view();
        QWidget *page = view->page(SettingsView::Tab::notifications);
        auto *sounds = find<ToggleSwitch>(page, QStringLiteral("notificationSounds"));
        // The sounds are turned off first, so that turning notifications off and on again would
        // reveal a switch that resets the stored choice.
        rig.settings->setNotificationSounds(false);
        rig.settings->setMessageNotifications(false);
        // The change was made in the settings and not by a click, so this also shows that the page
        // follows them.
        QVERIFY(!sounds->isEnabled());
        QVERIFY(!sounds->isChecked());
        rig.settings->setMessageNotifications(true);
        QVERIFY(sounds->isEnabled());
        QVERIFY(!sounds->isChecked());
        QCOMPARE(rig.settings->notificationSounds(), false);
    }

    void aRefusedLoginItemSpringsBackWithItsReason()
    {
        ViewRig rig;
        // A plain file where the autostart folder belongs makes writing the entry fail.
        const QString config = rig.dir.filePath(QStringLiteral("config"));
        // The parent folder has to exist before the blocking file can be created in it.
        QVERIFY(QDir().mkpath(config));
        QFile blocker(config + QStringLiteral("/autostart"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        auto view = rig.view();
        // isVisible() is true only when the ancestors are shown too, so the problem line can't be
        // checked on a hidden view.
        view->show();
        QWidget *page = view->page(SettingsView::Tab::general);
        auto *toggle = find<ToggleSwitch>(page, QStringLiteral("openAtLogin"));
        auto *problem = find<QLabel>(page, QStringLiteral("loginItemProblem"));
        QVERIFY(!problem->isVisible());
        QTest::mouseClick(toggle, Qt::LeftButton);
        // The click turned the switch on; being off again means that it returned to the real state
        // after the failure.
        QVERIFY(!toggle->isChecked());
        QVERIFY(problem->isVisible());
        QVERIFY(problem->text().startsWith(QStringLiteral("Couldn't change this: ")));

        // With the file gone the same click succeeds, which also shows that one failure does not
        // stop later attempts and that the message goes away.
        QVERIFY(blocker.remove());
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(toggle->isChecked());
        QVERIFY(!problem->isVisible());
        QTest::mouseClick(toggle, Qt::LeftButton);
        QVERIFY(!toggle->isChecked());
        QVERIFY(!rig.settings->openAtLogin());
    }

    void appearanceAndTextSize()
    {
        ViewRig rig;
        auto view = rig.view();
        QWidget *page = view->page(SettingsView::Tab::appearance);
        auto *system = find<QAbstractButton>(page, QStringLiteral("appearance.system"));
        auto *dark = find<QAbstractButton>(page, QStringLiteral("appearance.dark"));
        QCOMPARE(find<QAbstractButton>(page, QStringLiteral("appearance.light"))->text(), QStringLiteral("Light"));
        QVERIFY(system->isChecked());
        QTest::mouseClick(dark, Qt::LeftButton);
        QCOMPARE(rig.settings->appearance(), AppSettings::Appearance::dark);
        QVERIFY(dark->isChecked() && !system->isChecked());
        std::unique_ptr<QSettings> store;
        QCOMPARE(rig.reread(store)->appearance(), AppSettings::Appearance::dark);
        // Set from outside the view: the picker must follow it, and the colour checks below rely
        // on Light being the chosen segment.
        rig.settings->setAppearance(AppSettings::Appearance::light);
        QVERIFY(find<QAbstractButton>(page, QStringLiteral("appearance.light"))->isChecked());

        // In the dark palette the picker is drawn dark, the chosen segment in the accent colour.
        QWidget *picker = find<QWidget>(page, QStringLiteral("appearance"));
        // Takes a pixel four below the segment's top edge, in its middle column, rather than at
        // the centre, where the label's glyphs could give the colour. The segment's geometry is
        // relative to its parent, so this works for direct children of the picker.
        const auto middleOf = [picker](QWidget *segment) {
            const QImage image = picker->grab().toImage();
            return image.pixelColor(segment->geometry().center().x(), segment->geometry().top() + 4);
        };
        const QPalette darkColors = Theme::darkPalette();
        // Set on the view alone; the next check shows that it reaches the picker.
        view->setPalette(darkColors);
        QCOMPARE(picker->palette().color(QPalette::Button), darkColors.color(QPalette::Button));
        // System is not the chosen segment, so it must be dark without the accent colour. The
        // colour found is printed if the check fails.
        QVERIFY2(middleOf(system).lightnessF() < 0.4, qPrintable(middleOf(system).name()));
        QCOMPARE(middleOf(find<QAbstractButton>(page, QStringLiteral("appearance.light"))).rgb(),
                 darkColors.color(QPalette::Active, QPalette::Highlight).rgb());

        auto *percent = find<QLabel>(page, QStringLiteral("textScale"));
        auto *smaller = find<QToolButton>(page, QStringLiteral("smaller"));
        auto *larger = find<QToolButton>(page, QStringLiteral("larger"));
        QCOMPARE(smaller->property("symbol").toString(), QStringLiteral("textformat.size.smaller"));
        QCOMPARE(larger->accessibleName(), QStringLiteral("Larger"));
        QCOMPARE(percent->text(), QStringLiteral("100%"));
        rig.settings->setTextScale(1.15);
        QCOMPARE(percent->text(), QStringLiteral("115%"));
        // From 115% the first click gives 100% and the second 85%; the third has nowhere further
        // to go.
        QTest::mouseClick(smaller, Qt::LeftButton);
        QTest::mouseClick(smaller, Qt::LeftButton);
        QTest::mouseClick(smaller, Qt::LeftButton);
        QCOMPARE(percent->text(), QStringLiteral("85%"));  // stops at the smallest step
        // The button stays enabled at the limit, where a click simply has no effect.
        QVERIFY(smaller->isEnabled());
        // Two clicks cover the way back through 100% to 115%, so the click absorbed at the limit
        // left nothing to make up for.
        QTest::mouseClick(larger, Qt::LeftButton);
        QTest::mouseClick(larger, Qt::LeftButton);
        QCOMPARE(percent->text(), QStringLiteral("115%"));
        QCOMPARE(rig.reread(store)->textScale(), 1.15);
        QTest::mouseClick(find<QPushButton>(page, QStringLiteral("reset")), Qt::LeftButton);
        QCOMPARE(percent->text(), QStringLiteral("100%"));
        QCOMPARE(rig.settings->textScale(), 1.0);
    }

    void theNoticeShowsWhenTheDesktopSaysNo_data()
    {
        QTest::addColumn<std::optional<bool>>("permission");
        QTest::addColumn<bool>("notice");
        QTest::newRow("turned off") << std::optional<bool>(false) << true;
        QTest::newRow("allowed") << std::optional<bool>(true) << false;
        // An empty optional makes the hook return without calling back, and an unknown state must
        // not bring up the notice.
        QTest::newRow("no answer") << std::optional<bool>() << false;
    }

    void theNoticeShowsWhenTheDesktopSaysNo()
    {
        QFETCH(std::optional<bool>, permission);
        QFETCH(bool, notice);
        ViewRig rig;
        // Set before the tab is selected, because the hook reads it at that moment.
        rig.permission = permission;
        auto view = rig.view();
        view->show();
        QCOMPARE(rig.permissionReads, 0);  // only once the tab is on screen
        view->setCurrentTab(SettingsView::Tab::notifications);
        QCOMPARE(rig.permissionReads, 1);
        // The cast is unchecked, so it holds as long as the notifications page is a
        // NotificationSettings.
        auto *page = static_cast<NotificationSettings *>(view->page(SettingsView::Tab::notifications));
        // Without an answer allowed() stays empty, which keeps "unknown" apart from "refused".
        QCOMPARE(page->allowed(), permission);
        QWidget *row = find<QWidget>(page, QStringLiteral("notificationsOff"));
        // The row exists in all three cases, and only its visibility changes; find would have
        // ended the run otherwise.
        QCOMPARE(row->isVisible(), notice);
        QCOMPARE(find<QPushButton>(row, QStringLiteral("openSystemSettings"))->text(),
                 QStringLiteral("Open your system settings"));

        // Read again each time the tab comes back, so a change on the desktop shows.
        view->setCurrentTab(SettingsView::Tab::general);
        rig.permission = true;
        view->setCurrentTab(SettingsView::Tab::notifications);
        QCOMPARE(rig.permissionReads, 2);
        // The same row as before, updated in place: the case that showed the notice must now hide
        // it.
        QVERIFY(!row->isVisible());
    }

    void theWindowIs480WideAndAsTallAsItsTab()
    {
        ViewRig rig;
        auto view = rig.view();
        QCOMPARE(view->currentTab(), SettingsView::Tab::general);
        // No audio and video tab until the calls install it.
        QVERIFY(!view->tabButton(SettingsView::Tab::audioVideo));
        QStringList titles;
        // The name filter keeps out other tool buttons, such as "smaller" and "larger" on the
        // Appearance page.
        for (QToolButton *button : view->findChildren<QToolButton *>())
            if (button->objectName().startsWith(QStringLiteral("tab.")))
                titles << button->text();
        QCOMPARE(titles, QStringList({"General", "Appearance", "Notifications", "Account", "About"}));
        QCOMPARE(view->tabButton(SettingsView::Tab::appearance)->property("symbol").toString(),
                 QStringLiteral("paintpalette"));

        // Later heights are compared with this one, so whatever stands above the page cancels out
        // and only the difference between the pages is left.
        const int general = view->sizeHint().height();
        QCOMPARE(view->sizeHint().width(), 480);
        QTest::mouseClick(view->tabButton(SettingsView::Tab::appearance), Qt::LeftButton);
        QCOMPARE(view->currentTab(), SettingsView::Tab::appearance);
        QCOMPARE(view->sizeHint().width(), 480);
        // The page goes from 280 to 160, so the view must want 120 less than on General.
        QCOMPARE(general - view->sizeHint().height(), 280 - 160);
        view->setCurrentTab(SettingsView::Tab::notifications);
        // Measured against General again, not against the tab before: 280 to 220 is 60 less.
        QCOMPARE(general - view->sizeHint().height(), 280 - 220);
        view->setCurrentTab(SettingsView::Tab::account);
        // Only a lower limit is checked here, unlike the exact heights of the other tabs.
        QVERIFY(view->pageHeight() >= 240);
        view->setCurrentTab(SettingsView::Tab::about);
        // The actual size must have followed the hint through all the tab changes.
        QCOMPARE(view->size(), view->sizeHint());

        // An installed audio and video tab sits after Notifications; its content is built the
        // first time it is selected, once.
        SettingsHooks hooks = rig.hooks();
        int built = 0;
        hooks.audioVideo = [&built](QWidget *parent) {
            ++built;
            // Given the parent passed in, the content belongs to the page and is deleted along
            // with it.
            auto *content = new QWidget(parent);
            content->setObjectName(QStringLiteral("devices"));
            return content;
        };
        SettingsView withCalls(&rig.session.store, rig.settings.get(), ImageCache::shared(), hooks);
        // The tab's page is there from the start, as the next line shows, but the hook has not
        // been called to fill it.
        QCOMPARE(built, 0);
        QVERIFY(withCalls.page(SettingsView::Tab::audioVideo));
        withCalls.setCurrentTab(SettingsView::Tab::audioVideo);
        QCOMPARE(built, 1);
        QVERIFY(withCalls.page(SettingsView::Tab::audioVideo)->findChild<QWidget *>(QStringLiteral("devices")));
        QCOMPARE(withCalls.pageHeight(), 460);
        QCOMPARE(withCalls.tabButton(SettingsView::Tab::audioVideo)->text(), QStringLiteral("Audio and video"));
        withCalls.setCurrentTab(SettingsView::Tab::general);
        withCalls.setCurrentTab(SettingsView::Tab::audioVideo);
        // Coming back to the tab shows the existing content, so whatever state it holds is not
        // thrown away.
        QCOMPARE(built, 1);
    }

    void accountSignedOut()
    {
        ViewRig rig;
        // Nothing has been stored, so the restore ends without an account.
        TestSupport::awaitTask(rig.session.store.restore());
        auto view = rig.view();
        QWidget *page = view->page(SettingsView::Tab::account);
        QCOMPARE(find<QLabel>(page, QStringLiteral("notSignedIn"))->text(), QStringLiteral("You're not signed in."));
        // The account buttons are missing altogether, not merely hidden.
        QVERIFY(!page->findChild<QPushButton *>(QStringLiteral("signOut")));
        QVERIFY(!page->findChild<QPushButton *>(QStringLiteral("addAccount")));
    }

    void accountOrganizations_data()
    {
        // The position gives the id, so the third row describes o0 without a status, o1 pending
        // and o2 active.
        QTest::addColumn<QStringList>("statuses");  // one organization each: "" for no status
        QTest::addColumn<QStringList>("offered");   // empty: no picker, only the name
        QTest::newRow("one") << QStringList {""} << QStringList {};
        // The comparison is exact: "Active" with a capital does not count as active, which leaves
        // one organization and therefore no picker.
        QTest::newRow("one active, others not") << QStringList {"active", "pending", "Active"} << QStringList {};
        // A missing status counts as active, so o0 is offered together with o2, while the pending
        // o1 is left out.
        QTest::newRow("two active") << QStringList {"", "pending", "active"}
                                    << QStringList {"Organization o0", "Organization o2"};
    }

    void accountOrganizations()
    {
        QFETCH(QStringList, statuses);
        QFETCH(QStringList, offered);
        ViewRig rig;
        QList<Organization> organizations;
        // An empty string stands for a missing status and becomes nullopt; the server is not given
        // an empty text.
        for (int i = 0; i < statuses.size(); ++i)
            organizations << FakeServer::organization(
                QStringLiteral("o%1").arg(i), statuses[i].isEmpty() ? std::nullopt : std::optional(statuses[i]));
        rig.session.server.addUser(QStringLiteral("u1"), organizations);
        rig.signIn({QStringLiteral("u1")}, QStringLiteral("o0"));
        QCOMPARE(rig.session.store.phase(), SessionStore::Phase::ready);
        auto view = rig.view();
        QWidget *page = view->page(SettingsView::Tab::account);
        QCOMPARE(find<QLabel>(page, QStringLiteral("userName"))->text(), QStringLiteral("Person u1"));
        QCOMPARE(find<QLabel>(page, QStringLiteral("userEmail"))->text(), QStringLiteral("u1@example.com"));
        // With a single stored account the list of other accounts is left out.
        QVERIFY(!page->findChild<QLabel *>(QStringLiteral("otherAccounts")));

        auto *picker = page->findChild<QComboBox *>(QStringLiteral("organizationPicker"));
        if (offered.isEmpty()) {
            QVERIFY(!picker);
            QCOMPARE(find<QLabel>(page, QStringLiteral("organization"))->text(), QStringLiteral("Organization o0"));
            return;
        }
        QVERIFY(picker);
        QCOMPARE(comboItems(picker), offered);
        QCOMPARE(picker->currentText(), QStringLiteral("Organization o0"));
        {
            // While a screen would lose work, the choice goes back to the current organization.
            QWidget screen;
            // The guard answers false, which refuses to let the screen be left. It is confined to
            // this block, so the choice made after it goes through.
            new LeaveGuard(&screen, [] { return false; });
            picker->setCurrentIndex(1);
            // setCurrentIndex does not emit activated, which QComboBox keeps for choices made by
            // the user, so the test emits it itself.
            Q_EMIT picker->activated(1);
            QCOMPARE(picker->currentText(), QStringLiteral("Organization o0"));
            // Resetting the text is not enough; the session must not have moved either.
            QCOMPARE(rig.session.store.context()->organization.id, QStringLiteral("o0"));
        }
        // Choosing another organization reloads the session there.
        picker->setCurrentIndex(1);
        Q_EMIT picker->activated(1);
        QVERIFY(QTest::qWaitFor([&] {
            return rig.session.store.context() && rig.session.store.context()->organization.id == QStringLiteral("o2");
        }));
        // The stored account changes as well, so the next restore would start in o2.
        QCOMPARE(rig.session.stored().accounts.first().organizationId, QStringLiteral("o2"));
        // The tab is built anew for the new context.
        QVERIFY(QTest::qWaitFor([&] {
            // Looked up afresh on each try: the rebuild replaces the picker, so the earlier
            // pointer must not be used any more.
            auto *now = page->findChild<QComboBox *>(QStringLiteral("organizationPicker"));
            return now && now->currentText() == QStringLiteral("Organization o2");
        }));
    }

    void accountsSwitchAddAndSignOut()
    {
        ViewRig rig;
        for (const char *id : {"u1", "u2", "u3"})
            rig.session.server.addUser(QString::fromLatin1(id), {FakeServer::organization(QStringLiteral("o1"))});
        // u1 comes first and is therefore the active account; u2 and u3 are the ones to switch to.
        rig.signIn({QStringLiteral("u1"), QStringLiteral("u2"), QStringLiteral("u3")}, QStringLiteral("o1"));
        auto view = rig.view();
        QWidget *page = view->page(SettingsView::Tab::account);
        QCOMPARE(find<QLabel>(page, QStringLiteral("otherAccounts"))->text(),
                 QStringLiteral("Other accounts on this computer"));
        // The active account is not offered as a target for switching.
        QVERIFY(!page->findChild<QPushButton *>(QStringLiteral("switch.u1")));
        QCOMPARE(find<QPushButton>(page, QStringLiteral("switch.u2"))->text(), QStringLiteral("Switch"));
        QVERIFY(page->findChild<QPushButton *>(QStringLiteral("switch.u3")));

        {
            // While a screen would lose work, neither a switch nor a sign-out goes on.
            QWidget screen;
            new LeaveGuard(&screen, [] { return false; });
            QTest::mouseClick(find<QPushButton>(page, QStringLiteral("switch.u3")), Qt::LeftButton);
            QTest::mouseClick(find<QPushButton>(page, QStringLiteral("signOut")), Qt::LeftButton);
            QVERIFY(!rig.session.store.signingOut());
            // A refused switch leaves nothing to wait for, so the test allows 200 ms in which a
            // wrong one would show.
            QTest::qWait(200);
            QCOMPARE(rig.session.store.user()->id, QStringLiteral("u1"));
        }
        QTest::mouseClick(find<QPushButton>(page, QStringLiteral("switch.u3")), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return rig.session.store.user() && rig.session.store.user()->id == "u3"; }));
        // The session's user changes first and the tab is rebuilt after it, so the label needs a
        // wait of its own.
        QVERIFY(QTest::qWaitFor([&] {
            auto *name = page->findChild<QLabel *>(QStringLiteral("userName"));
            return name && name->text() == QStringLiteral("Person u3");
        }));

        // Looked up after the switch, because the rebuilt tab has new buttons.
        auto *add = find<QPushButton>(page, QStringLiteral("addAccount"));
        QCOMPARE(add->text(), QStringLiteral("Add another account…"));
        QTest::mouseClick(add, Qt::LeftButton);
        QVERIFY(rig.session.store.addingAccount());
        // Takes the store out of the adding state again before the sign-out is tried.
        rig.session.store.setAddingAccount(false);

        // Signing out without asking: the next stored account becomes the active one.
        const qsizetype logouts = rig.session.requestsTo(QStringLiteral("/auth/logout")).size();
        QTest::mouseClick(find<QPushButton>(page, QStringLiteral("signOut")), Qt::LeftButton);
        // Accepts either of the remaining accounts; which one comes next is not fixed here.
        QVERIFY(QTest::qWaitFor([&] { return rig.session.store.user() && rig.session.store.user()->id != "u3"; }));
        QCOMPARE(rig.session.requestsTo(QStringLiteral("/auth/logout")).size(), logouts + 1);
        QVERIFY(!rig.session.storedIds().contains(QStringLiteral("u3")));
        // The next account settles in before the test ends.
        QVERIFY(QTest::qWaitFor([&] {
            // All three conditions are needed: the next user appears before its session is ready,
            // and the sign-out may still be finishing.
            return rig.session.store.phase().kind == SessionStore::Phase::ready && rig.session.store.context()
                && !rig.session.store.signingOut();
        }));
    }

    void aboutVersion_data()
    {
        QTest::addColumn<QJsonObject>("info");
        QTest::addColumn<QString>("version");
        QTest::newRow("both") << QJsonObject {{"CFBundleShortVersionString", "1.4.2"}, {"CFBundleVersion", "87"}}
                              << "1.4.2 (87)";
        QTest::newRow("neither") << QJsonObject {} << "1.0 (1)";
        // A number or a boolean is not converted to text; each falls back to its default, just as
        // a missing key does.
        QTest::newRow("not text") << QJsonObject {{"CFBundleShortVersionString", 2}, {"CFBundleVersion", true}}
                                  << "1.0 (1)";
    }

    void aboutVersion()
    {
        QFETCH(QJsonObject, info);
        QFETCH(QString, version);
        QCOMPARE(AboutSettings::version(info), version);
    }

    void aboutTab_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<bool>("badge");
        QTest::newRow("prod") << "" << false;
        QTest::newRow("dev") << "dev" << true;
    }

    void aboutTab()
    {
        QFETCH(QString, channel);
        QFETCH(bool, badge);
        Config::Sources sources;
        sources.info = QJsonObject {{"CFBundleShortVersionString", "1.4.2"}, {"CFBundleVersion", "87"}};
        // For the production case the key is left out altogether rather than added with an empty
        // value.
        if (!channel.isEmpty())
            sources.info.insert(QStringLiteral("IVRAChannel"), channel);
        // The sources belong to the whole process and must be in place before the view is built.
        Config::setSources(sources);
        ViewRig rig;
        auto view = rig.view();
        // Reset as soon as the view exists, so later tests are not affected even if a check below
        // fails. The version and badge checks still pass, which means the tab took those values
        // when it was built.
        Config::resetSources();
        QWidget *page = view->page(SettingsView::Tab::about);
        QCOMPARE(find<QLabel>(page, QStringLiteral("appName"))->text(), QStringLiteral("IVRA Connect"));
        QCOMPARE(find<QLabel>(page, QStringLiteral("version"))->text(), QStringLiteral("Version 1.4.2 (87)"));
        // Without a channel the badge is not created at all, so findChild is used here, where a
        // null result is a valid outcome.
        QWidget *devBadge = page->findChild<QWidget *>(QStringLiteral("devBadge"));
        QCOMPARE(devBadge != nullptr, badge);
        if (devBadge)
            QCOMPARE(devBadge->accessibleName(), QStringLiteral("Dev build: uses the dev servers"));

        // The website is the root of the REST host, whatever the REST path.
        QTest::mouseClick(find<QPushButton>(page, QStringLiteral("openInBrowser")), Qt::LeftButton);
        // The path is reduced to "/", and one click opens exactly one address.
        QCOMPARE(rig.opened, QList<QUrl> {QUrl(QStringLiteral("https://api.test/"))});
        auto *updates = find<QPushButton>(page, QStringLiteral("checkForUpdates"));
        QCOMPARE(updates->text(), QStringLiteral("Check for updates"));
        QTest::mouseClick(updates, Qt::LeftButton);
        QTest::mouseClick(updates, Qt::LeftButton);
        // Each click asks again; the button does not hold back a second request.
        QCOMPARE(rig.updateChecks, 2);
    }
};

IVRA_TEST(TestSettingsView)
#include "tst_settingsview.moc"
