// The vault endpoints: each one's method, path, query and body, with every id put into the path
// as one encoded segment, so that an id from the server can never name another route.
#include <QTest>

#include "service/VaultRequests.h"
#include "support/TestMain.h"

// Makes Endpoint storable in a QVariant, which Qt Test needs to carry a finished request from a
// row of the data table into QFETCH.
Q_DECLARE_METATYPE(Endpoint)

class TestVaultRequests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this first and then runs endpoints() once for each row. Each row pairs an
    // already built request with the method, path and body expected of it, so a new route is
    // covered by adding a row.
    void endpoints_data()
    {
        QTest::addColumn<Endpoint>("endpoint");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        // An id made of characters that mean something in a URL. As one segment its slashes become
        // %2F and its question mark %3F, while the dots need no escape, giving "..%2Fa%2Fb%3Fc".
        // Unescaped, it would add path levels and start a query.
        const QString id = QStringLiteral("../a/b?c");
        const QString at = QStringLiteral("/vault/items/..%2Fa%2Fb%3Fc");
        // An endpoint that sends no body still has a JSON value there, and that value serializes
        // to null.
        const QByteArray none = "null";
        QTest::newRow("profile") << VaultRequests::profile() << QByteArray("get") << "/vault/me" << none;
        // Each argument is a different letter, so two swapped arguments would show up in the body.
        // The expected keys stand in alphabetical order, not argument order, and the iteration
        // count is a bare number.
        QTest::newRow("setup") << VaultRequests::setup("s", 600000, "p", "e", "i", "v") << QByteArray("post") << "/vault/me"
                               << QByteArray("{\"encryptedPrivateKey\":\"e\",\"iterations\":600000,\"privateKeyIv\":\"i\",\"publicKey\":\"p\",\"salt\":\"s\",\"verifier\":\"v\"}");
        // The verifier being replaced is the last argument, "c", and goes out as currentVerifier;
        // the new one, "v", goes out as verifier. Unlike setup, no public key is sent.
        QTest::newRow("password") << VaultRequests::changePassword("s", 7, "e", "i", "v", "c") << QByteArray("put")
                                  << "/vault/me/password"
                                  << QByteArray("{\"currentVerifier\":\"c\",\"encryptedPrivateKey\":\"e\",\"iterations\":7,\"privateKeyIv\":\"i\",\"salt\":\"s\",\"verifier\":\"v\"}");
        QTest::newRow("items") << VaultRequests::items() << QByteArray("get") << "/vault/items" << none;
        QTest::newRow("pending") << VaultRequests::pending() << QByteArray("get") << "/vault/pending" << none;
        QTest::newRow("create") << VaultRequests::create("c", "i", "w") << QByteArray("post") << "/vault/items"
                                << QByteArray("{\"ciphertext\":\"c\",\"iv\":\"i\",\"wrappedKey\":\"w\"}");
        QTest::newRow("save") << VaultRequests::save(id, "c", "i", 4) << QByteArray("put") << at
                              << QByteArray("{\"ciphertext\":\"c\",\"iv\":\"i\",\"version\":4}");
        QTest::newRow("remove") << VaultRequests::remove(id) << QByteArray("del") << at << none;
        // The fixed suffix is added after the encoded id, so its slash is a real separator while
        // those inside the id stay escaped.
        QTest::newRow("leave") << VaultRequests::leave(id) << QByteArray("del") << at + "/my-key" << none;
        QTest::newRow("revealed") << VaultRequests::revealed(id, "copied code") << QByteArray("post") << at + "/revealed"
                                  << QByteArray("{\"what\":\"copied code\"}");
        QTest::newRow("share") << VaultRequests::share(id, "u2", "w", "edit", 3) << QByteArray("post") << at + "/shares"
                               << QByteArray("{\"permission\":\"edit\",\"userId\":\"u2\",\"version\":3,\"wrappedKey\":\"w\"}");
        // Keys inside each object are sorted, but the list of wrapped keys keeps the order given:
        // u1 stays ahead of u0.
        QTest::newRow("rekey") << VaultRequests::rekey(id, "c", "i", 5, {{"u1", "w1"}, {"u0", "w0"}}) << QByteArray("post")
                               << at + "/rekey"
                               << QByteArray("{\"ciphertext\":\"c\",\"iv\":\"i\",\"keys\":[{\"userId\":\"u1\",\"wrappedKey\":\"w1\"},{\"userId\":\"u0\",\"wrappedKey\":\"w0\"}],\"version\":5}");
        QTest::newRow("access") << VaultRequests::access(id) << QByteArray("get") << at + "/access" << none;
        QTest::newRow("keys") << VaultRequests::keys() << QByteArray("get") << "/vault/keys" << none;
        QTest::newRow("activity") << VaultRequests::activity(id) << QByteArray("get") << at + "/activity" << none;
        QTest::newRow("people") << VaultRequests::people() << QByteArray("get") << "/vault/people" << none;
        QTest::newRow("item pending") << VaultRequests::itemPending(id) << QByteArray("get") << at + "/pending" << none;
        QTest::newRow("ask") << VaultRequests::askToShare(id, "u3", "view") << QByteArray("post") << at + "/pending"
                             << QByteArray("{\"permission\":\"view\",\"userId\":\"u3\"}");
        // This route is addressed by the id of the pending entry rather than of the item, and that
        // id is escaped too: "vps/1" becomes "vps%2F1".
        QTest::newRow("cancel") << VaultRequests::cancelPending("vps/1") << QByteArray("del") << "/vault/pending/vps%2F1" << none;
    }
    void endpoints()
    {
        QFETCH(Endpoint, endpoint);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        // Lets the rows name methods as text. A method absent from the map gives an empty value,
        // which matches no row and so fails the comparison.
        static const QMap<Endpoint::Method, QByteArray> methods {
            {Endpoint::Method::get, "get"}, {Endpoint::Method::post, "post"}, {Endpoint::Method::put, "put"},
            {Endpoint::Method::patch, "patch"}, {Endpoint::Method::del, "del"}};
        QCOMPARE(methods.value(endpoint.method), method);
        QCOMPARE(endpoint.path, path);
        // Compares serialized bytes, so key order, number format and extra fields all count.
        QCOMPARE(endpoint.body.serialized(), body);
        // Only the activity log takes a query, and only with an entry to start after.
        QVERIFY(endpoint.query.isEmpty() || endpoint.query == (APIClient::Query {{"before", QString()}}));
    }

    void activityPagesStartAfterAnEntry()
    {
        // The id has nothing to escape, so the path reads plainly. The entry id travels in the
        // query instead and is held there as given, with its slash unescaped.
        const Endpoint older = VaultRequests::activity(QStringLiteral("vit-1"), QStringLiteral("act/9"));
        QCOMPARE(older.path, QString("/vault/items/vit-1/activity"));
        QCOMPARE(older.query, (APIClient::Query {{"before", "act/9"}}));
    }
};

IVRA_TEST(TestVaultRequests)
#include "tst_vaultrequests.moc"
