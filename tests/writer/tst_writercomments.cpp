// The comments panel: which comments it lists for a selection and the resolved toggle, who may
// comment by access, the draft's character limit, adding (trimmed, to the block selected when it
// was sent, after the workspace's save), and resolving and reopening, with their failures.
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "WriterFixtures.h"
#include "WriterPanelRig.h"
#include "service/Graphemes.h"
#include "support/TestMain.h"
#include "viewkit/ErrorText.h"
#include "writer/WriterCommentsPanel.h"

using namespace WriterFixtures;
using namespace WriterPanelTests;

namespace {

// The result depends on the arguments alone, so a comment built twice compares equal. `resolvedBy`
// is filled in only for a resolved comment.
WriterComment commentOn(const QString &id, const QString &blockId, bool resolved = false)
{
    WriterComment comment;
    comment.id = id;
    comment.blockId = blockId;
    comment.body = QStringLiteral("Body of ") + id;
    comment.author = {QStringLiteral("u2"), QStringLiteral("Grace")};
    comment.createdAt = at(10);
    comment.resolved = resolved;
    if (resolved)
        comment.resolvedBy = QStringLiteral("Ada");
    return comment;
}

// Intro (b1) and Goals (b2); c1 and c3 are on b1, c2 on b2, c4 on a block that was deleted; c3 is
// resolved.
struct CommentsRig : PanelRig {
    // The panel writes through the bindings, which count. A test that sets `value` directly adds
    // nothing to `writes` and does not tell the panel, so it has to call `refresh` if the panel
    // already exists.
    Held<QList<WriterComment>> comments;
    Held<std::optional<QString>> target;
    // The spaces around "Intro text" are deliberate: the panel's labels are expected to show the
    // text without them.
    QList<WriterBlock> blocks {para(QStringLiteral("b1"), {run(QStringLiteral("  Intro text "))}),
                               heading(QStringLiteral("b2"), 2, {run(QStringLiteral("Goals"))})};
    int beforeCalls = 0;
    // What the step before sending reports: false stops the comment from being sent.
    bool beforeAnswer = true;
    // Null until `make` runs, and the helpers below use it unchecked. The rig's window becomes its
    // parent in `host` and deletes it.
    WriterCommentsPanel *panel = nullptr;

    CommentsRig()
    {
        // Tests reach into this list by index, so the order counts: c2 is at 1 and the resolved c3
        // at 2.
        comments.value = {commentOn("c1", "b1"), commentOn("c2", "b2"), commentOn("c3", "b1", true),
                          commentOn("c4", "gone")};
    }

    QCoro::Task<bool> before()
    {
        ++beforeCalls;
        co_return beforeAnswer;
    }

    // Call this before the other helpers. The selection is set first, so the panel is built with
    // it already in place. Blocks are handed over as a function and so can be read afresh at each
    // use.
    WriterCommentsPanel &make(bool canComment = true, std::optional<QString> selected = std::nullopt)
    {
        target.value = std::move(selected);
        panel = host(new WriterCommentsPanel(
            store, docId, [this] { return blocks; }, comments.binding(), target.binding(), canComment,
            [this] { return before(); }));
        return *panel;
    }

    // Finds the rows by object name and returns their ids in the order of the widget tree. A
    // replaced row that was still a child of the panel would be listed too, so the tests also
    // require old rows to be gone at once.
    QStringList rowIds() const
    {
        QStringList ids;
        for (QWidget *row : panel->findChildren<QWidget *>(QStringLiteral("comment")))
            ids.append(row->property("commentId").toString());
        return ids;
    }
    QWidget *row(const QString &id) const
    {
        for (QWidget *row : panel->findChildren<QWidget *>(QStringLiteral("comment")))
            if (row->property("commentId").toString() == id)
                return row;
        return nullptr;
    }
    // `isVisibleTo` asks about visibility relative to the panel, so the answer does not depend on
    // the window being on screen. A widget that does not exist counts as not shown.
    bool shown(const char *name) const
    {
        auto *widget = panel->findChild<QWidget *>(QLatin1String(name));
        return widget && widget->isVisibleTo(panel);
    }
    // Counts the resolve and reopen buttons over the listed rows; a reader who may not comment
    // should have none.
    int flipButtons() const
    {
        int count = 0;
        for (QWidget *row : panel->findChildren<QWidget *>(QStringLiteral("comment")))
            count += int(row->findChildren<QPushButton *>(QStringLiteral("flip")).size());
        return count;
    }
    QPushButton *send() const { return panel->findChild<QPushButton *>(QStringLiteral("send")); }
};

HTTPReply answerComment(const WriterComment &comment)
{
    return answerWithRecord(comment);
}

} // namespace

