/*
 * Checks the row of colour swatches from the colour table up to mouse and keyboard use. NoteColors
 * turns a name into a palette colour, ColorChoice holds an optional name as its value and marks
 * the matching swatch, and ColorSwatch::face gives the measures and colours a swatch is drawn
 * with. The optional is empty for "no colour", which has a swatch of its own only when the row
 * allows it. That extra swatch comes first and moves the index of the others by one.
 */
#include <QAccessible>
#include <QSignalSpy>
#include <QTest>

#include "viewkit/ColorChoice.h"
#include "viewkit/NoteColors.h"
#include "viewkit/Theme.h"
#include "support/TestMain.h"

using Option = std::optional<QString>;
// Needed for Option to serve as a test data column and to be read back from the QVariant arguments
// that QSignalSpy records.
Q_DECLARE_METATYPE(Option)

namespace {

// Which swatches are marked, by option name ("none" for no colour).
QStringList marked(const ColorChoice &row)
{
    // Names come in row order, and a row with no marked swatch gives an empty list. More than one
    // name would show that the marks exclude each other no longer.
    QStringList names;
    for (ColorSwatch *swatch : row.swatches())
        if (swatch->isMarked())
            names.append(swatch->option().value_or(QStringLiteral("none")));
    return names;
}

} // namespace

