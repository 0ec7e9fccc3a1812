// The slide faces: the compiled-in Geist and Unbounded files resolve by text style, weight and
// slant, and the serif headings take the system's serif face.
#include <QFontDatabase>
#include <QFontInfo>
#include <QTest>

#include "show/ShowFonts.h"
#include "support/TestMain.h"

// Requests fonts from ShowFonts and checks what they resolve to on the running system. QFontInfo
// describes the face Qt really matched, whereas a QFont only repeats what was asked for, so a
// missing font file shows up as a wrong family or style. The tests are independent: one goes
// through weights by table, one checks the slant, one the serif headings.
class TestShowFonts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rows sit on both sides of each step: 599 is still Regular and 600 SemiBold, 699 still
    // SemiBold and 700 Bold. Body text stops at Bold even for 900, while headings go on to Black
    // and down to ExtraLight.
    void aStyleResolvesToItsFace_data()
    {
        QTest::addColumn<bool>("heading");
        QTest::addColumn<int>("weight");
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("style");
        QTest::newRow("body") << false << 400 << "Geist" << "Regular";
        QTest::newRow("body 599") << false << 599 << "Geist" << "Regular";
        QTest::newRow("body semibold") << false << 600 << "Geist" << "SemiBold";
        QTest::newRow("body 699") << false << 699 << "Geist" << "SemiBold";
        QTest::newRow("body bold") << false << 700 << "Geist" << "Bold";
        QTest::newRow("body black is bold") << false << 900 << "Geist" << "Bold";
        QTest::newRow("heading") << true << 600 << "Unbounded" << "SemiBold";
        QTest::newRow("heading bold") << true << 900 << "Unbounded" << "Black";
        QTest::newRow("heading light") << true << 300 << "Unbounded" << "Light";
        QTest::newRow("heading thinnest") << true << 100 << "Unbounded" << "ExtraLight";
    }
    void aStyleResolvesToItsFace()
    {
        QFETCH(bool, heading);
        QFETCH(int, weight);
        QFETCH(QString, family);
        QFETCH(QString, style);
        const QFont font = ShowFonts::font(heading, false, 36, weight, false);
        const QFontInfo info(font);
        QCOMPARE(info.family(), family);
        QCOMPARE(info.styleName(), style);
        QCOMPARE(info.pixelSize(), 36);
        QVERIFY(!info.italic());
    }

    void italicSlantsTheUprightFace()
    {
        // The slant must be made from the upright Bold face: the font reports italic although the
        // loop below finds no italic style in either family.
        const QFont font = ShowFonts::font(false, false, 40, 700, true);
        const QFontInfo info(font);
        QCOMPARE(info.family(), QStringLiteral("Geist"));
        QVERIFY(info.italic());
        // Neither family ships an italic face.
        for (const QString &family : {QStringLiteral("Geist"), QStringLiteral("Unbounded")})
            for (const QString &style : QFontDatabase::styles(family))
                QVERIFY2(!QFontDatabase::italic(family, style), qPrintable(family + QLatin1Char(' ') + style));
    }

    void serifHeadingsUseTheSystemSerif()
    {
        const QFont font = ShowFonts::font(true, true, 48, 900, true);
        const QFontInfo info(font);
        // Which serif face is installed depends on the system, so the test only rules out the two
        // bundled families and expects "Serif" in the name.
        QVERIFY2(info.family() != QLatin1String("Unbounded") && info.family() != QLatin1String("Geist"), qPrintable(info.family()));
        QVERIFY2(info.family().contains(QLatin1String("Serif")), qPrintable(info.family()));
        // The weights are read from the font itself, as the installed face decides which of them
        // it can show. Serif headings use a lighter step than the number suggests: 700 gives
        // DemiBold, 599 Normal.
        QCOMPARE(font.weight(), QFont::Black);
        QVERIFY(font.italic());
        QCOMPARE(ShowFonts::font(true, true, 48, 700, false).weight(), QFont::DemiBold);
        QCOMPARE(ShowFonts::font(true, true, 48, 599, false).weight(), QFont::Normal);
    }
};

IVRA_TEST(TestShowFonts)
#include "tst_showfonts.moc"
