// The vault's forms over a fake server: set-up and unlock (enablement by characters as the user
// sees them, the mismatch, each failure's text), the master-password sheet (the repeated new
// password, one change at a time, each outcome) and the banner that finishes pending shares.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "support/TestMain.h"
#include "VaultRig.h"
#include "vault/ChangeMasterPassword.h"
#include "vault/FinishSharing.h"
#include "vault/VaultSetup.h"
#include "vault/VaultUnlock.h"
#include "viewkit/ErrorText.h"

using TestSupport::awaitTask;
using VaultTests::StoreRig;

namespace {

// The two lengths sit on either side of the limit: 12 characters is enough for the create and
// change buttons, 11 is not.
const QString formsTwelve = QStringLiteral("twelve chars");  // 12
const QString formsEleven = QStringLiteral("eleven char");   // 11
// 12 characters as the user sees them, 24 UTF-16 units.
const QString formsTwelveFlags = QString::fromUtf8("🇫🇷🇩🇪🇮🇹🇪🇸🇳🇱🇧🇪🇵🇹🇦🇹🇨🇭🇩🇰🇳🇴🇸🇪");
// 11 clusters of two units each: more than 12 units, still too short.
const QString formsElevenAccents = QStringLiteral("e\u0301").repeated(11);

// Returns the text of the form's error label, or an empty string when there is no such label or it
// is hidden. isVisibleTo asks whether the label would show if the form did, so this also works for
// the forms that are never shown on screen. An empty result therefore means that no problem is
// presented, even if the label still holds old text.
QString formsProblem(QWidget *form)
{
    auto *text = form->findChild<ErrorText *>("problem");
    return text && text->isVisibleTo(form) ? text->text() : QString();
}

// The name must belong to a button of the form, because the result of findChild is used without a
// null check. The same holds for the field in formsType.
bool formsEnabled(QWidget *form, const char *button)
{
    return form->findChild<QPushButton *>(button)->isEnabled();
}

// setText replaces the whole content and emits textChanged but not textEdited, so a form has to
// react to textChanged for the enablement tests to see a difference.
void formsType(QWidget *form, const char *field, const QString &text)
{
    form->findChild<QLineEdit *>(field)->setText(text);
}

// Matches on the end of the path only, whatever the method. changeOutcomes uses it twice, to pick
// the server's answer and to choose which request the transport holds, so both mean the same
// request.
bool formsPasswordChange(const HTTPRequest &request)
{
    return request.url.path().endsWith("/vault/me/password");
}

} // namespace

