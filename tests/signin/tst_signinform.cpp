/*
 * Drives the sign-in form as a user would, by key presses and clicks, against a session store
 * backed by a fake server and transport. Each test function, and each data row, gets its own rig
 * from init(), opens a form over the rig's store with makeForm() and usually types through fill().
 * After submitting, a test waits for pending() to drop before it reads the recorded login request,
 * the error labels or the store. Replies are steered through the rig: a server override, a
 * missing-token switch or a hold on the transport.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "support/SessionRig.h"
#include "viewkit/Buttons.h"
#include "signin/SignInForm.h"
#include "viewkit/ErrorText.h"
#include "support/TestMain.h"
#include "support/Wait.h"

namespace {

// Reads the latest login request. With none sent it gives an empty object, so a comparison fails
// cleanly instead of calling last() on an empty list.
QJsonObject sentBody(const SessionRig &rig)
{
    const QList<HTTPRequest> logins = rig.requestsTo("/auth/login");
    return logins.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(*logins.last().body).object();
}

// Details as "path=message".
HTTPReply validationError(const QStringList &details)
{
    // Only the first '=' splits a detail, so a message may itself contain one: "email=Not an
    // e-mail." becomes path "email" and message "Not an e-mail.".
    QJsonArray list;
    for (const QString &detail : details)
        list.append(QJsonObject {{"path", detail.section('=', 0, 0)}, {"message", detail.section('=', 1)}});
    // This top-level message is the text showsErrors() expects when no detail belongs to a visible
    // field.
    const QJsonObject error {{"code", "VALIDATION_ERROR"}, {"message", "Check the form."}, {"details", list}};
    return FakeTransport::reply(400, JSON::serialize(QJsonObject {{"error", error}}));
}

} // namespace

// The sign-in form on real widgets: what it sends, how it waits, and where errors show.
class TestSignInForm : public QObject {
    Q_OBJECT

    std::unique_ptr<SessionRig> rig;
    // Declared after the rig so that it is destroyed first; the form is built on a pointer to the
    // rig's store.
    std::unique_ptr<SignInForm> form;

    // A second call replaces the earlier form but keeps the rig, so the store's state carries
    // over, which variants() relies on.
    void makeForm(bool adding = false)
    {
        form = std::make_unique<SignInForm>(&rig->store, adding);
        form->show();
        // Widgets take keyboard focus only in an active window, so the focus checks depend on this
        // activation and the wait after it.
        QApplication::setActiveWindow(form.get());
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
    // Typed key by key; text that no key gives comes as from an input method.
    static void type(QLineEdit *field, const QString &text)
    {
        // A tab (0x09) or a no-break space (0xa0) falls outside the range and sends the whole text
        // through insert(). As a key press, a tab could move the focus instead of entering the
        // field. Empty text counts as ASCII and types nothing.
        bool ascii = true;
        for (QChar c : text)
            ascii = ascii && c.unicode() >= 0x20 && c.unicode() < 0x80;
        if (ascii)
            QTest::keyClicks(field, text);
        else
            field->insert(text);
    }
    // Neither way of typing clears a field first, so this expects a form whose fields are still
    // empty.
    void fill(const QString &email, const QString &password)
    {
        type(form->emailField(), email);
        type(form->passwordField(), password);
    }
    // Finds a child by object name, so these tests depend on the names the form gives its labels;
    // the result is null when none matches.
    QLabel *label(const char *name) const { return form->findChild<QLabel *>(name); }
    ErrorText *message() const { return form->findChild<ErrorText *>("message"); }

private Q_SLOTS:
    void init()
    {
        rig = std::make_unique<SessionRig>();
        rig->server.addUser("ada", {FakeServer::organization("o1")});
        // The restore is awaited so that it has ended before any form is built on the store.
        TestSupport::awaitTask(rig->store.restore());
    }
    void cleanup()
    {
        // The form goes first because it uses the store inside the rig.
        form.reset();
        rig.reset();
    }

    void focusStartsInTheEmailField()
    {
        makeForm();
        QTRY_COMPARE(form->focus(), SignInForm::Field::email);
    }

    void sends_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("sentEmail");
        QTest::newRow("as typed") << "ada@example.com" << "secret ada" << "ada@example.com";
        QTest::newRow("spaces and tabs around the e-mail") << " \tada@example.com\t " << "secret ada" << "ada@example.com";
        QTest::newRow("other space separators") << "\u00a0ada@example.com\u2003" << "secret ada" << "ada@example.com";
        // The submit button is enabled for this row too, so the form judges emptiness on the typed
        // text, before trimming.
        QTest::newRow("spaces only: sent empty") << "   " << "x" << "";
        // Rules out QString::trimmed() for the e-mail, which would also strip the newline.
        QTest::newRow("line breaks stay") << "ada@example.com\n" << "x" << "ada@example.com\n";
        QTest::newRow("password with spaces kept") << "ada@example.com" << "  pass word  " << "ada@example.com";
    }
    void sends()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, sentEmail);
        makeForm();
        fill(email, password);
        QVERIFY(form->submitButton()->isEnabled());
        QTest::keyClick(form->passwordField(), Qt::Key_Return);
        QTRY_VERIFY(!form->pending());
        // Compares the whole object, so an extra key in the body fails as well as a wrong value.
        QCOMPARE(sentBody(*rig), QJsonObject({{"email", sentEmail}, {"password", password}}));
    }

    void needsBothFields_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::newRow("no e-mail") << "" << "secret";
        QTest::newRow("no password") << "ada@example.com" << "";
    }
    void needsBothFields()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        makeForm();
        fill(email, password);
        QVERIFY(!form->submitButton()->isEnabled());
        QTest::keyClick(form->emailField(), Qt::Key_Return);
        QTest::keyClick(form->passwordField(), Qt::Key_Return);
        // An absent request cannot be waited for, so this gives a wrongly sent one a moment to
        // show up.
        QTest::qWait(10);
        QVERIFY(!form->pending());
        QCOMPARE(rig->requestsTo("/auth/login").size(), 0);
    }

    void waitsAndClearsThePassword()
    {
        makeForm();
        fill("ada@example.com", "secret ada");
        // Set before the click, so the login request is parked in the transport and the waiting
        // state can be examined for as long as needed.
        rig->transport->hold = [](const HTTPRequest &request) { return request.url.path().endsWith("/auth/login"); };
        QTest::mouseClick(form->submitButton(), Qt::LeftButton);

        // Checked without waiting: the click itself sets pending. That is why other tests can wait
        // for it to drop right after a click without passing too early.
        QVERIFY(form->pending());
        QVERIFY(form->submitButton()->isBusy());
        QVERIFY(!form->submitButton()->isEnabled());
        // The fields stay editable; the request went with the values of the moment.
        QTest::keyClicks(form->emailField(), "x");
        QTRY_COMPARE(rig->transport->held(), 1);
        rig->transport->hold = {};
        rig->transport->release();

        QTRY_VERIFY(!form->pending());
        QVERIFY(!form->submitButton()->isBusy());
        // The "x" typed during the wait reaches the field but not the request. After success the
        // password is emptied while the e-mail stays as edited.
        QCOMPARE(sentBody(*rig)["email"].toString(), "ada@example.com");
        QCOMPARE(form->password(), "");
        QCOMPARE(form->email(), "ada@example.comx");
        QVERIFY(!form->error());
        QCOMPARE(describe(rig->store.phase()), "ready");
    }

    void showsErrors_data()
    {
        QTest::addColumn<QStringList>("details");
        QTest::addColumn<QString>("emailError");
        QTest::addColumn<QString>("passwordError");
        QTest::addColumn<bool>("showsMessage");
        QTest::newRow("both fields") << QStringList {"email=Not an e-mail.", "password=Too short."}
                                     << "Not an e-mail." << "Too short." << false;
        QTest::newRow("e-mail only") << QStringList {"email=Not an e-mail."} << "Not an e-mail." << "" << false;
        QTest::newRow("no details") << QStringList {} << "" << "" << true;
        // Nothing could be shown under a field, so the message says it.
        QTest::newRow("another field only") << QStringList {"captcha=Solve it."} << "" << "" << true;
    }
    void showsErrors()
    {
        QFETCH(QStringList, details);
        QFETCH(QString, emailError);
        QFETCH(QString, passwordError);
        QFETCH(bool, showsMessage);
        // Returning nullopt leaves other requests to the server's own handling. The details are
        // copied because the override lives in the rig, which outlasts this function if a check
        // fails early.
        rig->server.override = [details](const HTTPRequest &request) -> std::optional<HTTPReply> {
            if (request.url.path().endsWith("/auth/login"))
                return validationError(details);
            return std::nullopt;
        };
        makeForm();
        fill("ada@example.com", "secret ada");
        // Starting in the e-mail field makes the later focus check prove a move to the password.
        form->emailField()->setFocus();
        QTest::keyClick(form->emailField(), Qt::Key_Return);
        QTRY_VERIFY(!form->pending());

        QVERIFY(form->error());
        // isVisibleTo() asks whether the label is hidden within the form, whatever the state of
        // the window itself.
        QCOMPARE(label("emailError")->isVisibleTo(form.get()), !emailError.isEmpty());
        QCOMPARE(label("emailError")->text(), emailError);
        QCOMPARE(label("passwordError")->isVisibleTo(form.get()), !passwordError.isEmpty());
        QCOMPARE(label("passwordError")->text(), passwordError);
        QCOMPARE(message()->isVisibleTo(form.get()), showsMessage);
        if (showsMessage)
            QCOMPARE(message()->text(), "Check the form.");
        // Nothing is cleared; the focus goes to the password.
        QCOMPARE(form->password(), "secret ada");
        QCOMPARE(form->email(), "ada@example.com");
        QTRY_COMPARE(form->focus(), SignInForm::Field::password);

        // The next attempt starts without the old error.
        rig->server.override = {};
        QTest::keyClick(form->passwordField(), Qt::Key_Return);
        // Checked at once, so the old error must go when the attempt starts, not when its reply
        // arrives.
        QVERIFY(!form->error());
        QVERIFY(!label("emailError")->isVisibleTo(form.get()));
        QVERIFY(!message()->isVisibleTo(form.get()));
        QTRY_VERIFY(!form->pending());
    }

    void clientFailureShowsItsMessage()
    {
        // The login is answered but carries no tokens, so the error comes from the client side,
        // with code CLIENT, and shows in the general message.
        rig->server.loginWithoutTokens = true;
        makeForm();
        fill("ada@example.com", "secret ada");
        QTest::mouseClick(form->submitButton(), Qt::LeftButton);
        QTRY_VERIFY(!form->pending());
        QCOMPARE(form->error()->code, "CLIENT");
        QVERIFY(message()->isVisibleTo(form.get()));
        QCOMPARE(message()->text(), "The server did not return a session.");
    }

    void variants()
    {
        makeForm(false);
        QCOMPARE(label("title")->text(), "Sign in to IVRA");
        QCOMPARE(form->submitButton()->text(), "Sign in");
        QVERIFY(form->findChild<LinkButton *>("createAccount"));
        QVERIFY(!form->findChild<LinkButton *>("cancel"));
        QVERIFY(form->findChild<LinkButton *>("forgotPassword"));
        // No cancel action here: Escape changes nothing.
        rig->store.setAddingAccount(true);
        // The flag was set by hand so that Escape has something to change. It stays true for the
        // second form, whose Escape must clear it.
        QTest::keyClick(form->emailField(), Qt::Key_Escape);
        QVERIFY(rig->store.addingAccount());

        makeForm(true);
        QCOMPARE(label("title")->text(), "Add an account");
        QCOMPARE(form->submitButton()->text(), "Add account");
        QVERIFY(!form->findChild<LinkButton *>("createAccount"));
        QVERIFY(form->findChild<LinkButton *>("cancel"));
        QTest::keyClick(form->emailField(), Qt::Key_Escape);
        QVERIFY(!rig->store.addingAccount());
    }
};

IVRA_TEST(TestSignInForm)
#include "tst_signinform.moc"
