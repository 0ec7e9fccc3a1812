/*
 * Drives the note editor and the read-only note view through their child widgets, with the server
 * and the clock under the tests' control. An edit goes from a widget, or straight from a test,
 * into the saver; the saver signals the change and the editor redraws, and once hand-moved time
 * passes the pause, the saver calls the fake request. The rig owns the timers, the fake server,
 * the saver and the editor, which hold pointers to one another, so they must be taken down in a
 * set order. Replies come through the event loop, so tests poll for what depends on a reply and
 * check the rest at once.
 */
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QCoroTimer>
#include <QToolButton>
#include <memory>

#include "notebook/NoteAutosave.h"
#include "notebook/NoteEditor.h"
#include "notebook/ReadOnlyNote.h"
#include "notebook/NotebookRules.h"
#include "service/APIError.h"
#include "support/ManualTimers.h"
#include "support/TestMain.h"
#include "viewkit/ErrorText.h"
#include "viewkit/Theme.h"

using namespace std::chrono_literals;
using State = NoteAutosave::State;

namespace {

// The save request of a note, answered here: with the next version, with a failure `status`, or
// held until `release()`.
class FakeSend {
public:
    // The returned function captures this object, and a pending reply reads its fields again after
    // waiting. The object must therefore stay at its address and outlive the savers and their open
    // requests.
    NoteAutosave::Send send()
    {
        return [this](qint64 version, NoteContent content) { return answer(version, std::move(content)); };
    }
    void release() { hold = false; }

    // Any value other than 200 makes the reply throw an APIError with this status and `message`.
    int status = 200;
    QString message = QStringLiteral("Someone else changed this note.");
    // Checked after each wait, so clearing it lets a held reply finish on its next wake-up, about
    // a millisecond later.
    bool hold = false;
    // The content of the requests in order of arrival, failed and held ones included.
    QList<NoteContent> sent;

private:
    QCoro::Task<Note> answer(qint64 version, NoteContent content)
    {
        // Recorded before the first wait, so a test can count requests right after the action that
        // sent them, without running the event loop.
        sent.append(content);
        // At least a turn of the event loop, as a reply takes; held ones until released.
        do
            co_await QCoro::sleepFor(hold ? 1ms : 0ms);
        while (hold);
        // Status and message are read when the reply is due, not when the request came in. A test
        // that changes them between two saves must first wait for the earlier reply.
        if (status != 200)
            throw APIError(status, QStringLiteral("X"), message);
        // The reply fills in just the id and the new version; title, body and items keep their
        // defaults. A request for version 3 is answered with version 4.
        Note editorNote;
        editorNote.id = QStringLiteral("note-1");
        editorNote.version = version + 1;
        co_return editorNote;
    }
};

// Builds the note as the server would have loaded it. Tests rely on the title "Trip" being there
// when they set none of their own.
Note editorNote(const QString &kind, const QList<NoteItem> &items = {}, const QString &body = {})
{
    Note loaded;
    loaded.id = QStringLiteral("note-1");
    loaded.kind = kind;
    loaded.title = QStringLiteral("Trip");
    loaded.body = body;
    loaded.items = items;
    loaded.version = 3;
    return loaded;
}

QList<NoteItem> numbered(int count)
{
    QList<NoteItem> items;
    for (int index = 0; index < count; ++index)
        items.append({QStringLiteral("line %1").arg(index), false});
    return items;
}

// An editor over a saver whose pause runs on hand-moved time.
class NoteEditorRig {
public:
    explicit NoteEditorRig(const Note &loaded)
    {
        saver = makeSaver(loaded);
        // The editor gets a plain pointer to the saver, so the saver must be made first. The
        // reload callback just counts; a test that wants the fetched note to arrive swaps the
        // saver itself.
        editor = std::make_unique<NoteEditor>(saver.get(), loaded.kind, [this] { ++reloads; });
        editor->resize(480, 600);
    }
    ~NoteEditorRig()
    {
        // A saver that goes with unsaved content still sends it; let that finish while the
        // server is here.
        editor.reset();
        // Releasing comes before the saver goes, as a held reply would otherwise keep looping. The
        // wait at the end runs the event loop so that open replies finish while their FakeSend
        // still exists.
        server.release();
        saver.reset();
        QTest::qWait(20);
    }

