// The presentations list store over a fake server: loading (null, failure after success), creating
// with a trimmed title, deleting (not optimistic, with its confirmation), overlapping replies, the
// filter; and the presentation endpoints' paths and bodies, ids kept to one path segment.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include "service/APIClient.h"
#include "service/ShowRequests.h"
#include "show/ShowStore.h"
#include "support/FakeTransport.h"
#include "support/TestMain.h"
#include "support/Wait.h"

using TestSupport::awaitTask;

namespace {

// One complete list entry. The owner's id is made from the name, so "Ada" gets "u-Ada", and every
// other field is fixed because these tests vary the id, title and owner.
QJsonObject summaryJson(const QString &id, const QString &title, const QString &owner)
{
    return QJsonObject {{"id", id}, {"title", title}, {"owner", QJsonObject {{"id", "u-" + owner}, {"name", owner}}},
                        {"access", "owner"}, {"theme", QJsonObject {{"id", "aurora"}, {"brandColor", QJsonValue::Null}}},
                        {"slideCount", 2}, {"updatedAt", "2026-03-01T09:00:00Z"}};
}

// Titles follow the ids, so "d1" is listed as "Deck d1", all owned by Ada.
QByteArray listJson(const QStringList &ids)
{
    QJsonArray list;
    for (const QString &id : ids)
        list.append(summaryJson(id, "Deck " + id, "Ada"));
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

// The error envelope that the client turns into an APIError. The tests look at the message, which
// comes back as the store's problem() or as the message of the thrown error.
HTTPReply failure(int status, const QString &message)
{
    const QJsonObject error {{"code", "E"}, {"message", message}, {"details", QJsonArray()}};
    return FakeTransport::reply(status, QJsonDocument(QJsonObject {{"error", error}}).toJson(QJsonDocument::Compact));
}

// A list that is null and one that is empty both come out as no ids here, so tests that care about
// the difference check decks() itself.
QStringList ids(const std::optional<QList<ShowSummary>> &decks)
{
    QStringList list;
    for (const ShowSummary &deck : decks.value_or(QList<ShowSummary>()))
        list.append(deck.id);
    return list;
}

// Decodes the same JSON the fake server sends, so a summary handed to the store is built just like
// one it has loaded.
ShowSummary summary(const QString &id, const QString &title, const QString &owner)
{
    return JSON::decode<ShowSummary>(QJsonDocument(summaryJson(id, title, owner)).toJson());
}

// A store over a fake server whose replies the test sets per method.
struct ShowRig {
    // The order of these members matters: the client is built from the transport and the store
    // from the client, and they are destroyed in reverse.
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    APIClient api {QUrl(QStringLiteral("https://api.test/api/v1")), transport};
    ShowStore store {api};
    // The handler reads these replies when it is called, so a test can assign a new one between
    // two requests without replacing the handler.
    HTTPReply list = FakeTransport::data(listJson({"d1", "d2", "d3"}));
    HTTPReply deleted = FakeTransport::data(R"({"deleted":true})");
    HTTPReply created = FakeTransport::data("null");

    ShowRig()
    {
        // Replies are chosen by method alone, whatever the path. Tests that care where a request
        // went look at the recorded requests.
        transport->handler = [this](const HTTPRequest &request) {
            if (request.method == "DELETE")
                return deleted;
            return request.method == "POST" ? created : list;
        };
    }
    // The handler captures this rig, while the transport is shared and may have other owners.
    // Clearing the handler first keeps it from being called with a rig that is gone.
    ~ShowRig()
    {
        transport->handler = {};
        transport->settle();
    }
};

} // namespace

class TestShowStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void loadingReplacesTheListOrKeepsItOnFailure()
    {
        ShowRig rig;
        // Before the first load the list is null, not empty, so "not loaded yet" can be told from
        // "no presentations".
        QVERIFY(!rig.store.decks());
        awaitTask(rig.store.load());
        QCOMPARE(ids(rig.store.decks()), (QStringList {"d1", "d2", "d3"}));
        QCOMPARE(rig.transport->requests.last().url.path(), QStringLiteral("/api/v1/slides/presentations"));
        QVERIFY(rig.transport->requests.last().url.query().isEmpty());

        rig.list = failure(500, QStringLiteral("The slides are resting."));
        // Made after the first load, so it counts what the failed load emits: the old list stays,
        // and nobody is told of a change.
        QSignalSpy decksChanged(&rig.store, &ShowStore::decksChanged);
        awaitTask(rig.store.load());
        QCOMPARE(rig.store.problem(), std::optional<QString>("The slides are resting."));
        QCOMPARE(ids(rig.store.decks()), (QStringList {"d1", "d2", "d3"}));
        QCOMPARE(decksChanged.size(), 0);

