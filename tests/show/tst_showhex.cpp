// The themes' hex colour texts: the lenient reading (first character dropped, a signed 64-bit
// hexadecimal number, its low 24 bits as red, green and blue) and the "#rrggbb" writing.
#include <QTest>

#include "show/ShowHex.h"
#include "support/TestMain.h"

// Checks both directions between colour texts and QColor by table, each _data function filling the
// rows for the test it is named after. Neither direction reports an error: a text that cannot be
// read gives black, and so does writing an invalid colour.
class TestShowHex : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void reading_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("color");
        QTest::newRow("six digits") << "#0369a1" << QColor(3, 105, 161);
        QTest::newRow("capitals") << "#FFAA00" << QColor(255, 170, 0);
        // No CSS shorthand: fff is the number 0x000fff, so red is 0, green 0x0f and blue 0xff.
        QTest::newRow("three digits are a number") << "#fff" << QColor(0, 15, 255);
        QTest::newRow("any first character") << "x0369a1" << QColor(3, 105, 161);
        QTest::newRow("first character a digit") << "10369a1" << QColor(3, 105, 161);
        // Only the low 24 bits count, so 0x12345678 loses its leading 12.
        QTest::newRow("more than six digits") << "#12345678" << QColor(0x34, 0x56, 0x78);
        QTest::newRow("plus") << "#+ff" << QColor(0, 0, 255);
        QTest::newRow("minus one") << "#-1" << QColor(255, 255, 255);
        // In two's complement -0x100 ends in ffff00, which is yellow.
        QTest::newRow("minus 0x100") << "#-100" << QColor(255, 255, 0);
        QTest::newRow("largest") << "#7fffffffffffffff" << QColor(255, 255, 255);
        QTest::newRow("smallest") << "#-8000000000000000" << QColor(0, 0, 0);
        // One more than the largest value no longer fits. It is black because reading fails, while
        // the row above is black because its low bits are zero.
        QTest::newRow("overflow") << "#8000000000000000" << QColor(0, 0, 0);
        QTest::newRow("blank inside") << "# ff" << QColor(0, 0, 0);
        QTest::newRow("sign only") << "#-" << QColor(0, 0, 0);
        QTest::newRow("not hexadecimal") << "#ggg" << QColor(0, 0, 0);
        QTest::newRow("empty") << "" << QColor(0, 0, 0);
        QTest::newRow("number sign only") << "#" << QColor(0, 0, 0);
        // The thumb and its skin tone are two code points and four UTF-16 units, yet they are
        // dropped together as one character.
        QTest::newRow("emoji first") << "👍🏽0369a1" << QColor(3, 105, 161);
    }
    void reading()
    {
        QFETCH(QString, text);
        QFETCH(QColor, color);
        QCOMPARE(ShowHex::color(text), color);
        // The opacity applies to unreadable texts too, since this runs for every row.
        QCOMPARE(ShowHex::color(text, 0.75).alphaF(), 0.75f);
    }

    void writing_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("text");
        QTest::newRow("round trip") << ShowHex::color(QStringLiteral("#0369a1")) << "#0369a1";
        QTest::newRow("alpha dropped") << QColor(255, 0, 16, 20) << "#ff0010";
        // The red part is 1.5 / 255, halfway between 1 and 2, and must be written as 02.
        QTest::newRow("halves round up") << QColor::fromRgbF(0.5f / 255.f * 3, 0, 1) << "#0200ff";
        QTest::newRow("other models") << QColor::fromHsv(0, 255, 255) << "#ff0000";
        QTest::newRow("invalid") << QColor() << "#000000";
    }
    void writing()
    {
        QFETCH(QColor, color);
        QFETCH(QString, text);
        QCOMPARE(ShowHex::text(color), text);
    }
};

IVRA_TEST(TestShowHex)
#include "tst_showhex.moc"