    // Savers made here share the rig's server and timers, so they must be gone before the rig is,
    // and their requests land in the same `sent` list.
    std::unique_ptr<NoteAutosave> makeSaver(const Note &loaded)
    {
        return std::make_unique<NoteAutosave>(loaded, NoteAutosave::notebookDelay, server.send(), &timers);
    }

    // Looks up a child by object name and type, giving null when there is none. Tests use that
    // null to show that a field is absent; `status()` and `shown()` need the child to exist.
    template <typename T>
    T *find(const QString &name) const
    {
        return editor->findChild<T *>(name);
    }
    QString status() const { return find<QLabel>(QStringLiteral("status"))->text(); }
    // Asks for isHidden() rather than isVisible(), because most tests do not show the editor, and
    // children of an unshown window count as not visible even when nothing has hidden them.
    bool shown(const QString &name) const { return !find<QWidget>(name)->isHidden(); }
    // Looks the rows up afresh on each call, so comparing two results shows whether the same
    // widgets are still in place.
    QList<QWidget *> rows() const { return editor->findChildren<QWidget *>(QStringLiteral("item")); }
    QWidget *row(int index) const { return rows().at(index); }
    QLineEdit *rowText(int index) const { return row(index)->findChild<QLineEdit *>(QStringLiteral("text")); }
    // Changes the title in the saver, not in the field, so it also exercises the way from the
    // saver back to the editor. Body and items are carried over unchanged.
    void typeTitle(const QString &title)
    {
        NoteContent content = saver->content();
        content.title = title;
        saver->setContent(content);
    }
    // Lets the pause run out and the request go.
    void pauseEnds() { timers.advance(NoteAutosave::notebookDelay); }

    // Declared ahead of the saver and the editor because members are destroyed in reverse order,
    // and the saver is built with pointers to the timers and the server.
    ManualTimers timers;
    FakeSend server;
    std::unique_ptr<NoteAutosave> saver;
    std::unique_ptr<NoteEditor> editor;
    int reloads = 0;
};

// Showing a message box makes the offscreen platform warn once about its size hints.
void expectMessageBox()
{
    // Each call covers one message, so it is needed before each box that is shown. Qt Test also
    // fails the test if the announced message does not come.
    QTest::ignoreMessage(QtWarningMsg, "This plugin does not support propagateSizeHints()");
}

// Matches the full button text and gives null when no button has it; the tests click the result
// without a check, so a changed label ends in a crash rather than a failed comparison.
QAbstractButton *boxButton(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *button : box->buttons())
        if (button->text() == text)
            return button;
    return nullptr;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in `_data` supplies the rows for its
// namesake. Each test builds its own rig or view, so none depends on what another left behind.
class TestNoteEditor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void statusFollowsTheSaver_data()
    {
        QTest::addColumn<int>("reply");  // 0: nothing typed; else the status of the save
        QTest::addColumn<bool>("held");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("saveNow");
        QTest::addColumn<bool>("banner");
        QTest::addColumn<bool>("error");
        QTest::newRow("saved") << 0 << false << "All changes saved" << false << false << false;
        // A reply of 200 that is not held means the pause is never run out, so the edit stays
        // unsent. The "saving" row differs by its hold, which makes the test end the pause and
        // leaves the request open.
        QTest::newRow("dirty") << 200 << false << "Unsaved changes" << true << false << false;
        QTest::newRow("saving") << 200 << true << "Saving…" << false << false << false;
        QTest::newRow("conflict") << 409 << false << "Not saved" << false << true << false;
        QTest::newRow("error") << 500 << false << "Not saved" << true << false << true;
    }
    void statusFollowsTheSaver()
    {
        QFETCH(int, reply);
        QFETCH(bool, held);
        NoteEditorRig rig(editorNote(QStringLiteral("text")));
        rig.server.status = reply;
        rig.server.hold = held;
        // Zero skips typing altogether. With 200 and no hold the title changes but time stands
        // still; with a failure status or a hold the pause ends and the request goes out.
        if (reply != 0) {
            rig.typeTitle(QStringLiteral("Trip to Oslo"));
            if (reply != 200 || held)
                rig.pauseEnds();
        }
        QFETCH(QString, status);
        // Polled because a failure shows up only after the reply has come through the event loop.
        // The checks below rely on that state having been reached.
        QTRY_COMPARE(rig.status(), status);
        QTEST(rig.shown(QStringLiteral("saveNow")), "saveNow");
        QTEST(rig.shown(QStringLiteral("conflict")), "banner");
        QTEST(rig.shown(QStringLiteral("error")), "error");
        // Both texts carry the server's message after either failure; only the visibility checked
        // above tells a conflict from another error.
        if (reply >= 400) {
            QCOMPARE(rig.find<QLabel>(QStringLiteral("conflictProblem"))->text(), rig.server.message);
            QCOMPARE(rig.find<ErrorText>(QStringLiteral("error"))->text(), rig.server.message);
        }
        // Ends the held request within the test and shows that the saver gets from saving to saved
        // without a further push.
        if (held) {
            rig.server.release();
            QTRY_COMPARE(rig.saver->state(), State::saved);
        }
    }

