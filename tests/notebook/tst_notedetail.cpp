/*
 * Shows a NoteDetail pane over a store and a fake server that holds one note, and checks what the
 * pane offers, sends and keeps. DetailRig merges accepted writes into its stored note, so a later
 * load returns what was written. A test changes the stored note or the status fields, calls open()
 * to show the pane and load the note, then acts on the pane, its saver or its current section.
 * Much of it turns on the saver: changes from a section must leave it alone, while a freshly
 * loaded or restored note replaces it.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

#include "notebook/NoteAutosave.h"
#include "notebook/NoteDetail.h"
#include "notebook/NoteEditor.h"
#include "notebook/NotebookStore.h"
#include "service/APIClient.h"
#include "support/FakeTransport.h"
#include "support/ManualTimers.h"
#include "support/TestMain.h"
#include "support/Wait.h"
#include "viewkit/AccessSharePicker.h"
#include "viewkit/ErrorText.h"
#include "viewkit/LeaveGuard.h"

using namespace std::chrono_literals;

namespace {

// The status parameter is unused: the status travels with the reply, not in its body.
QByteArray detailFailure(int, const QString &message)
{
    return QJsonDocument(QJsonObject {{"error", QJsonObject {{"code", "NOPE"}, {"message", message}}}}).toJson();
}

QByteArray detailCompact(const QJsonObject &object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

QString detailRoute(const HTTPRequest &request)
{
    return QString::fromLatin1(request.method) + u' ' + request.url.path().mid(QStringLiteral("/api/v1").size());
}

// With no trashedAt the note counts as not being in the trash; tests add that field when they need
// it. Version 3 is the number that later checks on the saver and its requests refer to.
QJsonObject noteJSON(const QString &access = QStringLiteral("owner"))
{
    return {{"id", "n1"}, {"kind", "text"}, {"title", "Launch"}, {"body", "Plan"}, {"items", QJsonArray()},
            {"attachments", QJsonArray()}, {"tags", QJsonArray()}, {"pinned", false}, {"archived", false},
            {"owner", QJsonObject {{"id", "user-ada"}, {"name", "Ada"}}}, {"access", access}, {"shared", false},
            {"shares", QJsonArray()}, {"version", 3}, {"updatedAt", "2026-12-01T08:00:00Z"}};
}

// Reads the JSON as a reply would be read, so fields that are absent get whatever values decoding
// gives them.
Note detailDecoded(const QJsonObject &object) { return JSON::read<Note>(QJsonValue(object)); }

// A detail over a fake server that holds one note; the answers can be changed per test.
class DetailRig {
public:
    // The constructor's parameter has the same name as the member and has been moved from, so the
    // handler says this->stored to reach the member.
    DetailRig(QJsonObject stored = noteJSON()) : stored(std::move(stored))
    {
        transport->handler = [this](const HTTPRequest &request) {
            const QString r = detailRoute(request);
            // Has to come before the prefix test below, which would match this path as well and
            // answer with an empty array.
            if (r == u"GET /notebook/notes/n1")
                return loadStatus == 200 ? FakeTransport::data(detailCompact(this->stored))
                                         : FakeTransport::reply(loadStatus, detailFailure(loadStatus, "Not found."));
            if (r.startsWith(u"GET /notebook/notes"))
                return FakeTransport::data("[]");
            if (r == u"GET /notebook/people")
                return FakeTransport::data(R"([{"id":"user-grace","name":"Grace"}])");
            // Stands below the reads, so loading goes on working while writes are refused. The
            // test that reloads after a conflict depends on this.
            if (writeStatus != 200)
                return FakeTransport::reply(writeStatus, detailFailure(writeStatus, "Refused."));
            if (r == u"PATCH /notebook/notes/n1" || r.startsWith(u"PUT /notebook/notes/n1")) {
                QJsonObject reply = this->stored;
                const QJsonObject body = QJsonDocument::fromJson(*request.body).object();
                // Copies the sent fields into the note, except for two: the version is worked out
                // below, and shares arrive as bare ids and access levels without the rest of a
                // stored share.
                for (auto it = body.begin(); it != body.end(); ++it)
                    if (it.key() != u"version" && it.key() != u"shares")
                        reply[it.key()] = it.value();
                if (body.contains("trashed"))
                    reply.remove("trashedAt");
                if (body.contains("shares"))
                    reply["shared"] = !body["shares"].toArray().isEmpty();
                // The version rises only when the request carried one. A text save takes it from 3
                // to 4, while pinning or sharing leaves it at 3.
                reply["version"] = reply["version"].toInt() + (body.contains("version") ? 1 : 0);
                this->stored = reply;
                return FakeTransport::data(detailCompact(reply));
            }
            return FakeTransport::data("null");
        };
        store->setOpen(QStringLiteral("n1"));
    }
    // The pane goes first because leaving it can still send a save. The wait lets that request
    // finish while store, client and timers are alive.
    ~DetailRig()
    {
        detail.reset();
        QTest::qWait(20);
    }

    // Shows the pane and lets the note load.
    void open()
    {
        // There is no parent, so the unique_ptr is the sole owner. The pane must really be shown,
        // since isVisible() is false for children of a hidden window, and a loadStatus meant for
        // this load has to be set beforehand.
        detail = std::make_unique<NoteDetail>(store.get(), QStringLiteral("n1"), nullptr, &timers);
        detail->resize(700, 600);
        detail->show();
        QTest::qWait(30);
    }
    QStringList writes() const
    {
        QStringList found;
        for (const HTTPRequest &request : transport->requests)
            if (request.method != "GET")
                found << detailRoute(request);
        return found;
    }
    // Walks back from the newest request to the last one that isn't a GET, and returns an empty
    // object if there is none. That request must carry a body.
    QJsonObject lastBody() const
    {
        for (auto it = transport->requests.crbegin(); it != transport->requests.crend(); ++it)
            if (it->method != "GET")
                return QJsonDocument::fromJson(*it->body).object();
        return {};
    }

    QJsonObject stored;
    int loadStatus = 200;
    int writeStatus = 200;
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    APIClient api {QUrl(QStringLiteral("https://api.test/api/v1")), transport};
    ManualTimers timers;
    // Keeps pointers to api and timers, so it is declared after them and destroyed before them.
    std::unique_ptr<NotebookStore> store = std::make_unique<NotebookStore>(&api, &timers);
    std::unique_ptr<NoteDetail> detail;
};

// Answers the next message box that comes up with the button of that text.
void answerNextBox(const QString &button)
{
    // Call this before the code that opens the box: that code waits for an answer, and the zero
    // timer fires in the event loop the box runs meanwhile. The text is captured by value because
    // the caller's string may be gone by then. One call clicks one button, and does nothing if no
    // visible box has it.
    QTimer::singleShot(0, [button] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
                for (QAbstractButton *candidate : box->buttons())
                    if (candidate->text() == button) {
                        candidate->click();
                        return;
                    }
    });
}

} // namespace

class TestNoteDetail : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void showsByAccess_data()
    {
        QTest::addColumn<QString>("access");
        QTest::addColumn<bool>("trashed");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<QStringList>("tags");
        const QStringList all {"details", "files", "sharing", "history"};
        // Sharing is offered to the owner alone, and not while the note is in the trash.
        const QStringList noSharing {"details", "files", "history"};
        QTest::newRow("own") << "owner" << false << true << all << QStringList();
        QTest::newRow("editor") << "edit" << false << true << noSharing << QStringList {"Ada’s note, you can edit"};
        QTest::newRow("viewer") << "view" << false << false << noSharing << QStringList {"Ada’s note, view only"};
        QTest::newRow("odd access") << "comment" << false << true << noSharing
                                    << QStringList {"Ada’s note, view only"};
        QTest::newRow("own, in the trash") << "owner" << true << false << noSharing << QStringList();
    }
    void showsByAccess()
    {
        QFETCH(QString, access);
        QFETCH(bool, trashed);
        QFETCH(bool, editable);
        QFETCH(QStringList, tabs);
        QFETCH(QStringList, tags);
        QJsonObject json = noteJSON(access);
        if (trashed)
            json["trashedAt"] = "2026-12-01T09:00:00Z";
        DetailRig rig(json);
        rig.open();
        QVERIFY(rig.detail->note());
        // Exactly one of the two bodies exists: the editor or the read-only text.
        QCOMPARE(rig.detail->editor() != nullptr, editable);
        QCOMPARE(rig.detail->readOnly() != nullptr, !editable);
        QCOMPARE(rig.detail->banner()->isVisible(), trashed);
        QStringList offered;
        for (const auto &[key, label] : NoteDetail::tabs(*rig.detail->note()))
            offered << key;
        QCOMPARE(offered, tabs);
        // The current time has no effect here, because these notes have no reminder.
        QCOMPARE(NoteDetail::headerTags(*rig.detail->note(), QDateTime::currentDateTime()), tags);
    }

    void headerTags()
    {
        Note note = detailDecoded(noteJSON());
        note.pinned = true;
        note.archived = true;
        note.shared = true;
        // A fixed moment keeps the reminder checks independent of the clock. One day back, 9
        // December, is overdue; one day ahead, 11 December, is a plain reminder.
        const QDateTime now = QDateTime::fromString(QStringLiteral("2026-12-10T12:00:00Z"), Qt::ISODate);
        note.reminderAt = now.addDays(-1);
        QStringList tags = NoteDetail::headerTags(note, now);
        QCOMPARE(tags.mid(0, 3), (QStringList {"Pinned", "Archived", "Shared"}));
        // Uses value(3) so that a list that is too short gives an empty string and a failed check
        // instead of an access out of range. Only the start is compared, as the rest holds a
        // formatted date.
        QVERIFY(tags.value(3).startsWith(QStringLiteral("Overdue: reminder ")));
        note.reminderAt = now.addDays(1);
        QVERIFY(NoteDetail::headerTags(note, now).value(3).startsWith(QStringLiteral("Reminder ")));
        note.attachments.clear();
        QCOMPARE(NoteDetail::tabs(note).value(1).second, QStringLiteral("Files (0)"));
        // Without a purge date the banner names today.
        QVERIFY(NoteDetail::trashSentence(note, now).contains(QStringLiteral("2026")));
    }

    void failedLoadShowsItsText()
    {
        DetailRig rig;
        rig.loadStatus = 404;
        rig.open();
        QCOMPARE(rig.detail->problem(), std::optional<QString>(QStringLiteral("Not found.")));
        // The text has to reach both the pane's state and the visible label, which is found by its
        // object name.
        auto *error = rig.detail->findChild<ErrorText *>(QStringLiteral("loadProblem"));
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), QStringLiteral("Not found."));
    }

    // A change from a section updates the record but leaves the text being typed and its saver.
    void sectionChangeKeepsTheTypedText()
    {
        DetailRig rig;
        rig.open();
        NoteAutosave *saver = rig.detail->saver();
        NoteContent typed = saver->content();
        typed.body = QStringLiteral("Plan, revised");
        saver->setContent(typed);
        Note pinned = *rig.detail->note();
        pinned.pinned = true;
        pinned.version = 9;
        // False marks the note as a section's change: the record is replaced but the saver stays.
        // The typed body, which the new record doesn't have, must survive.
        rig.detail->set(pinned, false);
        QCOMPARE(rig.detail->saver(), saver);
        QCOMPARE(saver->content().body, QStringLiteral("Plan, revised"));
        // The saver keeps its own version, 3 from the load, although the record now says 9.
        QCOMPARE(saver->version(), 3);
        QVERIFY(rig.detail->note()->pinned);
        QCOMPARE(rig.detail->editor()->saver(), saver);

        // A fresh record (a restored version) replaces the saver and the editor's content.
        Note restored = pinned;
        restored.body = QStringLiteral("Old plan");
        restored.version = 10;
        rig.detail->set(restored, true);
        // The old pointer serves only as an address to compare with from here on, since its saver
        // has been replaced.
        QVERIFY(rig.detail->saver() != saver);
        QCOMPARE(rig.detail->saver()->content().body, QStringLiteral("Old plan"));
        QCOMPARE(rig.detail->editor()->saver(), rig.detail->saver());
    }

    // Leaving the note sends what waits for its pause at once, whatever took the pane away.
    void leavingSavesAtOnce()
    {
        DetailRig rig;
        rig.open();
        NoteContent typed = rig.detail->saver()->content();
        typed.title = QStringLiteral("Launch day");
        rig.detail->saver()->setContent(typed);
        // The text is still waiting for its pause, and the timers are never advanced here, so the
        // write that follows can come only from closing the pane.
        QVERIFY(rig.writes().isEmpty());
        rig.detail.reset();
        QTRY_COMPARE(rig.writes(), QStringList {"PATCH /notebook/notes/n1"});
        QCOMPARE(rig.lastBody().value("title").toString(), QStringLiteral("Launch day"));
        // The save names the version that was loaded, which is what lets a server notice that the
        // note has changed in between.
        QCOMPARE(rig.lastBody().value("version").toInt(), 3);
    }

    // A note whose changes are held back by a conflict asks before it is left.
    void leavingAConflictAsks()
    {
        DetailRig rig;
        rig.open();
        rig.writeStatus = 409;
        NoteContent typed = rig.detail->saver()->content();
        typed.body = QStringLiteral("Mine");
        rig.detail->saver()->setContent(typed);
        // Saves directly instead of waiting for the pause; the 409 reply puts the saver into
        // conflict with the text still unsaved.
        TestSupport::awaitTask(rig.detail->saver()->save());
        QCOMPARE(rig.detail->saver()->state(), NoteAutosave::State::conflict);

        answerNextBox(QStringLiteral("Stay"));
        // Asks through LeaveGuard, which gets the answer from the pane; the second question calls
        // the pane itself.
        QVERIFY(!LeaveGuard::confirm(rig.detail.get()));
        answerNextBox(QStringLiteral("Leave without saving"));
        QVERIFY(rig.detail->confirmLeave());

        // Nothing to lose, nothing asked.
        DetailRig calm;
        calm.open();
        // No answer is queued this time, so a box coming up would leave the test waiting for a
        // click.
        QVERIFY(LeaveGuard::confirm(calm.detail.get()));
    }

    // Loading their version after a conflict gives a saver with nothing unsaved; the section
    // that waited for saving lets go at once.
    void reloadAfterAConflictFreesTheSection_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::newRow("details") << "details";
        QTest::newRow("history") << "history";
    }
    void reloadAfterAConflictFreesTheSection()
    {
        QFETCH(QString, tab);
        DetailRig rig;
        rig.open();
        rig.detail->setTab(tab);
        rig.writeStatus = 409;
        NoteContent typed = rig.detail->saver()->content();
        typed.body = QStringLiteral("Mine");
        rig.detail->saver()->setContent(typed);
        TestSupport::awaitTask(rig.detail->saver()->save());
        QCOMPARE(rig.detail->saver()->state(), NoteAutosave::State::conflict);
        // Held back: the trash waits in the details, the restore buttons in the history.
        const auto held = [&rig, tab] {
            QWidget *section = rig.detail->section();
            if (tab == u"details")
                return !section->findChild<QPushButton *>(QStringLiteral("trash"))->isEnabled();
            return section->findChild<QLabel *>(QStringLiteral("unsavedWarning"))->isVisibleTo(section);
        };
        QVERIFY(held());

        // Writes still answer 409, but the load is a GET and succeeds. It drops the text "Mine"
        // for the stored version, so the new saver has nothing unsaved and the section must stop
        // holding back.
        TestSupport::awaitTask(rig.detail->load());
        QVERIFY(!rig.detail->saver()->unsaved());
        QVERIFY(!held());
    }

    void deleteForGood_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("done") << 200;
        QTest::newRow("refused") << 403;
    }
    void deleteForGood()
    {
        QFETCH(int, status);
        QJsonObject json = noteJSON();
        json["trashedAt"] = "2026-12-01T09:00:00Z";
        DetailRig rig(json);
        rig.open();
        // Set after open(), so that the deletion is what gets refused. deleteForGood() doesn't
        // throw; it leaves the message in deleteProblem().
        rig.writeStatus = status;
        TestSupport::awaitTask(rig.detail->deleteForGood());
        QCOMPARE(rig.writes(), QStringList {"DELETE /notebook/notes/n1"});
        if (status == 200) {
            // The store closes the note itself; the checks after this branch concern the refusal
            // only.
            QCOMPARE(rig.store->open(), std::nullopt);
            return;
        }
        // Refused: the pane stays open and says why.
        QCOMPARE(rig.store->open(), std::optional<QString>(QStringLiteral("n1")));
        QCOMPARE(rig.detail->deleteProblem(), std::optional<QString>(QStringLiteral("Refused.")));
        QVERIFY(rig.detail->findChild<ErrorText *>(QStringLiteral("deleteProblem"))->isVisible());
    }

    void restoringFromTheTrash()
    {
        QJsonObject json = noteJSON();
        json["trashedAt"] = "2026-12-01T09:00:00Z";
        DetailRig rig(json);
        rig.open();
        NoteAutosave *before = rig.detail->saver();
        rig.writeStatus = 500;
        // Refused, the restore leaves the banner up and the saver untouched, so the pane is as it
        // was before the attempt.
        TestSupport::awaitTask(rig.detail->restoreFromTrash());
        QVERIFY(rig.detail->banner()->isVisible());
        QCOMPARE(rig.detail->saver(), before);

        rig.writeStatus = 200;
        TestSupport::awaitTask(rig.detail->restoreFromTrash());
        // Sends the one field without a version. The fake server then removes trashedAt from its
        // note, which is what makes the reply editable again.
        QCOMPARE(rig.lastBody(), (QJsonObject {{"trashed", false}}));
        QVERIFY(!rig.detail->banner()->isVisible());
        QVERIFY(rig.detail->editor());
        // A restored note is taken as a fresh record, so a new saver comes with the editor that
        // didn't exist while the note was in the trash.
        QVERIFY(rig.detail->saver() != before);
    }

    void savingTheSharing()
    {
        DetailRig rig;
        rig.open();
        rig.detail->setTab(QStringLiteral("sharing"));
        auto *picker = rig.detail->section()->findChild<AccessSharePicker *>();
        QVERIFY(picker);
        // The people are requested when the section appears, so the list has to arrive before
        // anyone can be chosen.
        QTRY_VERIFY(picker->list());
        NoteAutosave *saver = rig.detail->saver();
        picker->choose(QStringLiteral("user-grace"), QStringLiteral("edit"));
        TestSupport::awaitTask(picker->save());
        QCOMPARE(rig.writes(), QStringList {"PUT /notebook/notes/n1/shares"});
        QCOMPARE(rig.lastBody(),
                 (QJsonObject {{"shares", QJsonArray {QJsonObject {{"userId", "user-grace"}, {"access", "edit"}}}}}));
        // True because the fake server derives it from a non-empty list of shares, so the pane
        // must have taken over the reply.
        QVERIFY(rig.detail->note()->shared);
        // Saving the shares is a section's change: the saver and the selected tab both stay.
        QCOMPARE(rig.detail->saver(), saver);
        QCOMPARE(rig.detail->tab(), QStringLiteral("sharing"));
    }
};

// As with the other test class, Q_OBJECT in a .cpp file makes the .moc include below necessary.
IVRA_TEST(TestNoteDetail)
#include "tst_notedetail.moc"
