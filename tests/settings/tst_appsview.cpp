/*
 * Drives the apps page over a restored session and a fake server, checking which tiles show, how
 * searching narrows them, and how apps open and close by click, key press or posted notice. A test
 * first gives AppsRig its permissions, then signs in, then builds the view, because the fake
 * server reads the permissions when the session asks for its organization. The free helper
 * functions read the page back through object names and visibility, so the tests compare what a
 * user would see. The last tests handle AppTile and AppGrid on their own, with no session.
 */
#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include "documents/DocumentsScreen.h"
#include "settings/AppTile.h"
#include "settings/AppsView.h"
#include "settings/AutomationNotices.h"
#include "support/SessionRig.h"
#include "support/TestMain.h"
#include "support/Wait.h"

namespace {

// A signed-in session whose organizations grant the permissions the test gives them.
struct AppsRig {
    SessionRig session;
    QHash<QString, QStringList> permissions;  // organization id -> permissions

    AppsRig()
    {
        // Ada belongs to both organizations, so a test can switch from o1 to o2 within one
        // session.
        session.server.addUser("ada", {FakeServer::organization("o1"), FakeServer::organization("o2")});
        // The lambda keeps a pointer to this rig and looks permissions up on each request, so
        // entries inserted after construction still count. It also means a rig must stay where it
        // was built.
        session.server.override = [this](const HTTPRequest &request) -> std::optional<HTTPReply> {
            if (request.url.path() != "/api/v1/organizations/current")
                return std::nullopt;
            // The organization comes from a header, not the path: the same URL answers for o1 or
            // o2 depending on who is asking.
            const QString id = QString::fromUtf8(request.header("x-ivra-org"));
            // An organization without an entry gets no reply from here, while one with an empty
            // list is answered and grants nothing.
            if (!permissions.contains(id))
                return std::nullopt;
            return FakeServer::data(QJsonObject {{"organization", JSON::write(FakeServer::organization(id))},
                                                 {"membership", QJsonObject {{"kind", "member"}}},
                                                 {"permissions", QJsonArray::fromStringList(permissions.value(id))}});
        };
    }

    // Signs ada in to `organization` (none: no organization chosen).
    void signIn(const std::optional<QString> &organization)
    {
        // Sign-in goes through a stored vault state that the session restores, with no login step.
        // The wait matters: the view is built right afterwards and the tests read its tiles at
        // once.
        VaultState state;
        state.activeUserId = "ada";
        state.accounts << session.account("ada", organization);
        session.setStored(state);
        TestSupport::awaitTask(session.store.restore());
    }

    // The page is really shown, since listShown and the isVisible checks are false for anything in
    // a hidden window. The view works on a pointer to the rig's store, so tests declare the rig
    // first and the view is destroyed before it.
    std::unique_ptr<AppsView> view()
    {
        auto made = std::make_unique<AppsView>(&session.store);
        made->resize(800, 600);
        made->show();
        return made;
    }
};

QList<AppTile *> tiles(QWidget *view)
{
    // Tiles can exist while hidden, so finding one is not enough. isVisibleTo asks whether the
    // tile would show with the view, which keeps the result independent of the window's own state.
    // The order found is kept, so comparing keys also checks the order of the tiles.
    QList<AppTile *> shown;
    for (AppTile *tile : view->findChildren<AppTile *>())
        if (tile->isVisibleTo(view))
            shown << tile;
    return shown;
}

QStringList tileKeys(QWidget *view)
{
    QStringList keys;
    for (const AppTile *tile : tiles(view))
        keys << tile->app().key;
    return keys;
}

QStringList groupTitles(QWidget *view)
{
    // Hidden titles are skipped as in tiles(), so a title left standing over no tiles would be
    // noticed.
    QStringList titles;
    for (const QLabel *label : view->findChildren<QLabel *>(QStringLiteral("groupTitle")))
        if (label->isVisibleTo(view))
            titles << label->text();
    return titles;
}

// The no-match text, or nothing while tiles show.
QString noMatch(QWidget *view)
{
    // A missing label and a hidden one both give a null string, which QCOMPARE treats as equal to
    // an empty one.
    const QLabel *label = view->findChild<QLabel *>(QStringLiteral("noMatch"));
    return label && label->isVisibleTo(view) ? label->text() : QString();
}

AppTile *tile(QWidget *view, const QString &key)
{
    // The lookup is by object name and ignores visibility, so it can return a tile that a search
    // has hidden. An unknown key ends the whole run with its name instead of passing a null widget
    // to a click.
    auto *found = view->findChild<AppTile *>(QStringLiteral("tile-") + key);
    if (!found)
        qFatal("no tile %s", qPrintable(key));
    return found;
}

// The title of an app's title page; for an app with a screen of its own, that screen's name.
QString screenTitle(const AppsView &view)
{
    // No open screen gives an empty title, which is how the notice test's rows say that the tiles
    // should show.
    if (!view.screen())
        return QString();
    const QLabel *title = view.screen()->findChild<QLabel *>(QStringLiteral("appTitle"));
    return title ? title->text() : view.screen()->objectName();
}

bool listShown(const AppsView &view)
{
    // Both halves are needed: the list must be on screen and no app may be open. While the view
    // itself is hidden this is false.
    return view.findChild<QWidget *>(QStringLiteral("appsList"))->isVisible() && !view.screen();
}

const QString noneOpen = QStringLiteral("None of these apps are open to you in this organization.");

} // namespace

