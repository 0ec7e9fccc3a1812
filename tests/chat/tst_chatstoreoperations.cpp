/*
 * Runs a ChatStore against a scripted transport and checks, for the operations on conversations,
 * which HTTP request goes out and what the store holds afterwards. Each test builds its own rig,
 * scripts a reply or a refusal under a "METHOD /path" key, awaits the store's task, then compares
 * the recorded requests with the store's list and details. The reply has to be scripted before the
 * operation is called. The helpers at the top choose an operation, write a record as JSON and
 * reduce the list to ids.
 */
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include "ChatFixture.h"
#include "support/TestMain.h"
#include "support/Wait.h"

using namespace std::chrono_literals;

namespace {

// Travels through the test table as an int, a type that Qt's meta-type system already knows, and
// is cast back before change() switches on it.
enum class Operation { renameGroup, renameChannel, setPhoto, removePhoto, addMembers, makeAdmin };

// Keeps the list's order, so one comparison checks both which conversations are held and which
// stands first. A missing list reads as an empty one; the two cannot be told apart here.
QStringList ids(const std::optional<QList<Conversation>> &list)
{
    QStringList result;
    for (const Conversation &c : list.value_or(QList<Conversation> {}))
        result << c.id;
    return result;
}

// The reply is written from a whole Conversation, so a test can compare what the store kept with
// the very object the reply was made from.
QByteArray record(const Conversation &conversation)
{
    return JSON::serialize(JSON::write(conversation).toObject());
}

QString header(const HTTPRequest &request, const char *name)
{
    return QString::fromUtf8(request.header(name));
}

// Starts one operation on c1 with fixed arguments chosen to show in the request: the spaces around
// "Launch" must survive, a nullopt topic must add no "topic" key, and the slash in "u/b" must be
// escaped in the path. The caller has to await the returned task and keep `store` alive until it
// ends.
QCoro::Task<> change(ChatStore &store, Operation change)
{
    switch (change) {
    case Operation::renameGroup: return store.rename("c1", " Launch ", std::nullopt);
    case Operation::renameChannel: return store.rename("c1", "news", QStringLiteral("Daily"));
    case Operation::setPhoto: return store.setPhoto("c1", "PNGBYTES", "image/png");
    case Operation::removePhoto: return store.removePhoto("c1");
    case Operation::addMembers: return store.addMembers("c1", {"user-bob"});
    case Operation::makeAdmin: return store.setMemberRole("c1", "u/b", "owner");
    }
    // Each enumerator returns above, so only a value outside the enum gets here, and that is
    // undefined behaviour. A new enumerator needs its own case.
    Q_UNREACHABLE();
}

// A store holding c0 and c1, c0 first.
struct OperationsRig {
    // c0 goes first so that an operation on c1 has a move to show; if c1 began at the front,
    // finding it there afterwards would prove nothing.
    OperationsRig() { h.startWith({chatConversation("c0"), chatConversation("c1")}, false); }
    ChatHarness h;
};

} // namespace

