// The vault item view over a store on a fake server: the field rows and their buttons, the masked
// password and its reports, copies with their check marks, what each permission sees, the
// one-time code row, and a failed delete.
#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>

#include "support/TestMain.h"
#include "vault/VaultItemView.h"
#include "vault/VaultSharing.h"
#include "viewkit/ConfirmingButton.h"
#include "viewkit/OneLineLabel.h"
#include "viewkit/Theme.h"
#include "VaultRig.h"

using namespace std::chrono_literals;
using VaultTests::StoreRig;

namespace {

// Compared against the masked field for an empty, a short and a long password alike, so the mask
// gives away nothing about the length.
const QString bullets = QString(12, QChar(0x2022));
const QString viewKey = QStringLiteral("JBSWY3DPEHPK3PXP");
// 24 s into a 30-second period: six seconds left.
const QDateTime codeStart = QDateTime::fromSecsSinceEpoch(1700000010 + 24, QTimeZone::utc());

// Builds an item as the view receives it, already opened. The id is repeated in the request paths
// that `reports()` and `deleting()` look for, so the three change together. The owner is Ada
// whatever the permission; her name turns up in the sharing line and in the question asked before
// leaving.
OpenVaultItem itemWith(const VaultSecret &secret, const QString &permission = QStringLiteral("owner"),
                       qint64 sharedWith = 0)
{
    OpenVaultItem item;
    item.dto.id = QStringLiteral("vit-1");
    item.dto.permission = permission;
    item.dto.owner = {QStringLiteral("user-ada"), QStringLiteral("Ada Lovelace")};
    item.dto.sharedWith = sharedWith;
    item.secret = secret;
    return item;
}

// Folder and notes stay empty here, which is what lets `fieldButtons` expect no rows for them;
// `folderAndNotes` fills them in itself. The name is the one quoted by the confirmation in
// `deleting`.
VaultSecret secretOf(const QString &username, const QString &password, const QString &url,
                     const QString &totp = {})
{
    VaultSecret secret;
    secret.name = QStringLiteral("Bank");
    secret.username = username;
    secret.password = password;
    secret.url = url;
    secret.totp = totp;
    return secret;
}

// The store is declared before the view, so it is built first and outlives it. The callbacks and
// the clock capture `this`, so a rig has to stay where it was built.
struct ViewRig {
    StoreRig store;
    int edits = 0;
    int deletions = 0;
    std::unique_ptr<VaultItemView> view;

    explicit ViewRig(const OpenVaultItem &item)
    {
        // The wall clock is computed from the same fake timers that run the timeouts, so one
        // `advance` moves both. After advancing 1 s and then 5 s the view reads `codeStart` plus 6
        // s, and nothing waits in real time.
        const VaultClock clock {&store.timers, [this] { return codeStart.addMSecs(store.timers.now().count()); }};
        view = std::make_unique<VaultItemView>(*store, item, [this] { ++edits; }, [this] { ++deletions; }, clock);
        view->resize(560, 640);
        // Shown because `isVisible()` is true only when the parents are visible too; without this
        // the checks on the problem label could not tell shown from hidden.
        view->show();
    }
    // The view goes while the store, its timers and the two counters, which its callbacks and
    // clock reach, are still alive.
    ~ViewRig() { view.reset(); }

    // Searches the whole widget tree and gives null when no child has both this name and this
    // type. The tests use that null to show that a row or button was never created, as opposed to
    // hidden or disabled.
    template <typename T = QWidget>
    T *find(const QString &name) const
    {
        return view->findChild<T *>(name);
    }
    QToolButton *button(const QString &name) const { return find<QToolButton>(name); }
    // Dereferences the result unchecked, so the label must exist; the same goes for `symbol` below
    // and its button.
    QString text(const QString &name) const { return find<OneLineLabel>(name)->text(); }
    QString symbol(const QString &name) const { return button(name)->property("symbol").toString(); }
    // What the reveal reports said, in order.
    QStringList reports()
    {
        // Lets requests started by a click get through before the log is read. The log covers the
        // rig's whole life, so a second call returns the earlier reports again along with the new
        // ones.
        store.transport->settle();
        QStringList what;
        for (const HTTPRequest &request : store.requestsTo("POST", "/vault/items/vit-1/revealed"))
            what.append(VaultTests::bodyOf(request)["what"].toString());
        return what;
    }
};

} // namespace

