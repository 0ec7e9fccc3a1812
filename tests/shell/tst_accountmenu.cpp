/*
 * Checks the account button with its menu, and the round avatar, against a session store that
 * talks to a fake server. A test builds a SignedIn session, or a bare rig for the signed-out case,
 * and hands its store and an image cache to the widget. It then finds menu entries by their
 * visible text, triggers them, and compares what the store, the menu and the stored accounts hold
 * afterwards. Requests run asynchronously, so tests that start one wait for a phase or a count
 * instead of reading the result straight away. The avatar tests go down to pixels and compare them
 * with the theme's colours.
 */
#include <QApplication>
#include <QBuffer>
#include <QMenu>
#include <QPainter>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include "support/SessionRig.h"
#include "shell/AccountAvatar.h"
#include "shell/AccountMenu.h"
#include "viewkit/Avatar.h"
#include "viewkit/ImageCache.h"
#include "viewkit/Theme.h"
#include "support/TestMain.h"
#include "support/Wait.h"

using TestSupport::awaitTask;

namespace {

// The texts of a menu's entries in order, "-" for a separator, "> title" for a submenu.
QStringList entryTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-")
                  : action->menu()      ? QStringLiteral("> ") + action->text()
                                        : action->text());
    return texts;
}

// Returns the first entry with exactly this text, or null if there is none. It looks at the given
// menu's own entries and does not go down into submenus.
QAction *entry(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// Passes over plain entries with the same text, so a result can be read with entryTexts. Null
// means the submenu is not offered, and some tests check for just that.
QMenu *submenu(QMenu *menu, const QString &title)
{
    for (QAction *action : menu->actions())
        if (action->menu() && action->text() == title)
            return action->menu();
    return nullptr;
}

// The texts while no automatic status is in force: with the choice "auto" the first entry reads
// "Automatic · Away" or the like and would not be found under "Automatic". The line "Others see
// you as offline" is left out because it is a hint and not a choice.
const QStringList statusLabels {"Automatic", "Online", "Away", "Offline", "On leave"};

// A session in organization o1 of u1, with o2 to switch to, o3 not usable, and two more
// stored accounts.
struct SignedIn {
    SessionRig rig;
    ImageCache cache;

    SignedIn()
    {
        // o1 gets no status at all, which counts as usable just like "active" does.
        rig.server.addUser("u1", {FakeServer::organization("o1"), FakeServer::organization("o2", "active"),
                                  FakeServer::organization("o3", "suspended")});
        rig.server.addUser("u2", {FakeServer::organization("o1")});
        rig.server.addUser("u3", {FakeServer::organization("o1")});
        // The first argument names the account to resume, u1, and its entry also names the
        // organization to open. The order of the list matters: after u1 signs out, the session
        // goes on with u2, the next in line.
        rig.setStored({"u1", {rig.account("u1", "o1"), rig.account("u2"), rig.account("u3")}});
        // Waited for here, so that a menu built right after this constructor starts from a
        // restored session.
        awaitTask(rig.store.restore());
    }
};

} // namespace

