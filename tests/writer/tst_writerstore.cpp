// The word processor's store over a fake server: each operation's method, path (ids as one
// encoded segment) and exact body, and the people list read from a null reply.
#include <QJsonDocument>
#include <QTest>
#include <functional>

#include "WriterScreenRig.h"
#include "support/TestMain.h"
#include "support/Wait.h"

using namespace WriterScreenTests;
using TestSupport::awaitTask;

namespace {

// Runs an operation to its end, whatever its reply makes of it.
QCoro::Task<> writerStoreSettle(std::function<QCoro::Task<>()> operation)
{
    try {
        // The function is a by-value parameter and so lives in the coroutine's frame, even when
        // the caller passed a temporary. What it captures by reference must still outlive the
        // task.
        co_await operation();
    } catch (const std::exception &) { }
}

} // namespace

// No network is involved: a fake transport records what the store sends, and the tests compare
// that record or the value read from a canned reply.
class TestWriterStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void eachOperationSendsItsRequest()
    {
        // One operation and the request it must produce. The path leaves out the "/api/v1" of the
        // base address, and the name is there to identify the case when a check fails.
        struct Case {
            const char *name;
            std::function<QCoro::Task<>(WriterStore &)> run;
            QByteArray method;
            QString path;
            QByteArray body; // compact JSON; empty for none
        };
        // The lambdas capture nothing and get the store as an argument, because a coroutine
        // lambda's captures stay in the closure, not in the coroutine's frame. Ids such as "a/b"
        // and "c?1" hold characters with a meaning in a URL: they must come out as "a%2Fb" and
        // "c%3F1", or the path would gain a segment or end early in a query.
        const QList<Case> cases {
            { "list", [](WriterStore &s) -> QCoro::Task<> { co_await s.documents(); }, "GET", "/writer/documents", {} },
            { "create", [](WriterStore &s) -> QCoro::Task<> { co_await s.create(QStringLiteral("Plan")); }, "POST",
                "/writer/documents", "{\"title\":\"Plan\"}" },
            { "delete", [](WriterStore &s) -> QCoro::Task<> { co_await s.remove(QStringLiteral("a/b")); }, "DELETE",
                "/writer/documents/a%2Fb", {} },
            { "load", [](WriterStore &s) -> QCoro::Task<> { co_await s.document(QStringLiteral("d1")); }, "GET",
                "/writer/documents/d1", {} },
            { "comments", [](WriterStore &s) -> QCoro::Task<> { co_await s.comments(QStringLiteral("d1")); }, "GET",
                "/writer/documents/d1/comments", {} },
            { "add comment",
                [](WriterStore &s) -> QCoro::Task<> {
                    co_await s.addComment(QStringLiteral("d1"), QStringLiteral("b1"), QStringLiteral("Why?"));
                },
                "POST", "/writer/documents/d1/comments", "{\"blockId\":\"b1\",\"body\":\"Why?\"}" },
            { "resolve",
                [](WriterStore &s) -> QCoro::Task<> {
                    co_await s.setResolved(QStringLiteral("d1"), QStringLiteral("c?1"), true);
                },
                "PATCH", "/writer/documents/d1/comments/c%3F1", "{\"resolved\":true}" },
            { "versions", [](WriterStore &s) -> QCoro::Task<> { co_await s.versions(QStringLiteral("d1")); }, "GET",
                "/writer/documents/d1/versions", {} },
            { "version",
                [](WriterStore &s) -> QCoro::Task<> { co_await s.version(QStringLiteral("d1"), QStringLiteral("v2")); },
                "GET", "/writer/documents/d1/versions/v2", {} },
            { "restore",
                [](WriterStore &s) -> QCoro::Task<> {
                    // The 12 travels in the body as "version", while "v2" names the version to
                    // restore in the path.
                    co_await s.restore(QStringLiteral("d1"), QStringLiteral("v2"), 12);
                },
                "POST", "/writer/documents/d1/versions/v2/restore", "{\"version\":12}" },
            { "people", [](WriterStore &s) -> QCoro::Task<> { co_await s.people(); }, "GET", "/writer/people", {} },
            { "share",
                [](WriterStore &s) -> QCoro::Task<> {
                    // Expected bodies list "access" before "userId" because QJsonObject keeps its
                    // keys sorted, whatever order they were put in.
                    QList<WriterStore::ShareEntry> shares { { QStringLiteral("u2"), QStringLiteral("edit") },
                        { QStringLiteral("u3"), QStringLiteral("view") } };
                    co_await s.share(QStringLiteral("d1"), shares);
                },
                "PUT", "/writer/documents/d1/sharing",
                "{\"sharedWith\":[{\"access\":\"edit\",\"userId\":\"u2\"},{\"access\":\"view\",\"userId\":\"u3\"}]}" },
            { "share with nobody", [](WriterStore &s) -> QCoro::Task<> { co_await s.share(QStringLiteral("d1"), {}); },
                "PUT", "/writer/documents/d1/sharing", "{\"sharedWith\":[]}" },
            { "public link",
                [](WriterStore &s) -> QCoro::Task<> { co_await s.setPublic(QStringLiteral("d1"), false, true); }, "PUT",
                "/writer/documents/d1/public", "{\"enabled\":false,\"regenerate\":true}" },
        };
        for (const Case &each : cases) {
            // A new transport for each case, so its record holds this operation's requests and no
            // others.
            auto transport = std::make_shared<FakeTransport>();
            APIClient api(QUrl(QStringLiteral("https://api.test/api/v1")), transport);
            WriterStore store(api);
            // A reply that the operation cannot read may end in an exception, which is swallowed
            // here: the request was recorded by then, and it is all this test looks at.
            QCoro::Task<> task = writerStoreSettle([&] { return each.run(store); });
            awaitTask(task);
            // Exactly one, so an operation that sends extra requests fails too. It also guards the
            // first() below, which needs a list that is not empty.
            QVERIFY2(transport->requests.size() == 1, each.name);
            const HTTPRequest &request = transport->requests.first();
            QVERIFY2(request.method == each.method, each.name);
            // Compared in encoded form, since decoding would turn "a%2Fb" into "a/b" and hide
            // whether the id stayed one segment.
            QCOMPARE(request.url.path(QUrl::FullyEncoded), QStringLiteral("/api/v1") + each.path);
            // Parsed and written again in compact form, so spacing does not matter. A request
            // without a body becomes an empty array, matching the {} of the GET and DELETE cases.
            const QByteArray body
                = request.body ? QJsonDocument::fromJson(*request.body).toJson(QJsonDocument::Compact) : QByteArray();
            QCOMPARE(body, each.body);
        }
    }

    void peopleFromANullReplyAreNobody()
    {
        auto transport = std::make_shared<FakeTransport>();
        APIClient api(QUrl(QStringLiteral("https://api.test/api/v1")), transport);
        WriterStore store(api);
        // No handler is set yet, so this call gets the transport's default reply and must give an
        // empty list instead of an error.
        QCoro::Task<QList<SuitePerson>> nobody = store.people();
        QCOMPARE(awaitTask(nobody), QList<SuitePerson>());
        // Set on the transport already in use: the same store has to ask again and return the new
        // person, not the empty list from before.
        transport->handler
            = [](const HTTPRequest &) { return FakeTransport::data("[{\"id\":\"u2\",\"name\":\"Grace Hopper\"}]"); };
        QCoro::Task<QList<SuitePerson>> one = store.people();
        QCOMPARE(awaitTask(one), (QList<SuitePerson> { { QStringLiteral("u2"), QStringLiteral("Grace Hopper") } }));
    }
};

IVRA_TEST(TestWriterStore)
#include "tst_writerstore.moc"
