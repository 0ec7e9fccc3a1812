/*
 * Compares the static table of shortcuts with a written-out copy, then checks that a constructed
 * sheet shows every row of it. The second test opens the sheet over a large window to check its
 * fixed width and that Return accepts it.
 */
#include <QLabel>
#include <QTest>

#include "shell/ShortcutsSheet.h"
#include "support/TestMain.h"

class TestShortcutsSheet : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theFixedTable()
    {
        const QList<std::pair<QString, QString>> expected {
            {"Search", "Ctrl+E"},
            {"Chat", "Ctrl+1"},
            {"Calendar", "Ctrl+2"},
            {"Calls", "Ctrl+3"},
            {"New chat", "Ctrl+N"},
            {"Back", "Ctrl+["},
            {"Forward", "Ctrl+]"},
            {"Show or hide the chat list", "Ctrl+Alt+S"},
            {"Previous or next chat", "↑ ↓ in the chat list"},
            {"Send", "Return"},
            {"New line", "Shift+Return"},
            {"Mention someone", "@"},
            {"First or last message", "Ctrl+Up Ctrl+Down"},
            {"Close a panel or menu", "Esc"},
            {"Zoom in, out, actual size", "Ctrl++ Ctrl+- Ctrl+0"},
            {"Settings", "Ctrl+,"},
        };
        const QList<ShortcutsSheet::Row> rows = ShortcutsSheet::rows();
        // Checked before the loop, which uses the row's index on the expected list too. A longer
        // table stops here instead of reading past the end.
        QCOMPARE(rows.size(), 16);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows[i].action, expected[i].first);
            QCOMPARE(rows[i].keys, expected[i].second);
        }

        // Every row is on the sheet.
        ShortcutsSheet sheet;
        QStringList shown;
        for (const QLabel *label : sheet.findChildren<QLabel *>())
            shown << label->text();
        // Texts are looked up without regard to order or pairing, and a missing one is named in
        // the failure message.
        for (const ShortcutsSheet::Row &row : rows) {
            QVERIFY2(shown.contains(row.action), qPrintable(row.action));
            QVERIFY2(shown.contains(row.keys), qPrintable(row.keys));
        }
        QVERIFY(shown.contains(QStringLiteral("Keyboard shortcuts")));
    }

    void returnClosesAndTheWidthIsFixed()
    {
        QWidget window;
        window.resize(1400, 900);
        window.show();
        ShortcutsSheet sheet(&window);
        // open() returns at once, unlike exec(), so the test can go on to send the key itself.
        sheet.open();
        QVERIFY(sheet.isVisible());
        QCOMPARE(sheet.width(), 440);
        QTest::keyClick(&sheet, Qt::Key_Return);
        QVERIFY(!sheet.isVisible());
        // Closing alone is not enough: Return must count as accepting, not as a dismissal.
        QCOMPARE(sheet.result(), int(QDialog::Accepted));
    }
};

IVRA_TEST(TestShortcutsSheet)
#include "tst_shortcutssheet.moc"