class TestVaultItemView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A website can be copied whenever there is one, but of these addresses only the https one
    // also gets a button to open it; a bare host and an ftp address do not.
    void fieldButtons_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("copyUsername");
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("copyLink");
        QTest::newRow("empty") << "" << "" << false << false << false;
        QTest::newRow("bare host") << "ada" << "bank.example.com" << true << false << true;
        QTest::newRow("https") << "ada" << "https://bank.example.com" << true << true << true;
        QTest::newRow("ftp") << "ada" << "ftp://bank.example.com" << true << false << true;
    }
    void fieldButtons()
    {
        QFETCH(QString, username);
        QFETCH(QString, url);
        QFETCH(bool, copyUsername);
        QFETCH(bool, open);
        QFETCH(bool, copyLink);
        ViewRig rig(itemWith(secretOf(username, QStringLiteral("pw"), url)));
        // An empty value keeps its row and shows a dash; only its buttons are left out.
        QCOMPARE(rig.text("usernameValue"), username.isEmpty() ? QStringLiteral("—") : username);
        QCOMPARE(rig.text("websiteValue"), url.isEmpty() ? QStringLiteral("—") : url);
        QCOMPARE(rig.button("copy_username") != nullptr, copyUsername);
        QCOMPARE(rig.button("openWebsite") != nullptr, open);
        QCOMPARE(rig.button("copy_url") != nullptr, copyLink);
        QVERIFY(rig.button("reveal"));
        QVERIFY(rig.button("copy_password"));
        if (open) {
            QCOMPARE(rig.symbol("openWebsite"), QStringLiteral("arrow.up.forward.square"));
            QCOMPARE(rig.button("openWebsite")->toolTip(), QStringLiteral("Open website"));
        }
        // These rows, unlike username and website, are absent altogether when they have no value.
        QVERIFY(!rig.find("folderValue"));
        QVERIFY(!rig.find("notesValue"));
        QVERIFY(!rig.find("oneTimeCode"));
    }

    // Twelve bullets whatever the length; each reveal reports, hiding does not.
    void revealing_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("empty") << "";
        QTest::newRow("short") << "pw";
        QTest::newRow("long") << "a much longer password than twelve";
    }
    void revealing()
    {
        QFETCH(QString, password);
        ViewRig rig(itemWith(secretOf({}, password, {})));
        QCOMPARE(rig.text("passwordValue"), bullets);
        QCOMPARE(rig.button("reveal")->toolTip(), QStringLiteral("Show password"));
        rig.button("reveal")->click();
        // An empty password is revealed as empty text, not as the dash that an empty username
        // gets.
        QCOMPARE(rig.text("passwordValue"), password);
        QCOMPARE(rig.symbol("reveal"), QStringLiteral("eye.slash"));
        QCOMPARE(rig.button("reveal")->accessibleName(), QStringLiteral("Hide password"));
        QCOMPARE(rig.reports(), QStringList {"password"});
        rig.button("reveal")->click();
        QCOMPARE(rig.text("passwordValue"), bullets);
        // Still one entry: the list is cumulative, so an unchanged list shows that hiding sent
        // nothing.
        QCOMPARE(rig.reports(), QStringList {"password"});
        rig.button("reveal")->click();
        QCOMPARE(rig.reports(), QStringList({"password", "password"}));
    }

    void copyingThePassword()
    {
        ViewRig rig(itemWith(secretOf(QStringLiteral("ada"), QStringLiteral("s3cret"), {})));
        QCOMPARE(rig.button("copy_password")->toolTip(), QStringLiteral("Copy password"));
        QCOMPARE(rig.button("copy_password")->accessibleName(), QStringLiteral("Copy password"));
        rig.button("copy_password")->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("s3cret"));
        QCOMPARE(rig.reports(), QStringList {"copied password"});
        QCOMPARE(rig.symbol("copy_password"), QStringLiteral("checkmark"));
        QCOMPARE(rig.button("copy_password")->toolTip(), QStringLiteral("Copied for 30 seconds"));
        // Copying leaves the password masked.
        QCOMPARE(rig.text("passwordValue"), bullets);

        // The two steps pin the reset to exactly 2 s: the mark is still there at 1999 ms and gone
        // at 2000 ms. It does not last for the 30 seconds named in the tooltip.
        rig.store.timers.advance(1999ms);
        QCOMPARE(rig.view->copied(), QStringLiteral("password"));
        rig.store.timers.advance(1ms);
        QVERIFY(!rig.view->copied());
        QCOMPARE(rig.symbol("copy_password"), QStringLiteral("doc.on.doc"));
        QCOMPARE(rig.button("copy_password")->toolTip(), QStringLiteral("Copy password"));
    }

    // The first copy's reset finds the second's key and leaves its check mark alone.
    void twoQuickCopies()
    {
        ViewRig rig(itemWith(secretOf(QStringLiteral("ada"), QStringLiteral("s3cret"), QStringLiteral("bank.example"))));
        rig.button("copy_password")->click();
        rig.store.timers.advance(1s);
        rig.button("copy_username")->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("ada"));
        // Only one key is held as copied at a time, so the second copy takes the check mark away
        // from the first at once.
        QCOMPARE(rig.symbol("copy_password"), QStringLiteral("doc.on.doc"));
        QCOMPARE(rig.symbol("copy_username"), QStringLiteral("checkmark"));
        QCOMPARE(rig.button("copy_username")->toolTip(), QStringLiteral("Copied"));
        // Now at 2.5 s. The password's reset fell due at 2 s and must not have cleared the
        // username's mark, which was set at 1 s and lasts until 3 s.
        rig.store.timers.advance(1500ms);
        QCOMPARE(rig.view->copied(), QStringLiteral("username"));
        rig.store.timers.advance(500ms);
        QVERIFY(!rig.view->copied());
        QCOMPARE(rig.symbol("copy_username"), QStringLiteral("doc.on.doc"));
        // Only the password copy reports.
        QCOMPARE(rig.reports(), QStringList {"copied password"});
    }

    // The count matters only to the owner: 0 gives "Only you" and 2 gives "Shared with 2", while
    // the others see who shared the item and not the 3. Editing and owning are separate: "edit"
    // has the edit button but can only leave the item, not delete it.
    void permissions_data()
    {
        QTest::addColumn<QString>("permission");
        QTest::addColumn<int>("sharedWith");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QString>("finish");
        QTest::newRow("owner alone") << "owner" << 0 << "Only you" << true << "Delete";
        QTest::newRow("owner sharing") << "owner" << 2 << "Shared with 2" << true << "Delete";
        QTest::newRow("edit") << "edit" << 3 << "Shared by Ada Lovelace" << true << "Remove from my vault";
        QTest::newRow("view") << "view" << 3 << "Shared by Ada Lovelace" << false << "Remove from my vault";
    }
    void permissions()
    {
        QFETCH(QString, permission);
        QFETCH(int, sharedWith);
        QFETCH(QString, line);
        QFETCH(bool, edit);
        QFETCH(QString, finish);
        ViewRig rig(itemWith(secretOf({}, QStringLiteral("pw"), {}), permission, sharedWith));
        QCOMPARE(rig.find<QLabel>("sharingLine")->text(), line);
        QCOMPARE(rig.find<QPushButton>("edit") != nullptr, edit);
        const bool owner = permission == u"owner";
        // The finishing button has a different object name for each role, so finding it also shows
        // which action is offered.
        auto *finishing = rig.find<ConfirmingButton>(owner ? "delete" : "leave");
        QVERIFY(finishing);
        QCOMPARE(finishing->text(), finish);
        // The sharing section and its divider come and go together, and only the owner gets them.
        QCOMPARE(rig.view->findChild<VaultSharing *>() != nullptr, owner);
        QCOMPARE(rig.find("sharingDivider") != nullptr, owner);
        if (edit) {
            rig.find<QPushButton>("edit")->click();
            QCOMPARE(rig.edits, 1);
        }
    }

    void folderAndNotes()
    {
        VaultSecret secret = secretOf({}, QStringLiteral("pw"), {});
        secret.folder = QStringLiteral("Money");
        // The line break is there to check that the notes arrive whole in one label, not cut to a
        // single line like the other fields.
        secret.notes = QStringLiteral("PIN in the safe.\nSecond line");
        ViewRig rig(itemWith(secret));
        QCOMPARE(rig.text("folderValue"), QStringLiteral("Money"));
        auto *notes = rig.find<QLabel>("notesValue");
        QCOMPARE(notes->text(), secret.notes);
        QVERIFY(notes->textInteractionFlags() & Qt::TextSelectableByMouse);
    }

    // The code is split in half, and with an odd length the extra digit goes to the first group: 7
    // digits become 4 and 3.
    void codeGroups_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("shown");
        QTest::newRow("6") << "123456" << "123 456";
        QTest::newRow("7") << "1234567" << "1234 567";
        QTest::newRow("8") << "12345678" << "1234 5678";
    }
    void codeGroups()
    {
        QFETCH(QString, code);
        QFETCH(QString, shown);
        QCOMPARE(OneTimeCode::grouped(code), shown);
    }

    // The row follows the clock: the code, the seconds left, orange at five seconds or fewer.
    void theCodeRow()
    {
        // The leading space checks that a key stored with stray white space still gives a row,
        // with the same codes as the bare key.
        ViewRig rig(itemWith(secretOf({}, QStringLiteral("pw"), {}, QStringLiteral(" ") + viewKey)));
        auto *row = rig.find<OneTimeCode>("oneTimeCode");
        QVERIFY(row);
        auto *code = rig.find<QLabel>("code");
        auto *ring = rig.find("codeProgress");
        // The expected codes come from the same `Totp` class, so this test covers the row's timing
        // and display, not the algorithm itself.
        const Totp totp = *Totp::parse(viewKey);
        const QColor orange = Theme::color(Theme::SystemColor::orange, row->palette());
        const QColor primary = row->palette().color(QPalette::WindowText);
        // If the theme gave both the same colour, the colour checks below would prove nothing.
        QVERIFY(orange != primary);
        const auto colour = [&] { return code->palette().color(QPalette::WindowText); };

        QCOMPARE(code->text(), OneTimeCode::grouped(totp.code(codeStart).code));
        // Six digits and the space between the groups.
        QCOMPARE(code->text().size(), 7);
        QCOMPARE(ring->property("remaining").toInt(), 6);
        QCOMPARE(ring->property("period").toInt(), 30);
        QCOMPARE(ring->toolTip(), QStringLiteral("Seconds until the next code"));
        QCOMPARE(colour(), primary);
        // 25 s into the period, 5 s are left: the first second that counts as orange.
        rig.store.timers.advance(1s);
        QCOMPARE(ring->property("remaining").toInt(), 5);
        QCOMPARE(colour(), orange);
        // 24 + 1 + 5 = 30 s, so a new period starts: the count goes back to 30 without showing 0,
        // the colour returns to normal and the next code appears.
        rig.store.timers.advance(5s);
        QCOMPARE(ring->property("remaining").toInt(), 30);
        QCOMPARE(colour(), primary);
        QCOMPARE(code->text(), OneTimeCode::grouped(totp.code(codeStart.addSecs(6)).code));
    }

    void copyingTheCode()
    {
        ViewRig rig(itemWith(secretOf({}, QStringLiteral("pw"), {}, viewKey)));
        auto *copy = rig.find<QPushButton>("copyCode");
        QCOMPARE(copy->text(), QStringLiteral("Copy code"));
        copy->click();
        // The clipboard gets the plain digits, without the space shown in the row.
        QCOMPARE(QGuiApplication::clipboard()->text(), Totp::parse(viewKey)->code(codeStart).code);
        QCOMPARE(copy->text(), QStringLiteral("Copied"));
        QCOMPARE(rig.reports(), QStringList {"copied code"});
        // The code button keeps its own "Copied" state, so the view's copied key stays empty and
        // no field shows a check mark.
        QVERIFY(!rig.view->copied());
        rig.store.timers.advance(2s);
        QCOMPARE(copy->text(), QStringLiteral("Copy code"));
    }

    void aKeyThatDoesNotParseShowsNoCode()
    {
        ViewRig rig(itemWith(secretOf({}, QStringLiteral("pw"), {}, QStringLiteral("not a key!"))));
        QVERIFY(!rig.find("oneTimeCode"));
        // The problem label exists even when there is nothing to report; it is merely hidden. A
        // key that cannot be read is not presented as an error.
        QVERIFY(!rig.find("problem")->isVisible());
    }

    void deleting_data()
    {
        QTest::addColumn<QString>("permission");
        QTest::addColumn<bool>("refused");
        QTest::newRow("owner deletes") << "owner" << false;
        QTest::newRow("delete refused") << "owner" << true;
        QTest::newRow("removed from my vault") << "view" << false;
        QTest::newRow("removal refused") << "edit" << true;
    }
    void deleting()
    {
        QFETCH(QString, permission);
        QFETCH(bool, refused);
        const bool owner = permission == u"owner";
        ViewRig rig(itemWith(secretOf({}, QStringLiteral("pw"), {}), permission));
        // Refuses every DELETE, so the same hook serves both deleting and leaving; `nullopt`
        // declines to answer the other requests.
        if (refused)
            rig.store.server.other = [](const HTTPRequest &request) -> std::optional<HTTPReply> {
                if (request.method == "DELETE")
                    return VaultTests::FakeVault::refusal(403, QStringLiteral("You cannot do that."));
                return std::nullopt;
            };
        auto *button = rig.find<ConfirmingButton>(owner ? "delete" : "leave");
        // Has to be set before the click that opens the box. QTest fails a test whose expected
        // message never arrives, so this relies on a platform plugin that prints it.
        QTest::ignoreMessage(QtWarningMsg, "This plugin does not support propagateSizeHints()");
        button->click();
        // The click returns with the box still open, so the question can be read and answered from
        // here.
        QMessageBox *box = button->confirmation();
        QVERIFY(box);
        QCOMPARE(box->text(), owner ? QStringLiteral("Delete Bank?") : QStringLiteral("Remove Bank from your vault?"));
        QCOMPARE(box->informativeText(), owner ? QStringLiteral("It is deleted for everyone it is shared with.")
                                               : QStringLiteral("Ada Lovelace keeps it and can share it with you again."));
        const QString confirm = owner ? QStringLiteral("Delete item") : QStringLiteral("Remove");
        // The button is picked by its text. If none matches, nothing is clicked and the DELETE
        // count below fails.
        for (QAbstractButton *choice : box->buttons())
            if (choice->text() == confirm)
                choice->click();
        rig.store.transport->settle();
        // The owner deletes the item itself; anyone else deletes only their own key to it.
        const QString path = owner ? QStringLiteral("/vault/items/vit-1") : QStringLiteral("/vault/items/vit-1/my-key");
        QCOMPARE(rig.store.requestsTo("DELETE", path).size(), 1);
        // The callback runs only once the server has agreed. After a refusal the view stays and
        // shows the server's own words.
        QCOMPARE(rig.deletions, refused ? 0 : 1);
        QCOMPARE(rig.view->problem(), refused ? std::optional<QString>(QStringLiteral("You cannot do that."))
                                              : std::nullopt);
        QCOMPARE(rig.find("problem")->isVisible(), refused);
    }
};

IVRA_TEST(TestVaultItemView)
#include "tst_vaultitemview.moc"
