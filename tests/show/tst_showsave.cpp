// The presentation editor's saving over a fake server with hand-moved time: the debounce, the
// exact save body, one request at a time, changes made while it runs, refusals before sending,
// failure texts, conflicts with keeping the local deck or reloading, and a reload that overtakes
// a running save.
#include <QTest>

#include "ShowRig.h"
#include "service/ShowRequests.h"
#include "show/ShowRules.h"
#include "support/TestMain.h"
#include "support/Wait.h"

using namespace ShowTests;
using TestSupport::awaitTask;
using namespace std::chrono_literals;

namespace {

// Edits the title through editDeck, so the editor sees an ordinary change and starts its save
// delay. The text is passed on as given, spaces and line breaks included, which lets the tests
// check what becomes of them later.
void retitle(ShowEditor &editor, const QString &title)
{
    editor.editDeck([&title](ShowEditor::Deck &deck) { deck.title = title; });
}

// Tells which revision a save was based on. The body is dereferenced without a check, so pass only
// requests that carry one, such as those from rig.saves().
qint64 sentRevision(const HTTPRequest &request)
{
    return JSON::parse(*request.body).toObject()["revision"].toInteger();
}

// Answers saves with increasing revisions from 5 on, loads with `newest`.
void serve(EditorRig &rig, const ShowPresentation &newest = presentation(slides(1), 9))
{
    // The counter lives in the lambda and is raised before use, so the first save is answered with
    // 5 and the next with 6; calling serve() again starts over at 5. The deck is captured by copy,
    // and loads keep returning it whatever has been saved since. The revision a save carries is
    // not looked at, so this handler never answers with a conflict.
    rig.transport->handler = [revision = qint64(4), newest](const HTTPRequest &request) mutable {
        if (isSave(request))
            return savedReply(++revision);
        return FakeTransport::data(deckJson(newest));
    };
}

} // namespace

