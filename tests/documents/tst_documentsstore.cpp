/*
 * Runs the documents store without any sheets and checks when it lists, what it sends and what it
 * keeps after a failure. DocumentsRig answers by route through the fake transport, and tests steer
 * the answers by changing its status fields and its set of failing folders, which are read as each
 * request is answered. To fix the order of overlapping requests, a test sets a hold on the
 * transport and releases it later. Listings are counted from a settled state, because opening a
 * folder causes two: one at once and one after the search pause.
 */
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <memory>

#include "documents/DocumentsStore.h"
#include "service/APIClient.h"
#include "service/APIError.h"
#include "support/FakeTransport.h"
#include "support/Files.h"
#include "support/TestMain.h"
#include "support/Wait.h"

using Folder = std::optional<QString>;
// Lets the optional folder travel as a test data column: addColumn and QFETCH in
// uploadGoesToTheOpenFolder need its type known to Qt's meta-type system.
Q_DECLARE_METATYPE(Folder)

namespace {

// Stands for the top level in what shown() returns, where an empty text already means that no
// listing has arrived.
const QString top = QStringLiteral("<top>");
// Shared by the fake server's answer and the checks, so the store's problem can be compared with
// exactly what was sent.
const QString refused = QStringLiteral("Refused by the server.");

QByteArray failureBody(const QString &message)
{
    return QJsonDocument(QJsonObject {{"error", QJsonObject {{"code", "NOPE"}, {"message", message}}}}).toJson();
}

// The listing of a folder ("" is the top level), named after it so a test can tell listings apart.
QByteArray storeListing(const QString &folder)
{
    QJsonObject contents {{"path", QJsonArray()}, {"folders", QJsonArray()}, {"documents", QJsonArray()}};
    // The top level has no "folder" entry, which is how shown() tells it from a real folder. For a
    // folder such as "f-a" the same record is also the last step of the path.
    if (!folder.isEmpty()) {
        const QJsonObject record {{"id", folder}, {"name", folder}, {"canManage", true}};
        contents.insert(QStringLiteral("folder"), record);
        contents.insert(QStringLiteral("path"), QJsonArray {record});
    }
    return QJsonDocument(contents).toJson(QJsonDocument::Compact);
}

QString queryItem(const HTTPRequest &request, const QString &key)
{
    // A missing item and an empty one both give an empty text here, so tests that care about the
    // difference ask hasQueryItem.
    return QUrlQuery(request.url).queryItemValue(key, QUrl::FullyDecoded);
}
bool hasQueryItem(const HTTPRequest &request, const QString &key)
{
    return QUrlQuery(request.url).hasQueryItem(key);
}
QString folderOf(const HTTPRequest &request)
{
    // Empty for the top level, so an empty text in `failing` makes the top-level listing fail.
    return queryItem(request, QStringLiteral("folder"));
}
bool isListing(const HTTPRequest &request)
{
    // The path is compared whole and without its query, so searches and folder listings count,
    // while /documents/people does not.
    return request.method == "GET" && request.url.path() == QStringLiteral("/api/v1/documents");
}
bool isUpload(const HTTPRequest &request)
{
    return request.method == "POST" && request.url.path() == QStringLiteral("/api/v1/documents/files");
}

// A store over a fake server: listings of any folder, failing for the folders in `failing`; an
// upload answered with `uploadStatus`; the people list.
class DocumentsRig {
public:
    DocumentsRig()
    {
        // The order of the tests decides: listings and uploads are answered first, each by its own
        // setting, so changeStatus reaches just the other requests that are not GETs. Whatever no
        // branch takes gets null data.
        transport->handler = [this](const HTTPRequest &request) {
            if (isListing(request))
                return failing.contains(folderOf(request)) ? FakeTransport::reply(500, failureBody(refused))
                                                            : FakeTransport::data(storeListing(folderOf(request)));
            if (isUpload(request))
                return uploadStatus == 200 ? FakeTransport::data(R"({"id":"doc-new"})")
                                           : FakeTransport::reply(uploadStatus, failureBody(QStringLiteral("The file is too large.")));
            if (!changeStatus.isEmpty() && request.method != "GET")
                return FakeTransport::reply(changeStatus.toInt(), failureBody(refused));
            if (request.url.path().endsWith(QStringLiteral("/documents/people")))
                return peopleStatus == 200
                    ? FakeTransport::data(R"([{"id":"user-grace","name":"Grace"},{"id":"user-ada","name":"Ada"}])")
                    : FakeTransport::reply(peopleStatus, failureBody(QStringLiteral("Not allowed.")));
            return FakeTransport::data("null");
        };
    }
    ~DocumentsRig()
    {
        // The hold goes first, so that a request arriving during the shutdown is not kept again.
        // The store is then destroyed while the client and transport still live, and the wait lets
        // work that is already queued run out before they go as well.
        transport->hold = {};
        transport->release();
        store.reset();
        QTest::qWait(20);
    }

