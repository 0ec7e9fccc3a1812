// The document workspace over a fake server: what each access allows, the save state in the
// status line and the banners, the title's limit, the way back that saves first, the conflict's
// copy and a reload that fails, the comment counts and the restore notice.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "WriterFixtures.h"
#include "WriterScreenRig.h"
#include "WriterShots.h"
#include "support/TestMain.h"
#include "support/Wait.h"
#include "viewkit/ErrorText.h"
#include "writer/WriterCommentBubble.h"
#include "writer/WriterCommentsPanel.h"
#include "writer/WriterEditorModel.h"
#include "writer/WriterEditorView.h"
#include "writer/WriterReadView.h"
#include "writer/WriterWorkspace.h"

using namespace WriterScreenTests;
using namespace WriterFixtures;

namespace {

// The fake server of the list and page, answering saves with `saveReply` (the next version by
// default) and comments with `comments` (or `commentsFailure`).
struct WorkspaceRig : WriterServerRig {
    // While this is set it answers every save, and the version does not advance.
    std::optional<HTTPReply> saveReply;
    std::optional<HTTPReply> commentsFailure;
    QList<WriterComment> comments;
    // Raised before it is sent, so the first accepted save answers with version 8.
    qint64 version = 7;
    // Counts the save requests that arrive, refused ones included.
    int saves = 0;

    WorkspaceRig()
    {
        // The checks run in order: comments first, then saves, and whatever is left goes to the
        // answers of the base rig. The handler keeps a pointer to this rig, so the rig must stay
        // where it was built.
        transport->handler = [this](const HTTPRequest &request) -> HTTPReply {
            const QString path = request.url.path(QUrl::FullyEncoded).remove(QStringLiteral("/api/v1"));
            if (path.endsWith(QLatin1String("/comments"))) {
                if (commentsFailure)
                    return *commentsFailure;
                return FakeTransport::data(JSON::serialize(JSON::write(comments)));
            }
            if (request.method == "PUT" && path.startsWith(QLatin1String("/writer/documents/"))) {
                ++saves;
                if (saveReply)
                    return *saveReply;
                const WriterSaved saved {++version, QDateTime(QDate(2026, 3, 5), QTime(10, 0), Qt::UTC)};
                return FakeTransport::data(JSON::serialize(JSON::write(saved)));
            }
            return answer(request);
        };
    }

    // Opens the workspace directly, without a page around it. The blocks p1 and p2 are the ones
    // the comment tests refer to. Tests declare the rig before the workspace, so the store is
    // still there when the workspace is destroyed.
    std::unique_ptr<WriterWorkspace> open(const QString &access, WriterPageCallbacks callbacks = {})
    {
        WriterDocument doc = documentOf("d1", "Q3 Launch Plan", access, access == "owner" ? "Ada Lovelace" : "Grace Hopper");
        doc.blocks = {para("p1", {run("First words")}), para("p2", {run("Second")})};
        doc.updatedBy = QStringLiteral("Grace Hopper");
        auto workspace = std::make_unique<WriterWorkspace>(store, doc, std::move(callbacks));
        workspace->resize(1200, 800);
        workspace->show();
        return workspace;
    }