// Each test builds its own rig, so no state passes between them. The save delay moves only when a
// test calls timers.advance(), while replies arrive through the event loop; that is why results of
// a request are awaited with QTRY_COMPARE and results of the clock can be compared at once.
class TestShowSave : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The clock shows that a change restarts the delay instead of leaving the first one running:
    // the box is added at 0 ms and the title changed at 1000 ms, so the save is due at 2200 ms. At
    // 2199 ms, long past the 1200 ms of the first change, nothing may have been sent.
    void theSaveGoesOutOneDelayAfterTheLastChange()
    {
        EditorRig rig;
        serve(rig);
        rig->add(box("a"));
        rig.timers.advance(1000ms);
        retitle(*rig, QStringLiteral("  Plan B \n"));
        rig.timers.advance(1199ms);
        QCOMPARE(rig.saves().size(), 0);
        QCOMPARE(rig->statusText(), QStringLiteral("Unsaved changes"));
        rig.timers.advance(1ms);
        // Compared without waiting: the save starts inside the advance itself, and only its reply
        // needs the event loop.
        QCOMPARE(rig->status(), ShowEditor::Status::saving);
        QCOMPARE(rig->statusText(), QStringLiteral("Saving…"));
        QTRY_COMPARE(rig->status(), ShowEditor::Status::saved);

        const QList<HTTPRequest> saves = rig.saves();
        QCOMPARE(saves.size(), 1);
        QCOMPARE(saves[0].header("Content-Type"), QByteArray("application/json"));
        // The body is the writer's own bytes, made from the revision read and the trimmed title.
        const ShowEditor::Deck &deck = rig->deck();
        QCOMPARE(*saves[0].body, ShowJSON::bytes(ShowJSON::body(4, QStringLiteral("Plan B"), deck.theme, deck.slides)));
        // The deck was read at revision 4 and serve() answers its first save with 5, which the
        // editor must adopt for its next save.
        QCOMPARE(rig->revision(), 5);
        QCOMPARE(rig->savedAt(), QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC));
        QVERIFY(rig->statusText().startsWith(QStringLiteral("Saved ")));
        QVERIFY(rig->statusText().contains(QStringLiteral("2026")));
        QVERIFY(!rig->error());
    }

    void nothingUnsavedSendsNothing()
    {
        EditorRig rig;
        // With no change to send, saveNow() still reports success, so a caller can treat true as
        // "nothing is left unsaved".
        QVERIFY(awaitTask(rig->saveNow()));
        QVERIFY(rig.transport->requests.isEmpty());
        QCOMPARE(rig->status(), ShowEditor::Status::saved);
    }

    void anEmptyTitleIsRefusedUntilOneIsTyped()
    {
        EditorRig rig;
        serve(rig);
        // Only whitespace, so the trimmed title is empty. The refusal comes when the delay ends,
        // not while typing, and before any request is made.
        retitle(*rig, QStringLiteral(" \n\t"));
        rig.timers.advance(1200ms);
        QCOMPARE(rig->status(), ShowEditor::Status::error);
        QCOMPARE(rig->error(), ShowRules::emptyTitleMessage());
        QCOMPARE(rig->statusText(), QStringLiteral("Not saved"));
        QVERIFY(rig.transport->requests.isEmpty());
        // The next edit alone leads out of the error: the status returns to pending and a fresh
        // delay of 1200 ms starts.
        retitle(*rig, QStringLiteral("Plan"));
        QCOMPARE(rig->status(), ShowEditor::Status::pending);
        rig.timers.advance(1200ms);
        QTRY_COMPARE(rig->status(), ShowEditor::Status::saved);
        QCOMPARE(rig.saves().size(), 1);
    }

    // The two rows sit on both sides of the limit: 1000000 bytes still go out, 1000001 do not. The
    // size is that of the whole body, not of the notes that fill it up.
    void aBodyOverAMillionBytesIsNeverSent_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<bool>("sent");
        QTest::newRow("exactly the limit") << qsizetype(1000000) << true;
        QTest::newRow("one byte more") << qsizetype(1000001) << false;
    }
    void aBodyOverAMillionBytesIsNeverSent()
    {
        QFETCH(qsizetype, size);
        QFETCH(bool, sent);
        EditorRig rig(presentation(slides(1)));
        serve(rig);
        const qsizetype base = rig->saveBody().size();
        // An "n" takes one byte in UTF-8 and needs no escaping in JSON, so each one lengthens the
        // body by exactly one byte. With a base of 300 bytes, 999700 of them would make 1000000.
        // The sum works only if the slide had no notes before, which the next comparison confirms.
        rig->editDeck([&](ShowEditor::Deck &deck) { deck.slides[0].notes = QString(size - base, QLatin1Char('n')); });
        QCOMPARE(rig->saveBody().size(), size);
        QCOMPARE(awaitTask(rig->saveNow()), sent);
        QCOMPARE(rig.saves().size(), sent ? 1 : 0);
        QCOMPARE(rig->error(), sent ? std::nullopt : std::optional<QString>(ShowRules::tooBigMessage()));
    }

    void aChangeDuringTheRequestGoesOutOneDelayAfterTheReply()
    {
        EditorRig rig;
        serve(rig);
        // Requests that match this predicate stay unanswered until release(), which keeps the
        // first save running for as long as the test needs.
        rig.transport->hold = isSave;
        rig->add(box("a"));
        rig.timers.advance(1200ms);
        QTRY_COMPARE(rig.transport->held(), 1);
        rig->add(box("b"));
        QCOMPARE(rig->status(), ShowEditor::Status::pending);
        rig.timers.advance(5000ms);  // the timer's save waits for the running one
        QCOMPARE(rig.transport->held(), 1);
        // Must be cleared before the release: the follow-up save would match the predicate too, be
        // held in turn, and the status would never reach saved.
        rig.transport->hold = {};
        rig.transport->release();
        // The clock is not advanced again here. The second change's delay ran out while the first
        // save was still running, so its save needs only that reply to go out.
        QTRY_COMPARE(rig.saves().size(), 2);
        QTRY_COMPARE(rig->status(), ShowEditor::Status::saved);
        // The second save carries the first one's revision and both elements.
        QCOMPARE(sentRevision(rig.saves()[1]), 5);
        QCOMPARE(rig->revision(), 6);
        QVERIFY(rig.saves()[1].body->contains("\"id\":\"b\""));
    }

    void aSecondCallerWaitsForTheRunningSave()
    {
        EditorRig rig;
        serve(rig);
        rig.transport->hold = isSave;
        rig->add(box("a"));
        auto first = rig->saveNow();
        // Called while the first save is unfinished, so it has to join that one. Both tasks end
        // with true, yet only one request is counted.
        auto second = rig->saveNow();
        QTRY_COMPARE(rig.transport->held(), 1);
        rig.transport->hold = {};
        rig.transport->release();
        QVERIFY(awaitTask(std::move(first)));
        QVERIFY(awaitTask(std::move(second)));
        QCOMPARE(rig.saves().size(), 1);
    }

    void failuresTellWhatWentWrong_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("too big") << 413 << ShowRules::tooBigMessage();
        // Two field errors are sent, but only the text for slides.10.notes is expected after the
        // message. Compared as text, that key sorts before slides.2.notes, although it is written
        // second.
        QTest::newRow("field errors") << 422 << QStringLiteral("Check the deck: ten");
        QTest::newRow("plain") << 500 << QStringLiteral("Server down");
        QTest::newRow("no reply") << 0 << QStringLiteral("Cannot reach the server. Check your connection and try again.");
    }
    void failuresTellWhatWentWrong()
    {
        QFETCH(int, status);
        QFETCH(QString, error);
        EditorRig rig;
        rig.transport->handler = [status](const HTTPRequest &) -> HTTPReply {
            // Status 0 is this test's own mark for a request that ends without any reply. The
            // exception's text must not reach the user, who gets the connection message instead.
            if (status == 0)
                throw std::runtime_error("socket closed");
            if (status == 422)
                return refusal(422, QStringLiteral("Check the deck"), {{"slides.2.notes", "two"}, {"slides.10.notes", "ten"}});
            return refusal(status, QStringLiteral("Server down"));
        };
        rig->add(box("a"));
        QVERIFY(!awaitTask(rig->saveNow()));
        QCOMPARE(rig->status(), ShowEditor::Status::error);
        QCOMPARE(rig->error().value_or(QString()), error);
        QVERIFY(rig.timers.pending().isEmpty());  // not retried by itself
    }

    void aConflictStopsSavingUntilTheUserKeepsTheirDeck()
    {
        EditorRig rig;
        rig.transport->handler = [](const HTTPRequest &) { return refusal(409, QStringLiteral("Stale")); };
        rig->add(box("a"));
        QVERIFY(!awaitTask(rig->saveNow()));
        QCOMPARE(rig->status(), ShowEditor::Status::conflict);
        // A conflict is a state of its own and not an error: the status text is the same "Not
        // saved", but there is no error message.
        QVERIFY(!rig->error());
        QCOMPARE(rig->statusText(), QStringLiteral("Not saved"));
        // Editing stays possible during a conflict and the local deck keeps growing, but no timer
        // is started, and even an explicit saveNow() returns false without sending.
        rig->add(box("b"));
        QCOMPARE(rig.ids(0), (QStringList {"a", "b"}));
        QCOMPARE(rig->status(), ShowEditor::Status::conflict);
        QVERIFY(rig.timers.pending().isEmpty());
        QVERIFY(!awaitTask(rig->saveNow()));
        QCOMPARE(rig.saves().size(), 1);

        // From here on the server accepts saves and has revision 9 to load. keepMine() loads that
        // revision and then sends the local deck on top of it without waiting for a delay, which
        // makes two saves in all: the refused one and this one.
        serve(rig);
        awaitTask(rig->keepMine());
        QCOMPARE(rig.saves().size(), 2);
        QCOMPARE(sentRevision(rig.saves()[1]), 9);  // the newest revision, with the local deck
        QVERIFY(rig.saves()[1].body->contains("\"id\":\"b\""));
        QCOMPARE(rig->status(), ShowEditor::Status::saved);
        QVERIFY(!rig->keeping());
    }

    void keepingFailsBackIntoTheConflict()
    {
        EditorRig rig;
        // Saves meet a conflict and loads fail, so keepMine() gets no further than fetching the
        // newest revision. Its message is then shown beside the conflict, which remains, and later
        // edits still start no timer.
        rig.transport->handler = [](const HTTPRequest &request) {
            return isSave(request) ? refusal(409, QStringLiteral("Stale")) : refusal(503, QStringLiteral("Try later"));
        };
        rig->add(box("a"));
        awaitTask(rig->saveNow());
        awaitTask(rig->keepMine());
        QCOMPARE(rig->status(), ShowEditor::Status::conflict);
        QCOMPARE(rig->error(), QStringLiteral("Try later"));
        QVERIFY(!rig->keeping());
        rig->add(box("b"));
        QVERIFY(rig.timers.pending().isEmpty());
    }

    void reloadingTakesTheServersDeck()
    {
        EditorRig rig;
        rig.transport->handler = [](const HTTPRequest &) { return refusal(409, QStringLiteral("Stale")); };
        rig->add(box("a"));
        awaitTask(rig->saveNow());
        // Leaves a slide position and an upload error behind, so that the checks after the reload
        // can show both being reset. The new deck has just two slides, at 0 and 1, so position 2
        // would point past its end.
        rig->setCurrent(2);
        rig->placeImage(QStringLiteral("img"), QStringLiteral("gone"), std::nullopt);
        QVERIFY(rig->uploadError());

        ShowPresentation newest = presentation({slide("t0", {box("z")}), slide("t1")}, 9);
        newest.title = QStringLiteral("Their plan");
        newest.updatedAt = QDateTime(QDate(2026, 3, 5), QTime(8, 0), Qt::UTC);
        serve(rig, newest);
        awaitTask(rig->reload());
        QCOMPARE(rig->deck(), (ShowEditor::Deck {"Their plan", newest.theme, newest.slides}));
        QCOMPARE(rig->meta().title, QStringLiteral("Their plan"));
        QCOMPARE(rig->revision(), 9);
        QCOMPARE(rig->savedAt(), newest.updatedAt);
        QCOMPARE(rig->status(), ShowEditor::Status::saved);
        QCOMPARE(rig->current(), 0);
        QVERIFY(!rig->selected());
        QVERIFY(!rig->uploadError());
        // Saving works again, from the reloaded revision.
        rig->add(box("c"));
        rig.timers.advance(1200ms);
        QTRY_COMPARE(rig->status(), ShowEditor::Status::saved);
        QCOMPARE(sentRevision(rig.saves().last()), 9);
    }

    void aFailedReloadChangesNothing()
    {
        EditorRig rig;
        rig.transport->handler = [](const HTTPRequest &) { return refusal(404, QStringLiteral("Gone")); };
        rig->add(box("a"));
        const ShowEditor::Deck before = rig->deck();
        // Unlike saveNow() and keepMine(), a failed reload throws to its caller. The local change
        // stays pending with its one timer still set, so it can still be saved.
        QVERIFY_THROWS_EXCEPTION(APIError, awaitTask(rig->reload()));
        QCOMPARE(rig->deck(), before);
        QCOMPARE(rig->status(), ShowEditor::Status::pending);
        QCOMPARE(rig.timers.pending().size(), 1);
    }

    // A save sent before a reload answers for a deck that is gone: its revision must not be
    // taken for the reloaded deck, nor its changes counted as saved.
    void aReloadOvertakingASaveDropsTheSavesReply()
    {
        EditorRig rig;
        serve(rig);
        rig.transport->hold = isSave;
        rig->add(box("a"));
        rig.timers.advance(1200ms);
        QTRY_COMPARE(rig.transport->held(), 1);
        // Only saves are held, so the reload's own request passes the waiting save and finishes
        // first.
        awaitTask(rig->reload());
        rig.transport->hold = {};
        rig.transport->release();
        // The late reply must have come in before the checks, or they would prove nothing. It
        // carries revision 5, so finding 9 afterwards shows that it was ignored.
        QTRY_COMPARE(rig.transport->inFlight(), 0);
        QCOMPARE(rig->revision(), 9);
        QCOMPARE(rig->status(), ShowEditor::Status::saved);
        QVERIFY(rig.timers.pending().isEmpty());
    }
};

IVRA_TEST(TestShowSave)
#include "tst_showsave.moc"
