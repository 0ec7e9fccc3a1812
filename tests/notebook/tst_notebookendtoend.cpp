// Two people of the demo organization edit one shared note against the stand-in server: the first
// save wins, the second meets the conflict, keeps its text, reloads and saves on top; the history
// holds both people's revisions.
#include <QTest>

#include "notebook/NoteAutosave.h"
#include "notebook/NoteRecords.h"
#include "service/APIClient.h"
#include "service/URLSessionTransport.h"
#include "session/AccountVault.h"
#include "session/KeychainStore.h"
#include "session/SessionStore.h"
#include "support/DevServer.h"
#include "support/TestMain.h"
#include "support/Wait.h"

using TestSupport::awaitTask;

namespace {

const QString noteId = QStringLiteral("note-launch");  // Ada's, in a notebook Grace may edit

struct Writer {
    Writer(const DevServer &server, const QString &email, const QString &password)
        : transport(std::make_shared<URLSessionTransport>()), api(server.apiUrl(), transport),
          vault(QStringLiteral("com.example.notebook-writer"), std::make_shared<MemoryKeychain>()), session(&api, &vault)
    {
        awaitTask(session.signIn(email, password));
        if (session.phase().kind == SessionStore::Phase::choosingOrganization)
            awaitTask(session.selectOrganization(QStringLiteral("org-demo")));
    }
    ~Writer()
    {
        saver.reset();
        if (!QTest::qWaitFor([this] { return transport->running() == 0; }, 5000))
            qWarning("requests still running as the test ends");
    }

    // Opens the note as the server has it now.
    Note open()
    {
        const Note note = awaitTask(api.get<Note>(QStringLiteral("/notebook/notes/") + APIClient::segment(noteId)));
        saver = std::make_unique<NoteAutosave>(note, NoteAutosave::notebookDelay, NoteAutosave::request(&api, noteId));
        return note;
    }
    void type(const QString &line)
    {
        NoteContent content = saver->content();
        content.body += QLatin1Char('\n') + line;
        saver->setContent(content);
    }

    std::shared_ptr<URLSessionTransport> transport;
    APIClient api;
    AccountVault vault;
    SessionStore session;
    std::unique_ptr<NoteAutosave> saver;
};

} // namespace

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
        QCOMPARE(history.first().savedBy.id, QStringLiteral("user-grace"));
        QVERIFY(history.first().body.endsWith(QLatin1String("Ada: venue booked.\nGrace: slides drafted.")));
        QVERIFY(std::any_of(history.cbegin(), history.cend(), [](const NoteRevision &revision) {
            return revision.savedBy.id == QLatin1String("user-ada")
                && revision.body.endsWith(QLatin1String("Ada: venue booked."));
        }));
    }

private:
    DevServer server;
};

IVRA_TEST(TestNotebookEndToEnd)
#include "tst_notebookendtoend.moc"