class TestWriterComments : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listsBySelection_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("showResolved");
        QTest::addColumn<QStringList>("listed");
        // An empty target stands for no selection. c4 is listed although its block is gone, so
        // that comments on deleted text stay reachable.
        QTest::newRow("every block, open only") << QString() << false << QStringList {"c1", "c2", "c4"};
        QTest::newRow("every block, resolved too") << QString() << true << QStringList {"c1", "c2", "c3", "c4"};
        QTest::newRow("one block, open only") << "b1" << false << QStringList {"c1"};
        QTest::newRow("one block, resolved too") << "b1" << true << QStringList {"c1", "c3"};
        // No block has the id "b9", so this row also covers a selection whose text can no longer
        // be found.
        QTest::newRow("a block without comments") << "b9" << true << QStringList();
    }

    void listsBySelection()
    {
        QFETCH(QString, target);
        QFETCH(bool, showResolved);
        QFETCH(QStringList, listed);
        CommentsRig rig;
        const std::optional<QString> selected = target.isEmpty() ? std::nullopt : std::optional<QString>(target);
        WriterCommentsPanel &panel = rig.make(true, selected);
        panel.setShowResolved(showResolved);
        QCOMPARE(rig.rowIds(), listed);
        // The count is the whole document's, whatever block is selected.
        auto *toggle = panel.findChild<QPushButton *>(QStringLiteral("resolvedToggle"));
        QCOMPARE(toggle->text(), showResolved ? QStringLiteral("Hide resolved comments")
                                              : QStringLiteral("Show resolved comments (1)"));
        QCOMPARE(rig.shown("empty"), listed.isEmpty());
        if (listed.isEmpty())
            QCOMPARE(panel.findChild<QLabel *>(QStringLiteral("empty"))->text(),
                     selected ? QStringLiteral("No open comments on this block.") : QStringLiteral("No open comments."));
        // The selection part and the hint exclude each other: one is for a chosen block, the other
        // for none.
        QCOMPARE(rig.shown("selection"), selected.has_value());
        QCOMPARE(rig.shown("hint"), !selected);
        if (selected)
            QCOMPARE(panel.findChild<QLabel *>(QStringLiteral("on"))->text(),
                     target == "b1" ? QStringLiteral("On: Intro text") : QStringLiteral("On: Removed text"));
    }

    void everyBlockRowsNarrowTheSelection()
    {
        CommentsRig rig;
        WriterCommentsPanel &panel = rig.make();
        // Looks the row up again on each call, because a change of selection may replace the rows
        // and leave an old pointer dangling.
        auto link = [&rig](const QString &id) { return rig.row(id)->findChild<QLabel *>(QStringLiteral("onBlock")); };
        QVERIFY(link("c1")->text().contains(QStringLiteral("On: Intro text")));
        QVERIFY(link("c2")->text().contains(QStringLiteral("On: Goals")));
        QVERIFY(link("c4")->text().contains(QStringLiteral("On: Removed text")));

        // Emits the label's signal directly instead of clicking on the link in its text; the
        // argument is the link's target, here the block's id.
        Q_EMIT link("c2")->linkActivated(QStringLiteral("b2"));
        QCOMPARE(rig.target.value, std::optional<QString>(QStringLiteral("b2")));
        QCOMPARE(rig.rowIds(), QStringList {"c2"});
        // Narrowed, rows carry no block link; "Show comments on every block" widens again.
        QVERIFY(!rig.row("c2")->findChild<QLabel *>(QStringLiteral("onBlock")));
        panel.findChild<QPushButton *>(QStringLiteral("everyBlock"))->click();
        QCOMPARE(rig.target.value, std::nullopt);
        // The outer parentheses are needed: the preprocessor would otherwise split the macro's
        // arguments at the commas inside the braces.
        QCOMPARE(rig.rowIds(), (QStringList {"c1", "c2", "c4"}));
    }

    void noResolvedToggleWithoutResolvedComments()
    {
        CommentsRig rig;
        // Index 2 is c3, the one resolved comment. It goes before `make`, so the panel never sees
        // it.
        rig.comments.value.removeAt(2);
        rig.make();
        QVERIFY(!rig.shown("resolvedToggle"));
    }

    void commentingFollowsAccess_data()
    {
        QTest::addColumn<QString>("access");
        QTest::addColumn<bool>("comments");
        QTest::addColumn<bool>("edits");
        QTest::addColumn<bool>("shares");
        QTest::newRow("owner") << "owner" << true << true << true;
        QTest::newRow("edit") << "edit" << true << true << false;
        QTest::newRow("comment") << "comment" << true << false << false;
        QTest::newRow("view") << "view" << false << false << false;
        // Access is matched exactly. A word the panel does not know, or "Owner" with a capital,
        // grants nothing instead of falling back to some access.
        QTest::newRow("unknown text") << "admin" << false << false << false;
        QTest::newRow("other case") << "Owner" << false << false << false;
        QTest::newRow("empty") << "" << false << false << false;
    }

    void commentingFollowsAccess()
    {
        QFETCH(QString, access);
        QFETCH(bool, comments);
        QFETCH(bool, edits);
        QFETCH(bool, shares);
        QCOMPARE(WriterPanelAccess::canComment(access), comments);
        QCOMPARE(WriterPanelAccess::canEdit(access), edits);
        QCOMPARE(WriterPanelAccess::canShare(access), shares);

        CommentsRig rig;
        rig.make(WriterPanelAccess::canComment(access), QStringLiteral("b1"));
        rig.panel->setShowResolved(true);
        QCOMPARE(rig.shown("composer"), comments);
        QCOMPARE(rig.shown("readOnly"), !comments);
        // With b1 selected and resolved comments shown, the rows are c1 and c3, each with one
        // button, hence 2.
        QCOMPARE(rig.flipButtons(), comments ? 2 : 0);
        // Without commenting, filtering still works.
        QCOMPARE(rig.rowIds(), (QStringList {"c1", "c3"}));
    }

    void draftKeepsTheFirst2000Characters()
    {
        CommentsRig rig;
        WriterCommentsPanel &panel = rig.make(true, QStringLiteral("b1"));
        auto *editor = panel.findChild<QPlainTextEdit *>(QStringLiteral("draft"));
        // 2,500 characters of two UTF-16 units each (a letter and its accent), pasted at once.
        QString pasted;
        for (int i = 0; i < 2500; ++i)
            pasted += QStringLiteral("e\u0301");
        // Inserted in one step, so the limit has to cut a long text down and not merely refuse
        // single keys.
        editor->insertPlainText(pasted);
        QCOMPARE(Graphemes::count(panel.draft()), WriterCommentsPanel::limit);
        // 5,000 units go in and 2,000 characters of two units stay, which makes 4,000. A limit
        // counted in UTF-16 units would have kept only 1,000 characters.
        QCOMPARE(panel.draft().size(), 4000);
        // The editor has to be cut back together with the draft, or the user would see text that
        // is not going to be sent.
        QCOMPARE(editor->toPlainText(), panel.draft());
        // Typing at the limit adds nothing.
        QTest::keyClicks(editor, QStringLiteral("x"));
        QCOMPARE(panel.draft().size(), 4000);
    }

    void blankDraftIsNotSent()
    {
        CommentsRig rig;
        WriterCommentsPanel &panel = rig.make(true, QStringLiteral("b1"));
        panel.setDraft(QStringLiteral("  \n\t \n"));
        QVERIFY(!rig.send()->isEnabled());
        // Called directly because the disabled button would hide whether `submit` itself checks
        // for a blank draft.
        TestSupport::awaitTask(panel.submit());
        // The check comes before the workspace's save, so a blank draft does not even trigger
        // that.
        QCOMPARE(rig.beforeCalls, 0);
        QVERIFY(rig.transport->requests.isEmpty());
        panel.setDraft(QStringLiteral(" a "));
        QVERIFY(rig.send()->isEnabled());
    }

    void addsTrimmedToTheBlockSelectedWhenSent()
    {
        CommentsRig rig;
        WriterCommentsPanel &panel = rig.make(true, QStringLiteral("b1"));
        // The handler refers to this local, so the test has to wait for the reply before it
        // returns.
        WriterComment created = commentOn("c9", "b1");
        created.body = QStringLiteral("Looks good");
        // The held reply leaves the comment under way, which gives the test time to look at the
        // busy state and to change the selection.
        rig.transport->hold = [](const HTTPRequest &) { return true; };
        rig.transport->handler = [&created](const HTTPRequest &) { return answerComment(created); };
        panel.setDraft(QStringLiteral("  Looks good \n"));
        rig.send()->click();
        QTRY_COMPARE(rig.transport->held(), 1);
        QVERIFY(panel.busy());
        QVERIFY(!rig.send()->isEnabled());
        QCOMPARE(rig.beforeCalls, 1);

        // Another block is selected while the comment is on its way.
        rig.target.value = QStringLiteral("b2");
        // The selection was set behind the panel's back, so the panel has to be told to read it
        // again.
        panel.refresh();
        rig.transport->release();
        QTRY_VERIFY(!panel.busy());

        const QList<HTTPRequest> posts = rig.sent("POST", QStringLiteral("/writer/documents/doc-1/comments"));
        QCOMPARE(posts.size(), 1);
        // The block is the one selected at the time of sending, b1, although b2 is selected by the
        // time the reply comes; the text goes out trimmed.
        QCOMPARE(sentObject(posts[0]), (QJsonObject {{"blockId", "b1"}, {"body", "Looks good"}}));
        QCOMPARE(rig.comments.value.size(), 5);
        // The server's record is what gets appended, with its id, author and time, and not
        // something built from the draft.
        QCOMPARE(rig.comments.value.last(), created);
        QCOMPARE(panel.draft(), QString());
        QCOMPARE(panel.findChild<QPlainTextEdit *>(QStringLiteral("draft"))->toPlainText(), QString());
        QCOMPARE(panel.problem(), std::nullopt);
    }

    void aRefusedSaveFirstSendsNothing()
    {
        CommentsRig rig;
        WriterCommentsPanel &panel = rig.make(true, QStringLiteral("b1"));
        rig.beforeAnswer = false;
        panel.setDraft(QStringLiteral("Later"));
        TestSupport::awaitTask(panel.submit());
        QCOMPARE(rig.beforeCalls, 1);
        QVERIFY(rig.transport->requests.isEmpty());
        QCOMPARE(panel.draft(), QStringLiteral("Later"));
        // The panel shows no message of its own when the save beforehand is refused. It keeps the
        // draft and becomes ready again, so the user can send once more.
        QCOMPARE(panel.problem(), std::nullopt);
        QVERIFY(!panel.busy());
        QVERIFY(rig.send()->isEnabled());
    }

    void aFailedAddKeepsTheDraft()
    {
        CommentsRig rig;
        WriterCommentsPanel &panel = rig.make(true, QStringLiteral("b1"));
        rig.transport->handler = [](const HTTPRequest &) {
            return refusedWith(422, QStringLiteral("That part of the document is no longer there."));
        };
        panel.setDraft(QStringLiteral("Hello"));
        TestSupport::awaitTask(panel.submit());
        QCOMPARE(panel.problem(), std::optional<QString>(QStringLiteral("That part of the document is no longer there.")));
        QVERIFY(rig.shown("problem"));
        QCOMPARE(panel.findChild<ErrorText *>(QStringLiteral("problem"))->text(), *panel.problem());
        QCOMPARE(panel.draft(), QStringLiteral("Hello"));
        // Nothing is written to the list before the server accepts, so a failure has nothing to
        // undo.
        QCOMPARE(rig.comments.writes, 0);
        QVERIFY(rig.send()->isEnabled());
        // The next add that passes its checks clears the message.
        rig.transport->handler = [](const HTTPRequest &) { return answerComment(commentOn("c9", "b1")); };
        TestSupport::awaitTask(panel.submit());
        QCOMPARE(panel.problem(), std::nullopt);
    }

    void resolvesAndReopensInPlace()
    {
        CommentsRig rig;
        WriterCommentsPanel &panel = rig.make();
        // Answers like a server that does what it is asked: the id is the last segment of the path
        // and the resolved state comes from the body. The block is b1 whatever the comment.
        rig.transport->handler = [](const HTTPRequest &request) {
            const bool resolved = sentObject(request).value("resolved").toBool();
            const QString id = request.url.path().section('/', -1);
            return answerComment(commentOn(id, QStringLiteral("b1"), resolved));
        };
        rig.row(QStringLiteral("c1"))->findChild<QPushButton *>(QStringLiteral("flip"))->click();
        // The click returns before the reply is in; the first counted write shows that the panel
        // has handled it.
        QTRY_COMPARE(rig.comments.writes, 1);
        QList<HTTPRequest> patches = rig.sent("PATCH", QStringLiteral("/writer/documents/doc-1/comments/c1"));
        QCOMPARE(patches.size(), 1);
        QCOMPARE(sentObject(patches[0]), (QJsonObject {{"resolved", true}}));
        // Replaced where it was; resolved comments leave the list at once.
        QCOMPARE(rig.comments.value[0].id, QStringLiteral("c1"));
        QVERIFY(rig.comments.value[0].resolved);
        // c1 now counts as resolved and drops out with c3, so the toggle's count goes from 1 to 2.
        QCOMPARE(rig.rowIds(), (QStringList {"c2", "c4"}));
        QCOMPARE(panel.findChild<QPushButton *>(QStringLiteral("resolvedToggle"))->text(),
                 QStringLiteral("Show resolved comments (2)"));

        panel.setShowResolved(true);
        // Fetched only after the toggle, since c3 has no row while resolved comments are hidden.
        QWidget *resolvedRow = rig.row(QStringLiteral("c3"));
        QVERIFY(resolvedRow->findChild<QWidget *>(QStringLiteral("resolvedTag")));
        QCOMPARE(resolvedRow->findChild<QLabel *>(QStringLiteral("resolvedBy"))->text(), QStringLiteral("Resolved by Ada"));
        auto *reopen = resolvedRow->findChild<QPushButton *>(QStringLiteral("flip"));
        QCOMPARE(reopen->text(), QStringLiteral("Reopen"));
        reopen->click();
        QTRY_COMPARE(rig.comments.writes, 2);
        patches = rig.sent("PATCH", QStringLiteral("/comments/c3"));
        // `value(0)` gives an empty request if none was sent, so the comparison fails cleanly
        // where an index would stop the whole run.
        QCOMPARE(sentObject(patches.value(0)), (QJsonObject {{"resolved", false}}));
        // c3 is still at index 2 and the list still has four entries: the reply replaces the
        // comment and is not appended.
        QVERIFY(!rig.comments.value[2].resolved);
        QCOMPARE(rig.comments.value.size(), 4);
    }

    void resolveFailuresAndStrayReplies()
    {
        CommentsRig rig;
        WriterCommentsPanel &panel = rig.make();
        rig.transport->handler = [](const HTTPRequest &) { return refusedWith(404, QStringLiteral("The comment was not found.")); };
        // Index 1 is c2. Calling `resolve` directly gives a task to wait for, which a click on the
        // button would not.
        TestSupport::awaitTask(panel.resolve(rig.comments.value[1]));
        QCOMPARE(panel.problem(), std::optional<QString>(QStringLiteral("The comment was not found.")));
        QCOMPARE(rig.comments.writes, 0);

        // A reply for a comment no longer in the list changes nothing; starting clears the message.
        rig.transport->handler = [](const HTTPRequest &) { return answerComment(commentOn("c7", "b1", true)); };
        // c7 was never in the list, as if it had been removed while the request was on its way.
        // The reply matches no entry, so it must be neither appended nor written, and the zero
        // count shows that not even an unchanged list goes through the binding.
        TestSupport::awaitTask(panel.resolve(commentOn("c7", "b1")));
        QCOMPARE(panel.problem(), std::nullopt);
        QCOMPARE(rig.comments.writes, 0);
    }
};

// As the class is declared in this .cpp, its .moc has to follow it here.
IVRA_TEST(TestWriterComments)
#include "tst_writercomments.moc"