    void saveNowRetriesAtOnce()
    {
        NoteEditorRig rig(editorNote(QStringLiteral("text")));
        rig.server.status = 500;
        rig.server.message = QStringLiteral("The server failed.");
        rig.typeTitle(QStringLiteral("Trip to Oslo"));
        rig.pauseEnds();
        // The failed reply must be in before the status is set to 200, since the fake server reads
        // the status only when it answers.
        QTRY_COMPARE(rig.saver->state(), State::error);

        rig.server.status = 200;
        rig.find<QPushButton>(QStringLiteral("saveNow"))->click();
        // The first request came from the pause, the second from the click. Time was not moved in
        // between and the event loop has not run, so the button itself must send.
        QCOMPARE(rig.server.sent.size(), 2);
        QTRY_COMPARE(rig.status(), QStringLiteral("All changes saved"));
        QVERIFY(!rig.shown(QStringLiteral("saveNow")));
        QVERIFY(!rig.shown(QStringLiteral("error")));
        // No timer may be left that could send the same content once more.
        QVERIFY(rig.timers.pending().isEmpty());
    }

    void checklistSummary_data()
    {
        QTest::addColumn<QList<NoteItem>>("items");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<bool>("noItems");
        QTest::newRow("empty") << QList<NoteItem>() << "Checklist, 0 of 0 done" << true;
        // Blank items count neither as items nor as done, so a ticked blank line still gives 0 of
        // 0. The hint for an empty list stays hidden all the same, because it goes by the rows and
        // not by the count.
        QTest::newRow("all blank") << QList<NoteItem> {{"", false}, {"  ", true}} << "Checklist, 0 of 0 done" << false;
        // Of three items the blank one is left out, leaving Milk done and Eggs open: 1 of 2.
        QTest::newRow("mixed") << QList<NoteItem> {{"Milk", true}, {"", false}, {"Eggs", false}}
                               << "Checklist, 1 of 2 done" << false;
        QTest::newRow("trimmed") << QList<NoteItem> {{" \tbread ", true}} << "Checklist, 1 of 1 done" << false;
    }
    void checklistSummary()
    {
        QFETCH(QList<NoteItem>, items);
        NoteEditorRig rig(editorNote(QStringLiteral("checklist"), items));
        QTEST(rig.find<QLabel>(QStringLiteral("summary"))->text(), "summary");
        QTEST(rig.shown(QStringLiteral("noItems")), "noItems");
        // Blank lines stay editable rows.
        QCOMPARE(rig.rows().size(), items.size());
        for (int index = 0; index < items.size(); ++index) {
            QCOMPARE(rig.rowText(index)->text(), items[index].text);
            QCOMPARE(rig.rowText(index)->placeholderText(), QStringLiteral("Item %1").arg(index + 1));
            QCOMPARE(rig.rowText(index)->font().strikeOut(), items[index].done);
            const QString name = items[index].text.isEmpty() ? QStringLiteral("empty item") : items[index].text;
            QCOMPARE(rig.row(index)->findChild<QCheckBox *>()->accessibleName(), "Done: " + name);
            QCOMPARE(rig.row(index)->findChild<QToolButton *>()->accessibleName(), "Remove " + items[index].text);
            QCOMPARE(rig.row(index)->findChild<QToolButton *>()->property("symbol").toString(), QStringLiteral("xmark"));
        }
        // A checklist has no body field at all, rather than a hidden one.
        QVERIFY(!rig.find<QPlainTextEdit>(QStringLiteral("body")));
    }