// The chat screens' operations: the request each sends, and what the store keeps of the reply.
class TestChatStoreOperations : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The request column serves twice, as the key for the scripted reply and as the key for
    // counting what was sent, so a wrong method or path fails the row.
    void changesKeepTheServersRecord_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QByteArray>("body");  // JSON, or the raw bytes of an upload
        QTest::newRow("rename a group: the name as typed, no topic")
            << int(Operation::renameGroup) << "PATCH /messaging/conversations/c1" << QByteArray(R"({"name":" Launch "})");
        QTest::newRow("rename a channel: with its topic")
            << int(Operation::renameChannel) << "PATCH /messaging/conversations/c1"
            << QByteArray(R"({"name":"news","topic":"Daily"})");
        QTest::newRow("photo: the bytes") << int(Operation::setPhoto) << "PUT /messaging/conversations/c1/photo"
                                          << QByteArray("PNGBYTES");
        // The empty body column means that the body is not compared for this row; the method, path
        // and stored result still are.
        QTest::newRow("remove photo") << int(Operation::removePhoto) << "DELETE /messaging/conversations/c1/photo"
                                      << QByteArray();
        QTest::newRow("add people") << int(Operation::addMembers) << "POST /messaging/conversations/c1/members"
                                    << QByteArray(R"({"userIds":["user-bob"]})");
        // The slash of "u/b" is expected as %2F. Unescaped, it would split the id into two path
        // segments.
        QTest::newRow("make admin: the id as one segment")
            << int(Operation::makeAdmin) << "PATCH /messaging/conversations/c1/members/u%2Fb" << QByteArray(R"({"role":"owner"})");
    }

    // The scripted record must end up in both places: in details() under its id and in the list,
    // where c1 moves ahead of c0. Its name, "Changed", differs from the names sent, so a store
    // that kept its own arguments instead of the reply would fail.
    void changesKeepTheServersRecord()
    {
        QFETCH(int, change);
        QFETCH(QString, request);
        QFETCH(QByteArray, body);
        OperationsRig rig;
        Conversation changed = chatConversation("c1");
        changed.name = "Changed";
        changed.members = QList<ConversationMember> {chatMember("user-ada", "Ada Lovelace")};
        rig.h.on(request, record(changed));
        // The spy records only what is emitted while it exists, so it has to be set up before the
        // operation runs.
        QSignalSpy details(rig.h.store.get(), &ChatStore::detailsChanged);

        // The leading :: reaches the helper function, because the fetched int of the same name
        // hides it here.
        TestSupport::awaitTask(::change(*rig.h.store, Operation(change)));
        QCOMPARE(rig.h.countOf(request), 1);
        // The newest request is taken to be the operation's own, so a further request sent after
        // it would make the checks below look at the wrong one.
        const HTTPRequest &sent = rig.h.transport->requests.last();
        // An upload is compared byte for byte together with its content type. Other bodies are
        // parsed on both sides first, so the texts need not agree in spacing.
        if (change == int(Operation::setPhoto)) {
            QCOMPARE(sent.body.value_or(QByteArray()), body);
            QCOMPARE(header(sent, "Content-Type"), QStringLiteral("image/png"));
        } else if (!body.isEmpty()) {
            QCOMPARE(JSONValue::parse(*sent.body), JSONValue::parse(body));
        }
        // In the details, and first in the list.
        QCOMPARE(rig.h.store->details().value("c1"), changed);
        QCOMPARE(ids(rig.h.store->conversations()), QStringList({"c1", "c0"}));
        QCOMPARE(rig.h.store->conversations()->first().name, QStringLiteral("Changed"));
        QVERIFY(!details.isEmpty());
    }

    // A 403 has to reach the caller as an APIError and leave the store alone: c0 still first, and
    // no entry for c1 in the details. The error is caught by hand because its message is checked
    // too.
    void aFailedChangeKeepsTheRecordAndThrows()
    {
        OperationsRig rig;
        rig.h.fail("PATCH /messaging/conversations/c1", 403);
        try {
            TestSupport::awaitTask(rig.h.store->rename("c1", "Other", std::nullopt));
            QFAIL("the rename should have failed");
        } catch (const APIError &error) {
            QCOMPARE(error.message, QStringLiteral("Refused by the server."));
        }
        QCOMPARE(ids(rig.h.store->conversations()), QStringList({"c0", "c1"}));
        QVERIFY(!rig.h.store->details().contains("c1"));
    }

    // The removal's reply does not say the conversation: it is read again, and only after it.
    void removingAMemberReadsTheConversationAgain()
    {
        OperationsRig rig;
        Conversation after = chatConversation("c1");
        after.memberCount = 1;
        rig.h.on("GET /messaging/conversations/c1", record(after));
        TestSupport::awaitTask(rig.h.store->removeMember("c1", "user-bob"));
        // Taking the last two entries leaves out whatever the rig sent while starting, and
        // comparing them as a list fixes their order: the DELETE first, then the GET.
        QCOMPARE(rig.h.sentRequests().mid(rig.h.sentRequests().size() - 2),
                 QStringList({"DELETE /messaging/conversations/c1/members/user-bob", "GET /messaging/conversations/c1"}));
        QCOMPARE(rig.h.store->details().value("c1").memberCount, 1);

        // A refused removal must end before the second read, so the count of GETs stays at the 1
        // left by the removal above.
        rig.h.fail("DELETE /messaging/conversations/c1/members/user-cy", 403);
        QVERIFY_THROWS_EXCEPTION(APIError, TestSupport::awaitTask(rig.h.store->removeMember("c1", "user-cy")));
        QCOMPARE(rig.h.countOf("GET /messaging/conversations/c1"), 1);
    }

    void leavingAndDeletingForget_data()
    {
        QTest::addColumn<bool>("deleting");
        QTest::addColumn<QString>("request");
        QTest::newRow("leave") << false << "POST /messaging/conversations/c1/leave";
        QTest::newRow("delete") << true << "DELETE /messaging/conversations/c1";
    }

    // One rig goes through a refusal and then a success. Scripting the same key again with on()
    // replaces the refusal, and countOf() gives 2 because the refused attempt was sent as well.
    void leavingAndDeletingForget()
    {
        QFETCH(bool, deleting);
        QFETCH(QString, request);
        OperationsRig rig;
        // The same call is made twice, once expecting the exception and once not. Capturing by
        // reference is fine because each run waits for its task to finish.
        const auto run = [&] {
            TestSupport::awaitTask(deleting ? rig.h.store->deleteConversation("c1") : rig.h.store->leaveConversation("c1"));
        };
        // Refused: the conversation stays.
        rig.h.fail(request, 403);
        QVERIFY_THROWS_EXCEPTION(APIError, run());
        QCOMPARE(ids(rig.h.store->conversations()), QStringList({"c0", "c1"}));

        // The reply "null" names no conversation, so the store has to drop c1 by the id it was
        // called with.
        rig.h.on(request, "null");
        run();
        QCOMPARE(rig.h.countOf(request), 2);
        // Leaving is a POST that carries an empty JSON object; the body is not checked for the
        // DELETE.
        if (!deleting)
            QCOMPARE(rig.h.bodyOf(request), QJsonObject {});
        QCOMPARE(ids(rig.h.store->conversations()), QStringList({"c0"}));
    }

    void startingPutsTheConversationFirst_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("direct") << "direct" << "POST /messaging/conversations/direct" << QByteArray(R"({"userId":"user-bob"})");
        QTest::newRow("group") << "group" << "POST /messaging/conversations/group"
                               << QByteArray(R"({"name":"Bob, Cy","memberIds":["user-bob","user-cy"]})");
        // The `true` in the argument of createChannel() is expected in the body as
        // "visibility":"private".
        QTest::newRow("channel") << "channel" << "POST /messaging/channels"
                                 << QByteArray(R"({"name":"news","topic":"Daily","visibility":"private","memberIds":["user-bob"]})");
        QTest::newRow("join a channel: the id as one segment")
            << "join" << "POST /messaging/channels/ch%2F1/join" << QByteArray("{}");
    }

    // The new conversation is handed to the caller and also placed ahead of those already held, so
    // c0, c1 becomes new, c0, c1. Its id comes from the reply, since no argument of the calls
    // contains it.
    void startingPutsTheConversationFirst()
    {
        QFETCH(QString, kind);
        QFETCH(QString, request);
        QFETCH(QByteArray, body);
        OperationsRig rig;
        rig.h.on(request, record(chatConversation("new")));
        ChatStore &store = *rig.h.store;
        // Only the chosen branch of the conditional is evaluated, so one operation runs per row. A
        // QCoro task starts running when it is called, not when it is awaited, which is why the
        // reply is scripted above this point.
        QCoro::Task<Conversation> task = kind == "direct" ? store.openDirect("user-bob")
            : kind == "group" ? store.createGroup("Bob, Cy", {"user-bob", "user-cy"})
            : kind == "channel" ? store.createChannel({"news", "Daily", true, {"user-bob"}})
                                : store.joinChannel("ch/1");
        // A QCoro task can be moved but not copied, and `task` must not be used after this.
        const Conversation made = TestSupport::awaitTask(std::move(task));
        QCOMPARE(made.id, QStringLiteral("new"));
        QCOMPARE(rig.h.countOf(request), 1);
        QCOMPARE(JSONValue::parse(*rig.h.transport->requests.last().body), JSONValue::parse(body));
        QCOMPARE(ids(store.conversations()), QStringList({"new", "c0", "c1"}));
    }

    void searches()
    {
        OperationsRig rig;
        // The replies are keyed by the path without its query, so this one answers both directory
        // searches, while sentRequests() lists each with its query.
        rig.h.on("GET /messaging/directory", "null");
        rig.h.on("GET /messaging/search", R"([])");
        // An empty query asks without "q"; spaces are sent as typed; null data is nobody.
        QVERIFY(TestSupport::awaitTask(rig.h.store->searchDirectory(QString())).isEmpty());
        QVERIFY(TestSupport::awaitTask(rig.h.store->searchDirectory("  ")).isEmpty());
        QVERIFY(TestSupport::awaitTask(rig.h.store->searchMessages("launch")).isEmpty());
        const QStringList sent = rig.h.sentRequests();
        QVERIFY(sent.contains("GET /messaging/directory"));
        QVERIFY(sent.contains("GET /messaging/directory?q=  "));
        QVERIFY(sent.contains("GET /messaging/search?q=launch"));
    }

    // An upload spreads its arguments over the request: the bytes are the body, the file name goes
    // into the query and the type into the Content-Type header. The caller gets the record from
    // the reply.
    void attachments()
    {
        OperationsRig rig;
        Attachment stored;
        stored.id = "a1";
        stored.fileName = "notes.txt";
        stored.contentType = "text/plain";
        stored.size = 5;
        rig.h.on("POST /messaging/conversations/c1/attachments", JSON::serialize(JSON::write(stored).toObject()));
        const Attachment uploaded =
            TestSupport::awaitTask(rig.h.store->uploadAttachment("c1", "notes.txt", "hello", "text/plain"));
        QCOMPARE(uploaded, stored);
        const HTTPRequest &sent = rig.h.transport->requests.last();
        QCOMPARE(sent.url.query(), QStringLiteral("name=notes.txt"));
        QCOMPARE(sent.body.value_or(QByteArray()), QByteArray("hello"));
        QCOMPARE(header(sent, "Content-Type"), QStringLiteral("text/plain"));

        // Served from the host's root, the id as one segment.
        QCOMPARE(rig.h.store->attachmentURL("a/1"), QStringLiteral("https://api.test/api/v1/messaging/attachments/a%2F1"));
    }

    // Covers a page of the list, one notification marked by id, and all of them, which
    // std::nullopt selects. The id "n/1" is escaped so that it stays one path segment.
    void notifications()
    {
        OperationsRig rig;
        rig.h.on("GET /notifications", "[]");
        TestSupport::awaitTask(rig.h.store->notifications(20, QStringLiteral("k9"), true));
        TestSupport::awaitTask(rig.h.store->markNotificationsRead(QStringLiteral("n/1")));
        TestSupport::awaitTask(rig.h.store->markNotificationsRead(std::nullopt));
        const QStringList sent = rig.h.sentRequests();
        // The query is matched as one string, so the order of its parameters counts: cursor,
        // limit, unread.
        QVERIFY(sent.contains("GET /notifications?cursor=k9&limit=20&unread=true"));
        QVERIFY(sent.contains("POST /notifications/n%2F1/read"));
        QVERIFY(sent.contains("POST /notifications/read-all"));
        // This address sits directly under the host, whereas the attachment address above has
        // /api/v1 in front of its path.
        QCOMPARE(rig.h.store->notificationsPage(), QUrl("https://api.test/notifications"));
    }
};

// The .moc include below is needed because a Q_OBJECT class is declared in a .cpp file: moc's
// output has to be compiled along with it, or the class's meta-object is missing when linking.
IVRA_TEST(TestChatStoreOperations)
#include "tst_chatstoreoperations.moc"
