// Counting characters as the user sees them: the quick count of ASCII text against the full rules.
#include <QTest>
#include <QTextBoundaryFinder>

#include "service/Graphemes.h"
#include "support/TestMain.h"

// Both functions work on UTF-16 units but must respect grapheme clusters, so the rows centre on
// places where several units make one visible character.
class TestGraphemes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void count_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("clusters");
        QTest::newRow("empty") << "" << qsizetype(0);
        // Six characters of "Item 2", the tab and the control character 0x01 make eight: controls
        // count one each.
        QTest::newRow("letters and controls") << "Item 2\t\x01" << qsizetype(8);
        QTest::newRow("CR LF is one") << "a\r\nb" << qsizetype(3);
        QTest::newRow("LF CR is two") << "\n\r" << qsizetype(2);
        QTest::newRow("CR LF at the start, twice") << "\r\n\r\n" << qsizetype(2);
        QTest::newRow("accent after ASCII") << QStringLiteral("e\u0301") << qsizetype(1);
        // The flag, the space and the family count one each, although together they take 13 UTF-16
        // units.
        QTest::newRow("flag and family") << QStringLiteral("\U0001F1E9\U0001F1EA \U0001F468\u200D\U0001F469\u200D\U0001F467")
                                         << qsizetype(3);
    }
    void count()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, clusters);
        QCOMPARE(Graphemes::count(text), clusters);
        // The same as the boundary finder counts.
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        qsizetype found = 0;
        // Each boundary after the start closes one cluster. At the end the finder gives -1, which
        // also ends the loop at once for an empty text.
        while (finder.toNextBoundary() > 0)
            ++found;
        QCOMPARE(found, clusters);
    }

    // A cut at a unit limit backs off to the last whole cluster.
    void unitPrefixLength_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("units");
        QTest::addColumn<qsizetype>("length");
        QTest::newRow("short text") << "abc" << qsizetype(5) << qsizetype(3);
        QTest::newRow("on a boundary") << "abcdef" << qsizetype(4) << qsizetype(4);
        QTest::newRow("no room") << "abc" << qsizetype(0) << qsizetype(0);
        // Three units would keep "ab" and half of the emoji, so the answer is 2.
        QTest::newRow("inside a surrogate pair") << QStringLiteral("ab\U0001F600c") << qsizetype(3) << qsizetype(2);
        QTest::newRow("before an accent") << QStringLiteral("abe\u0301") << qsizetype(3) << qsizetype(2);
        // The flag takes units 1 to 4. A limit of 4 would cut off its last unit, so the whole flag
        // goes and 1 remains.
        QTest::newRow("inside a flag") << QStringLiteral("a\U0001F1E9\U0001F1EA") << qsizetype(4) << qsizetype(1);
        QTest::newRow("inside CR LF") << "a\r\nb" << qsizetype(2) << qsizetype(1);
    }
    void unitPrefixLength()
    {
        QFETCH(QString, text);
        QFETCH(qsizetype, units);
        QFETCH(qsizetype, length);
        QCOMPARE(Graphemes::unitPrefixLength(text, units), length);
    }
};

IVRA_TEST(TestGraphemes)
#include "tst_graphemes.moc"