// Each slot ending in _data fills the table for the slot of the same name, which then runs once
// per row. Tests that need a session build their own rig, so permissions and open apps do not
// carry over.
class TestAppsView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tilesFollowTheOrganizationsPermissions_data()
    {
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("text");
        QTest::newRow("vault only") << QStringList {"vault.use"} << QStringList {"vault"} << QString();
        // One permission can open several apps: office.use gives three tiles, while messaging.use
        // adds none.
        QTest::newRow("office") << QStringList {"office.use", "messaging.use"}
                                << QStringList {"sheets", "writer", "slides"} << QString();
        QTest::newRow("everything") << QStringList {"notebook.use", "documents.use", "office.use", "vault.use"}
                                    << QStringList {"notebook", "documents", "sheets", "writer", "slides", "vault"}
                                    << QString();
        QTest::newRow("none of the catalogue's") << QStringList {"messaging.use"} << QStringList() << noneOpen;
    }
    void tilesFollowTheOrganizationsPermissions()
    {
        QFETCH(QStringList, permissions);
        QFETCH(QStringList, keys);
        QFETCH(QString, text);
        AppsRig rig;
        rig.permissions.insert("o1", permissions);
        rig.signIn(QStringLiteral("o1"));
        auto view = rig.view();
        QCOMPARE(tileKeys(view.get()), keys);
        // The group title goes away with its last tile, so an empty page shows only the message.
        QCOMPARE(groupTitles(view.get()), keys.isEmpty() ? QStringList() : QStringList {"COLLABORATION"});
        QCOMPARE(noMatch(view.get()), text);
        // Every catalogue app has a screen, so every tile can be opened.
        for (const AppTile *shown : tiles(view.get())) {
            QVERIFY(shown->isEnabled());
            QCOMPARE(shown->toolTip(), QStringLiteral("Open ") + shown->app().label);
            QCOMPARE(shown->accessibleName(), shown->app().label);
        }
    }

    void withoutAnOrganizationNothingIsOpen()
    {
        AppsRig rig;
        // No permissions are inserted for o1, because an entry would make the rig's override
        // answer with an organization.
        rig.session.server.nullContext = true;
        rig.signIn(QStringLiteral("o1"));
        // These two checks pin the starting point: the user is signed in and only the organization
        // is missing, so the empty page cannot come from a failed sign-in.
        QVERIFY(rig.session.store.user());
        QVERIFY(!rig.session.store.context());
        auto view = rig.view();
        QVERIFY(tileKeys(view.get()).isEmpty());
        QCOMPARE(noMatch(view.get()), noneOpen);
    }

    void tilesChangeWithTheOrganizationAndAnOpenAppStays()
    {
        AppsRig rig;
        rig.permissions.insert("o1", {"office.use"});
        // The permissions are listed vault first, yet the tiles are expected as documents, vault:
        // the catalogue sets the order, not the server's list.
        rig.permissions.insert("o2", {"vault.use", "documents.use"});
        rig.signIn(QStringLiteral("o1"));
        auto view = rig.view();
        QCOMPARE(tileKeys(view.get()), (QStringList {"sheets", "writer", "slides"}));

        // The same view is kept across the switch, so the new tiles show that it follows the store
        // by itself.
        TestSupport::awaitTask(rig.session.store.selectOrganization("o2"));
        QCOMPARE(rig.session.store.context()->organization.id, QStringLiteral("o2"));
        QCOMPARE(tileKeys(view.get()), (QStringList {"documents", "vault"}));

        QTest::mouseClick(tile(view.get(), "vault"), Qt::LeftButton);
        // QPointer turns null if the screen is deleted, which a plain pointer would not reveal.
        QPointer<QWidget> vault = view->screen();
        // o1 grants only office.use, so the vault tile is gone after this switch, but the vault
        // screen already open must survive.
        TestSupport::awaitTask(rig.session.store.selectOrganization("o1"));
        QCOMPARE(view->screen(), vault.data());
        // Had the screen been deleted and closed, the comparison above would still pass with null
        // on both sides; this rules that out.
        QVERIFY(vault);
    }

    void searchNarrowsTheTilesLive_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("text");
        const QStringList everything {"notebook", "documents", "sheets", "writer", "slides", "vault"};
        QTest::newRow("label part") << "wri" << QStringList {"writer"} << QString();
        // The text matches the category, whatever its case, so all six apps stay.
        QTest::newRow("category") << "COLLAB" << everything << QString();
        // Blank input counts as no search at all, not as a text that nothing matches.
        QTest::newRow("spaces only") << "    " << everything << QString();
        // Only what the user can read is searched. The sheets app is granted here, but its key
        // does not make it a match.
        QTest::newRow("the key is no label") << "sheets" << QStringList()
                                             << QStringLiteral("No app matches “sheets”. Check the spelling.");
        QTest::newRow("quoted without its spaces") << "  \tspreadsheet  " << QStringList()
                                                   << QStringLiteral("No app matches “spreadsheet”. Check the spelling.");
    }
    void searchNarrowsTheTilesLive()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, keys);
        QFETCH(QString, text);
        AppsRig rig;
        rig.permissions.insert("o1", {"notebook.use", "documents.use", "office.use", "vault.use"});
        rig.signIn(QStringLiteral("o1"));
        auto view = rig.view();
        auto *search = view->findChild<QLineEdit *>(QStringLiteral("search"));
        QCOMPARE(search->placeholderText(), QStringLiteral("Search apps"));
        QCOMPARE(search->accessibleName(), QStringLiteral("Search apps"));
        search->setFocus();
        QTest::keyClicks(search, query);
        QCOMPARE(tileKeys(view.get()), keys);
        QCOMPARE(noMatch(view.get()), text);

        // Emptying the field must undo the filter completely: all six granted apps return and the
        // message goes.
        search->clear();
        QCOMPARE(tileKeys(view.get()).size(), 6);
        QCOMPARE(noMatch(view.get()), QString());
    }

    void aTileOpensItsScreenAndBackReturnsToTheTiles()
    {
        AppsRig rig;
        rig.permissions.insert("o1", {"documents.use", "office.use"});
        rig.signIn(QStringLiteral("o1"));
        auto view = rig.view();
        // The filter is set before opening an app so that the way back can be checked to keep it.
        view->setQuery(QStringLiteral("wri"));
        QCOMPARE(tileKeys(view.get()), QStringList {"writer"});

        QTest::mouseClick(tile(view.get(), "writer"), Qt::LeftButton);
        QCOMPARE(view->open(), std::optional<QString>("writer"));
        QVERIFY(view->screen() && view->screen()->isVisible());
        QCOMPARE(screenTitle(*view), QStringLiteral("writerScreen"));
        // The button is looked up once and clicked again after another app has opened, so it has
        // to belong to the page and outlive the screens.
        auto *back = view->findChild<QToolButton *>(QStringLiteral("back"));
        QVERIFY(back->isVisible());
        QCOMPARE(back->text(), QStringLiteral("Apps"));
        QCOMPARE(back->property("symbol").toString(), QStringLiteral("chevron.left"));
        QVERIFY(!view->findChild<QWidget *>(QStringLiteral("appsList"))->isVisible());

        QPointer<QWidget> writer = view->screen();
        QTest::mouseClick(back, Qt::LeftButton);
        QVERIFY(listShown(*view));
        QVERIFY(!writer);  // the screen left the window
        QCOMPARE(view->open(), std::nullopt);
        QCOMPARE(view->query(), QStringLiteral("wri"));
        QCOMPARE(tileKeys(view.get()), QStringList {"writer"});
        // With "wri" still in place the documents tile would be hidden, so the filter is cleared
        // before that tile is clicked.
        view->setQuery(QString());

        // Documents opens the documents app itself, each time a new one.
        QTest::mouseClick(tile(view.get(), "documents"), Qt::LeftButton);
        QPointer<QWidget> first = view->screen();
        QVERIFY(qobject_cast<DocumentsScreen *>(first.data()));
        QTest::mouseClick(back, Qt::LeftButton);
        // Return on a tile opens it just as a click does.
        QTest::keyClick(tile(view.get(), "documents"), Qt::Key_Return);
        QVERIFY(qobject_cast<DocumentsScreen *>(view->screen()));
        // The first documents screen is gone, so the one now open was newly made and not brought
        // back.
        QVERIFY(!first);
    }

    void theAutomationNoticeOpensAnAppByKey_data()
    {
        QTest::addColumn<QVariant>("object");
        QTest::addColumn<QString>("title");  // empty: the tiles show
        // Only office.use is granted in this test, so vault has no tile here. The notice opens it
        // by key all the same.
        QTest::newRow("vault, not among the tiles") << QVariant(QStringLiteral("vault")) << "vaultScreen";
        QTest::newRow("show") << QVariant(QStringLiteral("slides")) << "showScreen";
        QTest::newRow("no object") << QVariant() << QString();
        QTest::newRow("not a text") << QVariant(42) << QString();
        QTest::newRow("unknown key") << QVariant(QStringLiteral("mail")) << QString();
        QTest::newRow("empty key") << QVariant(QString()) << QString();
    }
    void theAutomationNoticeOpensAnAppByKey()
    {
        QFETCH(QVariant, object);
        QFETCH(QString, title);
        AppsRig rig;
        rig.permissions.insert("o1", {"office.use"});
        rig.signIn(QStringLiteral("o1"));
        auto view = rig.view();
        QCOMPARE(AppsView::automationOpenApp(), QStringLiteral("com.ivra.connect.automation.app"));
        AutomationNotices *center = AutomationNotices::instance();

        // Another notice leaves the page alone.
        center->post(QStringLiteral("com.ivra.connect.automation.other"), QStringLiteral("vault"));
        QVERIFY(listShown(*view));

        // From an opened app, each notice puts the page where its object says.
        center->post(AppsView::automationOpenApp(), QStringLiteral("writer"));
        QCOMPARE(screenTitle(*view), QStringLiteral("writerScreen"));
        // Starting from the writer screen makes the bad objects meaningful: for 42 the title must
        // go from writerScreen to empty, so the notice closes the open app and does not merely get
        // ignored.
        center->post(AppsView::automationOpenApp(), object);
        QCOMPARE(screenTitle(*view), title);
        QCOMPARE(listShown(*view), title.isEmpty());

        // Off screen the page does not listen.
        view->setOpen(std::nullopt);
        // The app was closed first, so a screen found after the next post could only have come
        // from that notice.
        view->hide();
        center->post(AppsView::automationOpenApp(), QStringLiteral("vault"));
        QVERIFY(!view->screen());
        view->show();
        center->post(AppsView::automationOpenApp(), QStringLiteral("vault"));
        QCOMPARE(screenTitle(*view), QStringLiteral("vaultScreen"));
    }

    void aTileWithoutAScreenIsComingSoon()
    {
        // Every catalogue app has a screen, so a made-up entry is needed to reach the coming-soon
        // state. The tile's second argument decides between the two.
        const IVRAApp app {"mail", "Mail", QStringLiteral("Collaboration"), {"mail.use"}, "envelope"};
        AppTile soon(app, false);
        AppTile ready(app, true);
        int clicks = 0;
        connect(&soon, &AppTile::clicked, this, [&] { ++clicks; });
        soon.resize(220, soon.sizeHint().height());
        soon.show();
        QVERIFY(!soon.isEnabled());
        QCOMPARE(soon.toolTip(), QStringLiteral("Mail is coming soon"));
        QCOMPARE(soon.accessibleName(), QStringLiteral("Mail, coming soon"));
        QCOMPARE(ready.toolTip(), QStringLiteral("Open Mail"));
        QCOMPARE(soon.property("symbol").toString(), QStringLiteral("envelope"));
        QTest::mouseClick(&soon, Qt::LeftButton);
        QCOMPARE(clicks, 0);
        // "Coming soon" sits under the label, inside the tile.
        const AppTile::Parts parts = soon.parts(soon.size());
        QVERIFY(!parts.note.isEmpty());
        // QRect's bottom is the last row inside the rectangle, so a greater top means the two do
        // not overlap.
        QVERIFY(parts.note.top() > parts.label.bottom());
        QVERIFY(soon.rect().contains(parts.note));
        // The ready tile is measured at the other tile's size, so its empty note comes from being
        // ready and not from a lack of room.
        QVERIFY(ready.parts(soon.size()).note.isEmpty());

        // Only a ready tile brightens under the pointer.
        for (AppTile *shown : {&soon, &ready}) {
            // The events are sent straight to the tiles, which leaves the real pointer out of it
            // and works for the ready tile too, though it is never shown.
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QApplication::sendEvent(shown, &enter);
            QCOMPARE(shown->plateOpacity(), shown == &ready ? 0.06 : 0.025);
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(shown, &leave);
            QCOMPARE(shown->plateOpacity(), 0.025);
        }
    }

    void theGridFlowsWithTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        // A width too small for one column still gives one, never zero, which would also break the
        // row count worked out below.
        QTest::newRow("narrower than a column") << 120 << 1;
        QTest::newRow("one column") << 367 << 1;
        // The boundary case: 368 just fits two columns with their gap, and one pixel less falls
        // back to one.
        QTest::newRow("two columns and their gap") << 368 << 2;
        QTest::newRow("three") << 600 << 3;
        QTest::newRow("wide") << 1200 << 6;
    }
    void theGridFlowsWithTheWidth()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QCOMPARE(AppGrid::columns(width), columns);

        AppGrid grid;
        QList<AppTile *> placed;
        for (const IVRAApp &app : IVRAApps::all()) {
            placed << new AppTile(app, true);
            grid.addTile(placed.last());
        }
        const int height = grid.heightForWidth(width);
        grid.resize(width, height);
        grid.show();
        // Six apps divided by the columns, rounded up: two columns give (6 + 2 - 1) / 2 = 3 rows,
        // so the height is three tiles and two gaps.
        const int rows = (6 + columns - 1) / columns;
        const int tileHeight = placed.first()->height();
        QCOMPARE(height, rows * tileHeight + (rows - 1) * AppGrid::gap);
        // The columns fill the width; tiles keep catalogue order along the rows.
        QVERIFY(placed.first()->x() == 0);
        // QRect's right is the last pixel inside, hence the + 1. Sharing the width in whole pixels
        // can leave a remainder smaller than the number of columns, so three columns may miss the
        // edge by up to two pixels.
        QVERIFY(qAbs(placed.at(columns - 1)->geometry().right() + 1 - width) < columns);
        // With six columns everything fits in one row and index 6 would be past the end. Otherwise
        // this index is the first tile of the second row.
        if (columns < 6)
            QCOMPARE(placed.at(columns)->pos(), QPoint(0, tileHeight + AppGrid::gap));
    }
};

IVRA_TEST(TestAppsView)
#include "tst_appsview.moc"
