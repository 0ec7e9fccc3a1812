// The vault screen over a fake server: one content per signed-in user, the phase switch, the list
// (search, folders, rows, "Nothing matches."), the broken items and their actions, the item pane
// (placeholders, editors, the selection rule), the notice bar and banner, the master-password
// sheet, and what survives a lock.
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "support/SessionRig.h"
#include "support/TestMain.h"
#include "VaultRig.h"
#include "vault/ChangeMasterPassword.h"
#include "vault/FinishSharing.h"
#include "vault/VaultContent.h"
#include "vault/VaultItemPane.h"
#include "vault/VaultScreen.h"
#include "vault/VaultSetup.h"
#include "vault/VaultSidebar.h"
#include "vault/VaultUnlock.h"
#include "viewkit/ConfirmingButton.h"
#include "viewkit/ErrorText.h"
#include "viewkit/SearchField.h"
#include "viewkit/Theme.h"

using TestSupport::awaitTask;
using VaultTests::StoreRig;
using Shows = VaultItemPane::Shows;

namespace {

// The fixture items are made for this key, and ContentRig::open serves the profile of the same
// userKeys(). Items made for another key would not open after the unlock.
QString screenUserKey()
{
    return VaultTests::userKeys().keys.publicKey;
}

// The url is set afterwards because secretNamed is given only the name, folder and username.
VaultSecret screenSecret(const QString &name, const QString &folder = {}, const QString &username = {},
                   const QString &url = {})
{
    VaultSecret made = VaultTests::secretNamed(name, folder, username);
    made.url = url;
    return made;
}

// An item whose content no longer opens with its key.
QJsonObject screenBroken(const QString &id, const QString &permission)
{
    QJsonObject item = VaultTests::itemJson(id, screenSecret(QStringLiteral("Lost")), screenUserKey(), permission);
    // The dereference relies on itemJson having produced valid base64.
    QByteArray bytes = *VaultCrypto::fromBase64(item["ciphertext"].toString());
    // Flips the lowest bit of the first byte, so 0x41 would become 0x40. Length and encoding stay
    // valid, which means the item still reads as a record and fails only when it is decrypted.
    bytes[0] = char(bytes[0] ^ 1);
    item["ciphertext"] = VaultCrypto::base64(bytes);
    // An item that is not the user's own needs another owner, whose name the broken section shows
    // as "Shared by Grace Hopper".
    if (permission != u"owner")
        item["owner"] = QJsonObject {{"id", "user-grace"}, {"name", "Grace Hopper"}};
    return item;
}

// Lets queued calls and deferred deletions run.
void screenFlush()
{
    QCoreApplication::processEvents();
    // processEvents alone does not carry out deleteLater calls made outside a running event loop.
    // Without this line the checks that a QPointer has become null could fail; a null receiver
    // covers the objects of this thread.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A content that owns the rig's store.
struct ContentRig {
    // Must stay the first member: members are initialised in the order they are declared, and both
    // of the others depend on the rig's store.
    StoreRig rig;
    // A plain pointer for the tests' convenience. The content owns the store, so this pointer is
    // valid only until the content is reset.
    VaultStore *store;
    std::unique_ptr<VaultContent> content;

    // release() gives up the rig's ownership before the content takes the store over, so the store
    // is deleted once.
    ContentRig() : store(rig.store.release()), content(std::make_unique<VaultContent>(store))
    {
        content->resize(960, 640);
    }
    // The content is destroyed here, before the members go, so it never outlives the server and
    // transport it talks to. The transport is settled while the content still exists and again for
    // whatever closing it set off.
    ~ContentRig()
    {
        rig.transport->settle();
        content.reset();
        rig.transport->settle();
    }

    // Shown, which starts the store; true once it left loading.
    bool start()
    {
        content->show();
        // Loading ends asynchronously, so this runs the event loop until the phase changes. It
        // returns false if the phase is still loading when qWaitFor times out.
        return QTest::qWaitFor([this] { return store->phase() != VaultStore::Phase::loading; });
    }
    // Started with the user's profile and unlocked; true once the items are there.
    bool open()
    {
        // Set before start(), because showing the content is what asks for the profile. Without
        // one the setup form would appear and there would be nothing to unlock.
        rig.server.profile = VaultTests::profileJson(VaultTests::userKeys().profile());
        if (!start())
            return false;
        awaitTask(store->unlock(VaultTests::rigPassword));
        screenFlush();
        // An empty vault counts as open: items() then holds an empty list, which is different from
        // holding no value.
        return store->items().has_value() && content->sidebar() && content->pane();
    }
    void serve(std::initializer_list<QJsonObject> items)
    {
        // Replaces the whole list on the server. An open store keeps its old items until it loads
        // again, so tests that change the list later call load() themselves.
        rig.server.items = {};
        for (const QJsonObject &item : items)
            rig.server.items.append(item);
    }
    QJsonObject item(const QString &id, const VaultSecret &content, const QString &permission = QStringLiteral("owner"))
    {
        return VaultTests::itemJson(id, content, screenUserKey(), permission);
    }
    // Chooses a row as the user does.
    void click(const QString &id)
    {
        // An id that is not in the list gives -1, and setCurrentRow(-1) clears the current row
        // instead of choosing one.
        const int row = content->sidebar()->rowIds().indexOf(id);
        content->sidebar()->list()->setCurrentRow(row);
    }
};

} // namespace

// Most tests follow one path: build a ContentRig, fill its fake server, call open(), act on the
// widgets or the content, then compare what the sidebar, the pane and the store report. Each rig
// is local to its test, so no vault state carries over.
class TestVaultScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        Theme::apply(Theme::Scheme::light);
        // A failure in initTestCase stops the other tests from running, so missing user keys show
        // up here and not as many unrelated failures.
        QVERIFY(!screenUserKey().isEmpty());
    }

    // The content is made for the signed-in user and made anew for another one.
    void aContentPerSignedInUser()
    {
        SessionRig session;
        session.server.addUser("u1", {FakeServer::organization("o1")});
        session.server.addUser("u2", {FakeServer::organization("o1")});
        VaultScreen screen(&session.store);
        QVERIFY(!screen.content());

        // Two accounts are stored with u1 as the current one. Nothing is signed in until restore()
        // has run, which is why the screen had no content above.
        session.setStored({"u1", {session.account("u1", "o1"), session.account("u2", "o1")}});
        awaitTask(session.store.restore());
        QPointer<VaultContent> first = screen.content();
        QVERIFY(first);
        QCOMPARE(first->store().me(), QStringLiteral("u1"));
        // The screen is never shown in this test and the store starts only when its content is
        // shown, so the phase stays at loading.
        QCOMPARE(first->store().phase(), VaultStore::Phase::loading);

        awaitTask(session.store.switchAccount("u2"));
        // The QPointer becomes null only when its object is destroyed, so this proves that the
        // first user's content is gone and not merely hidden.
        QVERIFY(!first);
        QVERIFY(screen.content());
        QCOMPARE(screen.content()->store().me(), QStringLiteral("u2"));

        // Two accounts are stored, so it takes two sign-outs before no user is left.
        awaitTask(session.store.signOut());
        awaitTask(session.store.signOut());
        QVERIFY(!session.store.user());
        QVERIFY(!screen.content());
    }

    // The shown column holds the object name of the expected view. A failed profile request stays
    // on "vaultLoading", where the error takes the place of the progress label.
    void phaseSwitch_data()
    {
        QTest::addColumn<int>("profile");  // 0: none, 1: the user's, 2: the request fails
        QTest::addColumn<QString>("shown");
        QTest::newRow("no vault yet") << 0 << "vaultSetup";
        QTest::newRow("a vault") << 1 << "vaultUnlock";
        QTest::newRow("the profile fails") << 2 << "vaultLoading";
    }
    void phaseSwitch()
    {
        QFETCH(int, profile);
        QFETCH(QString, shown);
        ContentRig rig;
        // Checked before the content is shown, so this is the view it starts with, before any
        // answer has arrived.
        QCOMPARE(rig.content->phaseView()->objectName(), QStringLiteral("vaultLoading"));
        QCOMPARE(rig.content->phaseView()->findChild<QLabel *>("progressLabel")->text(), QStringLiteral("Opening your vault"));
        if (profile == 1)
            rig.rig.server.profile = VaultTests::profileJson(VaultTests::userKeys().profile());
        // The handler has to be in place before show(), which sends the first request. It returns
        // a value for each request, so here nothing reaches the fake's normal answers.
        if (profile == 2)
            rig.rig.server.other = [](const HTTPRequest &) {
                return std::optional(VaultTests::FakeVault::refusal(503, QStringLiteral("The vault is resting.")));
            };
        rig.content->show();
        QTRY_COMPARE(rig.content->phaseView()->objectName(), shown);
        if (profile == 2) {
            // In the failing case the view is named "vaultLoading" from the beginning, so the
            // comparison above passes at once. This wait is the one that lets the refusal arrive.
            QTRY_VERIFY(rig.content->phaseView()->findChild<ErrorText *>("problem"));
            QCOMPARE(rig.content->phaseView()->findChild<ErrorText *>("problem")->text(), QStringLiteral("The vault is resting."));
            QVERIFY(!rig.content->phaseView()->findChild<QLabel *>("progressLabel"));
        }
    }

    void placeholders_data()
    {
        QTest::addColumn<QList<QJsonObject>>("items");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("brokenShown");
        const QString choose = QStringLiteral("Choose an item");
        const QString pick = QStringLiteral("Pick something on the left to see it.");
        QTest::newRow("empty") << QList<QJsonObject>() << "Your vault is empty" << "Add your first password with New item."
                               << false;
        // A vault holding only an unreadable item is not treated as empty: the pane asks for a
        // choice, and the broken section is shown beside it.
        QTest::newRow("all broken") << QList<QJsonObject> {screenBroken("vit-1", "owner")} << choose << pick << true;
        QTest::newRow("items") << QList<QJsonObject> {VaultTests::itemJson("vit-1", screenSecret("Bank"), screenUserKey())} << choose
                               << pick << false;
    }
    void placeholders()
    {
        QFETCH(QList<QJsonObject>, items);
        QFETCH(QString, title);
        QFETCH(QString, line);
        QFETCH(bool, brokenShown);
        ContentRig rig;
        for (const QJsonObject &item : items)
            rig.rig.server.items.append(item);
        QVERIFY(rig.open());
        QCOMPARE(rig.content->pane()->shows(), Shows::placeholder);
        QCOMPARE(rig.content->pane()->placeholderTitle(), title);
        QCOMPARE(rig.content->pane()->placeholderLine(), line);
        VaultSidebar *sidebar = rig.content->sidebar();
        // isVisibleTo tells whether the widget would be visible if the content were, so the check
        // does not depend on the state of the window itself.
        QCOMPARE(sidebar->brokenSection()->isVisibleTo(rig.content.get()), brokenShown);
        // An empty list alone does not bring up this line; no search has been made here. The
        // folder picker stays hidden as well, because none of these items has a folder.
        QVERIFY(!sidebar->nothingMatches()->isVisibleTo(rig.content.get()));
        QVERIFY(!sidebar->folderPicker()->isVisibleTo(rig.content.get()));
    }

    // Until the items are decrypted the pane shows progress.
    void decryptingWhileItemsLoad()
    {
        ContentRig rig;
        rig.rig.server.profile = VaultTests::profileJson(VaultTests::userKeys().profile());
        QVERIFY(rig.start());
        // Set after start() so that the profile request goes through. Only paths ending in
        // /vault/items are held back, which stops the unlock halfway.
        rig.rig.transport->hold = [](const HTTPRequest &request) { return request.url.path().endsWith("/vault/items"); };
        QCoro::Task<> unlocking = rig.store->unlock(VaultTests::rigPassword);
        QTRY_VERIFY(rig.rig.transport->held() > 0);
        // The phase is already open while the items are still on their way, so the pane has to
        // tell these two states apart.
        QCOMPARE(rig.store->phase(), VaultStore::Phase::open);
        QCOMPARE(rig.content->pane()->shows(), Shows::decrypting);
        // Cleared before the release, so that later requests are not held in their turn.
        rig.rig.transport->hold = {};
        rig.rig.transport->release();
        // The unlock has to be finished before the rig goes. A task cannot be copied, hence the
        // move.
        awaitTask(std::move(unlocking));
        QCOMPARE(rig.content->pane()->shows(), Shows::placeholder);
    }

    void rows_data()
    {
        QTest::addColumn<VaultSecret>("content");
        QTest::addColumn<QString>("permission");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("shared");
        // The second line takes the username first, then the website, then a single space. This
        // row has both a username and a website, and the username wins.
        QTest::newRow("username") << screenSecret("bank", {}, "ada", "https://bank.test") << "owner" << "B" << "ada" << false;
        QTest::newRow("website") << screenSecret("Mail", {}, {}, "https://mail.test") << "edit" << "M" << "https://mail.test"
                                 << true;
        // Nothing to show gives " " and not an empty string. The shared flag follows the
        // permission: "view" and "edit" count as shared, "owner" does not.
        QTest::newRow("neither") << screenSecret("Wi-Fi") << "view" << "W" << " " << true;
        QTest::newRow("no name") << screenSecret("") << "owner" << "" << " " << false;
        QTest::newRow("a cluster") << screenSecret("e\u0301clair") << "owner" << "E\u0301" << " " << false;
    }
    void rows()
    {
        QFETCH(VaultSecret, content);
        QFETCH(QString, permission);
        QFETCH(QString, badge);
        QFETCH(QString, second);
        QFETCH(bool, shared);
        ContentRig rig;
        rig.serve({rig.item("vit-1", content, permission)});
        QVERIFY(rig.open());
        VaultItemRow *row = rig.content->sidebar()->row(0);
        QVERIFY(row);
        QCOMPARE(row->badge(), badge);
        QCOMPARE(row->name(), content.name);
        QCOMPARE(row->secondLine(), second);
        QCOMPARE(row->shared(), shared);
    }

    // The search narrows the list; when nothing is left, the line says so.
    void searchNarrowsTheList()
    {
        ContentRig rig;
        // Served as Bank, Airline, Mail and listed as Airline, Bank, Mail, so the list does not
        // simply keep the server's order.
        rig.serve({rig.item("vit-b", screenSecret("Bank", {}, "ada")), rig.item("vit-a", screenSecret("Airline", {}, "grace")),
                   rig.item("vit-m", screenSecret("Mail", {}, {}, "https://post.test"))});
        QVERIFY(rig.open());
        VaultSidebar *sidebar = rig.content->sidebar();
        QCOMPARE(sidebar->rowIds(), QStringList({"vit-a", "vit-b", "vit-m"}));

        QTest::keyClicks(sidebar->search(), "POST");
        QCOMPARE(rig.content->query(), QStringLiteral("POST"));
        QCOMPARE(sidebar->rowIds(), QStringList({"vit-m"}));
        QVERIFY(!sidebar->nothingMatches()->isVisibleTo(rig.content.get()));

        // The other direction: a query set on the content has to appear in the search field.
        rig.content->setQuery(QStringLiteral("zebra"));
        QCOMPARE(sidebar->search()->text(), QStringLiteral("zebra"));
        QVERIFY(sidebar->rowIds().isEmpty());
        QVERIFY(sidebar->nothingMatches()->isVisibleTo(rig.content.get()));
        QCOMPARE(sidebar->nothingMatches()->text(), QStringLiteral("Nothing matches."));
    }

    // A chosen folder that no item carries any longer gives way to all folders.
    void folderFallsBackWhenItGoes()
    {
        ContentRig rig;
        rig.serve({rig.item("vit-1", screenSecret("Bank", "Money")), rig.item("vit-2", screenSecret("Mail", "Work")),
                   rig.item("vit-3", screenSecret("Wiki", "Work"))});
        QVERIFY(rig.open());
        VaultSidebar *sidebar = rig.content->sidebar();
        QComboBox *picker = sidebar->folderPicker();
        QVERIFY(picker->isVisibleTo(rig.content.get()));
        // "All folders" plus Money and Work. Two items carry Work, but it is listed once.
        QCOMPARE(picker->count(), 3);
        QCOMPARE(picker->itemText(0), QStringLiteral("All folders"));
        QCOMPARE(picker->itemText(2), QStringLiteral("Work"));

        picker->setCurrentIndex(2);
        // QComboBox sends activated only when the user chooses, not for setCurrentIndex, so the
        // signal is sent by hand.
        Q_EMIT picker->activated(2);
        QCOMPARE(rig.content->folder(), QStringLiteral("Work"));
        QCOMPARE(sidebar->rowIds(), QStringList({"vit-2", "vit-3"}));

        // "Work" goes while another folder stays: the picker shows all folders again.
        rig.serve({rig.item("vit-1", screenSecret("Bank", "Money")), rig.item("vit-2", screenSecret("Mail"))});
        // Changing the server's list does nothing by itself; the reload is what makes the content
        // notice that the folder has gone.
        awaitTask(rig.store->load());
        // An empty folder name stands for all folders.
        QCOMPARE(rig.content->folder(), QString());
        QCOMPARE(picker->currentIndex(), 0);
        QCOMPARE(sidebar->rowIds(), QStringList({"vit-1", "vit-2"}));

        // The last folder goes: the picker hides and the list is not left empty.
        picker->setCurrentIndex(1);
        Q_EMIT picker->activated(1);
        QCOMPARE(sidebar->rowIds(), QStringList({"vit-1"}));
        rig.serve({rig.item("vit-1", screenSecret("Bank")), rig.item("vit-2", screenSecret("Mail"))});
        awaitTask(rig.store->load());
        QVERIFY(!picker->isVisibleTo(rig.content.get()));
        QCOMPARE(rig.content->folder(), QString());
        QCOMPARE(sidebar->rowIds(), QStringList({"vit-1", "vit-2"}));
        QVERIFY(!sidebar->nothingMatches()->isVisibleTo(rig.content.get()));
    }

    // The user's own item is deleted at its own path, while for a shared one only the user's key
    // is removed, under /my-key. The refused row asks and sends the same as the removal, and only
    // the answer differs.
    void brokenActions_data()
    {
        QTest::addColumn<QString>("permission");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("own, deleted") << "owner" << "Yours" << "Delete" << "Delete this item?"
                                      << "Its content can’t be decrypted. It is deleted for everyone it is shared with."
                                      << "Delete item" << "/vault/items/vit-x" << 200;
        QTest::newRow("shared, removed") << "view" << "Shared by Grace Hopper" << "Remove"
                                         << "Remove this item from your vault?"
                                         << "Grace Hopper keeps it and can share it with you again." << "Remove"
                                         << "/vault/items/vit-x/my-key" << 200;
        QTest::newRow("refused") << "edit" << "Shared by Grace Hopper" << "Remove" << "Remove this item from your vault?"
                                 << "Grace Hopper keeps it and can share it with you again." << "Remove"
                                 << "/vault/items/vit-x/my-key" << 500;
    }
    void brokenActions()
    {
        QFETCH(QString, permission);
        QFETCH(QString, owner);
        QFETCH(QString, title);
        QFETCH(QString, question);
        QFETCH(QString, message);
        QFETCH(QString, confirm);
        QFETCH(QString, path);
        QFETCH(int, status);
        ContentRig rig;
        rig.serve({screenBroken("vit-x", permission), rig.item("vit-1", screenSecret("Bank"))});
        rig.rig.server.other = [&](const HTTPRequest &request) -> std::optional<HTTPReply> {
            // Returning no value hands the request back to the fake server, so loading and
            // unlocking work as usual and only deletions are answered here.
            if (request.method != "DELETE")
                return std::nullopt;
            if (status != 200)
                return VaultTests::FakeVault::refusal(status, QStringLiteral("No."));
            // The item has to leave the server's list too, or the next load would bring it back.
            rig.serve({rig.item("vit-1", screenSecret("Bank"))});
            return VaultTests::FakeVault::reply(QJsonArray());
        };
        QVERIFY(rig.open());
        QWidget *section = rig.content->sidebar()->brokenSection();
        QCOMPARE(section->findChild<QLabel *>("owner-vit-x")->text(), owner);
        auto *button = section->findChild<ConfirmingButton *>("broken-vit-x");
        QVERIFY(button);
        QCOMPARE(button->text(), title);

        button->click();
        // The click returns while the question is still open, so the test can read the box and
        // answer it.
        QMessageBox *box = button->confirmation();
        QVERIFY(box);
        QCOMPARE(box->text(), question);
        QCOMPARE(box->informativeText(), message);
        QAbstractButton *yes = nullptr;
        // The button is looked up by its text, which checks the wording at the same time: a
        // different label leaves the pointer null and fails the next check.
        for (QAbstractButton *candidate : box->buttons())
            if (candidate->text() == confirm)
                yes = candidate;
        QVERIFY(yes);
        yes->click();
        QTRY_COMPARE(rig.rig.requestsTo("DELETE", path).size(), 1);
        // For the refused row the checks below already hold before the answer arrives, since the
        // item is still there. Settling and flushing first makes them look at the state after the
        // refusal.
        rig.rig.transport->settle();
        screenFlush();
        const bool gone = status == 200;
        QTRY_COMPARE(rig.store->broken().isEmpty(), gone);
        QCOMPARE(section->isVisibleTo(rig.content.get()), !gone);
        QCOMPARE(bool(section->findChild<ConfirmingButton *>("broken-vit-x")), !gone);
        // A failure is not reported.
        QVERIFY(!rig.content->sidebar()->problemText()->isVisibleTo(rig.content.get()));
    }

    // A chosen row is taken on the next turn of the event loop, in view mode, replacing an editor.
    void choosingARowShowsItsItem()
    {
        ContentRig rig;
        rig.serve({rig.item("vit-a", screenSecret("Airline")), rig.item("vit-b", screenSecret("Bank"))});
        QVERIFY(rig.open());
        rig.click("vit-a");
        // Right after the click nothing is selected yet, so tests that click a row have to wait
        // with QTRY before they use the selection.
        QCOMPARE(rig.content->selected(), std::nullopt);
        QTRY_COMPARE(rig.content->selected(), std::optional<QString>("vit-a"));
        QCOMPARE(rig.content->pane()->shows(), Shows::item);
        QCOMPARE(rig.content->pane()->itemId(), std::optional<QString>("vit-a"));

        rig.content->setMode(QStringLiteral("edit"));
        QCOMPARE(rig.content->pane()->shows(), Shows::editEditor);
        QCOMPARE(rig.content->pane()->editorTitle(), QStringLiteral("Edit Airline"));
        // The editor is handed the stored content of the selected item to start from.
        QCOMPARE(rig.content->pane()->editorStart().name, QStringLiteral("Airline"));

        // Choosing another row while editing drops the editor: the mode returns to "view" along
        // with the new selection.
        rig.click("vit-b");
        QTRY_COMPARE(rig.content->selected(), std::optional<QString>("vit-b"));
        QCOMPARE(rig.content->mode(), QStringLiteral("view"));
        QCOMPARE(rig.content->pane()->shows(), Shows::item);
        QCOMPARE(rig.content->pane()->itemId(), std::optional<QString>("vit-b"));

        // Gone after a reload: the placeholder, and the old id stays selected.
        rig.serve({rig.item("vit-a", screenSecret("Airline"))});
        // The selected id no longer belongs to an item, and the pane has to cope with that without
        // the selection being cleared.
        awaitTask(rig.store->load());
        QCOMPARE(rig.content->pane()->shows(), Shows::placeholder);
        QCOMPARE(rig.content->selected(), std::optional<QString>("vit-b"));
    }

    // "New item", then a save: the store creates it, the pane goes back to the placeholder and
    // the reloaded list holds the item. A failed save keeps the editor.
    void newItemSave()
    {
        ContentRig rig;
        rig.serve({rig.item("vit-a", screenSecret("Airline"))});
        // Captured by reference, so the same handler refuses the first save and accepts the second
        // once this is set to false.
        bool refuse = true;
        rig.rig.server.other = [&](const HTTPRequest &request) -> std::optional<HTTPReply> {
            if (request.method != "POST" || !request.url.path().endsWith("/vault/items"))
                return std::nullopt;
            if (refuse)
                return VaultTests::FakeVault::refusal(422, QStringLiteral("Too big."));
            // Only the frame of this item is used. Its three encrypted fields are replaced by
            // those from the request, so the row can read "Zoo" later only if the store encrypted
            // what was typed with a key the user can open.
            QJsonObject made = rig.item("vit-new", screenSecret("ignored"));
            const QJsonObject body = VaultTests::bodyOf(request);
            for (const char *key : {"ciphertext", "iv", "wrappedKey"})
                made[key] = body[key];
            rig.rig.server.items.append(made);
            return VaultTests::FakeVault::reply(QJsonArray());
        };
        QVERIFY(rig.open());
        rig.click("vit-a");
        QTRY_VERIFY(rig.content->selected());
        rig.content->phaseView()->findChild<QPushButton *>("newItem")->click();
        QCOMPARE(rig.content->mode(), QStringLiteral("new"));
        // Starting a new item clears the selection in the content as well as in the list, so no
        // row looks chosen beside the empty editor.
        QCOMPARE(rig.content->selected(), std::nullopt);
        QVERIFY(rig.content->sidebar()->list()->selectedItems().isEmpty());
        VaultItemPane *pane = rig.content->pane();
        QCOMPARE(pane->shows(), Shows::newEditor);
        QCOMPARE(pane->editorTitle(), QStringLiteral("New item"));
        QCOMPARE(pane->editorStart(), VaultSecret());

        const VaultSecret typed = screenSecret("Zoo", {}, "keeper");
        // editorSave() returns the function given to the editor, and the second call runs it. The
        // error has to come out of its task, so that whoever awaits the save learns of it.
        QVERIFY_THROWS_EXCEPTION(APIError, awaitTask(pane->editorSave()(typed)));
        QCOMPARE(rig.content->mode(), QStringLiteral("new"));
        QCOMPARE(pane->shows(), Shows::newEditor);

        refuse = false;
        awaitTask(pane->editorSave()(typed));
        screenFlush();
        QCOMPARE(rig.content->mode(), QStringLiteral("view"));
        QCOMPARE(rig.content->selected(), std::nullopt);
        QCOMPARE(pane->shows(), Shows::placeholder);
        // The new row appears without a load() in the test, so the save itself reloads the list.
        QCOMPARE(rig.content->sidebar()->rowIds(), QStringList({"vit-a", "vit-new"}));
        QCOMPARE(rig.content->sidebar()->row(1)->name(), QStringLiteral("Zoo"));

        // Cancel goes back to view mode as well.
        rig.content->newItem();
        // The first pair of brackets fetches the cancel function and the second runs it.
        pane->editorCancel()();
        QCOMPARE(rig.content->mode(), QStringLiteral("view"));
        QCOMPARE(pane->shows(), Shows::placeholder);
    }

    // Locking replaces everything by the unlock form; the view state stays, and after unlocking
    // the editor starts again from what is stored.
    void lockWhileEditing()
    {
        ContentRig rig;
        rig.serve({rig.item("vit-a", screenSecret("Airline", "Travel")), rig.item("vit-b", screenSecret("Bank", "Money"))});
        QVERIFY(rig.open());
        rig.click("vit-a");
        QTRY_VERIFY(rig.content->selected());
        rig.content->setQuery(QStringLiteral("air"));
        rig.content->setFolder(QStringLiteral("Travel"));
        rig.content->setMode(QStringLiteral("edit"));
        // Watches the editor through the lock, to show that it is destroyed and not just hidden.
        QPointer<QWidget> editor = rig.content->pane()->current();

        rig.content->phaseView()->findChild<QPushButton *>("lock")->click();
        screenFlush();
        QCOMPARE(rig.store->phase(), VaultStore::Phase::locked);
        QVERIFY(qobject_cast<VaultUnlock *>(rig.content->phaseView()));
        // Sidebar and pane go with the open view, so pointers taken before a lock must not be used
        // after it. The checks further down ask the content for them again.
        QVERIFY(!rig.content->sidebar());
        QVERIFY(!rig.content->pane());
        QVERIFY(!editor);
        QVERIFY(!rig.content->findChild<QPushButton *>("lock"));

        awaitTask(rig.store->unlock(VaultTests::rigPassword));
        screenFlush();
        // Selection, mode, query and folder are kept by the content, which outlives the views, and
        // the rebuilt sidebar and pane take them from there.
        QCOMPARE(rig.content->selected(), std::optional<QString>("vit-a"));
        QCOMPARE(rig.content->mode(), QStringLiteral("edit"));
        QCOMPARE(rig.content->query(), QStringLiteral("air"));
        QCOMPARE(rig.content->folder(), QStringLiteral("Travel"));
        QCOMPARE(rig.content->sidebar()->search()->text(), QStringLiteral("air"));
        QCOMPARE(rig.content->sidebar()->rowIds(), QStringList({"vit-a"}));
        QCOMPARE(rig.content->pane()->shows(), Shows::editEditor);
        QCOMPARE(rig.content->pane()->editorStart(), screenSecret("Airline", "Travel"));
    }

    void noticeBarAndBanner()
    {
        ContentRig rig;
        QJsonObject shared = rig.item("vit-a", screenSecret("Airline"));
        rig.serve({shared});
        // One share of vit-a waits to be finished, for a recipient whose public key is now known.
        // That is what brings up the banner.
        rig.rig.server.pending = {VaultTests::pendingJson("pen-1", "vit-a", VaultTests::strangerKeys().keys.publicKey)};
        rig.rig.server.other = [&](const HTTPRequest &request) -> std::optional<HTTPReply> {
            // Clears the waiting share and still returns no value, so the fake server gives its
            // normal answer. The next load then finds nothing left to finish.
            if (request.method == "POST" && request.url.path().endsWith("/shares"))
                rig.rig.server.pending = {};
            return std::nullopt;
        };
        QVERIFY(rig.open());
        QWidget *bar = rig.content->noticeBar();
        QVERIFY(!bar->isVisibleTo(rig.content.get()));
        QPointer<FinishSharing> banner = rig.content->banner();
        QVERIFY(banner);
        QCOMPARE(banner->lines(), QStringList({"Airline with user-grace (can view)"}));

        banner->findChild<QPushButton *>("finish")->click();
        // Finishing runs asynchronously and sets the notice on success, so the notice is what to
        // wait for before checking that the banner has gone.
        QTRY_VERIFY(rig.store->notice());
        screenFlush();
        QVERIFY(!banner);
        QVERIFY(bar->isVisibleTo(rig.content.get()));
        QCOMPARE(bar->findChild<QLabel *>("notice")->text(),
                 QStringLiteral("Finished sharing 1 item with colleagues who set up their vault."));
        bar->findChild<QPushButton *>("dismiss")->click();
        // Dismissing clears the notice in the store, and the bar hides as a result.
        QCOMPARE(rig.store->notice(), std::nullopt);
        QVERIFY(!bar->isVisibleTo(rig.content.get()));
    }

    // The sheet follows `changing`; Escape closes it; a lock takes it away, and it comes back
    // with the vault, empty.
    void changeSheet()
    {
        ContentRig rig;
        QVERIFY(rig.open());
        // The button only sets the changing state; the sheet appears because of it. The test then
        // uses setChanging directly for the second round.
        rig.content->phaseView()->findChild<QPushButton *>("changePassword")->click();
        QVERIFY(rig.content->changing());
        QPointer<ChangeMasterPassword> sheet = rig.content->changeSheet();
        QVERIFY(sheet && sheet->isVisible());
        QTest::keyClick(sheet, Qt::Key_Escape);
        screenFlush();
        QVERIFY(!rig.content->changing());
        QVERIFY(!sheet);

        rig.content->setChanging(true);
        sheet = rig.content->changeSheet();
        // Typed so that the last check means something: the field must be empty again after the
        // lock and unlock.
        QTest::keyClicks(sheet->findChild<QLineEdit *>("old"), "typed");
        rig.store->lock();
        screenFlush();
        QVERIFY(!sheet);
        // The wish to change the password outlives the lock although the sheet does not, and so
        // the sheet returns after the unlock.
        QVERIFY(rig.content->changing());
        awaitTask(rig.store->unlock(VaultTests::rigPassword));
        screenFlush();
        QVERIFY(rig.content->changeSheet());
        QVERIFY(rig.content->changeSheet()->findChild<QLineEdit *>("old")->text().isEmpty());
    }

    // Going away closes the store, which locks the vault.
    void closingLocks()
    {
        auto rig = std::make_unique<ContentRig>();
        QVERIFY(rig->open());
        // The spy keeps its count after the store is destroyed, so it can be read once the content
        // is gone. It is created after open(), so the phase changes of opening are not counted.
        QSignalSpy phases(rig->store, &VaultStore::phaseChanged);
        // Deletes the content and with it the store it owns. The rig's destructor resets it again
        // later, which does nothing on an empty pointer.
        rig->content.reset();
        QCOMPARE(phases.count(), 1);
    }

    // Not a check: with IVRA_VAULT_SHOTS=<folder> it saves each screen, light and dark.
    void screenshots();
};

