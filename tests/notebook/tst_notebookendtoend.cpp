// Two people of the demo organization edit one shared note against the stand-in server: the first
// save wins, the second meets the conflict, keeps its text, reloads and saves on top; the history
// holds both people's revisions. A save whose reply is lost is recognised as one's own.
#include <QTest>

#include "notebook/NoteAutosave.h"
#include "notebook/NoteRecords.h"
#include "notebook/NotebookStore.h"
#include "service/APIClient.h"
#include "service/URLSessionTransport.h"
#include "session/AccountVault.h"
#include "session/KeychainStore.h"
#include "session/SessionStore.h"
#include "support/DevServer.h"
#include "support/ServerHooks.h"
#include "support/TestMain.h"
#include "support/Wait.h"

using TestSupport::awaitTask;

namespace {

const QString noteId = QStringLiteral("note-launch");  // Ada's, in a notebook Grace may edit

// One signed-in person with a transport, keychain, session and store of their own, so two of them
// in one test share nothing but the server. Call open() before type(): saver is null until a note
// has been opened.
struct Writer {
    Writer(const DevServer &server, const QString &email, const QString &password)
        : transport(std::make_shared<URLSessionTransport>()), api(server.apiUrl(), transport),
          vault(QStringLiteral("com.example.notebook-writer"), std::make_shared<MemoryKeychain>()), session(&api, &vault)
    {
        awaitTask(session.signIn(email, password));
        // The sign-in may stop at the choice of an organization; only then is one picked, so an
        // account that gets past that phase on its own works as well.
        if (session.phase().kind == SessionStore::Phase::choosingOrganization)
            awaitTask(session.selectOrganization(QStringLiteral("org-demo")));
    }
    ~Writer()
    {
        // The saver goes first, while the transport and api it saves through still exist; the wait
        // then only has to see out requests already sent. A timeout of five seconds merely warns,
        // because a destructor is no place to fail a test.
        saver.reset();
        if (!QTest::qWaitFor([this] { return transport->running() == 0; }, 5000))
            qWarning("requests still running as the test ends");
    }

    // Opens the note as the server has it now.
    Note open()
    {
        const Note note = awaitTask(api.get<Note>(QStringLiteral("/notebook/notes/") + APIClient::segment(noteId)));
        // Opening again replaces the saver, and with it the unsaved text and the old base version.
        // This is how Grace leaves her conflict.
        saver = std::make_unique<NoteAutosave>(note, NoteAutosave::notebookDelay, store.autosaveRemote(noteId));
        return note;
    }
    void type(const QString &line)
    {
        // The line is appended to a copy of the content and handed back whole. Each call adds a
        // newline first, so two calls end the body with "first\nsecond", which the endsWith checks
        // rely on.
        NoteContent content = saver->content();
        content.body += QLatin1Char('\n') + line;
        saver->setContent(content);
    }

    // The order of these members matters: api is built from transport, session and store hold the
    // address of api, and destruction runs the other way round.
    std::shared_ptr<URLSessionTransport> transport;
    APIClient api;
    AccountVault vault;
    SessionStore session;
    NotebookStore store {&api};
    std::unique_ptr<NoteAutosave> saver;
};

} // namespace