    static WriterComment comment(const QString &id, const QString &blockId, bool resolved)
    {
        return {id, blockId, QStringLiteral("Note"), SuitePerson {QStringLiteral("u2"), QStringLiteral("Grace Hopper")},
                editedAt, resolved, std::nullopt, std::nullopt};
    }
};

// Gives an empty text for a label that is missing or hidden as well as for an empty one. A row
// that expects "" therefore accepts any of the three.
QString labelText(const QWidget &root, const char *name)
{
    const auto *label = root.findChild<QLabel *>(QString::fromLatin1(name));
    return label && label->isVisibleTo(&root) ? label->text() : QString();
}

bool shown(const QWidget &root, const char *name)
{
    const auto *widget = root.findChild<QWidget *>(QString::fromLatin1(name));
    // isVisibleTo asks whether the widget would show if the root did, so the answer does not
    // depend on the state of the window itself.
    return widget && widget->isVisibleTo(&root);
}

// Goes through real key events, so the field reports an edit as it does for a user.
void typeTitle(WriterWorkspace &workspace, const QString &text)
{
    auto *title = workspace.findChild<QLineEdit *>(QStringLiteral("title"));
    title->setFocus();
    title->selectAll();
    // Typing an empty text would send no key and leave the old title, so the selection is deleted
    // instead.
    if (text.isEmpty())
        QTest::keyClick(title, Qt::Key_Backspace);
    else
        QTest::keyClicks(title, text);
}

} // namespace