// The tests that need a store build their own StoreRig, so no vault state passes from one row to
// the next. Where a running state has to be seen, the transport's hold keeps a matching request
// waiting, the test checks the busy form, then clears hold and releases the request.
class TestVaultForms : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Guards the test data itself. A flag is two code points of two UTF-16 units each, so 12
        // flags give 12 * 4 = 48 units; an accented e is a letter and a combining mark, so 11 of
        // them give 22. If the source encoding or a normalisation changed these strings, the
        // length rows would no longer prove anything.
        QCOMPARE(formsTwelveFlags.size(), 48);
        QCOMPARE(formsElevenAccents.size(), 22);
        QVERIFY(!VaultTests::userKeys().keys.publicKey.isEmpty());
    }

    void setupEnablement_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("agree");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("12, agreed") << formsTwelve << true << true;
        QTest::newRow("11, agreed") << formsEleven << true << false;
        QTest::newRow("12, not agreed") << formsTwelve << false << false;
        // Together with the accented row this rules out counting units or code points: 11 accented
        // letters are 22 of either, well over 12, and must still be refused.
        QTest::newRow("12 flags") << formsTwelveFlags << true << true;
        QTest::newRow("11 accented letters") << formsElevenAccents << true << false;
    }
    void setupEnablement()
    {
        QFETCH(QString, password);
        QFETCH(bool, agree);
        QFETCH(bool, enabled);
        StoreRig rig;
        VaultSetup form(*rig);
        // An empty form starts with the button off, so the rows that expect it on prove that
        // typing and agreeing turned it on.
        QVERIFY(!formsEnabled(&form, "create"));
        formsType(&form, "password", password);
        // The acknowledgement's text toggles it as well as its box.
        if (agree)
            QTest::mouseClick(form.findChild<QLabel *>("agreeText"), Qt::LeftButton);
        QCOMPARE(form.findChild<QCheckBox *>("agree")->isChecked(), agree);
        // The second field plays no part.
        QCOMPARE(formsEnabled(&form, "create"), enabled);
        // With the last argument true the answer is no for every row, including those whose button
        // has just been found enabled.
        QCOMPARE(VaultSetup::mayCreate(password, agree, true), false);
    }

    void setupOutcomes_data()
    {
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<qint64>("iterations");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<int>("posts");
        // The confirm field stays empty here, yet the create button can be clicked: the mismatch
        // is found on the click, before any POST is sent.
        QTest::newRow("different") << QString() << qint64(1000) << 200
                                   << "The two passwords are different. Type the same one twice." << 0;
        QTest::newRow("refused") << formsTwelve << qint64(1000) << 409 << "You have a vault already." << 1;
        // Zero iterations make key creation fail, so the form shows its own general text and the
        // server is never asked, although it would not have refused.
        QTest::newRow("key creation fails") << formsTwelve << qint64(0) << 200 << "The vault could not be set up. Try again."
                                            << 0;
    }
    void setupOutcomes()
    {
        QFETCH(QString, confirm);
        QFETCH(qint64, iterations);
        QFETCH(int, status);
        QFETCH(QString, problem);
        QFETCH(int, posts);
        StoreRig rig;
        // Only a POST in a row with a status other than 200 is refused; returning nullopt leaves
        // every other request to the fake server's usual handling.
        rig.server.other = [status](const HTTPRequest &request) -> std::optional<HTTPReply> {
            if (request.method == "POST" && status != 200)
                return VaultTests::FakeVault::refusal(status, QStringLiteral("You have a vault already."));
            return std::nullopt;
        };
        // A store separate from the rig's own is needed because the iteration count comes from the
        // row. It still uses the rig's API, so its requests pass the same transport and are
        // counted by the rig.
        VaultStore::Options options;
        options.timers = &rig.timers;
        options.iterations = iterations;
        options.sessionBus = QDBusConnection(QStringLiteral("vault-test-no-bus"));
        options.systemBus = QDBusConnection(QStringLiteral("vault-test-no-bus"));
        VaultStore store(rig.api, VaultTests::rigUser, options);
        awaitTask(store.start());
        QCOMPARE(store.phase(), VaultStore::Phase::setup);

        VaultSetup form(store);
        formsType(&form, "password", formsTwelve);
        formsType(&form, "confirm", confirm);
        form.findChild<QCheckBox *>("agree")->setChecked(true);
        rig.transport->hold = [](const HTTPRequest &request) { return request.method == "POST"; };
        form.findChild<QPushButton *>("create")->click();
        if (posts) {
            // The keys are made before the POST goes out, so this wait covers that work too and
            // gets 20 seconds rather than the macro's usual five.
            QTRY_VERIFY_WITH_TIMEOUT(rig.transport->held() == 1, 20000);
            QVERIFY(form.busy());
            QVERIFY(!formsEnabled(&form, "create"));
            QVERIFY(form.findChild<QWidget *>("busy")->isVisibleTo(&form));
            // The hold is lifted before the release, so that no later POST is caught by it.
            rig.transport->hold = {};
            rig.transport->release();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!form.busy(), 20000);
        QCOMPARE(formsProblem(&form), problem);
        QCOMPARE(rig.requestsTo("POST", "/vault/me").size(), posts);
        // Every row here fails, so the store must stay in setup, with the typed password kept and
        // the button usable for another try.
        QCOMPARE(store.phase(), VaultStore::Phase::setup);
        QCOMPARE(form.findChild<QLineEdit *>("password")->text(), formsTwelve);
        QVERIFY(formsEnabled(&form, "create"));
    }

    void unlockOutcomes_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("byReturn");
        QTest::addColumn<bool>("opens");
        QTest::newRow("right") << VaultTests::rigPassword << false << true;
        QTest::newRow("wrong") << QStringLiteral("not the one") << false << false;
        QTest::newRow("wrong, by Return") << QStringLiteral("not the one") << true << false;
        // The button is off for an empty password, but Return does not go through the button. The
        // attempt must end in the same text as a wrong password and leave the store locked.
        QTest::newRow("empty, by Return") << QString() << true << false;
    }
    void unlockOutcomes()
    {
        QFETCH(QString, password);
        QFETCH(bool, byReturn);
        QFETCH(bool, opens);
        StoreRig rig;
        // A profile on the server makes the store start locked instead of in setup, which is what
        // the unlock form needs.
        rig.server.profile = VaultTests::profileJson(VaultTests::userKeys().profile());
        awaitTask(rig->start());
        VaultUnlock form(*rig);
        QVERIFY(!formsEnabled(&form, "unlock"));
        formsType(&form, "password", password);
        QCOMPARE(formsEnabled(&form, "unlock"), !password.isEmpty());
        // The items are held back, so that the right password's attempt is seen running.
        rig.transport->hold = [](const HTTPRequest &request) { return request.url.path().endsWith("/vault/items"); };
        if (byReturn)
            QTest::keyClick(form.findChild<QLineEdit *>("password"), Qt::Key_Return);
        else
            form.findChild<QPushButton *>("unlock")->click();
        // Only the right password gets as far as asking for the items, so only that row waits for
        // a held request. A wrong one fails before that.
        if (opens) {
            QTRY_COMPARE(rig.transport->held(), 1);
            QVERIFY(form.busy());
            QVERIFY(!formsEnabled(&form, "unlock"));
            QVERIFY(form.findChild<QWidget *>("busy")->isVisibleTo(&form));
            rig.transport->hold = {};
            rig.transport->release();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!form.busy(), 20000);
        QCOMPARE(rig->phase(), opens ? VaultStore::Phase::open : VaultStore::Phase::locked);
        QCOMPARE(formsProblem(&form),
                 opens ? QString() : QStringLiteral("That master password is not right. Check it and try again."));
        // The field is emptied once the vault is open, but a failed attempt keeps the text so that
        // it can be corrected.
        QCOMPARE(form.findChild<QLineEdit *>("password")->text(), opens ? QString() : password);
    }

    void changeEnablement_data()
    {
        QTest::addColumn<QString>("old");
        QTest::addColumn<QString>("changed");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("both") << "old one" << formsTwelve << true;
        QTest::newRow("no current") << "" << formsTwelve << false;
        QTest::newRow("new of 11") << "old one" << formsEleven << false;
        QTest::newRow("new of 12 flags") << "old one" << formsTwelveFlags << true;
    }
    void changeEnablement()
    {
        QFETCH(QString, old);
        QFETCH(QString, changed);
        QFETCH(bool, enabled);
        StoreRig rig;
        // The repeated password is left empty in all rows, so the enabled ones show that it does
        // not affect the button. A mismatch is reported on the click, as in changeOutcomes.
        ChangeMasterPassword sheet(*rig);
        formsType(&sheet, "old", old);
        formsType(&sheet, "new", changed);
        QCOMPARE(formsEnabled(&sheet, "change"), enabled);
    }

    void changeOutcomes_data()
    {
        QTest::addColumn<QString>("old");
        QTest::addColumn<QString>("again");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<int>("puts");
        const QString changed = QStringLiteral("a brand new password");
        QTest::newRow("changed") << VaultTests::rigPassword << changed << 200 << QString() << 1;
        // No PUT is expected: the current password is checked on this side before anything is
        // sent. A mismatch of the new ones, as in the last row, stops it as well.
        QTest::newRow("wrong current") << "not it" << changed << 200 << "Your current master password is not right." << 0;
        QTest::newRow("refused") << VaultTests::rigPassword << changed << 429 << "Slow down." << 1;
        QTest::newRow("typed differently") << VaultTests::rigPassword << "a brand new passwort" << 200
                                           << "The two passwords are different. Type the same one twice." << 0;
    }
    void changeOutcomes()
    {
        QFETCH(QString, old);
        QFETCH(QString, again);
        QFETCH(int, status);
        QFETCH(QString, problem);
        QFETCH(int, puts);
        StoreRig rig;
        rig.server.other = [status](const HTTPRequest &request) -> std::optional<HTTPReply> {
            if (!formsPasswordChange(request))
                return std::nullopt;
            if (status != 200)
                return VaultTests::FakeVault::refusal(status, QStringLiteral("Slow down."));
            return VaultTests::FakeVault::reply(JSON::write(VaultTests::userKeys().profile()));
        };
        rig.open();
        ChangeMasterPassword sheet(*rig);
        // The sheet is really shown here, because the end of the test checks with isVisible that
        // it stays open after success as well as after a failure.
        sheet.show();
        formsType(&sheet, "old", old);
        formsType(&sheet, "new", QStringLiteral("a brand new password"));
        formsType(&sheet, "again", again);
        rig.transport->hold = formsPasswordChange;
        sheet.findChild<QPushButton *>("change")->click();
        if (puts) {
            // One change at a time.
            QTRY_COMPARE(rig.transport->held(), 1);
            QVERIFY(sheet.busy());
            QVERIFY(!formsEnabled(&sheet, "change"));
            // Calls change() directly, past the disabled button, while the first PUT is held. The
            // count of one PUT below proves that this second call is ignored.
            sheet.change();
            rig.transport->hold = {};
            rig.transport->release();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.busy(), 20000);
        QCOMPARE(rig.requestsTo("PUT", "/vault/me/password").size(), puts);
        QCOMPARE(formsProblem(&sheet), problem);
        const bool done = problem.isEmpty();
        QCOMPARE(sheet.done(), done);
        QCOMPARE(sheet.findChild<QLabel *>("doneText")->isVisibleTo(&sheet), done);
        // Success clears the fields, which also turns the button off again; a failure keeps what
        // was typed and leaves the button on.
        QCOMPARE(sheet.findChild<QLineEdit *>("old")->text(), done ? QString() : old);
        QCOMPARE(sheet.findChild<QLineEdit *>("again")->text(), done ? QString() : again);
        QCOMPARE(formsEnabled(&sheet, "change"), !done);
        QVERIFY(sheet.isVisible());
        QCOMPARE(rig->phase(), VaultStore::Phase::open);
    }

    // The other key failures are worded for a person; anything else keeps its own text.
    void changeFailureTexts()
    {
        // Called without a sheet, which covers failures that the rows of changeOutcomes do not
        // bring about.
        QCOMPARE(ChangeMasterPassword::failureMessage(VaultCrypto::Failure(VaultCrypto::Failure::Kind::badKey)),
                 QStringLiteral("The master password could not be changed. Try again."));
        QCOMPARE(ChangeMasterPassword::failureMessage(std::runtime_error("disk on fire")), QStringLiteral("disk on fire"));
    }

    void finishNotice_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("notice");
        QTest::newRow("one") << 1 << "Finished sharing 1 item with colleagues who set up their vault.";
        QTest::newRow("three") << 3 << "Finished sharing 3 items with colleagues who set up their vault.";
        QTest::newRow("none") << 0 << "Finished sharing 0 items with colleagues who set up their vault.";
    }
    void finishNotice()
    {
        QFETCH(int, count);
        QFETCH(QString, notice);
        QCOMPARE(FinishSharing::notice(count), notice);
    }

    // One line per ready share; a failed run shows its text and lets the owner try again.
    void finishSharing()
    {
        StoreRig rig;
        rig.server.items = {VaultTests::itemJson("vit-a", VaultTests::secretNamed("Airline"),
                                                 VaultTests::userKeys().keys.publicKey)};
        const QString strangerKey = VaultTests::strangerKeys().keys.publicKey;
        // Both pending shares are for the same item and key and differ in person and permission,
        // so the banner has to list shares, not items. The first keeps the permission pendingJson
        // gives it, which reads as "can view".
        QJsonObject edit = VaultTests::pendingJson("pen-2", "vit-a", strangerKey, QStringLiteral("Linus"));
        edit["permission"] = "edit";
        rig.server.pending = {VaultTests::pendingJson("pen-1", "vit-a", strangerKey, QStringLiteral("Grace")), edit};
        // Captured by reference below, so setting it to false later changes the answer for the
        // second run without a new server.
        bool refuse = true;
        rig.server.other = [&](const HTTPRequest &request) -> std::optional<HTTPReply> {
            if (request.method != "POST" || !request.url.path().endsWith("/shares"))
                return std::nullopt;
            if (refuse)
                return VaultTests::FakeVault::refusal(403, QStringLiteral("Only owners share."));
            return VaultTests::FakeVault::reply(QJsonArray());
        };
        rig.open();
        FinishSharing banner(*rig);
        QCOMPARE(banner.lines(), QStringList({"Airline with Grace (can view)", "Airline with Linus (can edit)"}));

        QPushButton *finish = banner.findChild<QPushButton *>("finish");
        finish->click();
        // Checked before the event loop runs again, so the click itself must disable the button;
        // otherwise a quick second click could start another run.
        QVERIFY(!finish->isEnabled());
        QTRY_VERIFY(!banner.busy());
        QCOMPARE(formsProblem(&banner), QStringLiteral("Only owners share."));
        QVERIFY(finish->isEnabled());
        // A failed run must not leave a success notice on the store.
        QCOMPARE(rig->notice(), std::nullopt);

        refuse = false;
        finish->click();
        QTRY_VERIFY(!banner.busy());
        // The number counts finished shares: both belong to vit-a, and the notice says 2.
        QCOMPARE(rig->notice(), std::optional<QString>("Finished sharing 2 items with colleagues who set up their vault."));
    }
};

IVRA_TEST(TestVaultForms)
#include "tst_vaultforms.moc"