class TestColorChoice : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void colourTable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("system");
        using C = Theme::SystemColor;
        QTest::newRow("yellow") << "yellow" << int(C::yellow);
        QTest::newRow("orange") << "orange" << int(C::orange);
        QTest::newRow("red") << "red" << int(C::red);
        QTest::newRow("pink") << "pink" << int(C::pink);
        QTest::newRow("purple") << "purple" << int(C::purple);
        QTest::newRow("blue") << "blue" << int(C::blue);
        QTest::newRow("teal") << "teal" << int(C::teal);
        QTest::newRow("green") << "green" << int(C::green);
        QTest::newRow("gray") << "gray" << int(C::gray);
        // Names match by exact case, so "Yellow" is as unknown as "mauve" or an empty name, and
        // all three fall back to gray instead of failing.
        QTest::newRow("other case") << "Yellow" << int(C::gray);
        QTest::newRow("unknown") << "mauve" << int(C::gray);
        QTest::newRow("empty") << "" << int(C::gray);
    }

    void colourTable()
    {
        QFETCH(QString, name);
        QFETCH(int, system);
        // Each row runs in both schemes, because a name stands for a system colour whose actual
        // value is looked up in the palette passed in.
        for (const QPalette &palette : {Theme::lightPalette(), Theme::darkPalette()})
            QCOMPARE(NoteColors::color(name, palette), Theme::color(Theme::SystemColor(system), palette));
    }

    void optionsInOrderWithNames()
    {
        QCOMPARE(NoteColors::names(), (QStringList {"yellow", "orange", "red", "pink", "purple", "blue", "teal", "green", "gray"}));
        ColorChoice without(QStringLiteral("Cover colour"), std::nullopt, false);
        // Nine names and no extra swatch: with allowNone false, index 0 is yellow. The row below
        // has ten, and there yellow is at index 1.
        QCOMPARE(without.swatches().size(), 9);
        QCOMPARE(without.swatches().first()->option(), Option(QStringLiteral("yellow")));

        ColorChoice with(QStringLiteral("Colour"), std::nullopt, true);
        QCOMPARE(with.label(), QStringLiteral("Colour"));
        const QList<ColorSwatch *> swatches = with.swatches();
        QCOMPARE(swatches.size(), 10);
        // The swatch for no colour carries an empty option and not the text "none", which only the
        // helper above puts in its place.
        QCOMPARE(swatches.first()->option(), std::nullopt);
        QCOMPARE(swatches.first()->property("symbol").toString(), QStringLiteral("slash.circle"));
        QStringList names;
        for (ColorSwatch *swatch : swatches) {
            QCOMPARE(swatch->toolTip(), swatch->accessibleName());
            names.append(swatch->accessibleName());
        }
        QCOMPARE(names, (QStringList {"No colour", "Yellow", "Orange", "Red", "Pink", "Purple", "Blue", "Teal", "Green", "Gray"}));
        // Only the first swatch names a symbol. On a colour the property is not set at all, which
        // isValid() tells apart from an empty string.
        QVERIFY(!swatches.at(1)->property("symbol").isValid());
    }

    void markedSwatch_data()
    {
        QTest::addColumn<bool>("allowNone");
        QTest::addColumn<Option>("value");
        QTest::addColumn<QStringList>("marked");
        QTest::newRow("a colour") << true << Option("teal") << QStringList {"teal"};
        QTest::newRow("gray") << false << Option("gray") << QStringList {"gray"};
        QTest::newRow("none allowed, no value") << true << Option() << QStringList {"none"};
        // Without a value and without a swatch for it, nothing is marked. The row does not fall
        // back to its first colour.
        QTest::newRow("none not allowed, no value") << false << Option() << QStringList {};
        // Here the case counts too, and there is no fallback: the table would paint "Yellow" gray,
        // yet the gray swatch stays unmarked because the value is not "gray".
        QTest::newRow("another case") << true << Option("Yellow") << QStringList {};
        QTest::newRow("unknown name") << true << Option("mauve") << QStringList {};
    }

    void markedSwatch()
    {
        QFETCH(bool, allowNone);
        QFETCH(Option, value);
        QFETCH(QStringList, marked);
        ColorChoice row(QStringLiteral("Colour"), value, allowNone);
        // The fetched variable hides the helper of the same name, so the helper has to be called
        // with the global scope prefix.
        QCOMPARE(::marked(row), marked);
        for (ColorSwatch *swatch : row.swatches()) {
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(swatch);
            // The mark is drawn, so a screen reader learns of it only through the selected state,
            // which has to agree for marked and unmarked swatches alike.
            QCOMPARE(accessible->state().selected, swatch->isMarked());
            QCOMPARE(accessible->text(QAccessible::Name), swatch->accessibleName());
        }
    }

    void pressingSetsTheValueEveryTime()
    {
        ColorChoice row(QStringLiteral("Colour"), QStringLiteral("red"), true);
        QSignalSpy changes(&row, &ColorChoice::valueChanged);
        // With the swatch for no colour at 0, yellow is 1, orange 2, red 3, pink 4, purple 5 and
        // blue 6.
        row.swatches().at(6)->click();  // blue
        QCOMPARE(row.value(), Option("blue"));
        QCOMPARE(::marked(row), QStringList {"blue"});
        row.swatches().at(6)->click();  // again: set again, not toggled off
        QCOMPARE(row.value(), Option("blue"));
        row.swatches().at(0)->click();  // no colour
        QCOMPARE(row.value(), std::nullopt);
        // Three presses give three signals, although the second one set the value that was already
        // there. A listener can't take a signal as proof that the value differs.
        QCOMPARE(changes.size(), 3);
        QCOMPARE(changes.at(1).at(0).value<Option>(), Option("blue"));
        QCOMPARE(changes.at(2).at(0).value<Option>(), std::nullopt);

        row.setValue(QStringLiteral("green"));  // the owner's change: marked, not reported
        QCOMPARE(::marked(row), QStringList {"green"});
        // The count stays at 3, so an owner that calls setValue() from its own valueChanged
        // handler does not start a loop.
        QCOMPARE(changes.size(), 3);
    }

    void swatchFaces()
    {
        const QPalette palette = Theme::lightPalette();
        const ColorSwatch::Face plain = ColorSwatch::face(QStringLiteral("pink"), false, palette);
        QCOMPARE(plain.circle.size(), QSizeF(16, 16));
        QCOMPARE(plain.fill, Theme::color(Theme::SystemColor::pink, palette));
        QCOMPARE(plain.ringWidth, 1.0);
        // A line is drawn centred on its path, so the path is inset by half the ring width: 1.0 /
        // 2 = 0.5 here, and 2.0 / 2 = 1 for the chosen swatch below. Either way the outer edge of
        // the ring meets the edge of the circle.
        QCOMPARE(plain.ring, plain.circle.adjusted(0.5, 0.5, -0.5, -0.5));  // inside the edge
        QCOMPARE(plain.ringColor.rgb(), palette.color(QPalette::WindowText).rgb());
        // The alpha is rounded when QColor stores it, so it is compared within a tolerance.
        QVERIFY(qAbs(plain.ringColor.alphaF() - 0.2) < 0.01);
        QVERIFY(plain.symbol.isEmpty());

        const ColorSwatch::Face chosen = ColorSwatch::face(QStringLiteral("pink"), true, palette);
        QCOMPARE(chosen.ringWidth, 2.0);
        QCOMPARE(chosen.ring, chosen.circle.adjusted(1, 1, -1, -1));
        QCOMPARE(chosen.ringColor, palette.color(QPalette::WindowText));

        const ColorSwatch::Face none = ColorSwatch::face(std::nullopt, true, Theme::darkPalette());
        // No colour means a fully transparent fill, which leaves the ring and the symbol as all
        // there is to see. Both must therefore suit the dark palette as well.
        QCOMPARE(none.fill.alpha(), 0);
        QVERIFY(!none.symbol.isEmpty());
        QCOMPARE(none.symbol.center(), none.circle.center());
        QCOMPARE(none.ringColor, Theme::darkPalette().color(QPalette::WindowText));
    }

    void swatchesStandFiveApart()
    {
        QWidget window;
        auto *row = new ColorChoice(QStringLiteral("Colour"), std::nullopt, true, &window);
        row->setGeometry(0, 0, 400, 30);
        window.resize(400, 30);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QList<ColorSwatch *> swatches = row->swatches();
        const QRectF circle = ColorSwatch::face(std::nullopt, false, row->palette()).circle;
        for (int i = 1; i < swatches.size(); ++i) {
            // The gap is measured between the drawn circles and not between the widgets, since a
            // swatch may be larger than its circle. Adding x() brings the circle from swatch to
            // row coordinates.
            const qreal previousRight = swatches.at(i - 1)->x() + circle.right();
            const qreal left = swatches.at(i)->x() + circle.left();
            QCOMPARE(left - previousRight, qreal(ColorChoice::spacing));
            QCOMPARE(swatches.at(i)->geometry().center().y(), swatches.at(0)->geometry().center().y());
        }
    }

    void keyboardReachesEverySwatch()
    {
        QWidget window;
        auto *row = new ColorChoice(QStringLiteral("Colour"), std::nullopt, false, &window);
        row->setGeometry(0, 0, 400, 30);
        window.resize(400, 30);
        window.show();
        // Keyboard focus needs an active window. Waiting for exposure alone could leave hasFocus()
        // false.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QSignalSpy changes(row, &ColorChoice::valueChanged);
        const QList<ColorSwatch *> swatches = row->swatches();
        swatches.first()->setFocus();
        QTest::keyClick(swatches.first(), Qt::Key_Right);
        QVERIFY(swatches.at(1)->hasFocus());
        QTest::keyClick(swatches.at(1), Qt::Key_Space);
        // This row has no swatch for no colour, so index 1 is orange.
        QCOMPARE(row->value(), Option("orange"));
        QTest::keyClick(swatches.at(1), Qt::Key_Left);
        QTest::keyClick(swatches.at(0), Qt::Key_Left);  // stays in the row
        QVERIFY(swatches.at(0)->hasFocus());
        // The arrows only move the focus. Of the four key presses, Space alone set a value.
        QCOMPARE(changes.size(), 1);
    }
};

IVRA_TEST(TestColorChoice)
#include "tst_colorchoice.moc"