    QList<HTTPRequest> listings() const { return matching(isListing); }
    QList<HTTPRequest> uploads() const { return matching(isUpload); }
    // Which listing the store shows: the folder's id, `top`, or "" before any.
    QString shown() const
    {
        const auto &contents = store->contents();
        return !contents ? QString() : contents->folder ? contents->folder->id : top;
    }
    // Opens the folder and waits for its listing, and for the second one that clearing the search
    // asks for after its pause, so that a test starts with nothing on its way.
    void open(const Folder &folder)
    {
        // Counted before the folder is set, so both listings described above are included: with 3
        // listings so far, the test continues at 5. Without waiting for the second, it could
        // arrive later and spoil a count.
        const qsizetype before = listings().size();
        store->setFolder(folder);
        QTRY_COMPARE(shown(), folder.value_or(top));
        QTRY_COMPARE(listings().size(), before + 2);
        QTest::qWait(20);
    }
    QString file(const QString &name)
    {
        // The content begins like a PDF whatever the name, and the file sits in the rig's
        // temporary directory, so it is removed along with the rig.
        const QString path = dir.filePath(name);
        TestSupport::writeText(path, "%PDF-1.4 a small file\n");
        return path;
    }

    // The store needs the client and the client needs the transport, so they are declared in that
    // order. The store is held by pointer so that the destructor can end it before the others.
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    APIClient api {QUrl(QStringLiteral("https://api.test/api/v1")), transport};
    std::unique_ptr<DocumentsStore> store = std::make_unique<DocumentsStore>(&api);
    // Ids of folders whose listing is answered with a 500; an empty text means the top level. A
    // folder can be added or taken out between two loads.
    QSet<QString> failing;
    int uploadStatus = 200;
    int peopleStatus = 200;
    // A status that every change (not a GET) is refused with; none by default.
    QString changeStatus;
    QTemporaryDir dir;

private:
    // Returns copies, so a list a test has taken does not change when more requests come in.
    QList<HTTPRequest> matching(bool (*test)(const HTTPRequest &)) const
    {
        QList<HTTPRequest> found;
        for (const HTTPRequest &request : transport->requests)
            if (test(request))
                found.append(request);
        return found;
    }
};

QCoro::Task<> run(DocumentsStore &store, const QString &operation)
{
    // The slash in the id must be encoded as a single path segment, and the stray spaces and tab
    // in the names must be trimmed before sending. Any operation not named below deletes the file.
    const QString id = QStringLiteral("a/b");
    if (operation == u"newFolder")
        return store.newFolder(QStringLiteral(" Q3 plans\t"));
    if (operation == u"deleteFolder")
        return store.deleteFolder(id);
    if (operation == u"updateFile")
        return store.updateFile(id, QStringLiteral("Q3 plans "), QStringLiteral("shared"),
                                {QStringLiteral("user-ada"), QStringLiteral("user-grace")});
    return store.deleteFile(id);
}

} // namespace

class TestDocumentsStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void burstOfTypingSearchesOnce()
    {
        DocumentsRig rig;
        QElapsedTimer gap;
        for (const char *text : {"p", "pl", "pla"}) {
            // If more than 200 ms pass between two letters, the pause might end in the middle of
            // the word and a search would rightly start. The test is then skipped, because it
            // could not tell that from a fault.
            if (gap.isValid() && gap.elapsed() > 200)
                QSKIP("the machine is too slow to type faster than the search wait");
            rig.store->setQuery(QString::fromLatin1(text));
            gap.start();
            QTest::qWait(50);
        }
        QTest::qWait(100);
        // About 150 ms have passed since the last letter. No listing may have gone out by then,
        // but this is checked only while the clock confirms that less than 280 ms are over.
        if (gap.elapsed() < 280)
            QCOMPARE(rig.listings().size(), 0);
        QTRY_COMPARE(rig.listings().size(), 1);
        QVERIFY2(gap.elapsed() >= 280, "searched before the wait ended");
        QCOMPARE(queryItem(rig.listings().first(), QStringLiteral("q")), QStringLiteral("pla"));
        // Long enough for searches for "p" or "pl" to show up if their pauses had not been
        // replaced by the last one.
        QTest::qWait(400);
        QCOMPARE(rig.listings().size(), 1);
    }

    // The routes are compared encoded: "a/b" must appear as "a%2Fb". An empty body in a row means
    // that the body is not checked, which is the case for both deletions.
    void changesGoToTheirEndpointAndReload_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QJsonObject>("body");
        QTest::newRow("new folder") << "newFolder" << "POST /api/v1/documents/folders"
                                    << QJsonObject {{"name", "Q3 plans"}, {"parentId", "f/1"}};
        QTest::newRow("delete folder") << "deleteFolder" << "DELETE /api/v1/documents/folders/a%2Fb" << QJsonObject {};
        QTest::newRow("update file") << "updateFile" << "PATCH /api/v1/documents/files/a%2Fb"
                                     << QJsonObject {{"name", "Q3 plans"}, {"visibility", "shared"},
                                                     {"sharedWith", QJsonArray {"user-ada", "user-grace"}}};
        QTest::newRow("delete file") << "deleteFile" << "DELETE /api/v1/documents/files/a%2Fb" << QJsonObject {};
    }
    void changesGoToTheirEndpointAndReload()
    {
        QFETCH(QString, operation);
        QFETCH(QString, route);
        QFETCH(QJsonObject, body);
        // Each outcome gets a new rig, so request counts start afresh. The open folder "f/1" is
        // where the parentId of the new folder comes from.
        for (const bool refusedByServer : {false, true}) {
            DocumentsRig rig;
            rig.open(QStringLiteral("f/1"));
            if (refusedByServer)
                rig.changeStatus = QStringLiteral("403");
            const qsizetype listed = rig.listings().size();
            QCoro::Task<> change = run(*rig.store, operation);
            if (refusedByServer) {
                // A refusal must reach the caller as an exception from the awaited task, so that
                // the sheet that asked can show it.
                QVERIFY_THROWS_EXCEPTION(APIError, TestSupport::awaitTask(change));
            } else {
                TestSupport::awaitTask(change);
            }
            QList<HTTPRequest> changes;
            for (const HTTPRequest &request : rig.transport->requests)
                if (request.method != "GET")
                    changes << request;
            QCOMPARE(changes.size(), qsizetype(1));
            QCOMPARE(QString::fromLatin1(changes.first().method) + u' ' + changes.first().url.path(QUrl::FullyEncoded), route);
            if (!body.isEmpty())
                QCOMPARE(QJsonDocument::fromJson(*changes.first().body).object(), body);
            // A change that went through shows in a new listing; a refused one leaves the listing alone.
            if (refusedByServer) {
                // A listing that should not come can only be waited for: the pause gives it a
                // chance to appear before the count is compared with the one taken earlier.
                QTest::qWait(50);
                QCOMPARE(rig.listings().size(), listed);
            } else {
                QTRY_COMPARE(rig.listings().size(), listed + 1);
            }
        }
    }

    void searchOfSpacesOnlyListsWithoutQ()
    {
        DocumentsRig rig;
        rig.store->setQuery(QStringLiteral("plan"));
        QTRY_COMPARE(rig.listings().size(), 1);
        QCOMPARE(queryItem(rig.listings().last(), QStringLiteral("q")), QStringLiteral("plan"));
        // Blank text counts as no search, so the request carries no q at all instead of an empty
        // one. query() still returns the text as typed, so a search field bound to it would not
        // lose its spaces.
        rig.store->setQuery(QStringLiteral("  \t "));
        QTRY_COMPARE(rig.listings().size(), 2);
        QVERIFY(!hasQueryItem(rig.listings().last(), QStringLiteral("q")));
        QCOMPARE(rig.store->query(), QStringLiteral("  \t "));
    }

    void openingAFolderClearsTheSearchAndListsAtOnce_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("another folder") << "f-b";
        QTest::newRow("the open folder again") << "f-a";
    }
    void openingAFolderClearsTheSearchAndListsAtOnce()
    {
        QFETCH(QString, target);
        DocumentsRig rig;
        rig.open(QStringLiteral("f-a"));
        // Starts a search pause that is still running when the folder is opened, which is the case
        // under test. The spies are created after this line, so they count just the signals that
        // setFolder causes.
        rig.store->setQuery(QStringLiteral("plan"));
        // Keeps the target's listing from arriving, so the state between asking and receiving can
        // be looked at.
        rig.transport->hold = [target](const HTTPRequest &request) { return folderOf(request) == target; };
        const qsizetype before = rig.listings().size();
        QSignalSpy queryChanged(rig.store.get(), &DocumentsStore::queryChanged);
        QSignalSpy folderChanged(rig.store.get(), &DocumentsStore::folderChanged);

        QElapsedTimer clock;
        clock.start();
        rig.store->setFolder(target);
        QCOMPARE(rig.store->folder(), Folder(target));
        QCOMPARE(rig.store->query(), QString());
        QCOMPARE(queryChanged.size(), 1);
        // One signal is expected even when the folder is the one already open, because opening it
        // again still clears the search and lists anew.
        QCOMPARE(folderChanged.size(), 1);
        QTRY_COMPARE(rig.transport->held(), 1);
        // The burst test shows that a search waits at least 280 ms, so a listing that is out
        // within 250 ms cannot have gone through that pause.
        QVERIFY2(clock.elapsed() < 250, "the folder waited for the search pause");
        QCOMPARE(rig.listings().size(), before + 1);
        QCOMPARE(folderOf(rig.listings().last()), target);
        QVERIFY(!hasQueryItem(rig.listings().last(), QStringLiteral("q")));

        // The earlier listing stays until the new one arrives.
        QTest::qWait(30);
        QCOMPARE(rig.shown(), QStringLiteral("f-a"));
        // Dropped before the release, because the second listing of the same folder is still to
        // come and would otherwise be held too.
        rig.transport->hold = {};
        rig.transport->release();
        QTRY_COMPARE(rig.shown(), target);

        // The search for "plan" never runs: the pause that clearing restarted lists the folder again.
        QTRY_COMPARE(rig.listings().size(), before + 2);
        for (const HTTPRequest &request : rig.listings().mid(before))
            QVERIFY(!hasQueryItem(request, QStringLiteral("q")));
    }

    // A slow listing of folder A, with or without failing, after folder B was asked for: never shown,
    // whether B's listing arrived first or not yet.
    void overtakenLoadIsDropped_data()
    {
        QTest::addColumn<bool>("aFails");
        QTest::addColumn<bool>("bFirst");
        QTest::newRow("A lists after B arrived") << false << true;
        QTest::newRow("A lists while B is on its way") << false << false;
        QTest::newRow("A fails after B arrived") << true << true;
        QTest::newRow("A fails while B is on its way") << true << false;
    }
    void overtakenLoadIsDropped()
    {
        QFETCH(bool, aFails);
        QFETCH(bool, bFirst);
        DocumentsRig rig;
        rig.open(std::nullopt);
        if (aFails)
            rig.failing.insert(QStringLiteral("f-a"));
        // Folder A is held in all rows, and B just where it has to be still on its way when A is
        // answered. The hold is set after the top level has loaded, so the starting state is the
        // same for each row.
        rig.transport->hold = [bFirst](const HTTPRequest &request) {
            return folderOf(request) == QStringLiteral("f-a") || (!bFirst && folderOf(request) == QStringLiteral("f-b"));
        };
        rig.store->setFolder(QStringLiteral("f-a"));
        // A must have reached the transport before B is asked for; otherwise there would be no
        // older request to overtake.
        QTRY_COMPARE(rig.transport->held(), 1);
        rig.store->setFolder(QStringLiteral("f-b"));
        if (bFirst) {
            // B is already on show when A's answer is let go, so a late listing or error from A
            // must change nothing.
            QTRY_COMPARE(rig.shown(), QStringLiteral("f-b"));
            rig.transport->release();
        } else {
            // Only A waits yet: B's request reaches the hold a turn later.
            rig.transport->release();
            QTRY_COMPARE(rig.transport->held(), 1);
            QTest::qWait(30);
            // A has been answered and B has not, so the top level must still be shown, with no
            // problem set, even in the row where A failed.
            QCOMPARE(rig.shown(), top);
            QCOMPARE(rig.store->problem(), std::nullopt);
            // Opening B also causes a second listing after the search pause; with the hold gone,
            // that one passes as well.
            rig.transport->hold = {};
            rig.transport->release();
        }
        QTRY_COMPARE(rig.shown(), QStringLiteral("f-b"));
        QTest::qWait(30);
        QCOMPARE(rig.shown(), QStringLiteral("f-b"));
        QCOMPARE(rig.store->problem(), std::nullopt);
    }

    void failedLoadKeepsTheListingUntilOneSucceeds()
    {
        DocumentsRig rig;
        rig.open(std::nullopt);
        // The empty text makes the top level itself fail. The reload then has to report the
        // problem and keep the old listing, so that the screen does not go blank.
        rig.failing.insert(QString());
        rig.store->reload();
        QTRY_COMPARE(rig.store->problem(), std::optional<QString>(refused));
        QCOMPARE(rig.shown(), top);

        rig.failing.clear();
        rig.store->reload();
        QTRY_COMPARE(rig.store->problem(), std::nullopt);

        // A problem another part of the screen reports goes with the next good listing too.
        rig.store->setProblem(QStringLiteral("Could not open the file."));
        rig.store->reload();
        QTRY_COMPARE(rig.store->problem(), std::nullopt);
    }

    void uploadName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("sent");
        // Three emoji joined by two zero-width joiners: 8 UTF-16 units that are read as a single
        // character. After 159 letters it is the 160th character, so the limit counts what a
        // reader sees, and the sent name is 167 units long.
        const QString family = QStringLiteral("\U0001F469\u200D\U0001F469\u200D\U0001F467");
        QTest::newRow("typed name without its spaces and tabs") << " \tQ3 plan \t" << "scan.pdf" << "Q3 plan";
        QTest::newRow("spaces only: the file's own name") << "   " << "scan 01.pdf" << "scan 01.pdf";
        QTest::newRow("200 characters cut to 160") << QString(200, QLatin1Char('a')) << "scan.pdf"
                                                   << QString(160, QLatin1Char('a'));
        QTest::newRow("an emoji at the limit stays whole")
            << QString(159, QLatin1Char('a')) + family + QStringLiteral("bcd") << "scan.pdf"
            << QString(159, QLatin1Char('a')) + family;
        // With nothing typed, the file's own name is used and cut by the same rule: of 170 letters
        // plus ".pdf", the first 160 letters remain and the extension is lost.
        QTest::newRow("a long file name is cut too") << "" << QString(170, QLatin1Char('b')) + QStringLiteral(".pdf")
                                                     << QString(160, QLatin1Char('b'));
    }
    void uploadName()
    {
        QFETCH(QString, typed);
        QFETCH(QString, fileName);
        QFETCH(QString, sent);
        DocumentsRig rig;
        // Awaiting the task means that the request has been sent and answered before its query is
        // read.
        TestSupport::awaitTask(rig.store->upload(QUrl::fromLocalFile(rig.file(fileName)), typed,
                                                 QStringLiteral("organization")));
        QCOMPARE(rig.uploads().size(), 1);
        QCOMPARE(queryItem(rig.uploads().first(), QStringLiteral("name")), sent);
    }

    // The folder is the one open when the upload starts, also when another opens meanwhile.
    void uploadGoesToTheOpenFolder_data()
    {
        QTest::addColumn<Folder>("folder");
        QTest::newRow("top level: no folderId") << Folder();
        QTest::newRow("a folder") << Folder(QStringLiteral("fld/9"));
    }
    void uploadGoesToTheOpenFolder()
    {
        QFETCH(Folder, folder);
        DocumentsRig rig;
        rig.open(folder);
        // Holds the upload alone, so the listings that open() waits for below can still arrive.
        rig.transport->hold = isUpload;
        auto task = rig.store->upload(QUrl::fromLocalFile(rig.file(QStringLiteral("Notes.TXT"))), QString(),
                                      QStringLiteral("private"));
        QTRY_COMPARE(rig.transport->held(), 1);
        rig.open(QStringLiteral("f-elsewhere"));
        rig.transport->hold = {};
        // Taken after the other folder has settled with both its listings, so the one added later
        // belongs to the finished upload.
        const qsizetype listingsBefore = rig.listings().size();
        rig.transport->release();
        TestSupport::awaitTask(task);

        QCOMPARE(rig.uploads().size(), 1);
        const HTTPRequest upload = rig.uploads().first();
        // Checks presence apart from value, since an empty folderId would look the same as a
        // missing one in queryItem. At the top level the item must be absent.
        QCOMPARE(hasQueryItem(upload, QStringLiteral("folderId")), bool(folder));
        QCOMPARE(queryItem(upload, QStringLiteral("folderId")), folder.value_or(QString()));
        QCOMPARE(queryItem(upload, QStringLiteral("name")), QStringLiteral("Notes.TXT"));
        QCOMPARE(queryItem(upload, QStringLiteral("visibility")), QStringLiteral("private"));
        // The file begins with PDF bytes, so the type must come from the name, and ".TXT" in
        // capitals must work like ".txt".
        QCOMPARE(upload.header("Content-Type"), QByteArray("text/plain"));
        // Then the open folder is listed again.
        QTRY_COMPARE(rig.listings().size(), listingsBefore + 1);
        QCOMPARE(folderOf(rig.listings().last()), QStringLiteral("f-elsewhere"));
    }

    void failedUploadLeavesTheStore_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("sent");
        // The server would accept this upload with 200, so the error has to arise in the client:
        // its code is "CLIENT" and no request is counted. The other row's "NOPE" is the code that
        // failureBody writes.
        QTest::newRow("file deleted from disk: nothing sent") << true << 200 << "CLIENT" << 0;
        QTest::newRow("refused by the server") << false << 413 << "NOPE" << 1;
    }
    void failedUploadLeavesTheStore()
    {
        QFETCH(bool, deleted);
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(int, sent);
        DocumentsRig rig;
        rig.open(QStringLiteral("fld-1"));
        rig.uploadStatus = status;
        const QString path = rig.file(QStringLiteral("plan.pdf"));
        if (deleted)
            QVERIFY(QFile::remove(path));
        const qsizetype listingsBefore = rig.listings().size();
        // Both spies start after the folder has loaded, so any signal they catch comes from the
        // failed upload.
        QSignalSpy problemChanged(rig.store.get(), &DocumentsStore::problemChanged);
        QSignalSpy contentsChanged(rig.store.get(), &DocumentsStore::contentsChanged);

        try {
            TestSupport::awaitTask(rig.store->upload(QUrl::fromLocalFile(path), QString(), QStringLiteral("private")));
            QFAIL("the upload succeeded");
        } catch (const APIError &error) {
            QCOMPARE(error.code, code);
            QVERIFY(!error.message.isEmpty());
        }
        QTest::qWait(30);
        QCOMPARE(rig.uploads().size(), sent);
        QCOMPARE(rig.listings().size(), listingsBefore);
        // The failure belongs to the caller, who gets it as an exception. The store's own problem,
        // which describes the listing, stays unset and silent, and no new listing is made.
        QCOMPARE(rig.store->problem(), std::nullopt);
        QCOMPARE(problemChanged.size(), 0);
        QCOMPARE(contentsChanged.size(), 0);
    }

    void people()
    {
        DocumentsRig rig;
        const QList<SuitePerson> people = TestSupport::awaitTask(rig.store->people());
        // The server sends Grace before Ada, and the order is kept as it came, without sorting.
        QCOMPARE(people, (QList<SuitePerson> {{"user-grace", "Grace"}, {"user-ada", "Ada"}}));
        QCOMPARE(rig.transport->requests.last().url.query(), QString());

        rig.peopleStatus = 403;
        try {
            TestSupport::awaitTask(rig.store->people());
            QFAIL("the people list loaded");
        } catch (const APIError &error) {
            QCOMPARE(error.message, QStringLiteral("Not allowed."));
        }
        // As with uploads, a failed people request is thrown to the caller and does not appear as
        // a problem of the listing.
        QCOMPARE(rig.store->problem(), std::nullopt);
    }
};

IVRA_TEST(TestDocumentsStore)
#include "tst_documentsstore.moc"