class TestWriterWorkspace : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void access_data()
    {
        QTest::addColumn<QString>("access");
        QTest::addColumn<bool>("editor");
        QTest::addColumn<bool>("canComment");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("sharing");
        QTest::addColumn<bool>("owner");
        const QString comment = QStringLiteral("You can read and comment on this document. Ask the owner for edit access to change it.");
        const QString view = QStringLiteral("You can read this document. Ask the owner for more access to comment or edit.");
        QTest::newRow("owner") << "owner" << true << true << "" << true << false;
        QTest::newRow("edit") << "edit" << true << true << "" << false << true;
        QTest::newRow("comment") << "comment" << false << true << comment << false << true;
        QTest::newRow("view") << "view" << false << false << view << false << true;
        // An access value the client does not know is treated like "view", the one that allows
        // least.
        QTest::newRow("unknown") << "admin" << false << false << view << false << true;
    }

    void access()
    {
        QFETCH(QString, access);
        QFETCH(bool, editor);
        WorkspaceRig rig;
        auto workspace = rig.open(access);
        QCOMPARE(workspace->canEdit(), editor);
        QTEST(workspace->canComment(), "canComment");
        // Exactly one of the two views exists: the editor for those who may edit, the read view
        // for the rest.
        QCOMPARE(bool(workspace->findChild<WriterEditorView *>()), editor);
        QCOMPARE(bool(workspace->findChild<WriterReadView *>()), !editor);
        QCOMPARE(shown(*workspace, "saveStatus"), editor);
        QTEST(labelText(*workspace, "accessLine"), "line");
        QTEST(shown(*workspace, "share"), "sharing");
        QTEST(shown(*workspace, "owner"), "owner");
        // The status line shows either the save state or who edited last, depending on whether the
        // reader can change the text.
        QCOMPARE(shown(*workspace, "lastEdited"), !editor);
        if (!editor)
            QVERIFY(labelText(*workspace, "lastEdited").startsWith(QStringLiteral("Last edited by Grace Hopper, ")));
    }

    void saveStateAndTheWayBack()
    {
        WorkspaceRig rig;
        int closed = 0;
        // The first callback is the way back to the list. Counting its calls shows when the
        // workspace lets go.
        auto workspace = rig.open("owner", {[&] { ++closed; }, {}, {}});
        QVERIFY(labelText(*workspace, "saveStatus").startsWith(QStringLiteral("Saved ")));
        QVERIFY(!shown(*workspace, "saveNow"));

        // Never edited: back at once, without a request.
        QTest::mouseClick(workspace->findChild<QPushButton *>(QStringLiteral("allDocuments")), Qt::LeftButton);
        QCOMPARE(closed, 1);
        QCOMPARE(rig.saves, 0);

        typeTitle(*workspace, QStringLiteral("Q4 Plan"));
        QCOMPARE(workspace->model().title(), QStringLiteral("Q4 Plan"));
        QCOMPARE(labelText(*workspace, "saveStatus"), QStringLiteral("Unsaved changes"));
        QVERIFY(shown(*workspace, "saveNow"));
        QTest::mouseClick(workspace->findChild<QPushButton *>(QStringLiteral("allDocuments")), Qt::LeftButton);
        // The save has to finish before the callback runs, so this waits. Had the callback come
        // first, the saves checked next could still be 0.
        QTRY_COMPARE(closed, 2);
        QCOMPARE(rig.saves, 1);
        QCOMPARE(workspace->saver().version(), 8);
        QVERIFY(labelText(*workspace, "saveStatus").startsWith(QStringLiteral("Saved ")));

        // A blank title cannot be saved: the banner says so and the way back stays closed.
        typeTitle(*workspace, QString());
        QTest::mouseClick(workspace->findChild<QPushButton *>(QStringLiteral("allDocuments")), Qt::LeftButton);
        // Waiting for the banner first makes the next check meaningful: by then the attempt to
        // save has been turned down and the way back could have been taken.
        QTRY_VERIFY(shown(*workspace, "saveError"));
        QCOMPARE(closed, 2);
        QCOMPARE(labelText(*workspace, "saveStatus"), QStringLiteral("Not saved"));
        // The name stays the one the document was opened with, neither the blank title nor the "Q4
        // Plan" saved in between.
        QCOMPARE(workspace->name(), QStringLiteral("Q3 Launch Plan"));
        QVERIFY(workspace->findChild<ErrorText *>()->text().contains(QStringLiteral("Add a title to save your changes.")));
    }

    void titlesKeep160Characters()
    {
        WorkspaceRig rig;
        auto workspace = rig.open("edit");
        typeTitle(*workspace, QString(200, QLatin1Char('t')));
        QCOMPARE(workspace->model().title().size(), 160);
        // The field is cut together with the model, so the user never sees characters that would
        // not be saved.
        QCOMPARE(workspace->findChild<QLineEdit *>(QStringLiteral("title"))->text().size(), 160);
    }

    void conflictCopiesAndAFailedReloadKeepsTheText()
    {
        WorkspaceRig rig;
        // Every save is refused with 409, the status the workspace shows as a conflict and not as
        // an ordinary save error.
        rig.saveReply = refusal(409, QStringLiteral("The document changed."));
        std::optional<QString> reloadAnswer = QStringLiteral("No connection.");
        int reloads = 0;
        WriterPageCallbacks callbacks;
        // The captures live in the lambda object and not in the coroutine's frame, so the lambda
        // and both variables have to outlive the task.
        callbacks.reload = [&]() -> QCoro::Task<std::optional<QString>> {
            ++reloads;
            co_return reloadAnswer;
        };
        auto workspace = rig.open("edit", callbacks);
        typeTitle(*workspace, QStringLiteral("Mine"));
        // saveNow reports false for the refused save. The banner is waited for separately.
        QVERIFY(!TestSupport::awaitTask(workspace->saver().saveNow()));
        QTRY_VERIFY(shown(*workspace, "conflict"));
        QCOMPARE(labelText(*workspace, "saveStatus"), QStringLiteral("Not saved"));

        // Puts something else on the clipboard first, so text left there by an earlier copy cannot
        // satisfy the checks below.
        QApplication::clipboard()->setText(QStringLiteral("old"));
        QTest::mouseClick(workspace->findChild<QPushButton *>(QStringLiteral("copyMyText")), Qt::LeftButton);
        const QString copied = QApplication::clipboard()->text();
        QVERIFY(copied.contains(QStringLiteral("Mine")));
        QVERIFY(copied.contains(QStringLiteral("First words")));
        QCOMPARE(workspace->copied(), WriterWorkspace::copiedText());

        QTest::mouseClick(workspace->findChild<QPushButton *>(QStringLiteral("reload")), Qt::LeftButton);
        QTRY_COMPARE(reloads, 1);
        // The search starts at the banner, so the message has to appear inside it and not
        // elsewhere in the workspace.
        QTRY_VERIFY(workspace->findChild<QWidget *>(QStringLiteral("conflict"))->findChild<ErrorText *>());
        // A reload that fails changes nothing: the conflict remains and so does the typed title,
        // which the user can still copy.
        QCOMPARE(workspace->saver().status(), WriterAutosave::Status::conflict);
        QCOMPARE(workspace->model().title(), QStringLiteral("Mine"));
    }

    // Title and blocks are parted by blank lines. A divider becomes three dashes, an image its
    // description in brackets, code its bare text, and the whole ends with a single newline.
    void theCopyJoinsTheTextItselfWhenTheScriptCannot()
    {
        const QString text = WriterWorkspace::joinedText(QStringLiteral("T"), {para("a", {run("one")}), divider("d"),
                                                                                image("i", "img", QStringLiteral("A map")), codeText("c", "x = 1")});
        QCOMPARE(text, QStringLiteral("T\n\none\n\n---\n\n[Image: A map]\n\nx = 1\n"));
    }

    void commentsCountPerBlockAndMarkersOpenThem()
    {
        WorkspaceRig rig;
        rig.comments = {WorkspaceRig::comment("c1", "p1", false), WorkspaceRig::comment("c2", "p1", false),
                        WorkspaceRig::comment("c3", "p2", true)};
        auto workspace = rig.open("comment");
        QTRY_VERIFY(workspace->comments());
        // Only open comments count. The one on p2 is resolved, so p2 is absent from the map and
        // not present with a 0.
        QCOMPARE(workspace->counts(), (QHash<QString, int> {{QStringLiteral("p1"), 2}}));
        QTRY_VERIFY(workspace->findChild<WriterCommentsPanel *>());
        workspace->setTab(QStringLiteral("history"));
        // Leaving the tab may either delete the panel or hide it; both pass.
        QVERIFY(!workspace->findChild<WriterCommentsPanel *>() || !workspace->findChild<WriterCommentsPanel *>()->isVisibleTo(workspace.get()));
        // A block's marker opens the comments on that block.
        QAbstractButton *bubble = workspace->findChild<WriterReadView *>()->bubble(QStringLiteral("p2"));
        QVERIFY(bubble);
        QCOMPARE(workspace->findChild<WriterReadView *>()->bubble(QStringLiteral("p1"))->count(), 2);
        bubble->click();
        QCOMPARE(workspace->tab(), QStringLiteral("comments"));
        QCOMPARE(workspace->target(), QStringLiteral("p2"));
    }

    // A failed load shows its own panel and leaves the counts empty, so no marker claims a number
    // that was never received.
    void commentsThatCannotLoadSayWhy()
    {
        WorkspaceRig rig;
        rig.commentsFailure = refusal(500, QStringLiteral("Comments are resting."));
        auto workspace = rig.open("owner");
        QTRY_VERIFY(shown(*workspace, "commentsProblemPanel"));
        QVERIFY(workspace->counts().isEmpty());
    }

    void theRestoreNoticeGoesWithTheFirstEdit()
    {
        WorkspaceRig rig;
        WriterPageCallbacks callbacks;
        // Keeps a copy of the callbacks the page hands to its workspace, so the test can call
        // replace as the workspace would. The copy has to be taken before the originals are moved
        // on.
        const auto make = [&](const WriterDocument &doc, WriterStore &store, WriterPageCallbacks given, QWidget *parent) {
            callbacks = given;
            return WriterWorkspace::make(doc, store, std::move(given), parent);
        };
        // A whole page is needed here, because it is the page that swaps the workspace and holds
        // the notice.
        WriterDocumentPage page(rig.store, QStringLiteral("d1"), make, {});
        page.resize(1200, 800);
        page.show();
        QTRY_VERIFY(qobject_cast<WriterWorkspace *>(page.workspace()));
        // Turns null once the page has deleted the old workspace, which is what the wait after
        // replace looks for.
        QPointer<QWidget> first = page.workspace();
        WriterDocument restored = rig.documents.first();
        restored.version = 12;
        callbacks.replace(restored);
        QTRY_VERIFY(!first);
        // The page is asked again, since the first workspace no longer exists.
        auto *workspace = qobject_cast<WriterWorkspace *>(page.workspace());
        QVERIFY(workspace);
        QTRY_VERIFY(shown(*workspace, "notice"));
        typeTitle(*workspace, QStringLiteral("Edited"));
        QTRY_VERIFY(!shown(*workspace, "notice"));
        // The notice is dropped from the page itself and not just hidden in the workspace.
        QVERIFY(!page.notice());
    }

    // The save is checked without waiting, so mayLeave must not return before the server has
    // answered.
    void leavingByAnyRouteSavesFirst()
    {
        WorkspaceRig rig;
        auto workspace = rig.open("edit");
        typeTitle(*workspace, QStringLiteral("Changed"));
        QVERIFY(workspace->mayLeave());
        QCOMPARE(rig.saves, 1);
        QCOMPARE(workspace->saver().status(), WriterAutosave::Status::saved);
    }

    // Not a check: with IVRA_WRITER_SHOTS=<folder> it saves the workspace's looks, light and dark.
    void screenshots()
    {
        const QString folder = WriterShots::folder();
        if (folder.isEmpty())
            QSKIP("IVRA_WRITER_SHOTS is not set");
        const QList<WriterBlock> blocks {
            heading("h1", 1, {run("Launch plan")}),
            para("p1", {run("We ship the "), run("new editor", {"bold"}), run(" in "), run("May", {"italic"}),
                        run(", see the "), run("brief", {}, QStringLiteral("https://example.com/brief")), run(".")}),
            heading("h2", 2, {run("Steps")}),
            textBlock("b1", "bullet", {run("Freeze the features")}),
            textBlock("b2", "bullet", {run("Write the release notes")}),
            textBlock("n1", "numbered", {run("Beta to the support team")}),
            textBlock("n2", "numbered", {run("Public launch")}),
            textBlock("q1", "quote", {run("Ship small, ship often.")}),
            divider("d1"),
            codeText("c1", "make release\nmake publish"),
            para("p2", {run("Struck ", {"strike"}), run("and underlined", {"underline"})}),
        };
        WriterShots::inBothSchemes([&](const QString &suffix) {
            // The owner gets the editor and the commenter the read view, so the same blocks are
            // pictured in both.
            for (const QString &access : {QStringLiteral("owner"), QStringLiteral("comment")}) {
                WorkspaceRig rig;
                rig.comments = {WorkspaceRig::comment("c1", "p1", false)};
                WriterDocument doc = documentOf("d1", "Launch plan", access, access == "owner" ? "Ada Lovelace" : "Grace Hopper");
                doc.blocks = blocks;
                WriterWorkspace workspace(rig.store, doc, {});
                workspace.resize(1280, 820);
                workspace.show();
                QTRY_VERIFY(workspace.comments());
                QTest::qWait(200);
                // No format is passed, so the image type comes from the end of the file name,
                // which suffix has to supply.
                QVERIFY(workspace.grab().save(folder + "/writer-workspace-" + access + suffix));
                if (access == QLatin1String("owner")) {
                    // Set only after the first picture, so that one shows the saved state. The
                    // save below is meant to fail, and its result is not looked at.
                    rig.saveReply = refusal(409, QStringLiteral("Changed."));
                    typeTitle(workspace, QStringLiteral("Launch plan v2"));
                    TestSupport::awaitTask(workspace.saver().saveNow());
                    workspace.setTab(QStringLiteral("share"));
                    QTest::qWait(200);
                    QVERIFY(workspace.grab().save(folder + "/writer-workspace-conflict" + suffix));
                }
            }
        });
    }
};

IVRA_TEST(TestWriterWorkspace)
#include "tst_writerworkspace.moc"
