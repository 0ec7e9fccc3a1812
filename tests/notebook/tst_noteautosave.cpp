/*
 * Checks how NoteAutosave turns edits into saves: the pause before sending, one save at a time,
 * conflicts, failures, lost replies, and what happens when the saver is flushed or dropped. Most
 * tests use SaverRig, where an edit goes through the saver, the store's remote and the API client
 * to a fake transport, whose reply carries the next version back. The lost-reply test instead
 * plugs coroutines over a shared KeptNote straight into the saver. Time is manual: a test advances
 * the timers to end a pause, then lets the event loop run so that replies can arrive.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTest>
#include <memory>

#include "notebook/NotebookStore.h"
#include "notebook/NoteAutosave.h"
#include "service/APIClient.h"
#include "service/APIError.h"
#include "support/FakeTransport.h"
#include "support/Wait.h"
#include "support/ManualTimers.h"
#include "support/TestMain.h"

using namespace std::chrono_literals;
using State = NoteAutosave::State;

namespace {

// Builds a full note reply in which only title, body and items can come from `content`. A request
// body passed in also holds the old "version"; it is not copied, so the `version` argument stands.
QJsonObject noteJson(qint64 version, const QJsonObject &content)
{
    QJsonObject note {{"id", "note-1"}, {"kind", "checklist"}, {"title", ""}, {"body", ""}, {"items", QJsonArray()},
                      {"attachments", QJsonArray()}, {"tags", QJsonArray()}, {"pinned", false}, {"archived", false},
                      {"owner", QJsonObject {{"id", "user-ada"}, {"name", "Ada"}}}, {"access", "owner"},
                      {"shared", false}, {"shares", QJsonArray()}, {"version", version},
                      {"updatedAt", "2024-05-02T08:00:00Z"}};
    for (const QString &key : {QStringLiteral("title"), QStringLiteral("body"), QStringLiteral("items")})
        if (content.contains(key))
            note.insert(key, content.value(key));
    return note;
}

// The code is a filler: the tests tell failures apart by HTTP status and by the message that the
// saver hands on through problem().
QByteArray errorBody(const char *message)
{
    return QJsonDocument(QJsonObject {{"error", QJsonObject {{"code", "X"}, {"message", message}}}}).toJson();
}

// A saver over a fake server that keeps the note: each PATCH answers with the content sent and the
// next version, or with `status` and its message when that is not 200.
class SaverRig {
public:
    explicit SaverRig(QList<NoteItem> items = {})
    {
        // The starting point that tests count from: title "Trip" at version 3, so the first
        // successful save sends 3 and brings back 4.
        Note note;
        note.id = QStringLiteral("note-1");
        note.title = QStringLiteral("Trip");
        note.items = items;
        note.version = 3;
        // `status` is read each time the handler runs, so a test can change the server's behaviour
        // between two saves. The failure branch comes first: while the status stays 409, the
        // read-back after a conflict gets the same refusal and does not reach the line that
        // dereferences the request body.
        transport->handler = [this](const HTTPRequest &request) {
            if (status != 200)
                return FakeTransport::reply(status, errorBody(status == 409 ? "Someone else changed this note."
                                                                            : "The server failed."));
            const QJsonObject body = QJsonDocument::fromJson(*request.body).object();
            const QByteArray note = QJsonDocument(noteJson(body.value("version").toInteger() + 1, body))
                                        .toJson(QJsonDocument::Compact);
            return FakeTransport::data(note);
        };
        saver = std::make_unique<NoteAutosave>(note, NoteAutosave::notebookDelay,
                                               store.autosaveRemote(note.id), &timers);
        saver->setOnSaved([this](const Note &saved) { savedVersions << saved.version; });
    }
    ~SaverRig()
    {
        // Clearing `hold` before the release keeps follow-up requests from being held again. The
        // short wait then lets unfinished saves end while the transport, client and store they use
        // still exist.
        transport->hold = {};
        transport->release();
        QTest::qWait(20);
    }

    // Starts from the saver's current content and replaces one field, so edits add up: a title
    // typed earlier survives a later setItems().
    void type(const QString &title)
    {
        NoteContent content = saver->content();
        content.title = title;
        saver->setContent(content);
    }
    void setItems(const QList<NoteItem> &items)
    {
        NoteContent content = saver->content();
        content.items = items;
        saver->setContent(content);
    }
    // The saves sent so far (a conflict also reads the note back, which is no save).
    QList<HTTPRequest> saves() const
    {
        QList<HTTPRequest> found;
        for (const HTTPRequest &request : transport->requests)
            if (request.method == "PATCH")
                found << request;
        return found;
    }
    // The index counts PATCH requests only, as saves() does, so sent(1) is the second save even
    // when a read came between.
    QJsonObject sent(qsizetype index) const { return QJsonDocument::fromJson(*saves().at(index).body).object(); }
    qsizetype requests() const { return saves().size(); }
    // Lets a turn of the event loop pass, in which the fake server would answer.
    static void settle() { QTest::qWait(30); }

    // The order of these members matters. The client is built on the transport, the store points
    // to the client, and the saver uses both the store's remote and `timers`; being declared after
    // them, it is destroyed before them.
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    APIClient api {QUrl(QStringLiteral("https://api.test/api/v1")), transport};
    NotebookStore store {&api};
    ManualTimers timers;
    std::unique_ptr<NoteAutosave> saver;
    QList<qint64> savedVersions;
    int status = 200;
};

NoteItem item(const char *text, bool done = false)
{
    return {QString::fromUtf8(text), done};
}

// A server that keeps one note: a save with an old version is a conflict; a save may be stored
// with its reply lost; someone else may save in between.
struct KeptNote {
    Note note;
    // Works once: keptSend() clears it as it drops the reply, so the save after that is answered
    // normally.
    bool loseNextReply = false;
};

// Parameters are taken by value, so the coroutine's frame owns them for as long as it runs. The
// shared server lets the test change the note between two saves.
QCoro::Task<Note> keptSend(std::shared_ptr<KeptNote> server, qint64 version, NoteContent content)
{
    if (version != server->note.version)
        throw APIError(409, QStringLiteral("CONFLICT"), QStringLiteral("Someone else changed this note."));
    server->note.title = content.title;
    server->note.body = content.body;
    server->note.items = content.items;
    // The note is stored and its version raised before the reply can be lost. With version 3 sent,
    // the server ends up at 4 while the sender sees only a network error and still believes in 3.
    server->note.version += 1;
    if (std::exchange(server->loseNextReply, false))
        throw APIError::network();
    // A copy: QCoro moves from a non-const lvalue that is co_returned.
    co_return Note(server->note);
}

QCoro::Task<Note> keptRead(std::shared_ptr<KeptNote> server)
{
    co_return Note(server->note);
}

} // namespace

class TestNoteAutosave : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row repeats the same lost reply and varies what the saver can learn afterwards. Only
    // when the read-back shows its own content may it carry on; a foreign edit, or no means of
    // reading, has to end as a conflict.
    void aLostReplyIsRecognisedAsOurOwnSave_data()
    {
        QTest::addColumn<bool>("readBack");
        QTest::addColumn<bool>("someoneElse");
        QTest::addColumn<State>("state");
        QTest::newRow("our save, stored") << true << false << State::saved;
        QTest::newRow("someone else saved after it") << true << true << State::conflict;
        QTest::newRow("no way to read back") << false << false << State::conflict;
    }
    void aLostReplyIsRecognisedAsOurOwnSave()
    {
        QFETCH(bool, readBack);
        QFETCH(bool, someoneElse);
        QFETCH(State, state);
        auto server = std::make_shared<KeptNote>();
        server->note.id = QStringLiteral("note-1");
        server->note.version = 3;
        // The read function starts out empty, and stays so in the "no way to read back" row.
        NoteAutosave::Remote remote {std::bind_front(&keptSend, server), {}};
        if (readBack)
            remote.read = std::bind_front(&keptRead, server);
        ManualTimers timers;
        NoteAutosave saver(server->note, NoteAutosave::notebookDelay, remote, &timers);
        QList<qint64> heard;
        saver.setOnSaved([&heard](const Note &saved) { heard << saved.version; });

        // The first flush is stored as version 4 but reported as failed, so the saver keeps
        // version 3. The second flush therefore sends 3 and is refused, which is what sets off the
        // read-back.
        server->loseNextReply = true;
        saver.setContent({QStringLiteral("Trip"), QString(), {}});
        TestSupport::awaitTask(saver.flush());
        QCOMPARE(saver.state(), State::error);
        QCOMPARE(server->note.version, 4);
        if (someoneElse) {
            // Changes both content and version, so the note read back no longer matches what the
            // saver sent.
            server->note.body = QStringLiteral("Grace was here");
            server->note.version = 5;
        }
        saver.setContent({QStringLiteral("Trip"), QStringLiteral("Pack"), {}});
        TestSupport::awaitTask(saver.flush());
        QCOMPARE(saver.state(), state);
        QCOMPARE(saver.conflicted(), state == State::conflict);
        if (state == State::saved) {
            // The stored save's version was adopted and the later edit went on top of it.
            QCOMPARE(heard, (QList<qint64> {4, 5}));
            QCOMPARE(server->note.body, QStringLiteral("Pack"));
            QCOMPARE(saver.version(), 5);
            QVERIFY(!saver.unsaved());
        } else {
            // A conflict does not discard the local edit; "Pack" still counts as unsaved.
            QVERIFY(saver.unsaved());
        }
    }

    // Content is compared after normalising: item texts are trimmed and blank items dropped. Both
    // lists here come down to a single "milk", so there is no change, no timer and no request.
    void changesThatNormaliseAwayStartNothing()
    {
        SaverRig rig({item(" milk "), item("")});
        QCOMPARE(rig.saver->state(), State::saved);
        QVERIFY(!rig.saver->unsaved());
        rig.setItems({item(" milk  "), item(""), item("  ")});
        QCOMPARE(rig.saver->state(), State::saved);
        QVERIFY(rig.timers.pending().isEmpty());
        rig.timers.advance(5s);
        SaverRig::settle();
        QCOMPARE(rig.requests(), 0);
    }

    void savesOnceAfterThePause()
    {
        SaverRig rig;
        rig.type(QStringLiteral("T"));
        QCOMPARE(rig.saver->state(), State::dirty);
        rig.timers.advance(500ms);
        rig.type(QStringLiteral("Tr"));
        rig.timers.advance(500ms);
        rig.setItems({item("  eggs ", true), item(" ")});
        // Each edit restarts the pause of 1200 ms. The edits fall at 0, 500 and 1000 ms, so at
        // 2199 ms nothing has been sent, and the next millisecond starts the save.
        rig.timers.advance(1199ms);
        SaverRig::settle();
        QCOMPARE(rig.requests(), 0);
        rig.timers.advance(1ms);
        QCOMPARE(rig.saver->state(), State::saving);
        QTRY_COMPARE(rig.saver->state(), State::saved);
        QCOMPARE(rig.requests(), 1);
        const HTTPRequest &request = rig.transport->requests.first();
        QCOMPARE(request.method, "PATCH");
        QCOMPARE(request.url.path(), QStringLiteral("/api/v1/notebook/notes/note-1"));
        // One request carries all three edits against version 3, with "  eggs " trimmed and the
        // blank item left out.
        QCOMPARE(rig.sent(0), (QJsonObject {{"version", 3}, {"title", "Tr"}, {"body", ""},
                                            {"items", QJsonArray {QJsonObject {{"text", "eggs"}, {"done", true}}}}}));
        QCOMPARE(rig.saver->version(), 4);
        QCOMPARE(rig.savedVersions, (QList<qint64> {4}));
        QVERIFY(!rig.saver->problem());
    }

    // Going back to the saved title leaves the state dirty until the pause ends. Only then is the
    // content compared with the last saved one, and the state turns to saved at once.
    void aChangeBackIsSavedWithoutARequest()
    {
        SaverRig rig;
        rig.type(QStringLiteral("Trips"));
        rig.type(QStringLiteral("Trip"));
        QCOMPARE(rig.saver->state(), State::dirty);
        rig.timers.advance(1200ms);
        QCOMPARE(rig.saver->state(), State::saved);
        SaverRig::settle();
        QCOMPARE(rig.requests(), 0);
    }

    void editsDuringASaveFollowIt()
    {
        SaverRig rig;
        // Holding the reply keeps the first save under way, so the second edit surely lands in the
        // middle of it.
        rig.transport->hold = [](const HTTPRequest &) { return true; };
        rig.type(QStringLiteral("One"));
        rig.timers.advance(1200ms);
        QTRY_COMPARE(rig.transport->held(), 1);
        rig.type(QStringLiteral("Two"));
        QCOMPARE(rig.saver->state(), State::saving);
        // A second call while the loop waits sends nothing of its own.
        rig.saver->save();
        SaverRig::settle();
        QCOMPARE(rig.requests(), 1);

        rig.transport->hold = {};
        rig.transport->release();
        QTRY_COMPARE(rig.requests(), 2);
        QCOMPARE(rig.sent(1).value("title").toString(), QStringLiteral("Two"));
        // The follow-up save must carry the version from the first reply, 4; sending 3 again would
        // be a conflict with the saver's own save.
        QCOMPARE(rig.sent(1).value("version").toInteger(), 4);
        QTRY_COMPARE(rig.saver->state(), State::saved);
        QCOMPARE(rig.saver->version(), 5);
        QCOMPARE(rig.savedVersions, (QList<qint64> {4, 5}));
        // The pause that the second edit started finds nothing left to send.
        rig.timers.advance(2s);
        SaverRig::settle();
        QCOMPARE(rig.requests(), 2);
    }

    void aConflictEndsSaving()
    {
        SaverRig rig;
        rig.status = 409;
        rig.type(QStringLiteral("Mine"));
        rig.timers.advance(1200ms);
        QTRY_COMPARE(rig.saver->state(), State::conflict);
        QCOMPARE(rig.saver->problem(), QStringLiteral("Someone else changed this note."));
        QVERIFY(rig.saver->conflicted());

        // The server would accept saves again from here, so a further request could only be
        // stopped by the saver itself. Edits are still kept in content(), but start no timer.
        rig.status = 200;
        rig.type(QStringLiteral("Mine still"));
        QCOMPARE(rig.saver->content().title, QStringLiteral("Mine still"));
        QVERIFY(rig.timers.pending().isEmpty());
        rig.saver->save();
        rig.saver->flush();
        SaverRig::settle();
        QCOMPARE(rig.requests(), 1);
        QCOMPARE(rig.saver->state(), State::conflict);
    }

    void aFailureWaitsForTheNextChange()
    {
        SaverRig rig;
        rig.status = 500;
        rig.type(QStringLiteral("A"));
        rig.timers.advance(1200ms);
        QTRY_COMPARE(rig.saver->state(), State::error);
        QCOMPARE(rig.saver->problem(), QStringLiteral("The server failed."));
        QVERIFY(rig.saver->unsaved());
        SaverRig::settle();
        QCOMPARE(rig.requests(), 1);

        rig.status = 200;
        rig.type(QStringLiteral("AB"));
        QCOMPARE(rig.saver->state(), State::dirty);
        rig.timers.advance(1200ms);
        QTRY_COMPARE(rig.saver->state(), State::saved);
        QCOMPARE(rig.requests(), 2);
        // The failed save brought no new version, so the next one still sends 3.
        QCOMPARE(rig.sent(1).value("version").toInteger(), 3);
        QCOMPARE(rig.saver->problem(), QStringLiteral("The server failed."));
    }

    void leavingSavesAtOnce()
    {
        SaverRig rig;
        rig.type(QStringLiteral("Before leaving"));
        rig.saver->flush();
        // The timers are never advanced here: flush() has cancelled the pause and sends without
        // it.
        QVERIFY(rig.timers.pending().isEmpty());
        QTRY_COMPARE(rig.saver->state(), State::saved);
        QCOMPARE(rig.requests(), 1);
        QCOMPARE(rig.sent(0).value("title").toString(), QStringLiteral("Before leaving"));
    }

    void leavingDuringASaveLosesNothing()
    {
        // The note is left while a save is under way, with a later edit pending: the saver is
        // dropped, yet both saves reach the server and their notes are reported.
        SaverRig rig;
        rig.transport->hold = [](const HTTPRequest &) { return true; };
        rig.type(QStringLiteral("First"));
        rig.timers.advance(1200ms);
        QTRY_COMPARE(rig.transport->held(), 1);
        rig.type(QStringLiteral("Second"));
        rig.saver->flush();
        // Destroys the saver while its first save is still held. The remaining work must not
        // depend on the object, and no timer may be left to fire for it.
        rig.saver.reset();
        QVERIFY(rig.timers.pending().isEmpty());

        rig.transport->hold = {};
        rig.transport->release();
        QTRY_COMPARE(rig.savedVersions, (QList<qint64> {4, 5}));
        QCOMPARE(rig.requests(), 2);
        QCOMPARE(rig.sent(1).value("title").toString(), QStringLiteral("Second"));
        QCOMPARE(rig.sent(1).value("version").toInteger(), 4);
    }

    // Here the saver is dropped without a flush() of the pending edit. Normally dropping it sends
    // that edit; after a conflict it must not, so the only request stays the refused one.
    void droppingTheSaverSavesItsPendingEdit_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("requests");
        QTest::newRow("pending edit") << 200 << 1;
        QTest::newRow("after a conflict") << 409 << 1;
    }
    void droppingTheSaverSavesItsPendingEdit()
    {
        QFETCH(int, status);
        QFETCH(int, requests);
        SaverRig rig;
        rig.status = status;
        if (status == 409) {
            rig.type(QStringLiteral("Refused"));
            rig.saver->flush();
            QTRY_COMPARE(rig.saver->state(), State::conflict);
        }
        rig.type(QStringLiteral("Pending"));
        rig.saver.reset();
        QVERIFY(rig.timers.pending().isEmpty());
        QTRY_COMPARE(rig.requests(), requests);
        // The count can already be right before a surplus request goes out, above all in the
        // conflict row, where it is 1 from the start. Waiting and comparing again would catch
        // that.
        SaverRig::settle();
        QCOMPARE(rig.requests(), requests);
        QCOMPARE(rig.sent(requests - 1).value("title").toString(),
                 status == 409 ? QStringLiteral("Refused") : QStringLiteral("Pending"));
    }
};

// The .moc include below is needed because the class with Q_OBJECT is defined in this source file.
IVRA_TEST(TestNoteAutosave)
#include "tst_noteautosave.moc"
