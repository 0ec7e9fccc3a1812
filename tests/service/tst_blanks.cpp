// The two trimming rules of typed texts.
#include <QTest>

#include "service/Blanks.h"
#include "support/TestMain.h"

class TestBlanks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rules_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("spacesAndTabs");
        QTest::addColumn<QString>("unicodeSpaces");
        QTest::newRow("spaces and tabs") << " \tplan\t " << "plan" << "plan";
        QTest::newRow("inner blanks stay") << "  a  b " << "a  b" << "a  b";
        // A line break is a blank to neither rule, and it shields the space beside it, so the text
        // comes back whole.
        QTest::newRow("line breaks stay") << "\n plan \n" << "\n plan \n" << "\n plan \n";
        QTest::newRow("no-break, thin and ideographic spaces")
            << QStringLiteral("\u00a0\u2009plan\u3000") << QStringLiteral("\u00a0\u2009plan\u3000") << "plan";
        // Space and tab go under both rules; the first then stops at the no-break space, while the
        // second removes that too.
        QTest::newRow("blanks only") << QStringLiteral(" \t\u00a0") << QStringLiteral("\u00a0") << "";
        QTest::newRow("empty") << "" << "" << "";
    }
    void rules()
    {
        QFETCH(QString, text);
        QFETCH(QString, spacesAndTabs);
        QFETCH(QString, unicodeSpaces);
        QCOMPARE(Blanks::trimmed(text), spacesAndTabs);
        QCOMPARE(Blanks::trimmedUnicodeSpaces(text), unicodeSpaces);
    }
};

// The moc include below is needed because the class with Q_OBJECT is declared in a .cpp.
IVRA_TEST(TestBlanks)
#include "tst_blanks.moc"