void TestVaultScreen::screenshots()
{
    const QString folder = qEnvironmentVariable("IVRA_VAULT_SHOTS");
    if (folder.isEmpty())
        QSKIP("IVRA_VAULT_SHOTS is not set");
    for (const Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
        Theme::apply(scheme);
        const QString suffix = scheme == Theme::Scheme::dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");
        const auto save = [&](QWidget *widget, const QString &name) {
            screenFlush();
            QTest::qWait(30);
            // The folder has to exist already, since saving does not create it. A failed check
            // here leaves only the lambda: the test is marked as failed, but the remaining screens
            // are still attempted.
            QVERIFY(widget->grab().save(folder + u'/' + name + suffix));
        };
        {
            ContentRig rig;
            // Holds every request, so the content stays on its loading view while the picture is
            // taken. The hold is lifted and the requests released before the rig goes.
            rig.rig.transport->hold = [](const HTTPRequest &) { return true; };
            rig.content->show();
            save(rig.content.get(), QStringLiteral("vault-loading"));
            rig.rig.transport->hold = {};
            rig.rig.transport->release();
            QTest::qWait(5);
        }
        {
            ContentRig rig;
            // No profile is set, so the content moves on to the setup form.
            QVERIFY(rig.start());
            save(rig.content.get(), QStringLiteral("vault-setup"));
        }
        {
            ContentRig rig;
            rig.rig.server.profile = VaultTests::profileJson(VaultTests::userKeys().profile());
            QVERIFY(rig.start());
            save(rig.content.get(), QStringLiteral("vault-unlock"));
            auto *unlock = qobject_cast<VaultUnlock *>(rig.content->phaseView());
            // A password that does not match, for the picture of the form with its problem shown.
            // The wait below is needed because the check runs asynchronously.
            unlock->findChild<QLineEdit *>("password")->setText(QStringLiteral("not it"));
            unlock->unlock();
            QTRY_VERIFY(unlock->problem());
            save(rig.content.get(), QStringLiteral("vault-unlock-wrong"));
        }
        {
            ContentRig rig;
            QVERIFY(rig.open());
            save(rig.content.get(), QStringLiteral("vault-empty"));
        }
        {
            ContentRig rig;
            // Fills every part of the open view at once: three readable items in two folders, one
            // broken item of each kind and a share waiting to be finished.
            rig.serve({rig.item("vit-1", screenSecret("Bank of Somewhere", "Money", "ada@example.com")),
                       rig.item("vit-2", screenSecret("Mail", "Work", {}, "https://mail.example.com"), QStringLiteral("edit")),
                       rig.item("vit-3", screenSecret("Office Wi-Fi", "Work")), screenBroken("vit-4", "owner"),
                       screenBroken("vit-5", "view")});
            rig.rig.server.pending = {VaultTests::pendingJson("pen-1", "vit-1", VaultTests::strangerKeys().keys.publicKey,
                                                              QStringLiteral("Grace Hopper"))};
            QVERIFY(rig.open());
            // Set directly on the store, so the notice bar and the banner appear together without
            // a share having been finished.
            rig.store->setNotice(QStringLiteral("Finished sharing 2 items with colleagues who set up their vault."));
            save(rig.content.get(), QStringLiteral("vault-open"));
            rig.click("vit-2");
            QTRY_VERIFY(rig.content->selected());
            save(rig.content.get(), QStringLiteral("vault-selected"));
            rig.content->setQuery(QStringLiteral("zebra"));
            save(rig.content.get(), QStringLiteral("vault-nothing-matches"));
            rig.content->setChanging(true);
            ChangeMasterPassword *sheet = rig.content->changeSheet();
            sheet->findChild<QLineEdit *>("old")->setText(QStringLiteral("something"));
            sheet->findChild<QLineEdit *>("new")->setText(QStringLiteral("a long new password"));
            // Differs from the new password above, so change() is called with a repeat that does
            // not match.
            sheet->findChild<QLineEdit *>("again")->setText(QStringLiteral("another one"));
            sheet->change();
            save(sheet, QStringLiteral("vault-change-sheet"));
        }
    }
    // The loop ends in the dark scheme, so the light one chosen in initTestCase is put back.
    Theme::apply(Theme::Scheme::light);
}

IVRA_TEST(TestVaultScreen)
#include "tst_vaultscreen.moc"