        // A null list clears the list and the problem.
        rig.list = FakeTransport::data("null");
        awaitTask(rig.store.load());
        QVERIFY(!rig.store.decks());
        QVERIFY(!rig.store.problem());

        // A list with one broken entry fails whole.
        rig.list = FakeTransport::data(R"([{"id":"d9"}])");
        // The entry has an id but no title, owner or other fields. The list was null before this
        // load, so a null list afterwards shows that d9 was not kept in part.
        awaitTask(rig.store.load());
        QVERIFY(rig.store.problem());
        QVERIFY(!rig.store.decks());
    }

    // Not optimistic: the entry leaves only once the server confirmed; a failure keeps it, sets the
    // problem and leaves no confirmation; a later load clears the problem but keeps the confirmation.
    void deletingWaitsForTheServer()
    {
        ShowRig rig;
        awaitTask(rig.store.load());
        // Holds back the delete alone, which leaves time to look at the list between sending the
        // request and its reply.
        rig.transport->hold = [](const HTTPRequest &request) { return request.method == "DELETE"; };
        // The title has quotation marks of its own. The confirmation puts another pair around it
        // and leaves the inner ones as they are.
        auto removing = rig.store.remove(summary("d2", "Team “Q3”", "Ada"));
        // Waits until the request has really reached the transport. Checking the list earlier
        // would prove nothing about a delete under way.
        QVERIFY(QTest::qWaitFor([&] { return rig.transport->held() == 1; }));
        QCOMPARE(ids(rig.store.decks()), (QStringList {"d1", "d2", "d3"}));
        rig.transport->release();
        awaitTask(removing);
        QCOMPARE(rig.transport->requests.last().url.path(), QStringLiteral("/api/v1/slides/presentations/d2"));
        QCOMPARE(ids(rig.store.decks()), (QStringList {"d1", "d3"}));
        QCOMPARE(rig.store.message(), std::optional<QString>("Deleted “Team “Q3””."));
        // Without this the deletes below would be held as well, and awaiting them would not end.
        rig.transport->hold = {};

        // The confirmation for d2 is still set at this point, so the missing message below shows
        // that a failed delete also removes an older confirmation.
        rig.deleted = failure(403, QStringLiteral("Only the owner can delete this presentation."));
        awaitTask(rig.store.remove(summary("d1", "Deck d1", "Ada")));
        QCOMPARE(ids(rig.store.decks()), (QStringList {"d1", "d3"}));
        QVERIFY(!rig.store.message());
        QCOMPARE(rig.store.problem(), std::optional<QString>("Only the owner can delete this presentation."));

        rig.deleted = FakeTransport::data(R"({"deleted":true})");
        awaitTask(rig.store.remove(summary("d3", "Deck d3", "Ada")));
        awaitTask(rig.store.load());
        QVERIFY(!rig.store.problem());
        QCOMPARE(rig.store.message(), std::optional<QString>("Deleted “Deck d3”."));
    }

