// The vault item editor: when Save may be pressed, what a save hands over (the authenticator key
// trimmed or refused, the name untouched, unknown keys kept), how failures read, the password
// generator's draws, and the notes field's growth.
#include <QCoroSignal>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <stdexcept>

#include "service/APIError.h"
#include "support/TestMain.h"
#include "vault/VaultEditor.h"
#include "viewkit/ToggleSwitch.h"

namespace {

const QString editorKey = QStringLiteral("JBSWY3DPEHPK3PXP");
// Compared with the editor's problem text as a whole, so a change of wording there has to be made
// here too.
const QString keyRefusal = QStringLiteral(
    "That authenticator key is not valid. Paste the setup key or the otpauth:// link the website shows.");

// Opens a save that waits.
class SaveGate : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void opened();
};

// The save action of a test: records each secret, then waits for the gate when asked to, then
// throws `failure` when one is set.
struct Saver {
    // Filled before any waiting, so a test can count the attempts while a save is still running.
    QList<VaultSecret> saved;
    // Looked at after the gate opens. An empty function means the save succeeds.
    std::function<void()> failure;
    SaveGate *gate = nullptr;

    // A static coroutine that takes the Saver as a parameter, so the pointer and the secret are
    // copied into the coroutine's frame and last across the wait. The Saver itself must outlive a
    // save in progress.
    static QCoro::Task<> run(Saver *saver, VaultSecret secret)
    {
        saver->saved.append(secret);
        if (saver->gate)
            co_await qCoro(saver->gate, &SaveGate::opened);
        if (saver->failure)
            saver->failure();
    }
    VaultEditor::Save action()
    {
        // The lambda is not a coroutine itself. If it were, its captured `this` would belong to
        // the lambda object and could be gone when the save resumes.
        return [this](VaultSecret secret) { return run(this, std::move(secret)); };
    }
};

VaultSecret secretWith(const QString &name, const QString &totp = {})
{
    VaultSecret secret;
    secret.name = name;
    secret.username = QStringLiteral("ada@example.com");
    secret.password = QStringLiteral("old password");
    secret.totp = totp;
    return secret;
}

struct EditorRig {
    // Declared before the editor, so it is destroyed after it: the editor's save action points at
    // this Saver. Both callbacks hold the rig's address, so a rig must stay where it was built.
    Saver saver;
    int cancels = 0;
    std::unique_ptr<VaultEditor> editor;

    explicit EditorRig(const VaultSecret &initial = secretWith(QStringLiteral("Bank")))
    {
        editor = std::make_unique<VaultEditor>(QStringLiteral("Edit Bank"), initial, saver.action(),
                                               [this] { ++cancels; });
        editor->resize(640, 720);
        // isVisible() is true only for widgets whose window is shown, so the visibility checks
        // depend on this. Showing also fills the form from the given secret, so edits made earlier
        // would be lost.
        editor->show();
    }
    template <typename T>
    T *find(const QString &name) const
    {
        // Looks a child up by object name and type, and gives null when none matches. The names
        // are thus a contract between the editor and these tests.
        return editor->findChild<T *>(name);
    }
    QPushButton *button(const QString &name) const { return find<QPushButton>(name); }
    QString generated() const { return find<QLabel>(QStringLiteral("generated"))->text(); }
};

} // namespace