    void adding_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("byReturn");
        QTest::addColumn<QString>("added");  // empty: nothing is added
        QTest::newRow("word, Add") << 2 << "  eggs\t" << false << "eggs";
        QTest::newRow("word, Return") << 2 << " eggs " << true << "eggs";
        QTest::newRow("blank, Add") << 2 << "   " << false << "";
        QTest::newRow("blank, Return") << 2 << " \t " << true << "";
        QTest::newRow("one below the limit") << 499 << "last" << true << "last";
        // Uses Return because the Add button is disabled at 500 items and its click would do
        // nothing. The key reaches the field regardless, so the limit has to hold there too.
        QTest::newRow("at the limit, Return") << 500 << "one more" << true << "";
    }
    void adding()
    {
        QFETCH(int, count);
        QFETCH(QString, typed);
        QFETCH(bool, byReturn);
        QFETCH(QString, added);
        NoteEditorRig rig(editorNote(QStringLiteral("checklist"), numbered(count)));
        auto *field = rig.find<QLineEdit>(QStringLiteral("newItem"));
        auto *add = rig.find<QPushButton>(QStringLiteral("add"));
        QCOMPARE(add->isEnabled(), count < NotebookRules::checklistLimit);
        // Kept as widget pointers, so the later comparison fails if adding rebuilds the rows, even
        // when the new ones look the same.
        const QList<QWidget *> before = rig.rows();
        QSignalSpy writes(rig.saver.get(), &NoteAutosave::contentChanged);

        field->setText(typed);
        if (byReturn)
            QTest::keyClick(field, Qt::Key_Return);
        else
            add->click();

        const QList<NoteItem> items = rig.saver->content().items;
        // A refused entry must cause no write and must leave the typed text exactly as it was,
        // spaces included, so that the user loses nothing.
        if (added.isEmpty()) {
            QCOMPARE(writes.size(), 0);
            QCOMPARE(items.size(), count);
            QCOMPARE(field->text(), typed);
            return;
        }
        QCOMPARE(writes.size(), 1);
        QCOMPARE(items.size(), count + 1);
        QCOMPARE(items.last(), (NoteItem {added, false}));
        QCOMPARE(field->text(), QString());
        // The rows already there stay; one more joins them.
        QCOMPARE(rig.rows().mid(0, count), before);
        QCOMPARE(rig.rowText(count)->text(), added);
        // Going from 499 to 500 items must disable the button at once, while going from 2 to 3
        // leaves it enabled.
        QCOMPARE(add->isEnabled(), count + 1 < NotebookRules::checklistLimit);
    }

    // A box's frame is drawn from its window colour; on a dark window it takes a visible one,
    // also when the appearance changes while the note is open.
    void checkBoxesShowTheirFrame()
    {
        NoteEditorRig rig(editorNote(QStringLiteral("checklist"), {{"a", false}}));
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(0x1e, 0x1e, 0x1e));
        dark.setColor(QPalette::WindowText, QColor(0xf0, 0xf0, 0xf0));
        // Reads the palette of the first row's box on each call, so the same lambda serves before
        // and after each change of appearance.
        const auto frame = [&] { return rig.row(0)->findChild<QCheckBox *>()->palette().color(QPalette::Window); };
        // The test needs a light palette to start from, as the plain window colour is expected for
        // the frame only there.
        QVERIFY(!Theme::isDark(rig.editor->palette()));
        QCOMPARE(frame(), rig.editor->palette().color(QPalette::Window));
        rig.editor->setPalette(dark);
        QCOMPARE(frame(), Theme::secondaryText(dark));
        // The dark window has a lightness of 0x1e, so a frame above 0x60 stands out clearly from
        // it.
        QVERIFY(frame().lightness() > 0x60);
        // Going back to the default palette checks that the visible frame colour does not stick
        // after a dark spell.
        rig.editor->setPalette(QPalette());
        QCOMPARE(frame(), rig.editor->palette().color(QPalette::Window));
    }

    void removingRenumbers()
    {
        NoteEditorRig rig(editorNote(QStringLiteral("checklist"), {{"a", true}, {"b", false}, {"c", false}}));
        QSignalSpy writes(rig.saver.get(), &NoteAutosave::contentChanged);
        // Removes the ticked first item, so that "b" moves from index 1 to 0. Its placeholder must
        // change from "Item 2" to "Item 1", and it must not take over the strike-out of the
        // removed row.
        rig.row(0)->findChild<QToolButton *>()->click();
        QCOMPARE(writes.size(), 1);
        QCOMPARE(rig.saver->content().items, (QList<NoteItem> {{"b", false}, {"c", false}}));
        // Polled because the removed row's widget may last until the event loop runs; the saver's
        // content is already right before that.
        QTRY_COMPARE(rig.rows().size(), 2);
        QCOMPARE(rig.rowText(0)->text(), QStringLiteral("b"));
        QCOMPARE(rig.rowText(0)->placeholderText(), QStringLiteral("Item 1"));
        QCOMPARE(rig.rowText(1)->placeholderText(), QStringLiteral("Item 2"));
        QVERIFY(!rig.rowText(0)->font().strikeOut());
        QCOMPARE(rig.row(0)->findChild<QCheckBox *>()->accessibleName(), QStringLiteral("Done: b"));
        QCOMPARE(rig.status(), QStringLiteral("Unsaved changes"));
    }

    void eachKeystrokeIsOneWrite()
    {
        // The text note also carries an item, which the editor does not show. It must survive the
        // edits, as the comparison of the whole content checks at the end.
        NoteEditorRig rig(editorNote(QStringLiteral("text"), {{"kept", false}}, QStringLiteral("Pack")));
        rig.editor->show();
        auto *title = rig.find<QPlainTextEdit>(QStringLiteral("title"));
        auto *body = rig.find<QPlainTextEdit>(QStringLiteral("body"));
        QVERIFY(!rig.find<QLineEdit>(QStringLiteral("newItem")));
        QCOMPARE(title->toPlainText(), QStringLiteral("Trip"));
        QCOMPARE(body->toPlainText(), QStringLiteral("Pack"));
        QCOMPARE(body->accessibleName(), QStringLiteral("Note"));
        QSignalSpy writes(rig.saver.get(), &NoteAutosave::contentChanged);

        body->moveCursor(QTextCursor::End);
        QTest::keyClick(body, Qt::Key_S);
        QCOMPARE(writes.size(), 1);
        QCOMPARE(rig.saver->content().body, QStringLiteral("Packs"));
        title->moveCursor(QTextCursor::End);
        QTest::keyClick(title, Qt::Key_S);
        // Return does not break a title.
        QTest::keyClick(title, Qt::Key_Return);
        // One write for the body and one for the title; the swallowed Return adds none.
        QCOMPARE(writes.size(), 2);
        QCOMPARE(rig.saver->content(), (NoteContent {"Trips", "Packs", {{"kept", false}}}));
        QCOMPARE(rig.status(), QStringLiteral("Unsaved changes"));
        // The writes restart the one pause; nothing has gone out yet.
        QCOMPARE(rig.timers.pending().size(), 1);
        QVERIFY(rig.server.sent.isEmpty());
    }

    void titleGrowsUpToFourLines()
    {
        NoteEditorRig rig(editorNote(QStringLiteral("text")));
        auto *title = rig.find<QPlainTextEdit>(QStringLiteral("title"));
        QList<int> heights;
        // The texts go in through the saver because Return typed into the field makes no new line.
        // They have one, two, four and six lines.
        for (const char *text : {"One", "One\nTwo", "1\n2\n3\n4", "1\n2\n3\n4\n5\n6"}) {
            rig.typeTitle(QString::fromUtf8(text));
            heights.append(title->height());
        }
        QVERIFY(heights[0] < heights[1]);
        QVERIFY(heights[1] < heights[2]);
        // Six lines take the same height as four, so the growth stops there.
        QCOMPARE(heights[3], heights[2]);
        // Rules out a limit reached too early: four lines must be more than three times as high as
        // one, margins included.
        QVERIFY(heights[2] > 3 * heights[0]);
    }

    void checklistEditsStayInPlace()
    {
        NoteEditorRig rig(editorNote(QStringLiteral("checklist"), numbered(500)));
        rig.editor->show();
        const QList<QWidget *> rows = rig.rows();
        QLineEdit *field = rig.rowText(250);
        field->setFocus();
        field->setCursorPosition(2);
        QSignalSpy writes(rig.saver.get(), &NoteAutosave::contentChanged);

        QTest::keyClick(field, Qt::Key_X);
        QCOMPARE(writes.size(), 1);
        QCOMPARE(rig.saver->content().items[250].text, QStringLiteral("lixne 250"));
        rig.row(250)->findChild<QCheckBox *>()->click();
        QCOMPARE(writes.size(), 2);
        QVERIFY(rig.saver->content().items[250].done);
        QVERIFY(field->font().strikeOut());
        // Neither typing nor ticking may rebuild the rows. A new set of widgets would drop the
        // focus and the caret, and `field` would no longer be the row in use.
        QCOMPARE(rig.rows(), rows);
        QCOMPARE(field->cursorPosition(), 3);
    }

    void contentFromOutsideKeepsTheCaret()
    {
        NoteEditorRig rig(editorNote(QStringLiteral("text"), {}, QStringLiteral("Hello world")));
        auto *body = rig.find<QPlainTextEdit>(QStringLiteral("body"));
        QTextCursor cursor = body->textCursor();
        // Right after "Hello", which is where the new text differs from the old, so the caret
        // should still be at 5 afterwards.
        cursor.setPosition(5);
        body->setTextCursor(cursor);
        QSignalSpy writes(rig.saver.get(), &NoteAutosave::contentChanged);

        NoteContent content = rig.saver->content();
        content.body = QStringLiteral("Hello brave world");
        rig.saver->setContent(content);
        QCOMPARE(body->toPlainText(), content.body);
        QCOMPARE(body->textCursor().position(), 5);
        // Filling the field is not an edit of its own.
        QCOMPARE(writes.size(), 1);
    }

    void loadingTheirVersion()
    {
        NoteEditorRig rig(editorNote(QStringLiteral("checklist"), {{"mine", false}}));
        rig.server.status = 409;
        rig.typeTitle(QStringLiteral("Mine"));
        rig.pauseEnds();
        QTRY_VERIFY(rig.shown(QStringLiteral("conflict")));
        auto *load = rig.find<QPushButton>(QStringLiteral("loadTheirs"));

        expectMessageBox();
        load->click();
        // The test goes on while the question is open, so click() must return without waiting for
        // an answer.
        QMessageBox *question = rig.editor->reloadQuestion();
        QVERIFY(question && question->isVisible());
        QCOMPARE(question->text(), QStringLiteral("Load the latest version?"));
        QCOMPARE(question->informativeText(),
                 QStringLiteral("Your unsaved changes here are discarded. Copy anything you want to keep first."));
        boxButton(question, QStringLiteral("Cancel"))->click();
        // Gives a wrongly started reload time to show up before the count is checked.
        QTest::qWait(10);
        QCOMPARE(rig.reloads, 0);

        expectMessageBox();
        load->click();
        QAbstractButton *discard = boxButton(rig.editor->reloadQuestion(), QStringLiteral("Discard my changes"));
        QCOMPARE(rig.editor->reloadQuestion()->buttonRole(discard), QMessageBox::DestructiveRole);
        discard->click();
        QTRY_COMPARE(rig.reloads, 1);
        // Accepts either outcome after the answer: the box is gone, or it still exists but is
        // hidden.
        QVERIFY(!rig.editor->reloadQuestion() || !rig.editor->reloadQuestion()->isVisible());

        // The host hands over a saver for the fetched note; the old one goes.
        Note theirs = editorNote(QStringLiteral("checklist"), {{"theirs", true}, {"too", false}});
        theirs.title = QStringLiteral("Their trip");
        // The old saver is kept alive in `old` until the editor has been given the new one.
        // Assigning straight to `rig.saver` would destroy it while the editor still points to it.
        std::unique_ptr<NoteAutosave> old = std::exchange(rig.saver, rig.makeSaver(theirs));
        rig.editor->setSaver(rig.saver.get());
        old.reset();
        QCOMPARE(rig.editor->saver(), rig.saver.get());
        QCOMPARE(rig.status(), QStringLiteral("All changes saved"));
        QVERIFY(!rig.shown(QStringLiteral("conflict")));
        QCOMPARE(rig.find<QPlainTextEdit>(QStringLiteral("title"))->toPlainText(), QStringLiteral("Their trip"));
        QCOMPARE(rig.rows().size(), 2);
        QCOMPARE(rig.find<QLabel>(QStringLiteral("summary"))->text(), QStringLiteral("Checklist, 1 of 2 done"));

        rig.server.status = 200;
        rig.find<QLineEdit>(QStringLiteral("newItem"))->setText(QStringLiteral("three"));
        // The added item must reach the new saver: two fetched items and this one make three.
        rig.find<QPushButton>(QStringLiteral("add"))->click();
        QCOMPARE(rig.saver->content().items.size(), 3);
        QCOMPARE(rig.status(), QStringLiteral("Unsaved changes"));
    }

    void followsOnlyTheCurrentSaver()
    {
        NoteEditorRig rig(editorNote(QStringLiteral("text"), {}, QStringLiteral("old")));
        std::unique_ptr<NoteAutosave> fresh = rig.makeSaver(editorNote(QStringLiteral("text"), {}, QStringLiteral("new")));
        rig.editor->setSaver(fresh.get());
        auto *body = rig.find<QPlainTextEdit>(QStringLiteral("body"));
        QCOMPARE(body->toPlainText(), QStringLiteral("new"));

        // `rig.saver` is the old saver here, as the fresh one is held apart. Its change must touch
        // neither the status nor the title on screen, which keeps the "Trip" both notes were
        // loaded with.
        rig.typeTitle(QStringLiteral("Changed on the old one"));
        QCOMPARE(rig.status(), QStringLiteral("All changes saved"));
        QCOMPARE(rig.find<QPlainTextEdit>(QStringLiteral("title"))->toPlainText(), QStringLiteral("Trip"));
        body->moveCursor(QTextCursor::End);
        QTest::keyClick(body, Qt::Key_S);
        QCOMPARE(fresh->content().body, QStringLiteral("news"));
        // Typing went to the fresh saver alone; the old one keeps its body.
        QCOMPARE(rig.saver->content().body, QStringLiteral("old"));
    }

    void readOnlyNote_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shownTitle");
        QTest::newRow("untitled checklist") << "checklist" << "" << "Untitled";
        // Only an empty title is replaced by "Untitled"; one made of spaces is shown as it is.
        QTest::newRow("spaces kept") << "checklist" << "  " << "  ";
        QTest::newRow("text") << "text" << "Plan" << "Plan";
    }
    void readOnlyNote()
    {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        Note shown = editorNote(kind, {{"Milk", true}, {"", false}, {"Eggs", false}}, QStringLiteral("Some words"));
        shown.title = title;
        ReadOnlyNote view(shown);
        auto *titleLabel = view.findChild<QLabel *>(QStringLiteral("title"));
        QTEST(titleLabel->text(), "shownTitle");
        QVERIFY(titleLabel->textInteractionFlags() & Qt::TextSelectableByMouse);
        const QList<QWidget *> rows = view.findChildren<QWidget *>(QStringLiteral("item"));
        auto *body = view.findChild<QLabel *>(QStringLiteral("body"));
        // For a text note the items are ignored and the body is shown in a selectable label; for a
        // checklist there is no body label.
        if (kind != QLatin1String("checklist")) {
            QVERIFY(rows.isEmpty());
            QCOMPARE(body->text(), QStringLiteral("Some words"));
            QVERIFY(body->textInteractionFlags() & Qt::TextSelectableByMouse);
            return;
        }
        QVERIFY(!body);
        // A blank item still gets a row here and is named "Not done: " with nothing after it.
        const QStringList names {"Done: Milk", "Not done: ", "Not done: Eggs"};
        const QStringList symbols {"checkmark.square", "square", "square"};
        QCOMPARE(rows.size(), 3);
        for (int index = 0; index < 3; ++index) {
            QCOMPARE(rows[index]->accessibleName(), names[index]);
            // An empty name matches any child, so this takes the row's first direct child, which
            // must be the one with the symbol.
            QCOMPARE(rows[index]->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly)->property("symbol"),
                     symbols[index]);
            QCOMPARE(rows[index]->findChild<QLabel *>()->font().strikeOut(), index == 0);
        }

        shown.items = {{"Bread", false}};
        view.setNote(shown);
        // Checked without polling, so setNote() must have removed the three old rows by the time
        // it returns.
        QCOMPARE(view.findChildren<QWidget *>(QStringLiteral("item")).size(), 1);
    }
};

// The test class is declared in a source file, so its moc output has to be included after the
// class.
IVRA_TEST(TestNoteEditor)
#include "tst_noteeditor.moc"
