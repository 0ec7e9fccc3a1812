/*
 * Checks the rules behind remote input: looking up key codes, validating events, mapping points
 * between a view and a display, counting clicks, releasing held input, pacing moves and turning
 * wheel deltas into clicks. A slot named with the suffix _data fills a table, and Qt Test then
 * runs the slot of the same name once per row, where QFETCH reads the columns by name. The other
 * slots run once and drive one object through a sequence, so the order of their steps matters.
 * Times are passed in as plain numbers, so nothing here waits for a real clock.
 */
#include <QSet>
#include <QTest>
#include <limits>

#include "calls/RemoteInput.h"
#include "ControlEventType.h"
#include "support/TestMain.h"

namespace {

using Button = ControlEvent::Button;

// -1 stands for none in the tables.
int orNone(std::optional<quint16> value)
{
    // An int holds the whole range of quint16, 0 to 65535, and -1 besides, so none can't be
    // mistaken for a key code.
    return value ? int(*value) : -1;
}

// Fills the last two fields the same way for each event, so the rows of isValid_data differ only
// in key and code.
ControlEvent key(const QString &key, const QString &code)
{
    return ControlEvent::Key {key, code, true, {}};
}

}

class TestRemoteInput : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The code is looked up first and the value is the fallback. With KeyQ and "a" the result is
    // 24, the key of Q, while "a" alone gives 38. An unknown code doesn't end the search: Nonsense
    // with Enter still finds 36.
    void keyCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("expected");
        // The evdev number of A is 30, and 30 + 8 = 38. A capital letter finds the same key as the
        // small one would, so the next row gets 16 + 8 = 24 for Q.
        QTest::newRow("letter by value") << "" << "a" << 38;
        QTest::newRow("capital by value") << "" << "Q" << 24;
        QTest::newRow("code wins over value") << "KeyQ" << "a" << 24;
        QTest::newRow("unknown code, named value") << "Nonsense" << "Enter" << 36;
        QTest::newRow("space by value") << "" << " " << 65;
        QTest::newRow("F12 by value") << "" << "F12" << 96;
        // The named values stop short of F13, though the table of codes has it: the same text
        // gives none as a value and 191 as a code in the next row.
        QTest::newRow("F13 only as a code") << "" << "F13" << -1;
        QTest::newRow("F13 code") << "F13" << "" << 191;
        QTest::newRow("digit by value") << "" << "7" << 16;
        // A value doesn't tell left from right. It resolves to the left key: 50 is ShiftLeft and
        // 133 is MetaLeft in codeAndName_data.
        QTest::newRow("Shift by value") << "" << "Shift" << 50;
        QTest::newRow("Meta by value") << "" << "Meta" << 133;
        QTest::newRow("punctuation") << "" << "!" << -1;
        QTest::newRow("accented letter") << "" << QString::fromUtf8("é") << -1;
        // Two UTF-16 units that show as one letter. The lookup must not take the leading e and
        // press the plain key.
        QTest::newRow("letter and combining accent") << "" << QString::fromUtf8("e\u0301") << -1;
        QTest::newRow("two characters") << "" << "ab" << -1;
        QTest::newRow("nothing") << "" << "" << -1;
        // One per group of the table, against the evdev numbers + 8.
        QTest::newRow("Escape") << "Escape" << "" << 9;
        QTest::newRow("Digit0") << "Digit0" << "" << 19;
        QTest::newRow("Backquote") << "Backquote" << "" << 49;
        QTest::newRow("IntlBackslash") << "IntlBackslash" << "" << 94;
        QTest::newRow("NumpadDecimal") << "NumpadDecimal" << "" << 91;
        QTest::newRow("NumpadEnter") << "NumpadEnter" << "" << 104;
        QTest::newRow("ControlRight") << "ControlRight" << "" << 105;
        QTest::newRow("AltRight") << "AltRight" << "" << 108;
        // The older name of MetaRight. Both lead to 134, but reading 134 back gives MetaRight, as
        // codeAndName_data expects.
        QTest::newRow("OSRight") << "OSRight" << "" << 134;
        QTest::newRow("ArrowDown") << "ArrowDown" << "" << 116;
        QTest::newRow("Delete") << "Delete" << "" << 119;
        QTest::newRow("F19") << "F19" << "" << 197;
    }
    void keyCode()
    {
        QFETCH(QString, code);
        QFETCH(QString, key);
        QFETCH(int, expected);
        QCOMPARE(orNone(KeyMap::keyCode(code, key)), expected);
    }

    // The opposite direction to keyCode: from the number to the code and to the name. The name
    // drops the side, so 62 and 50 are both Shift, and 104 and 36 are both Enter, while their
    // codes differ.
    void codeAndName_data()
    {
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<QString>("code");  // empty: none
        QTest::addColumn<QString>("name");  // empty: none
        QTest::newRow("right Meta") << 134 << "MetaRight" << "Meta";
        QTest::newRow("left Meta, not the OS name") << 133 << "MetaLeft" << "Meta";
        QTest::newRow("right Shift") << 62 << "ShiftRight" << "Shift";
        QTest::newRow("left Shift") << 50 << "ShiftLeft" << "Shift";
        QTest::newRow("right Control") << 105 << "ControlRight" << "Control";
        QTest::newRow("keypad Enter") << 104 << "NumpadEnter" << "Enter";
        QTest::newRow("Return") << 36 << "Enter" << "Enter";
        QTest::newRow("space") << 65 << "Space" << " ";
        QTest::newRow("F1") << 67 << "F1" << "F1";
        QTest::newRow("F13") << 191 << "F13" << "F13";
        // From here on the keys have a code but no name. A caller has to expect one lookup to
        // succeed and the other to give none for the same number.
        QTest::newRow("letter") << 38 << "KeyA" << "";
        QTest::newRow("Insert") << 118 << "Insert" << "";
        QTest::newRow("keypad digit") << 90 << "Numpad0" << "";
        // Between rows that exist, 91 for NumpadDecimal and 94 for IntlBackslash, so a gap inside
        // the range must give none from both lookups.
        QTest::newRow("no row") << 93 << "" << "";
    }
    void codeAndName()
    {
        QFETCH(int, keyCode);
        QFETCH(QString, code);
        QFETCH(QString, name);
        // A null QString compares equal to an empty one, so a lookup that gives none matches the
        // empty cells of the table.
        QCOMPARE(KeyMap::code(quint16(keyCode)).value_or(QString()), code);
        QCOMPARE(KeyMap::name(quint16(keyCode)).value_or(QString()), name);
    }

    // Guards the table against a lost or doubled row. When a row is added, all three sizes below
    // have to be brought up to date with it.
    void tableShape()
    {
        const auto &codes = KeyMap::codes();
        QCOMPARE(codes.size(), 111);
        QSet<QString> names;
        QSet<quint16> keyCodes;
        // QCOMPARE leaves the method at the first mismatch, so a failure here names one bad row
        // and the later ones go unchecked.
        for (const auto &[code, keyCode] : codes) {
            names.insert(code);
            keyCodes.insert(keyCode);
            // Every row reads back, except the two older names of the Meta keys.
            if (!code.startsWith(QLatin1StringView("OS")))
                QCOMPARE(KeyMap::code(keyCode), code);
        }
        // As many distinct codes as rows: no code appears twice.
        QCOMPARE(names.size(), 111);
        // Two fewer than the rows, 111 - 2 = 109, because OSLeft and OSRight share their numbers
        // with the Meta codes.
        QCOMPARE(keyCodes.size(), 109);
    }

    void isValid_data()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double infinity = std::numeric_limits<double>::infinity();
        // One such emoji is a thumb plus a skin tone: two code points, four UTF-16 units, one
        // visible character. The string has 32 characters but 128 units.
        QString emoji32;
        for (int i = 0; i < 32; ++i)
            emoji32 += QString::fromUtf8("👍🏽");
        QTest::addColumn<ControlEvent>("event");
        QTest::addColumn<bool>("valid");
        // Both ends of the range 0 to 1 are allowed for a coordinate; the next rows step just past
        // each end.
        QTest::newRow("move to the far corner") << ControlEvent(ControlEvent::Move {1, 1}) << true;
        QTest::newRow("move to the origin") << ControlEvent(ControlEvent::Move {0, 0}) << true;
        QTest::newRow("move just outside") << ControlEvent(ControlEvent::Move {1.0000001, 0.5}) << false;
        QTest::newRow("move negative") << ControlEvent(ControlEvent::Move {0.5, -0.01}) << false;
        // Any ordered comparison with NaN is false, so a check written as "below 0 or above 1"
        // would let it through. This row keeps the rule in a form that refuses it.
        QTest::newRow("move not a number") << ControlEvent(ControlEvent::Move {nan, 0.5}) << false;
        QTest::newRow("down outside") << ControlEvent(ControlEvent::Down {Button::right, 0.5, 2}) << false;
        QTest::newRow("up inside") << ControlEvent(ControlEvent::Up {Button::middle, 0, 1}) << true;
        // The limit is 500 in either direction on each axis and is itself allowed; 500.5 is
        // already refused.
        QTest::newRow("scroll at the limit") << ControlEvent(ControlEvent::Scroll {500, -500}) << true;
        QTest::newRow("scroll beyond") << ControlEvent(ControlEvent::Scroll {500.5, 0}) << false;
        QTest::newRow("scroll infinite") << ControlEvent(ControlEvent::Scroll {0, infinity}) << false;
        // The code may be empty but the key may not, even when a code comes with it, as the next
        // row shows.
        QTest::newRow("key without code") << key("a", "") << true;
        QTest::newRow("empty key") << key("", "KeyA") << false;
        // Accepted with 128 units while 33 plain letters are refused, so the limit of 32 counts
        // visible characters and not the size of the QString.
        QTest::newRow("32 characters of many units") << key(emoji32, "") << true;
        QTest::newRow("33 characters") << key(QString(33, QLatin1Char('x')), "") << false;
        QTest::newRow("code of 33") << key("a", QString(33, QLatin1Char('x'))) << false;
    }
    void isValid()
    {
        QFETCH(ControlEvent, event);
        QFETCH(bool, valid);
        QCOMPARE(ControlRules::isValid(event), valid);
    }

    void point_data()
    {
        QTest::addColumn<QPointF>("fraction");
        QTest::addColumn<QRect>("bounds");
        QTest::addColumn<QPoint>("expected");
        // A width of 800 covers the columns 0 to 799. The fraction 1 would give 800, one past the
        // edge, so the result is held at 799, and likewise at 599.
        QTest::newRow("far corner stays inside") << QPointF(1, 1) << QRect(0, 0, 800, 600) << QPoint(799, 599);
        // The offset of the display is added after scaling: -800 + 0.5 * 800 = -400.
        QTest::newRow("display left of the origin") << QPointF(0.5, 0.5) << QRect(-800, 0, 800, 600) << QPoint(-400, 300);
        QTest::newRow("origin") << QPointF(0, 0) << QRect(1920, 200, 1280, 1024) << QPoint(1920, 200);
        // Only the bad axis falls back to the near edge; y is still 0.5 * 600 = 300.
        QTest::newRow("not a number") << QPointF(qQNaN(), 0.5) << QRect(0, 0, 800, 600) << QPoint(0, 300);
        // An empty QRect has its right edge at 10 + 0 - 1 = 9, left of its left edge, so there is
        // no valid range to clamp to. The corner itself is expected.
        QTest::newRow("empty display") << QPointF(1, 1) << QRect(10, 10, 0, 0) << QPoint(10, 10);
    }
    void point()
    {
        QFETCH(QPointF, fraction);
        QFETCH(QRect, bounds);
        QFETCH(QPoint, expected);
        QCOMPARE(DisplayMapping::point(fraction.x(), fraction.y(), bounds), expected);
    }

    void normalized_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<QSizeF>("view");
        QTest::addColumn<QSizeF>("picture");
        QTest::addColumn<QPointF>("expected");
        // 800 by 450 in 200 by 100: shown 177.8 wide, 11.1 margins left and right.
        QTest::newRow("centre") << QPointF(100, 50) << QSizeF(200, 100) << QSizeF(800, 450) << QPointF(0.5, 0.5);
        // x = 5 lies in the 11.1 wide margin, outside the picture, and is clamped to 0 instead of
        // going negative.
        QTest::newRow("left margin") << QPointF(5, 50) << QSizeF(200, 100) << QSizeF(800, 450) << QPointF(0, 0.5);
        QTest::newRow("right margin") << QPointF(195, 0) << QSizeF(200, 100) << QSizeF(800, 450) << QPointF(1, 0);
        // The right edge of the picture is 200 - 11.1 = 188.9, and (188.9 - 11.1) / 177.8 = 1.
        QTest::newRow("picture edge") << QPointF(200 - 100.0 / 9, 100) << QSizeF(200, 100) << QSizeF(800, 450)
                                      << QPointF(1, 1);
        // Without a picture size the whole view counts as the picture: 50 / 200 and 25 / 100.
        QTest::newRow("no picture") << QPointF(50, 25) << QSizeF(200, 100) << QSizeF(0, 0) << QPointF(0.25, 0.25);
        // Dividing by the empty view would give NaN; the origin is expected instead.
        QTest::newRow("no view") << QPointF(0, 0) << QSizeF(0, 0) << QSizeF(800, 450) << QPointF(0, 0);
    }
    void normalized()
    {
        QFETCH(QPointF, point);
        QFETCH(QSizeF, view);
        QFETCH(QSizeF, picture);
        QFETCH(QPointF, expected);
        const QPointF result = DisplayMapping::normalized(point, view, picture);
        // Thirds and ninths have no exact double, hence the tolerance. A NaN result fails too,
        // since its comparison is false.
        QVERIFY2(qAbs(result.x() - expected.x()) < 1e-9 && qAbs(result.y() - expected.y()) < 1e-9,
                 qPrintable(QStringLiteral("(%1, %2)").arg(result.x()).arg(result.y())));
    }

    // A click continues the count if it has the same button, comes at most 0.5 after the one
    // before and lies at most 4 away. The times are multiples of 1/8, which a double holds
    // exactly, so the test at the limit can't fail by rounding.
    void clickCounter()
    {
        ClickCounter clicks;
        QCOMPARE(clicks.down(Button::left, {100, 100}, 10.0), 1);
        QCOMPARE(clicks.down(Button::left, {103, 100}, 10.25), 2);
        QCOMPARE(clicks.down(Button::left, {103, 103}, 10.5), 3);
        QCOMPARE(clicks.down(Button::left, {103, 103}, 11.25), 1);  // too late
        QCOMPARE(clicks.down(Button::right, {103, 103}, 11.375), 1);  // another button
        QCOMPARE(clicks.down(Button::right, {108, 103}, 11.5), 1);  // too far
        QCOMPARE(clicks.down(Button::right, {108, 103}, 12.0), 2);  // exactly the interval
        // 0.625 after the first click of this run but 0.125 after the second: the interval is
        // measured between neighbouring clicks.
        QCOMPARE(clicks.down(Button::right, {112, 103}, 12.125), 3);  // exactly the distance
    }

    void releaseAll()
    {
        HeldInput held;
        // Given out of order on purpose of the check below: the buttons come back as left, middle,
        // right, whatever the order here.
        held.buttons = {Button::right, Button::left, Button::middle};
        held.keys = {38, 50};
        HeldInput::Released released = held.releaseAll();
        QCOMPARE(released.buttons, (QList<Button> {Button::left, Button::middle, Button::right}));
        // The order of the released keys is left open, so they are sorted before the comparison.
        std::sort(released.keys.begin(), released.keys.end());
        QCOMPARE(released.keys, (QList<quint16> {38, 50}));
        QVERIFY(held.buttons.empty() && held.keys.isEmpty());
        // The first call emptied the object, so a second one reports nothing and no key or button
        // is released twice.
        released = held.releaseAll();
        QVERIFY(released.buttons.isEmpty() && released.keys.isEmpty());
    }

    // move() gives true when the point may go out at once, otherwise it holds the point for
    // flush(). The point at 1.0 goes out; after that flush() still gives nothing at 1.015 and
    // gives the held point at 1.017, so the gap lies between 15 and 17 ms.
    void movePacer()
    {
        MovePacer pacer;
        QVERIFY(pacer.move({0.1, 0.1}, 1.0));
        QVERIFY(!pacer.move({0.2, 0.2}, 1.005));
        QVERIFY(!pacer.move({0.3, 0.3}, 1.010));  // replaces the older held point
        QCOMPARE(pacer.flush(1.015), std::nullopt);
        QCOMPARE(pacer.flush(1.017), std::optional<QPointF>(QPointF(0.3, 0.3)));
        QCOMPARE(pacer.flush(1.050), std::nullopt);  // nothing held any more
        // Only 3 ms after the point that went out at 1.017, so it is held. The empty flush at
        // 1.050 sent nothing and doesn't count.
        QVERIFY(!pacer.move({0.4, 0.4}, 1.020));
        pacer.buttonEvent();
        QCOMPARE(pacer.flush(1.100), std::nullopt);  // a button event dropped it
        QVERIFY(pacer.move({0.5, 0.5}, 1.100));
    }

    // Deltas in one gesture, then its pause: the clicks each delta made, then the flushed one.
    void wheelAccumulator_data()
    {
        QTest::addColumn<QList<double>>("deltas");
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<int>("flushed");
        // A notch is 16 pixels. add() returns whole notches and keeps the rest; flush() decides at
        // the pause what becomes of that rest.
        QTest::newRow("one notch") << QList<double> {16} << QList<int> {1} << 0;
        // A gesture that made no click at all gets one in its direction, however small the delta.
        QTest::newRow("less than a notch still scrolls") << QList<double> {3} << QList<int> {0} << 1;
        QTest::newRow("less than a notch back") << QList<double> {-0.5} << QList<int> {0} << -1;
        QTest::newRow("pixels add up") << QList<double> {-10, -10} << QList<int> {0, -1} << 0;
        QTest::newRow("a small rest after clicks is dropped") << QList<double> {20} << QList<int> {1} << 0;
        // 40 = 2 * 16 + 8, and a rest of 8 is half a notch, enough for one more click. The rest of
        // 4 in the row above is not.
        QTest::newRow("half a notch after clicks rounds up") << QList<double> {40} << QList<int> {2} << 1;
        // Summed up, 10 - 4 = 6 would flush as 1. The change of sign drops the 10, so -4 alone
        // decides.
        QTest::newRow("a reversal starts afresh") << QList<double> {10, -4} << QList<int> {0, 0} << -1;
        // 500 / 16 = 31.25: 31 clicks use up 496, and the rest of 4 is dropped.
        QTest::newRow("the largest accepted delta") << QList<double> {500} << QList<int> {31} << 0;
        // Once added to the sum, NaN would stay in it and spoil the following deltas, so it has to
        // be ignored.
        QTest::newRow("no delta") << QList<double> {0, qQNaN()} << QList<int> {0, 0} << 0;
    }
    void wheelAccumulator()
    {
        QFETCH(QList<double>, deltas);
        QFETCH(QList<int>, clicks);
        QFETCH(int, flushed);
        WheelAccumulator wheel;
        QList<int> made;
        for (const double delta : deltas)
            made << wheel.add(delta);
        QCOMPARE(made, clicks);
        QCOMPARE(wheel.flush(), flushed);
        // The next gesture starts afresh.
        QCOMPARE(wheel.flush(), 0);
        // Were the clicks of the gesture before still remembered, this rest of 3 would be dropped
        // as too small; a fresh gesture turns it into one click.
        QCOMPARE(wheel.add(3), 0);
        QCOMPARE(wheel.flush(), 1);
    }
};

IVRA_TEST(TestRemoteInput)
#include "tst_remoteinput.moc"
