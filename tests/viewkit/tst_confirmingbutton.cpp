/*
 * Drives a button that asks in a message box before it starts its action. A click opens the box,
 * confirmation() gives access to it while it is open, and only the button with the confirming text
 * lets the action run. DeleteAction counts those runs, so a cancelled question shows as an
 * unchanged count. The remaining tests measure the box's labels and the contrast of the red text,
 * which follows the application palette.
 */
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>

#include "viewkit/ConfirmingButton.h"
#include "viewkit/Theme.h"
#include "support/TestMain.h"

namespace {

// Counts how often the action started.
class DeleteAction : public QObject {
public:
    int runs = 0;
    QCoro::Task<> run()
    {
        // A QCoro task starts running as soon as it is called, so the count has risen by the time
        // run() returns, with no event loop needed.
        ++runs;
        co_return;
    }
    ConfirmingButton::Action action()
    {
        // The function keeps a plain pointer to this object, so the DeleteAction must outlive the
        // button. The tests declare it first, which destroys it last.
        return [this] { return run(); };
    }
};

// Showing a message box makes the offscreen platform warn once about its size hints.
void clickExpectingTheConfirmation(ConfirmingButton &button)
{
    // The expected warning has to be registered before the click that causes it. Each call covers
    // one message, and Qt Test also fails the test if that message never comes, so this helper is
    // only for clicks that do open a box.
    QTest::ignoreMessage(QtWarningMsg, "This plugin does not support propagateSizeHints()");
    QTest::mouseClick(&button, Qt::LeftButton);
}

QAbstractButton *confirmationButton(ConfirmingButton &button, const QString &text)
{
    QMessageBox *box = button.confirmation();
    // Without an open question there is no button to find. Callers check the result for null
    // before they click it.
    if (!box)
        return nullptr;
    // The text is compared in full, so "Delete" would not find the button "Delete note".
    for (QAbstractButton *candidate : box->buttons())
        if (candidate->text() == text)
            return candidate;
    return nullptr;
}

} // namespace

class TestConfirmingButton : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void asksBeforeRunning()
    {
        DeleteAction deletion;
        ConfirmingButton button(QStringLiteral("Delete"), QStringLiteral("Delete this note?"),
                                QStringLiteral("It cannot be restored."), QStringLiteral("Delete note"),
                                deletion.action());
        button.show();

        clickExpectingTheConfirmation(button);
        QVERIFY(button.isAsking());
        QCOMPARE(button.confirmation()->text(), QStringLiteral("Delete this note?"));
        QCOMPARE(button.confirmation()->informativeText(), QStringLiteral("It cannot be restored."));
        // The count is read while the box is still open, which proves that asking alone starts
        // nothing.
        QCOMPARE(deletion.runs, 0);

        // Return takes the default, which is Cancel.
        QTest::keyClick(button.confirmation(), Qt::Key_Return);
        QVERIFY(!button.isAsking());
        QCOMPARE(deletion.runs, 0);

        clickExpectingTheConfirmation(button);
        QAbstractButton *cancel = confirmationButton(button, QStringLiteral("Cancel"));
        QVERIFY(cancel);
        cancel->click();
        QVERIFY(!button.isAsking());
        QCOMPARE(deletion.runs, 0);

        clickExpectingTheConfirmation(button);
        QAbstractButton *confirm = confirmationButton(button, QStringLiteral("Delete note"));
        QVERIFY(confirm);
        confirm->click();
        // The same button has now asked three times, so each answer, whether by key or by click,
        // must leave it ready to ask again.
        QVERIFY(!button.isAsking());
        QCOMPARE(deletion.runs, 1);
    }

    // Short and long questions alike wrap at one readable width, and the delete reads in red.
    void theQuestionReadsWell_data()
    {
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("message");
        QTest::newRow("short question") << QStringLiteral("Delete this note?")
                                        << QStringLiteral("It cannot be restored. Everyone it is shared with loses it too.");
        QTest::newRow("long question")
            << QStringLiteral("Delete the folder Quarterly planning documents for the whole design team?")
            << QStringLiteral("Only empty folders can be deleted.");
    }
    void theQuestionReadsWell()
    {
        QFETCH(QString, question);
        QFETCH(QString, message);
        DeleteAction deletion;
        ConfirmingButton button(QStringLiteral("Delete"), question, message, QStringLiteral("Delete note"),
                                deletion.action());
        button.show();
        clickExpectingTheConfirmation(button);
        QMessageBox *box = button.confirmation();
        QVERIFY(box->isVisible());
        // These are the object names QMessageBox gives to its own two labels. They are the only
        // way to reach them, as the class has no accessor for the widgets.
        for (const char *name : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
            auto *label = box->findChild<QLabel *>(QLatin1String(name));
            QVERIFY(label);
            // The range applies to both labels in both rows, so a short question must be widened
            // and a long one wrapped. The measured width is printed on failure.
            QVERIFY2(label->width() >= 360 && label->width() <= 420, qPrintable(QString::number(label->width())));
            // Its whole text shows: the label is as tall as the text wrapped at its width.
            QVERIFY(label->height() >= label->heightForWidth(label->width()));
        }
        QVERIFY(box->width() <= 560);
        QAbstractButton *confirm = confirmationButton(button, QStringLiteral("Delete note"));
        const QColor red = confirm->palette().color(QPalette::ButtonText);
        // Red has to be the strongest channel whatever the exact shade, which may be adjusted for
        // contrast. The next check asks for 4.5, the WCAG minimum for normal text.
        QVERIFY(red.red() > red.green() && red.red() > red.blue());
        QVERIFY(Theme::contrast(red, confirm->palette().color(QPalette::Button)) >= 4.5);
        box->close();
    }

    // The red text stays red and readable on the button in both schemes, also after a switch.
    void theRedReadsInBothSchemes()
    {
        const QPalette before = QApplication::palette();
        DeleteAction deletion;
        ConfirmingButton button(QStringLiteral("Delete"), QString(), QString(), QStringLiteral("Delete"), deletion.action());
        // Light comes twice, so the last round shows that the button also finds its way back from
        // the dark scheme and doesn't keep the earlier red.
        for (const QPalette &scheme : {Theme::lightPalette(), Theme::darkPalette(), Theme::lightPalette()}) {
            QApplication::setPalette(scheme);
            // The palette reaches widgets through posted events.
            QCoreApplication::processEvents();
            const QColor text = button.palette().color(QPalette::ButtonText);
            const QColor back = button.palette().color(QPalette::Button);
            // Makes sure that the new scheme has reached the button, as the contrast below would
            // otherwise be measured against the old background.
            QCOMPARE(back, scheme.color(QPalette::Button));
            QVERIFY2(Theme::contrast(text, back) >= 4.5, qPrintable(text.name() + " on " + back.name()));
            // Text can reach the contrast by turning almost black or white. The margin of 40 over
            // green and blue makes sure that it still looks red.
            QVERIFY(text.red() > text.green() + 40 && text.red() > text.blue() + 40);
        }
        QApplication::setPalette(before);
        // The two ends of the WCAG scale: black on white gives (1 + 0.05) / (0 + 0.05) = 21, and a
        // colour on itself gives 1.
        QCOMPARE(Theme::contrast(Qt::black, Qt::white), 21.0);
        QCOMPARE(Theme::contrast(Qt::red, Qt::red), 1.0);
    }
};

IVRA_TEST(TestConfirmingButton)
#include "tst_confirmingbutton.moc"