// Each slot is a test of its own. A slot whose name ends in _data fills a table, and the slot
// without that ending runs once for each row.
class TestAccountMenu : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void entriesOfASignedInUser()
    {
        SignedIn session;
        QCOMPARE(session.rig.store.phase().kind, SessionStore::Phase::ready);
        AccountMenu account(&session.rig.store, &session.cache);

        const QStringList expected {"Person u1",
                                    "u1@example.com",
                                    "Organization o1",
                                    "-",
                                    "Status",
                                    "Automatic",
                                    "Online",
                                    "Away",
                                    "Offline",
                                    "Others see you as offline",
                                    "On leave",
                                    "-",
                                    "> Switch organization",
                                    "-",
                                    "Switch to Person u2",
                                    "Switch to Person u3",
                                    "Add another account…",
                                    "Settings…",
                                    "-",
                                    "Sign out"};
        // Comparing the whole list pins the order and the separators as well as the texts, so a
        // new menu entry has to be added to the expected list too.
        QCOMPARE(entryTexts(account.menu()), expected);
        // Only the usable organization that is not the current one.
        QCOMPARE(entryTexts(submenu(account.menu(), "Switch organization")), QStringList {"Organization o2"});

        // Without an own status the choices are shown, disabled and unchecked.
        for (const QString &text : statusLabels) {
            QAction *choice = entry(account.menu(), text);
            QVERIFY(choice->isCheckable());
            QVERIFY(!choice->isEnabled());
            QVERIFY(!choice->isChecked());
        }
        // Information lines are disabled entries; informationLinesAreReadable checks that they are
        // still not drawn greyed out.
        QVERIFY(!entry(account.menu(), "Person u1")->isEnabled());

        QCOMPARE(account.toolTip(), "Account");
        QCOMPARE(account.accessibleName(), "Account, Person u1");
        QVERIFY(account.avatar());
        // No status is different from offline: offline is a state of its own, and paintRound draws
        // a ring for it.
        QCOMPARE(account.avatar()->status(), std::nullopt);
    }

    // firstLine is an entry that has to exist, checked the single entry with the mark, empty for
    // none. With "auto" the effective state is joined to the first entry, so auto and away give
    // "Automatic · Away", marked. With "away" chosen the first entry stays plain "Automatic" and
    // the mark sits on "Away".
    void statusChoices_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("firstLine");
        QTest::addColumn<QString>("checked");
        QTest::newRow("automatic, away") << "auto" << int(PresenceState::away) << "Automatic · Away" << "Automatic · Away";
        QTest::newRow("automatic, on leave") << "auto" << int(PresenceState::onLeave) << "Automatic · On leave"
                                             << "Automatic · On leave";
        QTest::newRow("away chosen") << "away" << int(PresenceState::away) << "Automatic" << "Away";
        QTest::newRow("on leave chosen") << "on_leave" << int(PresenceState::onLeave) << "Automatic" << "On leave";
        // A choice the menu has no entry for leaves everything unmarked, but the entries are
        // enabled and the avatar still shows the state that came with it.
        QTest::newRow("unknown choice") << "busy" << int(PresenceState::online) << "Automatic" << "";
    }

    void statusChoices()
    {
        QFETCH(QString, choice);
        QFETCH(int, state);
        QFETCH(QString, firstLine);
        QFETCH(QString, checked);
        SignedIn session;
        AccountMenu account(&session.rig.store, &session.cache);
        account.setMyStatus(MyStatus {choice, PresenceState(state)});

        // Collects all marked entries instead of looking at the expected one, so a second mark
        // left behind shows up as a longer list.
        QStringList checkedTexts;
        for (QAction *action : account.menu()->actions()) {
            if (action->isChecked())
                checkedTexts << action->text();
            if (action->isCheckable())
                QVERIFY(action->isEnabled());
        }
        QCOMPARE(checkedTexts, checked.isEmpty() ? QStringList() : QStringList {checked});
        QVERIFY(entry(account.menu(), firstLine));
        // The avatar follows the effective state and not the choice: "auto" with away shows away.
        QCOMPARE(account.avatar()->status(), std::optional(PresenceState(state)));
    }

    void informationLinesAreReadable_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    // Finds the colour each line is really drawn in by grabbing the open menu and searching the
    // line's rectangle, once in the light and once in the dark palette. The keyboard part then
    // shows that the lines are still passed over like disabled entries.
    void informationLinesAreReadable()
    {
        QFETCH(bool, dark);
        const QPalette before = QApplication::palette();
        const QPalette palette = dark ? Theme::darkPalette() : Theme::lightPalette();
        QApplication::setPalette(palette);
        // The palette belongs to the whole application. A failing check returns from the function
        // early, and the guard puts the old palette back then too, so that the dark one doesn't
        // reach later tests.
        const auto restore = qScopeGuard([&before] { QApplication::setPalette(before); });
        SignedIn session;
        AccountMenu account(&session.rig.store, &session.cache);
        // With an own status set the choices are enabled; without one the keyboard steps below
        // would have no status entry to stop at.
        account.setMyStatus(MyStatus {"online", PresenceState::online});
        QMenu *menu = account.menu();
        menu->popup(QPoint(0, 0));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        const QImage image = menu->grab().toImage();

        // Drawn in the palette's text colours, not greyed out as disabled entries are.
        const QColor text = palette.color(QPalette::Active, QPalette::Text);
        const QColor secondary = Theme::secondaryText(palette);
        const QList<std::pair<QString, QColor>> lines {{"Person u1", text},
                                                       {"u1@example.com", secondary},
                                                       {"Organization o1", text},
                                                       {"Status", secondary},
                                                       {"Others see you as offline", secondary}};
        for (const auto &[line, expected] : lines) {
            QAction *action = entry(menu, line);
            QVERIFY2(action, qPrintable(line));
            const QRect rect = menu->actionGeometry(action);
            // The sample has to come from a spot without text: 6 pixels in from the left edge, at
            // half height. Menu coordinates serve directly as image pixels, which fits a device
            // pixel ratio of 1.
            const QColor background = image.pixelColor(rect.left() + 6, rect.center().y());
            // The pixel that stands out most from the background is the text's own colour.
            QColor ink = background;
            // Smoothed glyph edges lie between the background and the text colour, so the largest
            // distance in lightness finds a pixel inside a stroke. Taking the absolute distance
            // makes this work for dark text on light and for light text on dark.
            for (int y = rect.top(); y <= rect.bottom(); ++y)
                for (int x = rect.left(); x <= rect.right(); ++x)
                    if (qAbs(image.pixelColor(x, y).lightness() - background.lightness())
                        > qAbs(ink.lightness() - background.lightness()))
                        ink = image.pixelColor(x, y);
            // The largest difference of the three channels decides. An expected red of 60 drawn as
            // 70 is off by 10 and passes; one channel off by 17 fails even if the other two match.
            const int off = std::max({qAbs(ink.red() - expected.red()), qAbs(ink.green() - expected.green()),
                                      qAbs(ink.blue() - expected.blue())});
            QVERIFY2(off <= 16, qPrintable(QStringLiteral("%1: %2 instead of %3").arg(line, ink.name(), expected.name())));
        }

        // The keyboard skips the lines: from the top to the first status, past the hint.
        QTest::keyClick(menu, Qt::Key_Down);
        QCOMPARE(menu->activeAction(), entry(menu, "Automatic"));
        // From "Automatic" three presses reach Online, Away and Offline, and the fourth has to
        // jump over the hint to "On leave". If the hint took the focus, the fourth press would end
        // there.
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        QCOMPARE(menu->activeAction(), entry(menu, "On leave"));
        QTest::keyClick(menu, Qt::Key_Up);
        QCOMPARE(menu->activeAction(), entry(menu, "Offline"));
        menu->hide();
    }

    void choosingAStatusCallsTheSetter()
    {
        SignedIn session;
        AccountMenu account(&session.rig.store, &session.cache);
        account.setMyStatus(MyStatus {"online", PresenceState::online});
        QStringList sent;
        bool fail = false;
        // Notes the choice before it may fail, so the refused one is in the list as well. Both
        // variables are captured by reference, which lets the test turn failure on between two
        // clicks.
        account.setStatusSetter([&sent, &fail](QString choice) -> QCoro::Task<> {
            sent << choice;
            if (fail)
                throw APIError::client("no");
            // This makes the lambda a coroutine, so the exception above is kept in the returned
            // task and doesn't come out of the call itself.
            co_return;
        });

        // Also the entry that already has the check mark.
        entry(account.menu(), "Online")->trigger();
        entry(account.menu(), "Away")->trigger();
        fail = true;
        // This one is refused, and the menu has to get over the failed task without moving the
        // mark.
        entry(account.menu(), "Offline")->trigger();
        QTest::qWait(0);
        QCOMPARE(sent, (QStringList {"online", "away", "offline"}));
        // The marks follow the status the store holds, not the clicks.
        QVERIFY(entry(account.menu(), "Online")->isChecked());
        QVERIFY(!entry(account.menu(), "Away")->isChecked());
        QVERIFY(!entry(account.menu(), "Offline")->isChecked());

        // Setting the status is what moves the mark: away was clicked before without effect and is
        // marked now.
        account.setMyStatus(MyStatus {"away", PresenceState::away});
        QVERIFY(entry(account.menu(), "Away")->isChecked());
        QVERIFY(!entry(account.menu(), "Online")->isChecked());
    }

    // Goes through the entries in one continuous session: from u1 in o1 to o2, then to u3, and
    // finally out of u3. Each step starts from the state the previous one left, so the order can't
    // be changed freely.
    void switchingCallsTheSessionStore()
    {
        SignedIn session;
        SessionStore &store = session.rig.store;
        AccountMenu account(&store, &session.cache);
        // Runs a menu entry and waits until the session it starts is ready again, its requests done.
        const auto settles = [&store](QAction *action) {
            // Created before the trigger, so that a phase change sent during the click itself is
            // counted.
            QSignalSpy phases(&store, &SessionStore::phaseChanged);
            action->trigger();
            // The store is still ready when the entry is clicked, so asking for the phase alone
            // could succeed before anything has happened. Two changes mean that it has left ready
            // and come back.
            return QTest::qWaitFor([&] { return phases.count() >= 2 && store.phase().kind == SessionStore::Phase::ready; });
        };

        QVERIFY(settles(submenu(account.menu(), "Switch organization")->actions().first()));
        QCOMPARE(store.context()->organization.id, "o2");
        // The menu follows: o1 is now the one to switch to.
        QCOMPARE(entryTexts(submenu(account.menu(), "Switch organization")), QStringList {"Organization o1"});

        QVERIFY(settles(entry(account.menu(), "Switch to Person u3")));
        QCOMPARE(store.user()->id, "u3");
        QCOMPARE(account.accessibleName(), "Account, Person u3");
        QVERIFY(entry(account.menu(), "Switch to Person u1"));
        // u3 is in one organization only.
        QVERIFY(!submenu(account.menu(), "Switch organization"));

        // Starting to add an account does not end the current session; the sign-out below still
        // applies to u3.
        entry(account.menu(), "Add another account…")->trigger();
        QVERIFY(store.addingAccount());

        // Other accounts are still stored, so signing out leads to ready again with one of them,
        // and not to the signed-out phase.
        QVERIFY(settles(entry(account.menu(), "Sign out")));
        QVERIFY(!session.rig.storedIds().contains("u3"));
        QVERIFY(store.user()->id != "u3");
    }

    void signOutIsDisabledWhileItRuns()
    {
        SignedIn session;
        SessionStore &store = session.rig.store;
        AccountMenu account(&store, &session.cache);
        // Holds back just the logout request, which keeps the sign-out unfinished for as long as
        // the test needs to look at the menu.
        session.rig.transport->hold = [](const HTTPRequest &request) {
            return request.url.path().endsWith("/auth/logout");
        };
        QAction *signOut = entry(account.menu(), "Sign out");
        QVERIFY(signOut->isEnabled());
        signOut->trigger();
        QTRY_COMPARE(session.rig.transport->held(), 1);
        QVERIFY(!signOut->isEnabled());
        // Pressed again: nothing more happens.
        signOut->trigger();
        // A disabled action ignores trigger(). The turn of the event loop gives a second request,
        // if one were sent after all, the chance to be counted.
        QTest::qWait(0);
        QCOMPARE(session.rig.transport->held(), 1);

        // Cleared before the release, so that the requests of the session that follows are not
        // held back.
        session.rig.transport->hold = {};
        session.rig.transport->release();
        QTRY_COMPARE(store.phase().kind, SessionStore::Phase::ready);
        QTRY_COMPARE(store.user()->id, "u2");
        QCOMPARE(session.rig.storedIds(), QStringList({"u2", "u3"}));
        // Looked up again, so that the check doesn't depend on the earlier action still being part
        // of the menu.
        QVERIFY(entry(account.menu(), "Sign out")->isEnabled());
    }

    // Nothing is stored in this rig, so the restore ends signed out. The menu then begins with a
    // separator, because the name, address and organization lines are left out, and the accessible
    // name keeps its prefix with nothing after it.
    void signedOutShowsThePersonSymbol()
    {
        SessionRig rig;
        awaitTask(rig.store.restore());
        QCOMPARE(rig.store.phase().kind, SessionStore::Phase::signedOut);
        ImageCache cache;
        AccountMenu account(&rig.store, &cache);
        QCOMPARE(account.property("symbol").toString(), "person.crop.circle");
        QCOMPARE(account.accessibleName(), "Account, ");
        QVERIFY(!account.avatar());
        QCOMPARE(entryTexts(account.menu()).first(), "-");
        QVERIFY(!submenu(account.menu(), "Switch organization"));
    }

    // An organization is written as "id:status", or just "id" for one without a status. An empty
    // current stands for no context.
    void switchableOrganizations_data()
    {
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("offered");
        QTest::newRow("one organization") << QStringList {"o1"} << "o1" << QStringList {};
        // o1 drops out as the current one, o2 for its status, and o4 because "Active" with a
        // capital is not taken as "active". That leaves o3.
        QTest::newRow("not active is never offered")
            << QStringList {"o1", "o2:pending", "o3:active", "o4:Active"} << "o1" << QStringList {"o3"};
        // Without a context nothing is left out as current: o1 has no status and o2 is active, so
        // both are offered, while the status "x" rules out o3.
        QTest::newRow("no context offers every usable one") << QStringList {"o1", "o2:active", "o3:x"} << ""
                                                            << QStringList {"o1", "o2"};
    }

    void switchableOrganizations()
    {
        QFETCH(QStringList, listed);
        QFETCH(QString, current);
        QFETCH(QStringList, offered);
        QList<Organization> organizations;
        for (const QString &spec : listed) {
            // "o2:active" splits into two parts, "o1" into one, which then gives an organization
            // without a status.
            const QStringList parts = spec.split(':');
            organizations << FakeServer::organization(parts[0], parts.size() > 1 ? std::optional(parts[1])
                                                                                  : std::nullopt);
        }
        std::optional<OrganizationContext> context;
        if (!current.isEmpty())
            context = OrganizationContext {FakeServer::organization(current), {"member"}, {}};
        QStringList ids;
        for (const Organization &organization : AccountMenu::switchable(organizations, context))
            ids << organization.id;
        QCOMPARE(ids, offered);
    }

    void avatarLoadsThePhotoOnlyForAPath()
    {
        SignedIn session;
        QStringList fetched;
        QImage photo(8, 8, QImage::Format_ARGB32);
        photo.fill(Qt::red);
        // Stands in for the network: it notes the address and answers with real PNG bytes, so that
        // the cache has something it can decode. The list and the photo are captured by reference
        // and are declared before the cache, so they outlive it.
        ImageCache cache([&fetched, &photo](QString url) -> QCoro::Task<QByteArray> {
            fetched << url;
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            photo.save(&buffer, "PNG");
            co_return bytes;
        });

        AccountAvatar empty("Ada Lovelace", QString(), PresenceState::online, &session.rig.store, &cache);
        // Lets the event loop run once, so that a load started by mistake would have been noted.
        QTest::qWait(0);
        QVERIFY(fetched.isEmpty());
        QVERIFY(empty.photo().isNull());
        QVERIFY(empty.initials());
        QCOMPARE(empty.initials()->status(), std::optional(PresenceState::online));

        AccountAvatar pictured("Ada Lovelace", "/files/ada.png", std::nullopt, &session.rig.store, &cache);
        QTRY_VERIFY(!pictured.photo().isNull());
        // The cache is asked for the complete address, put together from the server's base and the
        // path.
        QCOMPARE(fetched, QStringList {"https://api.test/files/ada.png"});
        QVERIFY(!pictured.initials());
        // An empty path again shows the initials.
        pictured.setPath(QString());
        QVERIFY(pictured.photo().isNull());
        QVERIFY(pictured.initials());
        QCOMPARE(fetched.size(), 1);
    }

    void roundPicture()
    {
        // Twice as wide as high: green and blue quarters at the sides, red in the middle.
        QImage picture(40, 20, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        // The temporary painter ends with the statement, so the picture is no longer being painted
        // on when it is read below.
        QPainter(&picture).fillRect(0, 0, 10, 20, Qt::green);
        QPainter(&picture).fillRect(30, 0, 10, 20, Qt::blue);
        const QPalette palette = Theme::lightPalette();
        // The image has the size of the whole widget for an avatar of 22. It is made transparent
        // first because a new QImage has undefined content, and the corner checks rely on
        // untouched pixels having alpha 0.
        const auto render = [&](std::optional<PresenceState> status) {
            QImage image(Avatar::geometry(22, true).widget, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            AccountAvatar::paintRound(painter, picture, status, 22, palette);
            return image;
        };

        // 40 by 20 scaled to a height of 22 becomes 44 by 22, and centring cuts 11 columns from
        // each side. The green and blue strips, 10 columns before and 11 after scaling, are just
        // gone. The row check leaves out columns 0 and 21, where the circle's edge runs.
        const QImage plain = render(std::nullopt);
        // Scaled to the height and centred: the sides are cut off, the corners are outside the circle.
        for (int x = 1; x < 21; ++x)
            QCOMPARE(plain.pixelColor(x, 11), QColor(Qt::red));
        QCOMPARE(plain.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(plain.pixelColor(21, 21).alpha(), 0);

        // The dot: 8 points where the initials have theirs, at the circle's bottom-right edge, on a
        // window-coloured ring.
        const Avatar::Geometry shape = Avatar::geometry(22, true);
        QCOMPARE(shape.dot.size(), QSizeF(8, 8));
        // One pixel up and left of the middle. In a dot of 8 with a ring of 2 the hollow part is 4
        // wide, so this pixel lies inside it as well as inside a filled dot.
        const QPoint centre = shape.dot.center().toPoint() - QPoint(1, 1);
        // Allows for smoothing where the ring meets the picture; pixels well inside a shape are
        // compared exactly instead.
        const auto near = [](const QColor &a, const QColor &b) {
            return qAbs(a.red() - b.red()) <= 16 && qAbs(a.green() - b.green()) <= 16 && qAbs(a.blue() - b.blue()) <= 16;
        };
        const QImage online = render(PresenceState::online);
        QCOMPARE(online.pixelColor(centre), Theme::color(Theme::SystemColor::green, palette));
        QVERIFY(near(online.pixelColor(int(shape.dotBackdrop.left()), centre.y()), palette.color(QPalette::Window)));
        const QImage offline = render(PresenceState::offline);
        // Offline is a hollow grey ring of 2 points, not a filled disc.
        QCOMPARE(offline.pixelColor(centre), palette.color(QPalette::Window));
        // One pixel below the dot's top edge, which is still within the ring's 2 points.
        QCOMPARE(offline.pixelColor(centre.x(), int(shape.dot.top()) + 1), Theme::color(Theme::SystemColor::gray, palette));

        // The icon draws at any size it is asked for.
        const QIcon icon = AccountAvatar::round(picture, std::nullopt, 22);
        QCOMPARE(icon.pixmap(QSize(44, 44)).toImage().pixelColor(22, 22), QColor(Qt::red));
    }
};

// The class is declared in this source file and not in a header, so its moc output is included
// below; without it the Q_OBJECT class would not link.
IVRA_TEST(TestAccountMenu)
#include "tst_accountmenu.moc"
