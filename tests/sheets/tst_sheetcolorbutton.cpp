// The colour control: the shades it builds, which swatches it marks for a value, the bar it
// draws, and what each choice reports.
#include <QSignalSpy>
#include <QTest>

#include "sheets/SheetColorButton.h"
#include "support/TestMain.h"

namespace {

// Labels come back in the order the pop-up lists its swatches, so comparing them with a row's list
// checks the order as well as the set.
QStringList markedLabels(const SheetColorPopup *popup)
{
    QStringList labels;
    for (const SheetSwatch *swatch : popup->swatches()) {
        if (swatch->isMarked())
            labels.append(swatch->entry().label);
    }
    return labels;
}

// Takes the first swatch with exactly this label and gives null when there is none, so the caller
// has to check the result before clicking it.
SheetSwatch *swatchNamed(const SheetColorPopup *popup, const QString &label)
{
    for (SheetSwatch *swatch : popup->swatches()) {
        if (swatch->entry().label == label)
            return swatch;
    }
    return nullptr;
}

} // namespace

class TestSheetColorButton : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void themeShades_data()
    {
        // The row is a line of the theme table: 0 holds the base colours, 1 the shades lighter by
        // 80%, 3 by 40%, 4 the shades darker by 25% and 5 by 50%. The column picks the base
        // colour.
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("color");  // empty: not checked
        QTest::newRow("base") << 0 << 3 << "Blue" << "#2563eb";
        // A lighter shade moves each channel that share of the way to 255. Red 0x25 is 37, and 37
        // + 0.8 * 218 = 211.4 gives 0xd3; green 99 gives 223.8, so 0xe0; blue 235 gives 251, so
        // 0xfb.
        QTest::newRow("blue 80") << 1 << 3 << "Blue, lighter 80%" << "#d3e0fb";
        QTest::newRow("black 80") << 1 << 0 << "Black, lighter 80%" << "#cccccc";
        QTest::newRow("gold 40") << 3 << 6 << "Gold, lighter 40%" << "";
        QTest::newRow("violet 25") << 4 << 9 << "Violet, darker 25%" << "";
        QTest::newRow("red 50") << 5 << 4 << "Red, darker 50%" << "#6e1313";
        // A darker shade scales each channel down: 255 * 0.5 = 127.5, which rounds up to 128, or
        // 0x80.
        QTest::newRow("white 50") << 5 << 1 << "White, darker 50%" << "#808080";
        QTest::newRow("slate 50") << 5 << 2 << "Slate, darker 50%" << "#242b35";
    }
    void themeShades()
    {
        QFETCH(int, row);
        QFETCH(int, col);
        QFETCH(QString, label);
        QFETCH(QString, color);
        const QList<QList<SheetSwatchEntry>> &theme = SheetColorButton::theme();
        // The sizes are checked before the table is indexed; a failed comparison leaves the
        // function, so a short table never reaches theme[row][col].
        QCOMPARE(theme.size(), 6);
        for (const QList<SheetSwatchEntry> &line : theme)
            QCOMPARE(line.size(), 10);
        QCOMPARE(theme[row][col].label, label);
        if (!color.isEmpty())
            QCOMPARE(theme[row][col].color, color);
    }

    // Swatches are marked on the exact text; the bar reads any case but nothing else.
    void valueMarksAndPaints_data()
    {
        QTest::addColumn<QString>("value");  // "-": none
        QTest::addColumn<QStringList>("marked");
        QTest::addColumn<QColor>("bar");     // invalid: clear
        QTest::newRow("none") << "-" << QStringList() << QColor();
        QTest::newRow("blue") << "#2563eb" << QStringList {"Blue"} << QColor(QRgb(0x2563eb));
        // White has no room to get lighter, so its three lighter shades have the same text as the
        // base and all four are marked.
        QTest::newRow("white") << "#ffffff"
                               << QStringList {"White", "White, lighter 80%", "White, lighter 60%", "White, lighter 40%"}
                               << QColor(QRgb(0xffffff));
        // The same at the other end: scaling 0 down leaves 0, so both darker blacks equal the
        // base.
        QTest::newRow("black") << "#000000" << QStringList {"Black", "Black, darker 25%", "Black, darker 50%"}
                               << QColor(QRgb(0x000000));
        QTest::newRow("upper case") << "#2563EB" << QStringList() << QColor(QRgb(0x2563eb));
        // QColor itself would read this name and the short form "#fff" below; the control takes
        // neither.
        QTest::newRow("a name") << "blue" << QStringList() << QColor();
        QTest::newRow("no number sign") << "2563eb" << QStringList() << QColor();
        QTest::newRow("short") << "#fff" << QStringList() << QColor();
        // Seven characters long like "#rrggbb", and a plain number parser would accept the plus
        // sign, so length and a successful parse are not enough.
        QTest::newRow("signed") << "#+12345" << QStringList() << QColor();
    }
    void valueMarksAndPaints()
    {
        QFETCH(QString, value);
        QFETCH(QStringList, marked);
        QFETCH(QColor, bar);
        SheetColorButton button(QStringLiteral("Fill colour"), QStringLiteral("drop.fill"), QStringLiteral("No fill"));
        button.setValue(value == QLatin1StringView("-") ? std::nullopt : std::optional<QString>(value));
        QCOMPARE(button.toolTip(), QStringLiteral("Fill colour"));

        // The bar's middle pixel: the colour, or the button's own background when clear.
        QWidget backing;
        // The backing has a colour that no row uses, so a clear bar can be told from a painted
        // one.
        backing.setAutoFillBackground(true);
        QPalette colors = backing.palette();
        colors.setColor(QPalette::Window, QColor(QRgb(0x123456)));
        backing.setPalette(colors);
        button.setParent(&backing);
        const QImage face = backing.grab().toImage();
        // The button sits at the backing's origin, so a point in button coordinates is also the
        // right pixel in the grabbed image.
        const QPoint middle = SheetColorButton::barRect(button.rect()).center();
        QCOMPARE(face.pixelColor(middle), bar.isValid() ? bar : QColor(QRgb(0x123456)));

        button.click();
        QVERIFY(button.isOpen());
        QCOMPARE(markedLabels(button.popup()), marked);
        for (const SheetSwatch *swatch : button.popup()->swatches()) {
            // A marked swatch has a border of width 2 that is at least half opaque, an unmarked
            // one a fainter border of width 1.
            const auto [width, color] = SheetSwatch::border(swatch->isMarked(), swatch->palette());
            QCOMPARE(width, swatch->isMarked() ? 2.0 : 1.0);
            QCOMPARE(color.alphaF() < 0.5f, !swatch->isMarked());
        }
        // The backing is declared after the button and so is destroyed first. It would delete the
        // button as its child, although the button lives on the stack, so the two are parted here.
        button.setParent(nullptr);
    }

    // Each kind of choice closes the pop-up, then reports once.
    void choicesReport_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("reported");  // "-": none
        QTest::newRow("theme swatch") << "Blue, lighter 80%" << "#d3e0fb";
        QTest::newRow("standard swatch") << "Navy" << "#002060";
        QTest::newRow("no colour") << "none" << "-";
        QTest::newRow("custom") << "custom" << "#ff0000";
    }
    void choicesReport()
    {
        QFETCH(QString, choice);
        QFETCH(QString, reported);
        SheetColorButton button(QStringLiteral("Font colour"), QStringLiteral("character"), QStringLiteral("Automatic"));
        QCOMPARE(button.custom(), QColor(Qt::black));
        QList<std::optional<QString>> picks;
        // Starts as true, so the check at the end passes only if the handler ran and found the
        // pop-up closed.
        bool openWhenReported = true;
        connect(&button, &SheetColorButton::picked, &button, [&](const std::optional<QString> &color) {
            picks.append(color);
            openWhenReported = button.isOpen();
        });
        button.click();
        SheetColorPopup *popup = button.popup();
        QVERIFY(popup);
        QCOMPARE(popup->noneButton()->text(), QStringLiteral("Automatic"));
        if (choice == QLatin1StringView("none")) {
            popup->noneButton()->click();
        } else if (choice == QLatin1StringView("custom")) {
            button.setCustom(QColor(255, 0, 0));
            popup->useButton()->click();
        } else {
            SheetSwatch *swatch = swatchNamed(popup, choice);
            QVERIFY(swatch);
            QCOMPARE(swatch->toolTip(), choice);
            swatch->click();
        }
        const std::optional<QString> expected =
            reported == QLatin1StringView("-") ? std::nullopt : std::optional<QString>(reported);
        // Comparing the whole list also proves that there was a single report; setting the custom
        // colour before the "use" click must add none.
        QCOMPARE(picks, (QList<std::optional<QString>> {expected}));
        QVERIFY(!openWhenReported);
        QVERIFY(!button.isOpen());
    }
};

IVRA_TEST(TestSheetColorButton)
#include "tst_sheetcolorbutton.moc"