    // What counts is that "deleted" is there and is a boolean, not its value: false passes, while
    // the number 1 is not taken for true.
    void aDeleteReplyWithoutABooleanFails_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("true") << QByteArray(R"({"deleted":true})") << true;
        QTest::newRow("false still counts") << QByteArray(R"({"deleted":false})") << true;
        QTest::newRow("missing") << QByteArray("{}") << false;
        QTest::newRow("a number") << QByteArray(R"({"deleted":1})") << false;
        QTest::newRow("null data") << QByteArray("null") << false;
    }
    void aDeleteReplyWithoutABooleanFails()
    {
        QFETCH(QByteArray, data);
        QFETCH(bool, succeeds);
        ShowRig rig;
        awaitTask(rig.store.load());
        rig.deleted = FakeTransport::data(data);
        awaitTask(rig.store.remove(summary("d1", "Deck d1", "Ada")));
        // The three results move together: a good reply gives a message, no problem and a list
        // without d1, and a bad one gives the opposite of each.
        QCOMPARE(rig.store.message().has_value(), succeeds);
        QCOMPARE(rig.store.problem().has_value(), !succeeds);
        QCOMPARE(ids(rig.store.decks()).contains("d1"), !succeeds);
    }

    // Before any load, or for an entry not in the list, the delete still goes out and confirms.
    void deletingOutsideTheList()
    {
        ShowRig rig;
        awaitTask(rig.store.remove(summary("gone", "Old deck", "Ada")));
        // With no list to remove from, the list stays null; the delete must not turn it into an
        // empty one.
        QVERIFY(!rig.store.decks());
        QCOMPARE(rig.store.message(), std::optional<QString>("Deleted “Old deck”."));
        QCOMPARE(rig.transport->count("/slides/presentations/gone"), 1);
        awaitTask(rig.store.load());
        // The same delete with a list loaded: no entry has the id "gone", so all three stay.
        awaitTask(rig.store.remove(summary("gone", "Old deck", "Ada")));
        QCOMPARE(ids(rig.store.decks()), (QStringList {"d1", "d2", "d3"}));
    }

    // A delete that ends after a load removes its entry from the newer list.
    void aDeleteAppliesToTheListCurrentWhenItEnds()
    {
        ShowRig rig;
        awaitTask(rig.store.load());
        rig.transport->hold = [](const HTTPRequest &request) { return request.method == "DELETE"; };
        auto removing = rig.store.remove(summary("d3", "Deck d3", "Ada"));
        QVERIFY(QTest::qWaitFor([&] { return rig.transport->held() == 1; }));
        // The newer list still has d3, as the server has not handled the delete yet. Filtering the
        // list as it was when the delete began would give d1 and d2; filtering the current one
        // gives d4.
        rig.list = FakeTransport::data(listJson({"d3", "d4"}));
        awaitTask(rig.store.load());
        rig.transport->release();
        awaitTask(removing);
        QCOMPARE(ids(rig.store.decks()), QStringList {"d4"});
    }

    void creatingSendsTheTrimmedTitle()
    {
        ShowRig rig;
        // Creating answers with a whole presentation, not a summary, so the slides, revision and
        // shares are added to the summary's fields.
        QJsonObject made = summaryJson("new", "Plan", "Ada");
        made.insert("slides", QJsonArray());
        made.insert("revision", 1);
        made.insert("sharedWith", QJsonArray());
        rig.created = FakeTransport::data(QJsonDocument(made).toJson(QJsonDocument::Compact));
        // Blanks, tabs and line breaks go from both ends, while the two blanks inside "Q3  plan"
        // stay.
        const ShowPresentation deck = awaitTask(rig.store.create(QStringLiteral(" \n Q3  plan\t\n"), QStringLiteral("ember")));
        QCOMPARE(deck.id, QStringLiteral("new"));
        const HTTPRequest &sent = rig.transport->requests.last();
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.url.path(), QStringLiteral("/api/v1/slides/presentations"));
        QCOMPARE(QJsonDocument::fromJson(*sent.body).object(), (QJsonObject {{"title", "Q3  plan"}, {"themeId", "ember"}}));
        // Creating does not touch the list: nothing was loaded, so it is still null although the
        // server has made a presentation.
        QVERIFY(!rig.store.decks());

        rig.created = failure(400, QStringLiteral("Give the presentation a title."));
        // Unlike loading and deleting, creating throws its failure to the caller, which has to
        // show it; the store's own problem() stays empty.
        try {
            awaitTask(rig.store.create(QStringLiteral("  "), QStringLiteral("aurora")));
            QFAIL("created");
        } catch (const APIError &error) {
            QCOMPARE(error.message, QStringLiteral("Give the presentation a title."));
        }
        QVERIFY(!rig.store.problem());
    }

    // The search is trimmed at its ends, then looked for in title and owner without regard to
    // case. "  ROAD\n" becomes "ROAD" and finds "Roadmap" and "Old roads"; "e h" finds "Grace
    // Hopper" across the blank between the names.
    void theFilterMatchesTitleOrOwner_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("empty") << "" << QStringList {"a", "b", "c"};
        QTest::newRow("blanks and line breaks") << " \n\t " << QStringList {"a", "b", "c"};
        QTest::newRow("title, any case, trimmed") << "  ROAD\n" << QStringList {"a", "c"};
        QTest::newRow("owner's name") << "hopper" << QStringList {"b"};
        QTest::newRow("inner blank kept") << "e h" << QStringList {"b"};
        QTest::newRow("no hit") << "zebra" << QStringList();
    }
    void theFilterMatchesTitleOrOwner()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, kept);
        const QList<ShowSummary> decks {summary("a", "Roadmap", "Ada"), summary("b", "Budget", "Grace Hopper"),
                                        summary("c", "Old roads", "Alan")};
        QCOMPARE(ids(ShowStore::filter(decks, search)), kept);
    }

    void endpointsWriteTheirPathsAndBodies()
    {
        const auto body = [](const Endpoint &endpoint) { return endpoint.body.serialized(); };
        // A slash inside an id is encoded, since a plain one would split the id into two path
        // segments and address something else.
        QCOMPARE(ShowRequests::presentation("a/b").path, QStringLiteral("/slides/presentations/a%2Fb"));
        QCOMPARE(ShowRequests::remove("d1").method, Endpoint::Method::del);
        QCOMPARE(ShowRequests::savePath("d1"), QStringLiteral("/slides/presentations/d1"));
        QCOMPARE(ShowRequests::imagesPath("d 1"), QStringLiteral("/slides/presentations/d%201/images"));
        QCOMPARE(ShowRequests::people().path, QStringLiteral("/slides/people"));
        // The people are given as u2 then u1, and the array below expects that order, so the
        // request must not sort them.
        const Endpoint share = ShowRequests::share("d1", {{"u2", "edit"}, {"u1", "view"}}, false);
        QCOMPARE(share.method, Endpoint::Method::put);
        QCOMPARE(share.path, QStringLiteral("/slides/presentations/d1/sharing"));
        QCOMPARE(QJsonDocument::fromJson(body(share)).object(),
                 (QJsonObject {{"sharedWith", QJsonArray {QJsonObject {{"userId", "u2"}, {"access", "edit"}},
                                                          QJsonObject {{"userId", "u1"}, {"access", "view"}}}},
                               {"link", false}}));
        const Endpoint link = ShowRequests::publicLink("d1", true, true);
        QCOMPARE(link.path, QStringLiteral("/slides/presentations/d1/public"));
        QCOMPARE(QJsonDocument::fromJson(body(link)).object(), (QJsonObject {{"enabled", true}, {"regenerate", true}}));
    }

    // Whatever an image id holds, the download stays under the presentation's images, as one
    // segment that the server decodes back to the id.
    void anImageIdIsOneSegment_data()
    {
        // Encoding once is enough for slashes, queries and backslashes. An id made up of dots
        // needs more, because URL handling treats "%2E%2E" like "..", so its percent signs are
        // encoded again, giving "%252E%252E". In "..%2F.." the dots stay plain, as the segment
        // holds other characters too.
        QTest::addColumn<QString>("imageId");
        QTest::addColumn<QString>("segment");
        QTest::newRow("plain") << "img-1" << "img-1";
        QTest::newRow("slash") << "../../../auth/me" << "..%2F..%2F..%2Fauth%2Fme";
        QTest::newRow("dots") << ".." << "%252E%252E";
        QTest::newRow("one dot") << "." << "%252E";
        QTest::newRow("encoded dots") << "%2e%2E" << "%252e%252E";
        QTest::newRow("query and fragment") << "a?b#c" << "a%3Fb%23c";
        QTest::newRow("backslash") << "a\\..\\b" << "a%5C..%5Cb";
    }
    void anImageIdIsOneSegment()
    {
        QFETCH(QString, imageId);
        QFETCH(QString, segment);
        // The base address may end in a slash or not; both must give the same path, without a
        // doubled slash or a lost "v1".
        for (const char *base : {"https://api.test/api/v1", "https://api.test/api/v1/"}) {
            const QUrl url = ShowRequests::imageURL(QUrl(base), "d/1", imageId);
            QVERIFY(url.isValid());
            QCOMPARE(url.host(), QStringLiteral("api.test"));
            QCOMPARE(url.path(QUrl::FullyEncoded), "/api/v1/slides/presentations/d%2F1/images/" + segment);
            // For "a?b#c" an unencoded "?" or "#" would cut the id short and turn the rest into a
            // query or fragment.
            QVERIFY(!url.hasQuery() && !url.hasFragment());
            // Resolving the URL again, as a transport may, leaves it where it is.
            QCOMPARE(QUrl(base).resolved(url), url);
        }
    }

    // The client sends the download where the builder put it, credentials included.
    void anImageDownloadGoesToItsOwnPath()
    {
        ShowRig rig;
        // Replaces the replies by method with one of plain bytes, which the download must hand
        // back unchanged.
        rig.transport->handler = [](const HTTPRequest &) { return FakeTransport::reply(200, "PNG"); };
        const QUrl url = ShowRequests::imageURL(rig.api.baseURL(), "d1", "../../me");
        QCOMPARE(awaitTask(rig.api.download(url)), QByteArray("PNG"));
        QCOMPARE(rig.transport->requests.last().url.toString(QUrl::FullyEncoded),
                 QStringLiteral("https://api.test/api/v1/slides/presentations/d1/images/..%2F..%2Fme"));
    }
};

IVRA_TEST(TestShowStore)
#include "tst_showstore.moc"
