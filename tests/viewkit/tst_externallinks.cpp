// Which texts count as web links, and which links may leave the program.
#include <QTest>

#include "support/TestMain.h"
#include "viewkit/ExternalLinks.h"

class TestExternalLinks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void httpURL_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("https") << "https://meet.example.com/r/42?pwd=x" << true;
        QTest::newRow("http") << "http://example.com" << true;
        QTest::newRow("scheme in capitals") << "HTTPS://Example.com/a" << true;
        QTest::newRow("ftp") << "ftp://example.com/file" << false;
        QTest::newRow("mailto") << "mailto:ada@example.com" << false;
        // The scheme fits, but the part between the second and third slash is empty, so there is
        // no host to go to.
        QTest::newRow("no host") << "https:///path" << false;
        QTest::newRow("scheme only") << "https://" << false;
        // The text is not trimmed: a space at either end rejects it, so a caller with typed input
        // has to strip it first.
        QTest::newRow("leading space") << " https://example.com" << false;
        QTest::newRow("trailing space") << "https://example.com " << false;
        QTest::newRow("space inside") << "https://exa mple.com" << false;
        QTest::newRow("no scheme") << "example.com" << false;
        QTest::newRow("empty") << "" << false;
    }
    void httpURL()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        const std::optional<QUrl> url = ExternalLinks::httpURL(text);
        QCOMPARE(url.has_value(), accepted);
        // A rejected text has no URL to look into, and an empty optional must not be dereferenced.
        if (url) {
            QCOMPARE(url->host().toLower(), QUrl(text).host().toLower());
            // The two functions have to agree: whatever httpURL() accepts must also pass
            // isOpenable(), or a text would become a link that can't be opened.
            QVERIFY(ExternalLinks::isOpenable(*url));
        }
    }
};

IVRA_TEST(TestExternalLinks)
#include "tst_externallinks.moc"
