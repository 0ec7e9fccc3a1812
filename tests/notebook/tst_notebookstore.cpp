/*
 * Drives a NotebookStore against a scripted fake server and checks both the requests it sends and
 * the state it ends in. StoreRig joins transport, client, hand-moved timers and store; its handler
 * picks a reply by route and reads the rig's status fields as it answers, so a test can make the
 * server refuse halfway through. Requests pile up in the transport, where lists(), routes() and
 * body() read them back until settle() clears them. Tests that depend on notebook names or access
 * rights call start() first, because those arrive with the sidebar.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUrlQuery>
#include <memory>

#include "notebook/NotebookStore.h"
#include "service/APIError.h"
#include "support/FakeTransport.h"
#include "support/ManualTimers.h"
#include "NotebookMetaTypes.h"
#include "support/TestMain.h"
#include "support/Wait.h"

using namespace std::chrono_literals;
using Text = std::optional<QString>;
// Lets a NoteChange travel through a QTest data column and QFETCH, which store their values as
// QVariant.
Q_DECLARE_METATYPE(NoteChange)

namespace {

// Goes into the failing replies and is compared again on the way out, so a match proves that the
// server's own text came through.
const QString refused = QStringLiteral("Refused by the server.");

// The code stays the same whatever the failure; the tests tell failures apart by status and
// message alone.
QByteArray failure(const QString &message)
{
    return QJsonDocument(QJsonObject {{"error", QJsonObject {{"code", "NOPE"}, {"message", message}}}}).toJson();
}

QJsonObject storePerson()
{
    return {{"id", "user-ada"}, {"name", "Ada"}};
}

// A listed note whose title names the list it came from, so a test can tell lists apart.
QJsonObject storeSummary(const QString &title)
{
    return {{"id", "note-" + title}, {"kind", "text"}, {"title", title}, {"preview", ""}, {"attachmentCount", 0},
            {"tags", QJsonArray()}, {"pinned", false}, {"archived", false}, {"owner", storePerson()},
            {"access", "owner"}, {"shared", false}, {"updatedAt", "2024-05-02T08:00:00Z"}};
}

// The reply is fixed and ignores what was sent: a test can recognise it by its id, but can't read
// its own title or tags back from it.
QJsonObject note(const QString &id)
{
    return {{"id", id}, {"kind", "text"}, {"title", ""}, {"body", ""}, {"items", QJsonArray()},
            {"attachments", QJsonArray()}, {"tags", QJsonArray()}, {"pinned", true}, {"archived", false},
            {"owner", storePerson()}, {"access", "owner"}, {"shared", false}, {"shares", QJsonArray()},
            {"version", 2}, {"updatedAt", "2024-05-02T08:00:00Z"}};
}

// The name is derived from the id, so notebook "edit" is called "Book edit", which is what the
// heading tests look for.
QJsonObject storeBook(const QString &id, const QString &access)
{
    return {{"id", id}, {"name", "Book " + id}, {"color", "green"}, {"owner", storePerson()}, {"access", access},
            {"shares", QJsonArray()}, {"noteCount", 1}};
}

// Goes through QVariant because QJsonDocument has no constructor for a plain QJsonValue; this way
// one helper serves both arrays and objects.
QByteArray storeCompact(const QJsonValue &value)
{
    return QJsonDocument::fromVariant(value.toVariant()).toJson(QJsonDocument::Compact);
}

QString queryItem(const HTTPRequest &request, const QString &key)
{
    const QUrlQuery query(request.url);
    return query.hasQueryItem(key) ? query.queryItemValue(key, QUrl::FullyDecoded) : QStringLiteral("<none>");
}

// Cuts the seven characters of "/api/v1" and leaves, for example, "GET /notebook/notes". The path
// is decoded and has no query, so an id "n/1" shows its slash here; tests that care about escaping
// read the URL themselves.
QString storeRoute(const HTTPRequest &request)
{
    return QString::fromLatin1(request.method) + u' ' + request.url.path().mid(QStringLiteral("/api/v1").size());
}

// A store over a fake server: a list answers with one note named after its view or notebook (or
// fails for those in `failing`); the sidebar has notebooks "own", "edit" and "view", named after the
// user's access; writes answer with a note or notebook, or with `writeStatus`.
class StoreRig {
public:
    // The handler captures this and looks at failing, booksStatus and writeStatus on each call, so
    // changing them after construction affects the replies that follow.
    StoreRig()
    {
        transport->handler = [this](const HTTPRequest &request) {
            const QString r = storeRoute(request);
            if (r == u"GET /notebook/notes") {
                // A notebook id wins over the view when the list is named: view "trash" with
                // notebook "own" gives a note titled "own". The same name is looked up in
                // `failing`.
                const QString list = queryItem(request, QStringLiteral("notebookId")) != u"<none>"
                    ? queryItem(request, QStringLiteral("notebookId"))
                    : queryItem(request, QStringLiteral("view"));
                if (failing.contains(list))
                    return FakeTransport::reply(500, failure(refused));
                return FakeTransport::data(storeCompact(QJsonArray {storeSummary(list)}));
            }
            if (r == u"GET /notebook/notebooks")
                return booksStatus == 200
                    ? FakeTransport::data(storeCompact(QJsonArray {storeBook("own", "owner"), storeBook("edit", "edit"), storeBook("view", "view")}))
                    : FakeTransport::reply(booksStatus, failure(refused));
            if (r == u"GET /notebook/tags")
                return FakeTransport::data(R"(["home","work"])");
            // People are read with a GET but still obey writeStatus, which lets a test refuse them
            // without touching the lists.
            if (r == u"GET /notebook/people")
                return writeStatus == 200 ? FakeTransport::data(R"([{"id":"user-grace","name":"Grace"}])")
                                          : FakeTransport::reply(writeStatus, failure(refused));
            // Stands below the list, notebook and tag routes, so a refused write leaves those
            // reads working. Whatever gets this far is refused with the chosen status.
            if (writeStatus != 200)
                return FakeTransport::reply(writeStatus, failure(refused));
            // Matching by prefix also covers the longer paths below a note, such as its shares,
            // public link and restored revisions, which all answer with a whole note.
            if (r.startsWith(u"POST /notebook/notes") || r.startsWith(u"PATCH /notebook/notes")
                || r.startsWith(u"PUT /notebook/notes"))
                return FakeTransport::data(storeCompact(note(QStringLiteral("note-new"))));
            if (r.startsWith(u"POST /notebook/notebooks") || r.startsWith(u"PATCH /notebook/notebooks")
                || r.startsWith(u"PUT /notebook/notebooks"))
                return FakeTransport::data(storeCompact(storeBook(QStringLiteral("book-new"), QStringLiteral("owner"))));
            // Deletions end up here: they succeed with an empty JSON value.
            return FakeTransport::data("null");
        };
    }
    // The order matters. Clearing hold first keeps later requests from being held, release() then
    // lets waiting replies go, and the store is destroyed while client, timers and transport still
    // exist. The short wait runs the event loop so that leftover work can finish before those
    // members go too.
    ~StoreRig()
    {
        transport->hold = {};
        transport->release();
        store.reset();
        QTest::qWait(20);
    }

    // Compares the whole path, so requests for a single note don't count. The order is that of
    // sending, which makes last() the newest list.
    QList<HTTPRequest> lists() const
    {
        QList<HTTPRequest> found;
        for (const HTTPRequest &request : transport->requests)
            if (storeRoute(request) == u"GET /notebook/notes")
                found << request;
        return found;
    }
    QStringList routes() const
    {
        QStringList found;
        for (const HTTPRequest &request : transport->requests)
            found << storeRoute(request);
        return found;
    }
    // The title of the listed note: which list the store shows, "" while none.
    QString shown() const
    {
        const auto &notes = store->notes();
        return notes && !notes->isEmpty() ? notes->first().title : QString();
    }
    // Loads the sidebar and lets every reply arrive, then forgets the requests so far.
    void start()
    {
        TestSupport::awaitTask(store->loadSide());
        settle();
    }
    // Besides waiting, this empties the request log. Indexes given to body() and routes()
    // afterwards count from here, so body(0) is the first request sent after the call.
    void settle()
    {
        QTest::qWait(30);
        transport->requests.clear();
    }
    // The request at that index must exist and carry a body, because the body is dereferenced
    // without a check.
    QJsonObject body(qsizetype index) const
    {
        return QJsonDocument::fromJson(*transport->requests.at(index).body).object();
    }

    // The order of these members is part of the setup: api is built from transport, and store
    // keeps pointers to api and timers, so it has to come after them and be destroyed before them.
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    APIClient api {QUrl(QStringLiteral("https://api.test/api/v1")), transport};
    // Time moves here only through advance(). Waiting with qWait delivers replies but never ends a
    // search pause.
    ManualTimers timers;
    std::unique_ptr<NotebookStore> store = std::make_unique<NotebookStore>(&api, &timers);
    // Holds view names or notebook ids, the same names that list replies use as titles.
    QSet<QString> failing;
    // Separate from writeStatus, so the notebooks can fail while tags, lists and writes still
    // answer.
    int booksStatus = 200;
    int writeStatus = 200;
};

// Runs the task to its end and turns an APIError into its message. A null string means that
// nothing was thrown, so comparing with QString() checks for success; exceptions of other types
// pass through.
template <typename T>
QString thrown(QCoro::Task<T> &&task)
{
    try {
        TestSupport::awaitTask(std::move(task));
    } catch (const APIError &error) {
        return error.message;
    }
    return {};
}

} // namespace

// Each slot builds its own rig, so no store, timer or request log carries over from one test or
// data row to the next.
class TestNotebookStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The ids contain a slash on purpose. Left unescaped, "n/1" would add a path segment; the
    // expected routes have it as n%2F1, likewise r%2F2 and f%2F3.
    void noteOperationsGoToTheirEndpoints_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("storeRoute");
        QTest::addColumn<QJsonObject>("body");
        QTest::newRow("share") << "share" << "PUT /api/v1/notebook/notes/n%2F1/shares"
                               << QJsonObject {{"shares", QJsonArray {QJsonObject {{"userId", "user-grace"}, {"access", "edit"}}}}};
        QTest::newRow("public link") << "public" << "PUT /api/v1/notebook/notes/n%2F1/public"
                                     << QJsonObject {{"enabled", true}, {"regenerate", false}};
        QTest::newRow("restore") << "restore" << "POST /api/v1/notebook/notes/n%2F1/revisions/r%2F2/restore"
                                 << QJsonObject {{"version", 4}};
        QTest::newRow("save content")
            << "save" << "PATCH /api/v1/notebook/notes/n%2F1"
            << QJsonObject {{"version", 4}, {"title", "Trip"}, {"body", "Pack"},
                            {"items", QJsonArray {QJsonObject {{"text", "milk"}, {"done", true}}}}};
        QTest::newRow("remove file") << "removeFile" << "DELETE /api/v1/notebook/notes/n%2F1/files/f%2F3" << QJsonObject {};
    }
    void noteOperationsGoToTheirEndpoints()
    {
        QFETCH(QString, operation);
        QFETCH(QString, storeRoute);
        QFETCH(QJsonObject, body);
        // Runs the row twice with a fresh rig: the request has to be the same whether the server
        // accepts it or answers 403, and only the outcome may differ.
        for (const bool refusedByServer : {false, true}) {
            StoreRig rig;
            rig.writeStatus = refusedByServer ? 403 : 200;
            const QString id = QStringLiteral("n/1");
            QString failed;
            if (operation == u"share")
                failed = thrown(rig.store->shareNote(id, {{QStringLiteral("user-grace"), QStringLiteral("edit")}}));
            else if (operation == u"public")
                failed = thrown(rig.store->setPublicLink(id, true, false));
            else if (operation == u"restore")
                failed = thrown(rig.store->restoreRevision(id, QStringLiteral("r/2"), 4));
            else if (operation == u"removeFile")
                failed = thrown(rig.store->removeFile(id, QStringLiteral("f/3")));
            else
                failed = thrown(rig.store->autosaveRemote(id).send(
                    4, NoteContent {QStringLiteral("Trip"), QStringLiteral("Pack"), {{QStringLiteral("milk"), true}}}));
            QCOMPARE(failed, refusedByServer ? refused : QString());
            // A count of one also shows that these calls have asked for no list or sidebar of
            // their own by the time they finish.
            QCOMPARE(rig.transport->requests.size(), qsizetype(1));
            const HTTPRequest &sent = rig.transport->requests.first();
            // Builds the route by hand because the fetched column hides the storeRoute function,
            // and because that function decodes the path and would lose the %2F.
            QCOMPARE(QString::fromLatin1(sent.method) + u' ' + sent.url.path(QUrl::FullyEncoded), storeRoute);
            // An empty expected body means "don't look": the file removal row has none to compare,
            // and body(0) would dereference it.
            if (!body.isEmpty())
                QCOMPARE(rig.body(0), body);
        }
    }

    void startsEmpty()
    {
        StoreRig rig;
        // Unset notes mean that no list has arrived yet, which is different from a list that
        // arrived empty.
        QVERIFY(!rig.store->notes());
        QCOMPARE(rig.store->heading(), QStringLiteral("All notes"));
        QVERIFY(rig.store->canAdd());
        QTest::qWait(20);
        // Creating the store sends nothing, even after the event loop has run; loading starts with
        // the first setter or load call.
        QVERIFY(rig.transport->requests.isEmpty());
    }

    void listQuery_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<Text>("bookId");
        QTest::addColumn<Text>("tag");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("sent");  // view, notebookId, tag, q
        const Text none;
        QTest::newRow("a view") << "archived" << none << none << "" << QStringList {"archived", "<none>", "<none>", "<none>"};
        // Blanks around the search text are dropped but inner ones stay, so "  plan b\t" is sent
        // as "plan b".
        QTest::newRow("a view with tag and search")
            << "notes" << none << Text("work") << "  plan b\t" << QStringList {"notes", "<none>", "work", "plan b"};
        QTest::newRow("a notebook sends no view")
            << "trash" << Text("own") << Text("home") << "x" << QStringList {"<none>", "own", "home", "x"};
        QTest::newRow("a blank search sends no q")
            << "notes" << none << none << " \t\u3000" << QStringList {"notes", "<none>", "<none>", "<none>"};
    }
    void listQuery()
    {
        QFETCH(QString, view);
        QFETCH(Text, bookId);
        QFETCH(Text, tag);
        QFETCH(QString, query);
        QFETCH(QStringList, sent);
        StoreRig rig;
        rig.store->setView(view);
        rig.store->setBookId(bookId);
        rig.store->setTag(tag);
        rig.store->setQuery(query);
        // The three setters above ask for a list at once, while the query waits 300 ms. That makes
        // 3 + 1 = 4 lists, also in rows that set no notebook and no tag, and the last one carries
        // all the settings together.
        rig.timers.advance(300ms);
        const QList<HTTPRequest> lists = rig.lists();
        QCOMPARE(lists.size(), 4);
        const HTTPRequest &last = lists.last();
        QCOMPARE((QStringList {queryItem(last, "view"), queryItem(last, "notebookId"), queryItem(last, "tag"), queryItem(last, "q")}), sent);
        // The fake server names the note after the notebook when there is one, otherwise after the
        // view, so this checks that the newest answer is the one shown.
        QTRY_COMPARE(rig.shown(), bookId.value_or(view));
    }

    void searchWaitsForThePause()
    {
        StoreRig rig;
        for (const char *text : {"p", "pl", "pla", "plan", "plans"}) {
            rig.store->setQuery(QString::fromLatin1(text));
            // Each new text restarts the 300 ms pause. Five steps of 299 ms add up to 1495 ms
            // without a single list, because no pause ever runs to its end; the extra millisecond
            // below completes the last one.
            rig.timers.advance(299ms);
        }
        QCOMPARE(rig.lists().size(), 0);
        rig.timers.advance(1ms);
        QCOMPARE(rig.lists().size(), 1);
        QCOMPARE(queryItem(rig.lists().first(), "q"), QStringLiteral("plans"));
    }

    void onlyTheNewestListApplies_data()
    {
        QTest::addColumn<bool>("olderFails");
        QTest::newRow("older reply arrives last") << false;
        QTest::newRow("older failure arrives last") << true;
    }
    void onlyTheNewestListApplies()
    {
        QFETCH(bool, olderFails);
        StoreRig rig;
        if (olderFails)
            rig.failing << QStringLiteral("archived");
        // Keeps back the reply for "archived" alone, so the later request for "trash" overtakes
        // it.
        rig.transport->hold = [](const HTTPRequest &request) { return queryItem(request, "view") == u"archived"; };
        rig.store->setView(QStringLiteral("archived"));
        rig.store->setView(QStringLiteral("trash"));
        QTRY_COMPARE(rig.shown(), QStringLiteral("trash"));
        // Now the older reply arrives after the newer one. It must neither replace the list nor,
        // in the failing row, leave its error behind.
        rig.transport->hold = {};
        rig.transport->release();
        QTest::qWait(30);
        QCOMPARE(rig.shown(), QStringLiteral("trash"));
        QVERIFY(!rig.store->problem());
    }

    void aFailedListShowsItsProblem()
    {
        StoreRig rig;
        rig.failing << QStringLiteral("shared");
        rig.store->setView(QStringLiteral("shared"));
        QTRY_COMPARE(rig.store->problem(), refused);
        // The notes stay unset instead of becoming an empty list, so a failure can't be mistaken
        // for a view without notes.
        QVERIFY(!rig.store->notes());
    }

    // The rows fix an order of precedence for the heading: a known notebook's name, then the tag,
    // then the view. A notebook id that isn't in the sidebar is passed over, so "gone" falls back
    // to "All notes" and still allows adding.
    void headingAndAdding_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<Text>("bookId");
        QTest::addColumn<Text>("tag");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<bool>("canAdd");
        const Text none;
        QTest::newRow("reminders") << "reminders" << none << none << "Reminders" << true;
        QTest::newRow("trash") << "trash" << none << none << "Trash" << false;
        QTest::newRow("shared") << "shared" << none << none << "Shared with me" << false;
        QTest::newRow("archived") << "archived" << none << none << "Archive" << false;
        QTest::newRow("unknown view") << "later" << none << none << "Notes" << true;
        QTest::newRow("a tag") << "notes" << none << Text("work") << "#work" << true;
        QTest::newRow("notebook name wins over a tag") << "notes" << Text("edit") << Text("work") << "Book edit" << true;
        QTest::newRow("read-only notebook") << "notes" << Text("view") << none << "Book view" << false;
        QTest::newRow("unknown notebook") << "notes" << Text("gone") << none << "All notes" << true;
    }
    void headingAndAdding()
    {
        QFETCH(QString, view);
        QFETCH(Text, bookId);
        QFETCH(Text, tag);
        QFETCH(QString, heading);
        QFETCH(bool, canAdd);
        StoreRig rig;
        // The name and access of a notebook are known only from the loaded sidebar; without this,
        // "edit" and "view" would be treated like the unknown one.
        rig.start();
        rig.store->go(view, bookId, tag);
        QCOMPARE(rig.store->heading(), heading);
        QCOMPARE(rig.store->canAdd(), canAdd);
    }

    void goClearsTheSearch()
    {
        StoreRig rig;
        rig.store->setQuery(QStringLiteral("plan"));
        rig.store->go(QStringLiteral("notes"), QStringLiteral("own"), std::nullopt);
        QCOMPARE(rig.store->query(), QString());
        // go() sends three lists at once. The fourth comes when the search pause ends, and by then
        // the query is empty, so "plan" never reaches the server.
        QCOMPARE(rig.lists().size(), 3);
        rig.timers.advance(300ms);
        QCOMPARE(rig.lists().size(), 4);
        QCOMPARE(queryItem(rig.lists().last(), "q"), QStringLiteral("<none>"));
        QTRY_COMPARE(rig.shown(), QStringLiteral("own"));
    }

    void newNote_data()
    {
        QTest::addColumn<Text>("bookId");
        QTest::addColumn<Text>("tag");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QJsonObject>("body");
        const Text none;
        QTest::newRow("plain") << none << none << "text" << QJsonObject {{"kind", "text"}};
        QTest::newRow("with a tag") << none << Text("work") << "checklist"
                                    << QJsonObject {{"kind", "checklist"}, {"tags", QJsonArray {"work"}}};
        QTest::newRow("in an editable notebook")
            << Text("edit") << none << "text" << QJsonObject {{"kind", "text"}, {"notebookId", "edit"}};
        // A notebook the user can only view is left out of the request, so the note is created
        // outside it instead of being refused.
        QTest::newRow("in a read-only notebook") << Text("view") << none << "text" << QJsonObject {{"kind", "text"}};
    }
    void newNote()
    {
        QFETCH(Text, bookId);
        QFETCH(Text, tag);
        QFETCH(QString, kind);
        QFETCH(QJsonObject, body);
        StoreRig rig;
        rig.start();
        rig.store->go(QStringLiteral("notes"), bookId, tag);
        // Lets a list that waits for the search pause go out now, so that settle() drops it and
        // the counts below begin with newNote().
        rig.timers.advance(300ms);
        rig.settle();
        TestSupport::awaitTask(rig.store->newNote(kind));
        QCOMPARE(rig.routes().first(), QStringLiteral("POST /notebook/notes"));
        QCOMPARE(rig.body(0), body);
        // The id comes from the server's reply, so the new note can be opened only after the POST
        // has been answered.
        QCOMPARE(rig.store->open(), QStringLiteral("note-new"));
        QCOMPARE(rig.lists().size(), 1);
    }

    // newNote() and emptyTrash() report a refusal through problem() and don't throw, whereas
    // people() throws to its caller. After a refusal nothing is opened and nothing is loaded
    // again.
    void failedWritesSetTheProblem()
    {
        StoreRig rig;
        rig.writeStatus = 403;
        TestSupport::awaitTask(rig.store->newNote(QStringLiteral("text")));
        QCOMPARE(rig.store->problem(), refused);
        QVERIFY(!rig.store->open());
        QCOMPARE(rig.lists().size(), 0);
        QCOMPARE(thrown(rig.store->people()), refused);

        StoreRig trash;
        trash.writeStatus = 500;
        TestSupport::awaitTask(trash.store->emptyTrash());
        QCOMPARE(trash.store->problem(), refused);
        QCOMPARE(trash.routes(), QStringList {"DELETE /notebook/trash"});
    }

    void emptyingTheTrashReloadsEverything()
    {
        StoreRig rig;
        TestSupport::awaitTask(rig.store->emptyTrash());
        // The order shows the steps: first the deletion, then the list, then the sidebar, whose
        // tags follow its notebooks.
        QCOMPARE(rig.routes(), (QStringList {"DELETE /notebook/trash", "GET /notebook/notes", "GET /notebook/notebooks",
                                             "GET /notebook/tags"}));
        QCOMPARE(rig.store->tags(), (QStringList {"home", "work"}));
    }

    void aFailedSidebarKeepsWhatItHad()
    {
        StoreRig rig;
        rig.start();
        rig.booksStatus = 500;
        TestSupport::awaitTask(rig.store->loadSide());
        // The tags are requested after the notebooks have arrived, so a failure there ends the
        // load with one request. The three notebooks from start() stay in place.
        QCOMPARE(rig.routes(), QStringList {"GET /notebook/notebooks"});
        QCOMPARE(rig.store->books().size(), 3);
        QCOMPARE(rig.store->problem(), refused);
    }

    // Each change sends its own field and no other. Clearing a notebook, colour or reminder sends
    // an explicit null, since a missing field would not say that it should be emptied; clearing
    // the tags sends an empty array.
    void organizing_data()
    {
        QTest::addColumn<NoteChange>("change");
        QTest::addColumn<QJsonObject>("body");
        QTest::newRow("pin") << NoteChange::pinned(true) << QJsonObject {{"pinned", true}};
        QTest::newRow("unarchive") << NoteChange::archived(false) << QJsonObject {{"archived", false}};
        QTest::newRow("trash") << NoteChange::trashed(true) << QJsonObject {{"trashed", true}};
        QTest::newRow("restore") << NoteChange::trashed(false) << QJsonObject {{"trashed", false}};
        QTest::newRow("move") << NoteChange::notebook(QStringLiteral("b/1")) << QJsonObject {{"notebookId", "b/1"}};
        QTest::newRow("no notebook") << NoteChange::notebook(std::nullopt) << QJsonObject {{"notebookId", QJsonValue::Null}};
        QTest::newRow("colour") << NoteChange::color(QStringLiteral("teal")) << QJsonObject {{"color", "teal"}};
        QTest::newRow("no colour") << NoteChange::color(std::nullopt) << QJsonObject {{"color", QJsonValue::Null}};
        QTest::newRow("tags") << NoteChange::tags({"work", "home"}) << QJsonObject {{"tags", QJsonArray {"work", "home"}}};
        QTest::newRow("no tags") << NoteChange::tags({}) << QJsonObject {{"tags", QJsonArray()}};
        QTest::newRow("reminder")
            << NoteChange::reminder(QDateTime(QDate(2024, 6, 1), QTime(9, 30), Qt::OffsetFromUTC, 7200))
            << QJsonObject {{"reminderAt", "2024-06-01T07:30:00.000Z"}};
        QTest::newRow("no reminder") << NoteChange::reminder(std::nullopt) << QJsonObject {{"reminderAt", QJsonValue::Null}};
    }
    void organizing()
    {
        QFETCH(NoteChange, change);
        QFETCH(QJsonObject, body);
        StoreRig rig;
        const std::optional<Note> note = TestSupport::awaitTask(rig.store->change(QStringLiteral("note/1"), change));
        QVERIFY(note);
        QCOMPARE(note->id, QStringLiteral("note-new"));
        const HTTPRequest &request = rig.transport->requests.first();
        QCOMPARE(request.method, "PATCH");
        QCOMPARE(request.url.toString(QUrl::FullyEncoded), QStringLiteral("https://api.test/api/v1/notebook/notes/note%2F1"));
        QCOMPARE(rig.body(0), body);
        // A successful change returns the server's note to the caller and doesn't reload the list
        // by itself.
        QCOMPARE(rig.transport->requests.size(), 1);
    }

    void aFailedChangeThrowsAndReloadsNothing()
    {
        StoreRig rig;
        rig.writeStatus = 422;
        QCOMPARE(thrown(rig.store->change(QStringLiteral("note-1"), NoteChange::pinned(true))), refused);
        QCOMPARE(rig.routes(), QStringList {"PATCH /notebook/notes/note-1"});
        // Unlike newNote(), a refused change leaves problem() alone, so the caller that catches
        // the error has to show it.
        QVERIFY(!rig.store->problem());
    }

    void deletingANoteForGood_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("done") << 200;
        QTest::newRow("refused") << 500;
    }
    void deletingANoteForGood()
    {
        QFETCH(int, status);
        StoreRig rig;
        rig.writeStatus = status;
        rig.store->setOpen(QStringLiteral("note-1"));
        const QString error = thrown(rig.store->deleteNote(QStringLiteral("note-1")));
        // The deletion is the first request in the log, which also shows that setOpen() sends
        // nothing.
        QCOMPARE(rig.routes().first(), QStringLiteral("DELETE /notebook/notes/note-1"));
        if (status == 200) {
            QCOMPARE(error, QString());
            // Deleting the note that is open closes it, as its id no longer names anything, and
            // the list is loaded once more.
            QVERIFY(!rig.store->open());
            QCOMPARE(rig.lists().size(), 1);
        } else {
            // The pane stays open for the error to be shown there.
            QCOMPARE(error, refused);
            QCOMPARE(rig.store->open(), QStringLiteral("note-1"));
            QCOMPARE(rig.lists().size(), 0);
        }
    }

    void deletingANotebook_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("done") << 200;
        QTest::newRow("refused") << 500;
    }
    void deletingANotebook()
    {
        QFETCH(int, status);
        StoreRig rig;
        rig.start();
        rig.store->go(QStringLiteral("notes"), QStringLiteral("own"), std::nullopt);
        rig.settle();
        rig.writeStatus = status;
        const QString error = thrown(rig.store->deleteBook(QStringLiteral("own")));
        QCOMPARE(rig.routes().first(), QStringLiteral("DELETE /notebook/notebooks/own"));
        if (status == 200) {
            QCOMPARE(error, QString());
            // Looks at the two requests right after the deletion: the sidebar is refreshed
            // straight away. What follows them is left open here.
            QCOMPARE(rig.routes().mid(1, 2), (QStringList {"GET /notebook/notebooks", "GET /notebook/tags"}));
            // The deleted notebook was the selected one, so the store drops it and returns to the
            // plain notes view.
            QVERIFY(!rig.store->bookId());
            QCOMPARE(rig.store->view(), QStringLiteral("notes"));
        } else {
            QCOMPARE(error, refused);
            QCOMPARE(rig.routes().size(), 1);
            // A refusal changes nothing: no reload follows and the notebook stays selected.
            QCOMPARE(rig.store->bookId(), QStringLiteral("own"));
        }
    }

    void savingNotebooks()
    {
        StoreRig rig;
        // No id means a new notebook. The name is trimmed to "Trips", a missing colour becomes
        // "yellow", and the notebook from the reply is selected afterwards.
        TestSupport::awaitTask(rig.store->saveBook(std::nullopt, QStringLiteral(" \tTrips  "), std::nullopt));
        QCOMPARE(rig.routes().first(), QStringLiteral("POST /notebook/notebooks"));
        QCOMPARE(rig.body(0), (QJsonObject {{"name", "Trips"}, {"color", "yellow"}}));
        QCOMPARE(rig.store->bookId(), QStringLiteral("book-new"));
        rig.settle();

        TestSupport::awaitTask(rig.store->saveBook(QStringLiteral("own"), QStringLiteral("Home"), QStringLiteral("blue")));
        QCOMPARE(rig.routes().mid(0, 3), (QStringList {"PATCH /notebook/notebooks/own", "GET /notebook/notebooks",
                                                       "GET /notebook/tags"}));
        QCOMPARE(rig.body(0), (QJsonObject {{"name", "Home"}, {"color", "blue"}}));
        // Editing an existing notebook leaves the selection where it was, here on the one created
        // above.
        QCOMPARE(rig.store->bookId(), QStringLiteral("book-new"));
        rig.settle();

        // The names are there for display; the request below carries the user ids and access
        // levels alone.
        const QList<NoteShare> shares {{"user-grace", "Grace", "edit"}, {"user-lin", "Lin", "view"}};
        TestSupport::awaitTask(rig.store->shareBook(QStringLiteral("own"), shares));
        QCOMPARE(rig.routes().first(), QStringLiteral("PUT /notebook/notebooks/own/shares"));
        QCOMPARE(rig.body(0), (QJsonObject {{"shares", QJsonArray {QJsonObject {{"userId", "user-grace"}, {"access", "edit"}},
                                                                   QJsonObject {{"userId", "user-lin"}, {"access", "view"}}}}}));

        rig.settle();
        rig.writeStatus = 422;
        QCOMPARE(thrown(rig.store->saveBook(std::nullopt, QStringLiteral("x"), std::nullopt)), refused);
        // The refused POST is the sole request, so the sidebar isn't reloaded after a failure.
        QCOMPARE(rig.routes().size(), 1);
    }
};

// The .moc include that follows is needed because a class with Q_OBJECT is defined in a .cpp file.
IVRA_TEST(TestNotebookStore)
#include "tst_notebookstore.moc"
