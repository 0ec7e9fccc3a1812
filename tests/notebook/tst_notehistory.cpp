/*
 * Checks how a note's revision history is loaded, listed and restored over a fake server. The rig
 * answers a GET with `list` and other requests with `restoreReply`, and collects the notes handed
 * back in `restored`. Nothing is requested until the section is shown, so a test sets its replies
 * first and calls showAndLoad before it reads entries. After that the note's version decides about
 * loading: a setNote with a new version asks for the list again, one with the same version does
 * not. The wording of the one-line preview is tested without a rig.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "notebook/NotebookStore.h"
#include "notebook/NoteHistory.h"
#include "service/APIClient.h"
#include "viewkit/ErrorText.h"
#include "viewkit/ProgressSpinner.h"
#include "support/FakeTransport.h"
#include "NotebookMetaTypes.h"
#include "support/TestMain.h"

namespace {

const QString historyRefused = QStringLiteral("Refused by the server.");

QByteArray historyFailure(const QString &message)
{
    return QJsonDocument(QJsonObject {{"error", QJsonObject {{"code", "NOPE"}, {"message", message}}}}).toJson();
}

// QJsonDocument takes an object or an array but not a bare QJsonValue, so the value goes through a
// variant and one helper serves both. Any other kind of value would come out as an empty document.
QByteArray historyCompact(const QJsonValue &value)
{
    return QJsonDocument::fromVariant(value.toVariant()).toJson(QJsonDocument::Compact);
}

QJsonObject historyRevision(const QString &id, const QString &title)
{
    // All revisions share the same time and author, so tests tell them apart by id, title and
    // number.
    return {{"id", id}, {"savedAt", "2026-12-01T09:30:00Z"}, {"savedBy", QJsonObject {{"id", "u1"}, {"name", "Ada"}}},
            {"title", title}, {"body", "Body"}, {"items", QJsonArray()}};
}

// The note as a restore returns it. The version is a parameter because it shows which reply a test
// is looking at.
QJsonObject noteObject(qint64 version, const QString &title)
{
    return {{"id", "n/1"}, {"kind", "text"}, {"title", title}, {"body", ""}, {"items", QJsonArray()},
            {"attachments", QJsonArray()}, {"tags", QJsonArray()}, {"pinned", false}, {"archived", false},
            {"owner", QJsonObject {{"id", "u1"}, {"name", "Ada"}}}, {"access", "owner"}, {"shared", false},
            {"shares", QJsonArray()}, {"version", version}, {"updatedAt", "2026-12-01T09:30:00Z"}};
}

// The title can differ while the version stays the same, which is how a test hands the section a
// changed note that must not cause a new load.
Note historyNote(qint64 version, const QString &title = QString())
{
    Note historyNote;
    historyNote.id = QStringLiteral("n/1");
    historyNote.kind = QStringLiteral("text");
    historyNote.title = title;
    historyNote.owner = {QStringLiteral("u1"), QStringLiteral("Ada")};
    historyNote.access = QStringLiteral("owner");
    historyNote.version = version;
    return historyNote;
}

QString historyRoute(const HTTPRequest &request)
{
    return QString::fromLatin1(request.method) + u' ' + request.url.path(QUrl::FullyEncoded);
}

// A history section over a fake server: the list answers with `list`, a restore with `restoreReply`.
struct HistoryRig {
    explicit HistoryRig(bool canRestore = true, bool unsaved = false)
    {
        // Only the method decides, not the path. Both replies are read when the request is
        // answered, so a test can swap them after the rig is built.
        transport->handler = [this](const HTTPRequest &request) {
            if (request.method == "GET")
                return list;
            return restoreReply;
        };
        // `this->` is needed because the parameter hides the member of the same name. The callback
        // refers to the rig and not to the section, so it can still be called after the section is
        // gone.
        history = std::make_unique<NoteHistory>(&store, historyNote(3), canRestore, unsaved,
                                                [this](const Note &restored) { this->restored << restored; });
    }
    // Lets held requests through, then destroys the section while the store and its client are
    // still alive. A test may already have destroyed it; the reset then does nothing.
    ~HistoryRig()
    {
        transport->hold = {};
        transport->release();
        history.reset();
        QTest::qWait(20);
    }

    // Waits until there is either a list or a problem, so it serves failing loads too. An empty
    // list also ends the wait, because revisions() is an optional that is set as soon as a list
    // has arrived.
    void showAndLoad()
    {
        history->show();
        QTRY_VERIFY(history->revisions() || history->problem());
    }
    QList<QWidget *> entries() const
    {
        QList<QWidget *> found;
        for (QWidget *entry : history->findChildren<QWidget *>(QStringLiteral("revision")))
            if (!entry->isHidden())
                found << entry;
        return found;
    }
    bool shows(const char *name) const
    {
        // A widget that was never created and one that is hidden both count as not shown, so
        // callers need not know which way the section leaves something out.
        QWidget *widget = history->findChild<QWidget *>(QLatin1String(name));
        return widget && widget->isVisibleTo(history.get());
    }
    int gets() const
    {
        int count = 0;
        // The comparison adds 1 or 0. Only list loads are counted, so a restore does not disturb
        // the number.
        for (const HTTPRequest &request : transport->requests)
            count += request.method == "GET";
        return count;
    }

    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    APIClient api {QUrl(QStringLiteral("https://api.test/api/v1")), transport};
    NotebookStore store {&api};
    // Newest first, as the section expects: the entry at index 0 is marked as current and the one
    // at index 2 is r1.
    HTTPReply list = FakeTransport::data(
        historyCompact(QJsonArray {historyRevision("r3", "Third"), historyRevision("r2", "Second"), historyRevision("r1", "First")}));
    HTTPReply restoreReply = FakeTransport::data(historyCompact(noteObject(4, "First")));
    QList<Note> restored;
    std::unique_ptr<NoteHistory> history;
};

} // namespace

class TestNoteHistory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void preview_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QList<NoteItem>>("items");
        QTest::addColumn<QString>("preview");
        // A finished item gets a tick and an open one a circle. The text rows carry these items as
        // well, to show that they are ignored for that kind.
        const QList<NoteItem> two {{"milk", true}, {"eggs", false}};
        QTest::newRow("text") << "text" << "Plan" << "Call Bo" << two << "Plan — Call Bo";
        QTest::newRow("text without body") << "text" << "Plan" << "" << two << "Plan — No text";
        // A body of one space is not empty, so "No text" must not appear; the expected string ends
        // in two spaces, one from the separator and one from the body.
        QTest::newRow("blank body is text") << "text" << "Plan" << " " << QList<NoteItem>() << "Plan —  ";
        QTest::newRow("untitled") << "text" << "" << "Call Bo" << two << "Untitled — Call Bo";
        // Here it is the other way round: the body is set and must not show.
        QTest::newRow("checklist") << "checklist" << "Shop" << "ignored" << two << "Shop — ✓ milk, ○ eggs";
        QTest::newRow("checklist without items") << "checklist" << "" << "ignored" << QList<NoteItem>()
                                                 << "Untitled — No items";
    }
    void preview()
    {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(QList<NoteItem>, items);
        QFETCH(QString, preview);
        // The kind is passed separately because a revision does not carry it; it belongs to the
        // note.
        NoteRevision historyRevision;
        historyRevision.title = title;
        historyRevision.body = body;
        historyRevision.items = items;
        QCOMPARE(NoteHistory::preview(historyRevision, kind), preview);
    }

    void entriesAndRestoreButtons_data()
    {
        QTest::addColumn<bool>("canRestore");
        QTest::addColumn<bool>("unsaved");
        QTest::newRow("may restore") << true << false;
        QTest::newRow("may restore, unsaved") << true << true;
        QTest::newRow("may not restore") << false << false;
        QTest::newRow("may not restore, unsaved") << false << true;
    }
    void entriesAndRestoreButtons()
    {
        QFETCH(bool, canRestore);
        QFETCH(bool, unsaved);
        HistoryRig rig(canRestore, unsaved);
        // Calls show() instead of showAndLoad(), since the loading indicator has to be seen before
        // the reply is handled.
        rig.history->show();
        QVERIFY(rig.shows("loading"));
        QTRY_VERIFY(rig.history->revisions());
        QVERIFY(!rig.shows("loading"));

        const QList<QWidget *> entries = rig.entries();
        QCOMPARE(entries.size(), qsizetype(3));
        // The space before AM is a narrow no-break space, written as an escape because it looks
        // like an ordinary one in an editor.
        QCOMPARE(entries.first()->findChild<QLabel *>(QStringLiteral("heading"))->text(),
                 QStringLiteral("Dec 1, 2026 9:30\u202FAM, Ada"));
        for (qsizetype index = 0; index < entries.size(); ++index) {
            QCOMPARE(entries.at(index)->findChild<QLabel *>(QStringLiteral("current")) != nullptr, index == 0);
            auto *restore = entries.at(index)->findChild<QPushButton *>(QStringLiteral("restore"));
            // The newest revision is what the note already holds, so it never gets a button.
            // Lacking the right to restore removes the other buttons too, while unsaved changes
            // only disable them.
            QCOMPARE(restore != nullptr, index > 0 && canRestore);
            if (restore)
                QCOMPARE(restore->isEnabled(), !unsaved);
        }
        // The warning explains disabled buttons, so it stays away when there are none to explain.
        QCOMPARE(rig.shows("unsavedWarning"), canRestore && unsaved);

        // Once saved, the buttons come back and the warning goes.
        rig.history->setUnsaved(false);
        QVERIFY(!rig.shows("unsavedWarning"));
        // When restoring is not allowed there are no buttons and the loop has nothing to check.
        for (QPushButton *restore : rig.history->findChildren<QPushButton *>(QStringLiteral("restore")))
            QVERIFY(restore->isEnabled());
        // The right to restore can change with the note (moved to the trash).
        rig.history->setNote(historyNote(3), false);
        QTRY_COMPARE(rig.entries().size(), qsizetype(3));
        for (QWidget *entry : rig.entries())
            QVERIFY(!entry->findChild<QPushButton *>(QStringLiteral("restore")));
    }

    void emptyOrFailedListStopsTheIndicator_data()
    {
        QTest::addColumn<HTTPReply>("reply");
        QTest::addColumn<QString>("problem");
        QTest::newRow("empty") << FakeTransport::data("[]") << "";
        QTest::newRow("failed") << FakeTransport::reply(500, historyFailure(historyRefused)) << historyRefused;
    }
    void emptyOrFailedListStopsTheIndicator()
    {
        QFETCH(HTTPReply, reply);
        QFETCH(QString, problem);
        HistoryRig rig;
        // Early enough, because building the rig does not load anything yet.
        rig.list = reply;
        rig.showAndLoad();
        QVERIFY(rig.entries().isEmpty());
        QVERIFY(!rig.shows("loading"));
        QCOMPARE(rig.history->problem().value_or(QString()), problem);
        QCOMPARE(rig.shows("problem"), !problem.isEmpty());
    }

    void loadsOnShowAndOnANewVersionOnly()
    {
        HistoryRig rig;
        QTest::qWait(20);
        // The section exists but has not been shown, so the server must not have been asked.
        QCOMPARE(rig.gets(), 0);
        rig.showAndLoad();
        QCOMPARE(rig.transport->requests.first().url.path(QUrl::FullyEncoded),
                 QStringLiteral("/api/v1/notebook/notes/n%2F1/revisions"));
        // Hiding, showing again and a new title at the same version are the three things that must
        // not load again; the count stays at 1.
        rig.history->hide();
        rig.history->show();
        rig.history->setNote(historyNote(3, QStringLiteral("Same version")), true);
        QTest::qWait(20);
        QCOMPARE(rig.gets(), 1);

        // A load still running when the version changes again is out of date: its reply is dropped.
        rig.transport->hold = [](const HTTPRequest &) { return true; };
        // This request is caught by the hold. Taking the hold off two lines further down frees
        // only later requests, so version 5 can be answered first.
        rig.history->setNote(historyNote(4), true);
        QTRY_COMPARE(rig.transport->held(), 1);
        rig.transport->hold = {};
        rig.list = FakeTransport::data(historyCompact(QJsonArray {historyRevision("r5", "Fifth")}));
        rig.history->setNote(historyNote(5), true);
        // One entry tells the new list from the three loaded at the start, so the size alone shows
        // that version 5's reply has arrived.
        QTRY_COMPARE(rig.history->revisions().value_or(QList<NoteRevision>()).size(), qsizetype(1));
        // Changed before the release so that the late answer differs from r5 either way: three
        // entries if it was made when sent, these two if it is made now.
        rig.list = FakeTransport::data(historyCompact(QJsonArray {historyRevision("r4", "Fourth"), historyRevision("r3", "Third")}));
        rig.transport->release();
        QTest::qWait(30);
        // One load at first, one for version 4 and one for version 5. The late reply neither
        // replaces the list nor causes another load.
        QCOMPARE(rig.gets(), 3);
        QCOMPARE(rig.history->revisions()->first().id, QStringLiteral("r5"));
        QCOMPARE(rig.entries().size(), qsizetype(1));
    }

    void restoreHandsBackTheNote()
    {
        HistoryRig rig;
        rig.showAndLoad();
        // Moves the note from version 3 to 7, so the body check below can tell the current version
        // from the one the section was built with.
        rig.history->setNote(historyNote(7), true);
        QTRY_COMPARE(rig.gets(), 2);
        rig.entries().at(2)->findChild<QPushButton *>(QStringLiteral("restore"))->click();
        QTRY_COMPARE(rig.restored.size(), qsizetype(1));
        const HTTPRequest &sent = rig.transport->requests.last();
        QCOMPARE(historyRoute(sent), QStringLiteral("POST /api/v1/notebook/notes/n%2F1/revisions/r1/restore"));
        // The version sent is that of the note being replaced, which lets the server notice a
        // change made in between. It is not a number taken from the revision.
        QCOMPARE(QJsonDocument::fromJson(sent.body.value_or(QByteArray())).object(), QJsonObject({{"version", 7}}));
        // The version 4 of the prepared reply, which shows that the server's note is handed on
        // untouched.
        QCOMPARE(rig.restored.first().version, qint64(4));
        QVERIFY(!rig.history->problem());
    }

    void restoreReachesTheDetailAfterTheSectionWent()
    {
        HistoryRig rig;
        rig.showAndLoad();
        // Holds the restore alone, so that it is still on its way when the section is destroyed.
        rig.transport->hold = [](const HTTPRequest &request) { return request.method == "POST"; };
        rig.history->restore(QStringLiteral("r2"));
        QTRY_COMPARE(rig.transport->held(), 1);
        // The user has left the section, yet the server may already have restored the note. The
        // callback must still run, or the detail would go on with an outdated version.
        rig.history.reset();
        rig.transport->release();
        QTRY_COMPARE(rig.restored.size(), qsizetype(1));
    }

    void failedRestoreShowsAndKeepsTheList()
    {
        HistoryRig rig;
        // A 409 is the answer to a restore made from an outdated version. The loaded list has to
        // survive it, so that the user can try again from the same place.
        rig.restoreReply = FakeTransport::reply(409, historyFailure(historyRefused));
        rig.showAndLoad();
        rig.history->restore(QStringLiteral("r2"));
        QTRY_VERIFY(rig.history->problem());
        QCOMPARE(*rig.history->problem(), historyRefused);
        QVERIFY(rig.shows("problem"));
        QCOMPARE(rig.entries().size(), qsizetype(3));
        QVERIFY(rig.restored.isEmpty());
    }
};

IVRA_TEST(TestNoteHistory)
#include "tst_notehistory.moc"
