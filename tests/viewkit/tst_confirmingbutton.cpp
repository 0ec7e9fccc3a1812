#include <QMessageBox>
#include <QTest>

#include "viewkit/ConfirmingButton.h"
#include "support/TestMain.h"

namespace {

// Counts how often the action started.
class DeleteAction : public QObject {
public:
    int runs = 0;
    QCoro::Task<> run()
    {
        ++runs;
        co_return;
    }
    ConfirmingButton::Action action()
    {
        return [this] { return run(); };
    }
};

// Showing a message box makes the offscreen platform warn once about its size hints.
void clickExpectingTheConfirmation(ConfirmingButton &button)
{
    QTest::ignoreMessage(QtWarningMsg, "This plugin does not support propagateSizeHints()");
    QTest::mouseClick(&button, Qt::LeftButton);
}

QAbstractButton *confirmationButton(ConfirmingButton &button, const QString &text)
{
    QMessageBox *box = button.confirmation();
    if (!box)
        return nullptr;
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
        QVERIFY(!button.isAsking());
        QCOMPARE(deletion.runs, 1);
    }
};

IVRA_TEST(TestConfirmingButton)
#include "tst_confirmingbutton.moc"