// Both tests use one server and one note, and the second starts from the text the first left
// behind. Checks therefore compare with a version read at the start and look at the end of the
// body, never at fixed numbers or the whole text.
class TestNotebookEndToEnd : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY2(server.start(), qPrintable(server.output())); }
    void cleanupTestCase() { server.stop(); }

    void theSecondSaveMeetsTheConflictAndKeepsItsText()
    {
        Writer ada(server, QStringLiteral("ada@example.com"), QStringLiteral("demo-pass-1"));
        Writer grace(server, QStringLiteral("grace@example.com"), QStringLiteral("demo-pass-2"));
        const Note before = ada.open();
        // Both must open before either saves: the shared base version is what makes Grace's later
        // save out of date.
        QCOMPARE(grace.open().version, before.version);

        ada.type(QStringLiteral("Ada: venue booked."));
        awaitTask(ada.saver->flush());
        QCOMPARE(ada.saver->state(), NoteAutosave::State::saved);
        QVERIFY(ada.saver->version() > before.version);

        grace.type(QStringLiteral("Grace: slides drafted."));
        awaitTask(grace.saver->flush());
        QCOMPARE(grace.saver->state(), NoteAutosave::State::conflict);
        QVERIFY(grace.saver->conflicted());
        QVERIFY(grace.saver->problem());
        // The text is read from the saver after the failed save, which shows that the conflict did
        // not swap it for the server's.
        const QString kept = grace.saver->content().body;
        QVERIFY(kept.endsWith(QLatin1String("Grace: slides drafted.")));

        // Grace takes Ada's version and adds her line again; that save goes through.
        const Note fresh = grace.open();
        QVERIFY(fresh.body.contains(QLatin1String("Ada: venue booked.")));
        grace.type(QStringLiteral("Grace: slides drafted."));
        awaitTask(grace.saver->flush());
        QCOMPARE(grace.saver->state(), NoteAutosave::State::saved);

        const QList<NoteRevision> history = awaitTask(ada.api.get<QList<NoteRevision>>(
            QStringLiteral("/notebook/notes/") + APIClient::segment(noteId) + QStringLiteral("/revisions")));
        QVERIFY(history.size() >= 2);
        // The newest revision comes first, so the last save of this test has to be Grace's.
        QCOMPARE(history.first().savedBy.id, QStringLiteral("user-grace"));
        QVERIFY(history.first().body.endsWith(QLatin1String("Ada: venue booked.\nGrace: slides drafted.")));
        QVERIFY(std::any_of(history.cbegin(), history.cend(), [](const NoteRevision &revision) {
            return revision.savedBy.id == QLatin1String("user-ada")
                && revision.body.endsWith(QLatin1String("Ada: venue booked."));
        }));
    }

    void aSaveWhoseReplyIsLostGoesOnWithoutConflict()
    {
        Writer ada(server, QStringLiteral("ada@example.com"), QStringLiteral("demo-pass-1"));
        ada.open();
        // The hook takes the method and path of the request whose reply is to be lost. The save
        // itself still reaches the server, which is what the next save depends on.
        const QJsonObject drop {{"method", "PATCH"}, {"path", QStringLiteral("/notebook/notes/") + noteId}};
        QVERIFY(!ServerHooks(server).call("POST", QStringLiteral("/test/drop-replies"), drop).isUndefined());
        ada.type(QStringLiteral("Ada: sent, reply lost."));
        awaitTask(ada.saver->flush());
        // Only a conflict is ruled out here; which other state a lost reply leaves is not fixed by
        // this test.
        QVERIFY(ada.saver->state() != NoteAutosave::State::conflict);

        // The next save starts from the version the lost reply carried: the server's 409 is our own save.
        ada.type(QStringLiteral("Ada: and more."));
        awaitTask(ada.saver->flush());
        QCOMPARE(ada.saver->state(), NoteAutosave::State::saved);
        QVERIFY(!ada.saver->conflicted());
        const Note stored = awaitTask(ada.store.note(noteId));
        QVERIFY(stored.body.endsWith(QLatin1String("Ada: sent, reply lost.\nAda: and more.")));
        // After the recovery the saver must hold the server's current version, or its next save
        // would clash again.
        QCOMPARE(ada.saver->version(), stored.version);

        // Someone else's save in between still ends in a conflict, lost reply or not.
        Writer grace(server, QStringLiteral("grace@example.com"), QStringLiteral("demo-pass-2"));
        // Grace opens after Ada's save, so her base is current. Her own save then moves the server
        // on, and Ada's saver, not opened again, is left one save behind.
        grace.open();
        QVERIFY(!ServerHooks(server).call("POST", QStringLiteral("/test/drop-replies"), drop).isUndefined());
        grace.type(QStringLiteral("Grace: reply lost too."));
        awaitTask(grace.saver->flush());
        ada.type(QStringLiteral("Ada: on top of an old version."));
        awaitTask(ada.saver->flush());
        QCOMPARE(ada.saver->state(), NoteAutosave::State::conflict);
        // Grace's saver missed the reply but nobody else has saved since, as Ada's attempt was
        // refused, so she can go on.
        grace.type(QStringLiteral("Grace: goes on."));
        awaitTask(grace.saver->flush());
        QCOMPARE(grace.saver->state(), NoteAutosave::State::saved);
    }

private:
    DevServer server;
};

IVRA_TEST(TestNotebookEndToEnd)
#include "tst_notebookendtoend.moc"