class TestVaultEditor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void saveNeedsAName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("spaces") << "   " << false;
        QTest::newRow("tab and no-break space") << "\t\u00a0" << false;
        // trimmed() strips line breaks as well and would call this name empty, so the editor's
        // test for blank names cannot be a plain trimmed().isEmpty().
        QTest::newRow("a line break is no blank") << "\n" << true;
        QTest::newRow("spaces around") << "  Bank " << true;
    }
    void saveNeedsAName()
    {
        QFETCH(QString, name);
        QFETCH(bool, enabled);
        EditorRig rig(secretWith(name));
        QCOMPARE(rig.button("save")->isEnabled(), enabled);
        // click() does nothing on a disabled button, so the number of saves confirms the state
        // from the outside.
        rig.button("save")->click();
        QCOMPARE(rig.saver.saved.size(), enabled ? 1 : 0);
    }

    // The key is trimmed or refused; every other field goes as typed.
    void savedSecret_data()
    {
        QTest::addColumn<QString>("totp");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<bool>("refused");
        QTest::newRow("none") << "" << "" << false;
        // White space alone counts as no key and is saved as empty text, not refused.
        QTest::newRow("only white space") << " \n\t " << "" << false;
        QTest::newRow("spaces and a line break around") << "  " + editorKey + "\n" << editorKey << false;
        QTest::newRow("link") << "otpauth://totp/Bank?secret=" + editorKey
                              << "otpauth://totp/Bank?secret=" + editorKey << false;
        // The saved column is a placeholder here; a refused row returns before it is used.
        QTest::newRow("not a key") << "not a key!" << "" << true;
    }
    void savedSecret()
    {
        QFETCH(QString, totp);
        QFETCH(QString, saved);
        QFETCH(bool, refused);
        // The spaces around the name must reach the save unchanged, unlike those around the key.
        VaultSecret initial = secretWith(QStringLiteral(" Bank "), totp);
        // These entries have no part in the edits below and must come out of the save as they went
        // in, or editing an item would lose data.
        initial.extra.insert(QStringLiteral("icon"), QStringLiteral("bank.png"));
        initial.extra.insert(QStringLiteral("tags"), JSONValue::Array {QStringLiteral("money")});
        EditorRig rig(initial);
        rig.find<QLineEdit>("username")->setText(QStringLiteral("  grace "));
        // QPlainTextEdit::toPlainText() turns a no-break space into an ordinary one. The editor
        // has to read the notes in a way that keeps it, or this comparison fails.
        rig.find<QPlainTextEdit>("notes")->setPlainText(QStringLiteral("PIN\u00a01234\nin the safe"));

        // A refused key is refused on every attempt, and nothing leaves the form.
        for (int attempt = 0; attempt < (refused ? 2 : 1); ++attempt)
            rig.button("save")->click();
        if (refused) {
            QVERIFY(rig.saver.saved.isEmpty());
            QCOMPARE(rig.editor->problem(), keyRefusal);
            QVERIFY(rig.find<QWidget>("problem")->isVisible());
            // The refusal happens before the save action starts, so no busy state is left behind.
            QVERIFY(!rig.editor->isBusy());
            return;
        }
        QTRY_VERIFY(!rig.editor->isBusy());
        QCOMPARE(rig.saver.saved.size(), 1);
        // Starting from the initial secret makes the comparison cover the untouched fields too:
        // name, password and extra.
        VaultSecret expected = initial;
        expected.username = QStringLiteral("  grace ");
        expected.notes = QStringLiteral("PIN\u00a01234\nin the safe");
        expected.totp = saved;
        QCOMPARE(rig.saver.saved.first(), expected);
        QVERIFY(!rig.editor->problem());
    }

    void aRefusedKeyCanBeCorrected()
    {
        EditorRig rig(secretWith(QStringLiteral("Bank"), QStringLiteral("123")));
        rig.button("save")->click();
        QCOMPARE(rig.editor->problem(), keyRefusal);
        // Clearing the field is a valid correction, since an empty key is allowed.
        rig.find<QLineEdit>("totp")->clear();
        rig.button("save")->click();
        QTRY_COMPARE(rig.saver.saved.size(), 1);
        QCOMPARE(rig.saver.saved.first().totp, QString());
        QVERIFY(!rig.editor->problem());
    }

    // Save stays off while a save runs; the form stays editable and Cancel answers at once.
    void busyWhileSaving()
    {
        // Declared before the rig so that it outlives the save that waits on it.
        SaveGate gate;
        EditorRig rig;
        rig.saver.gate = &gate;
        rig.button("save")->click();
        QVERIFY(rig.editor->isBusy());
        QVERIFY(!rig.button("save")->isEnabled());
        // Typed after the save began. The last check of this test shows that the save kept the
        // name from the moment of the click.
        rig.find<QLineEdit>("name")->setText(QStringLiteral("Bank 2"));
        QVERIFY(rig.find<QLineEdit>("name")->isEnabled());
        rig.button("cancel")->click();
        QCOMPARE(rig.cancels, 1);
        // Must have no effect while the first save runs, or the same item would be sent twice.
        rig.button("save")->click();
        QCOMPARE(rig.saver.saved.size(), 1);
        // Resumes the waiting coroutine, which then finishes the save.
        Q_EMIT gate.opened();
        QTRY_VERIFY(!rig.editor->isBusy());
        QVERIFY(rig.button("save")->isEnabled());
        QCOMPARE(rig.saver.saved.first().name, QStringLiteral("Bank"));
    }

    void failuresAreShown_data()
    {
        QTest::addColumn<std::function<void()>>("failure");
        QTest::addColumn<QString>("text");
        // Of the three values in the APIError, the message alone is shown; the status and the code
        // stay out of the text.
        QTest::newRow("server") << std::function<void()>([] {
            throw APIError(409, QStringLiteral("CLIENT"), QStringLiteral("Someone changed this item. Save again."));
        }) << "Someone changed this item. Save again.";
        // Any other standard exception is shown by its what() text.
        QTest::newRow("other") << std::function<void()>([] { throw std::runtime_error("The disk is full."); })
                               << "The disk is full.";
    }
    void failuresAreShown()
    {
        QFETCH(std::function<void()>, failure);
        QFETCH(QString, text);
        EditorRig rig;
        rig.saver.failure = failure;
        // Checked again after the failure: a failed save must not throw away what was typed.
        rig.find<QLineEdit>("password")->setText(QStringLiteral("typed"));
        rig.button("save")->click();
        QTRY_COMPARE(rig.editor->problem(), text);
        QVERIFY(!rig.editor->isBusy());
        QVERIFY(rig.button("save")->isEnabled());
        QCOMPARE(rig.find<QLineEdit>("password")->text(), QStringLiteral("typed"));

        // The next attempt clears the text while it runs.
        rig.saver.failure = {};
        rig.button("save")->click();
        QTRY_VERIFY(!rig.editor->isBusy());
        QVERIFY(!rig.editor->problem());
        QVERIFY(!rig.find<QWidget>("problem")->isVisible());
    }

    void generateOpensAndClosesWithADrawEachTime()
    {
        EditorRig rig;
        QVERIFY(!rig.find<QWidget>("generator")->isVisible());
        rig.button("generate")->click();
        QVERIFY(rig.find<QWidget>("generator")->isVisible());
        const QString first = rig.generated();
        QCOMPARE(first.size(), 20);
        rig.button("generate")->click();
        QVERIFY(!rig.find<QWidget>("generator")->isVisible());
        // Closing draws as well, so a password that was left unused does not come back when the
        // panel is opened again.
        QVERIFY(rig.generated() != first);
        // Drawing leaves the password field and the secret alone; they change when "usePassword"
        // is pressed.
        QCOMPARE(rig.editor->secret().password, QStringLiteral("old password"));
        QCOMPARE(rig.find<QLineEdit>("password")->text(), QStringLiteral("old password"));
    }

    void theSliderAndSwitchDraw()
    {
        EditorRig rig;
        rig.button("generate")->click();
        auto *slider = rig.find<QSlider>("length");
        QCOMPARE(slider->minimum(), 12);
        QCOMPARE(slider->maximum(), 64);
        QCOMPARE(rig.find<QLabel>("lengthLabel")->text(), QStringLiteral("Length 20"));
        // Each key press moves the slider by one step from 20, and each step must replace the
        // password with a new one of the new length.
        for (int length = 21; length <= 24; ++length) {
            const QString before = rig.generated();
            QTest::keyClick(slider, Qt::Key_Right);
            QCOMPARE(rig.generated().size(), length);
            QVERIFY(rig.generated() != before);
        }
        QCOMPARE(rig.find<QLabel>("lengthLabel")->text(), QStringLiteral("Length 24"));

        // Without symbols only letters and digits are drawn.
        auto *symbols = rig.find<ToggleSwitch>("symbols");
        QVERIFY(symbols->isChecked());
        // The click has to draw at once: the loop reads the password before it first presses
        // "newOne", so a leftover with symbols would be caught.
        symbols->click();
        QVERIFY(!symbols->isChecked());
        // One password could lack symbols by chance, so twenty are looked at.
        for (int draw = 0; draw < 20; ++draw) {
            const QString password = rig.generated();
            QCOMPARE(password.size(), 24);
            for (const QChar c : password)
                QVERIFY2(c.isLetterOrNumber(), qPrintable(QStringLiteral("not alphanumeric: ") + c));
            rig.button("newOne")->click();
        }
    }

    void useThisPassword()
    {
        EditorRig rig;
        auto *password = rig.find<QLineEdit>("password");
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        rig.button("generate")->click();
        const QString taken = rig.generated();
        rig.button("usePassword")->click();
        QCOMPARE(password->text(), taken);
        QCOMPARE(rig.editor->secret().password, taken);
        // Taking a generated password uncovers the field, so the user can read what was put there,
        // and the eye button has to switch along with it.
        QCOMPARE(password->echoMode(), QLineEdit::Normal);
        QCOMPARE(rig.find<QToolButton>("showPassword")->property("symbol").toString(), QStringLiteral("eye.slash"));
        QCOMPARE(rig.find<QToolButton>("showPassword")->accessibleName(), QStringLiteral("Hide password"));
        QVERIFY(!rig.find<QWidget>("generator")->isVisible());

        rig.button("generate")->click();
        QVERIFY(rig.find<QWidget>("generator")->isVisible());
        // Opening again draws a new password, while the one already taken stays in the field.
        QVERIFY(rig.generated() != taken);
        QCOMPARE(password->text(), taken);
    }

    void theEyeFlipsTheField()
    {
        EditorRig rig;
        auto *eye = rig.find<QToolButton>("showPassword");
        // Symbol and accessible name describe what a click will do, not the present state: "eye"
        // and "Show password" while the text is hidden.
        QCOMPARE(eye->property("symbol").toString(), QStringLiteral("eye"));
        QCOMPARE(eye->accessibleName(), QStringLiteral("Show password"));
        eye->click();
        QCOMPARE(rig.find<QLineEdit>("password")->echoMode(), QLineEdit::Normal);
        eye->click();
        QCOMPARE(rig.find<QLineEdit>("password")->echoMode(), QLineEdit::Password);
        QCOMPARE(eye->property("symbol").toString(), QStringLiteral("eye"));
    }

    // Three lines at least, ten at most.
    void notesGrowFromThreeToTenLines()
    {
        EditorRig rig;
        auto *notes = rig.find<QPlainTextEdit>("notes");
        // Reads the height straight after setting the text, without running the event loop, so the
        // editor must resize the field while the text changes.
        const auto heightFor = [&](int lines) {
            QStringList text;
            for (int line = 0; line < lines; ++line)
                text.append(QStringLiteral("line %1").arg(line));
            notes->setPlainText(text.join(u'\n'));
            return notes->height();
        };
        const int one = heightFor(1);
        // One line and three lines give the same height, which is the lower limit.
        QCOMPARE(heightFor(3), one);
        const int six = heightFor(6);
        QVERIFY(six > one);
        const int ten = heightFor(10);
        QVERIFY(ten > six);
        QCOMPARE(heightFor(25), ten);
        // 25 lines have 24 breaks between them. The height stops growing at ten lines, but the
        // text is kept whole.
        QCOMPARE(rig.editor->secret().notes.count(u'\n'), 24);
    }

    // Coming on screen again starts from the given secret.
    void showingAgainDiscardsEdits()
    {
        EditorRig rig;
        rig.find<QLineEdit>("name")->setText(QStringLiteral("Changed"));
        // Both the fields and secret() must return to the initial values when shown again, or a
        // cancelled edit could slip into a later save.
        rig.editor->hide();
        rig.editor->show();
        QCOMPARE(rig.find<QLineEdit>("name")->text(), QStringLiteral("Bank"));
        QCOMPARE(rig.editor->secret().name, QStringLiteral("Bank"));
    }
};

IVRA_TEST(TestVaultEditor)
#include "tst_vaulteditor.moc"
