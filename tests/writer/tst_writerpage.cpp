// The document page and the word processor's screen over a fake server: a failed or null load,
// the workspace built on the loaded document and built anew for a restore and for every reload
// (a failed one too), the restore notice, another id on a fresh page, and the leave guard that
// asks the open document's workspace.
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "WriterScreenRig.h"
#include "WriterShots.h"
#include "support/NeighbourWindow.h"
#include "support/TestMain.h"
#include "viewkit/ErrorText.h"
#include "viewkit/LeaveGuard.h"
#include "writer/WriterDocumentPage.h"
#include "writer/WriterListView.h"
#include "writer/WriterScreen.h"

using namespace WriterScreenTests;

namespace {

// A workspace that keeps what the page gave it and answers the leave question as told.
class WriterPageProbe : public QWidget, public WriterLeaveCheck {
public:
    // The document and the callbacks are taken by value and moved into the probe, so it keeps them
    // whatever happens to the caller's own. The parent owns the probe and deletes it.
    WriterPageProbe(WriterDocument doc, WriterPageCallbacks callbacks, QWidget *parent)
        : QWidget(parent)
        , doc(std::move(doc))
        , callbacks(std::move(callbacks))
    { }
    // The question is counted before it is answered, so refusals count as well.
    bool mayLeave() override
    {
        ++asked;
        return leave;
    }

    WriterDocument doc;
    // The tests call close, reload and replace through this, just as a real workspace would.
    WriterPageCallbacks callbacks;
    bool leave = true;
    int asked = 0;
};

// The same order applies as for the list: set up the server, then call open(), since the other
// helpers read through the page.
struct WriterPageRig {
    WriterServerRig server;
    int closed = 0;
    // The pointers turn null when their probes are deleted, but the entries stay, so the size is
    // the number of workspaces ever built.
    QList<QPointer<WriterPageProbe>> made;
    std::unique_ptr<WriterDocumentPage> page;

    // The page goes first, because its workspace factory and its close callback both point back
    // into this rig. The transport is settled once nothing is left to react to the replies.
    ~WriterPageRig()
    {
        page.reset();
        server.transport->settle();
    }
    // The returned function captures the rig and records each probe it builds. The page calls it
    // whenever it needs a workspace, so the tests can count the rebuilds.
    WriterDocumentPage::Workspace factory()
    {
        return [this](const WriterDocument &doc, WriterStore &, WriterPageCallbacks callbacks, QWidget *parent) {
            auto *probe = new WriterPageProbe(doc, std::move(callbacks), parent);
            made.append(probe);
            return probe;
        };
    }
    // Without a workspace the page gets an empty function and has to show the document by itself.
    // Each use of the way back adds one to closed.
    WriterDocumentPage &open(const QString &id, bool withWorkspace = true)
    {
        page = std::make_unique<WriterDocumentPage>(
            server.store, id, withWorkspace ? factory() : WriterDocumentPage::Workspace(), [this] { ++closed; });
        page->resize(600, 400);
        page->show();
        return *page;
    }
    bool settled()
    {
        return QTest::qWaitFor([this] { return server.transport->inFlight() == 0; });
    }
    // Null means either that the page has no workspace yet or that it is not a probe. Tests
    // therefore wait for it with QTRY_VERIFY, as it may appear a little after the reply.
    WriterPageProbe *workspace() const { return dynamic_cast<WriterPageProbe *>(page->workspace()); }
    bool shown(const QString &name) const
    {
        QWidget *widget = page->findChild<QWidget *>(name);
        return widget && widget->isVisibleTo(page.get());
    }
};

} // namespace

class TestWriterPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aDocumentThatCannotLoadOffersTheWayBack()
    {
        WriterPageRig rig;
        rig.server.transport->hold = [](const HTTPRequest &) { return true; };
        // The slash in the id must not split the path into another segment, so it is sent as %2F.
        // The check reads the encoded path, because decoding would turn it back into a plain
        // slash.
        rig.open("d/1");
        QVERIFY(rig.shown("loadingDocument") && !rig.shown("documentFailure"));
        QVERIFY(rig.server.transport->requests.first()
                    .url.path(QUrl::FullyEncoded)
                    .endsWith(QStringLiteral("/writer/documents/d%2F1")));
        // The refusal is set while the request is held, so one and the same request shows first
        // the loading state and then the failure.
        rig.server.loadFailure = refusal(403, QStringLiteral("You no longer have access to this document."));
        rig.server.transport->hold = {};
        rig.server.transport->release();
        QVERIFY(rig.settled());
        QTest::qWait(1);
        QVERIFY(rig.shown("documentFailure") && !rig.shown("loadingDocument"));
        QCOMPARE(rig.page->findChild<ErrorText *>("documentProblem")->text(),
            QStringLiteral("You no longer have access to this document."));
        // A failed load must not call the factory at all, not even for a workspace that is thrown
        // away again.
        QVERIFY(!rig.page->workspace() && rig.made.isEmpty());
        rig.page->findChild<QPushButton *>("allDocuments")->click();
        QCOMPARE(rig.closed, 1);
    }

    // A null reply leaves no document: still loading, or still failed after an earlier failure.
    void aNullDocumentLeavesThePageWithout()
    {
        WriterPageRig rig;
        rig.server.nullDocument = true;
        rig.open("d1");
        QVERIFY(rig.settled());
        QTest::qWait(1);
        // A null document is not treated as a failure: there is no problem to show, so the page
        // stays in its loading state and builds nothing.
        QVERIFY(!rig.page->document() && !rig.page->problem());
        QVERIFY(rig.shown("loadingDocument") && rig.made.isEmpty());
    }

    void theWorkspaceGetsTheDocumentAndItsIdentity()
    {
        WriterPageRig rig;
        rig.open("d1");
        QVERIFY(rig.settled());
        QTRY_VERIFY(rig.workspace());
        QCOMPARE(rig.workspace()->doc, rig.server.documents.first());
        // The identity is the id, the version and the number of reloads, joined by colons. Here
        // "d1" is at version 7 and has not been reloaded, which gives "d1:7:0".
        QCOMPARE(rig.page->workspaceIdentity(), QStringLiteral("d1:7:0"));
        QVERIFY(rig.workspace()->isVisibleTo(rig.page.get()));

        // Without a workspace the page names the document.
        WriterPageRig plain;
        plain.open("d2", false);
        QVERIFY(plain.settled());
        QTRY_VERIFY(plain.page->findChild<QLabel *>("documentTitle"));
        QCOMPARE(plain.page->findChild<QLabel *>("documentTitle")->text(), QStringLiteral("Hiring notes"));
    }

    // Every reload rebuilds the workspace, even on the same version; a failed one keeps the
    // workspace that asked, with its unsaved work, and gives it the failure.
    void reloadsRebuildTheWorkspace()
    {
        WriterPageRig rig;
        rig.open("d1");
        QVERIFY(rig.settled());
        QTRY_VERIFY(rig.workspace());
        // The guarded pointer turns null when the probe is deleted, which is how the test sees
        // that the old workspace has really gone.
        QPointer<WriterPageProbe> first = rig.workspace();

        // The returned task is dropped on purpose: the reload carries on without it, and its
        // effect is checked on the page.
        std::ignore = first->callbacks.reload();
        QVERIFY(rig.settled());
        QTRY_COMPARE(rig.page->nonce(), 1);
        QTRY_VERIFY(!first);
        // The version is still 7, so only the reload count sets this identity apart from "d1:7:0"
        // and makes the page build a new workspace.
        QCOMPARE(rig.page->workspaceIdentity(), QStringLiteral("d1:7:1"));
        QCOMPARE(rig.made.size(), 2);

        // The server has moved on to version 9, but the reload fails. The identity must stay
        // "d1:7:1", so neither the new version nor another reload may be counted.
        rig.server.documents.first().version = 9;
        rig.server.loadFailure = refusal(0, QStringLiteral("No connection."));
        QPointer<WriterPageProbe> second = rig.workspace();
        // The outer optional tells whether the reload has finished, the inner one whether it
        // brought a failure message.
        std::optional<std::optional<QString>> failure;
        // The task is passed by value, so it lives in the coroutine's own frame while it is
        // awaited. The lambda captures nothing, because the lambda object itself is gone before
        // the coroutine resumes. The result goes through a reference to the local above, which
        // outlives the wait.
        [](auto reloading, auto &out) -> QCoro::Task<> { out = co_await reloading; }(second->callbacks.reload(), failure);
        QVERIFY(rig.settled());
        QTRY_VERIFY(failure.has_value());
        QCOMPARE(*failure, std::optional<QString>("No connection."));
        QCOMPARE(rig.page->nonce(), 1);
        // It is the very same probe and not an equal one, so whatever the user had typed into it
        // is still there.
        QCOMPARE(rig.workspace(), second.data());
        QCOMPARE(rig.page->workspaceIdentity(), QStringLiteral("d1:7:1"));
        QVERIFY(rig.workspace()->isVisibleTo(rig.page.get()));
        QVERIFY(!rig.shown("documentFailure"));
        QCOMPARE(rig.made.size(), 2);
    }

    void aRestoreReplacesTheDocumentWithTheNotice()
    {
        WriterPageRig rig;
        rig.open("d1");
        QVERIFY(rig.settled());
        QTRY_VERIFY(rig.workspace());
        QPointer<WriterPageProbe> first = rig.workspace();
        QVERIFY(!rig.page->notice());

        // A changed copy: the server keeps version 7, so the new content can only come from the
        // callback and not from another load.
        WriterDocument restored = rig.server.documents.first();
        restored.version = 8;
        restored.title = QStringLiteral("Q3 Launch Plan, as in March");
        // The replacement takes effect before the call returns: the notice and the new workspace
        // are checked below without waiting. Only the deletion of the calling workspace is put
        // off.
        first->callbacks.replace(restored);
        // The calling workspace lives until its code has returned.
        QVERIFY(first);
        QCOMPARE(rig.page->notice(),
            std::optional<QString>("Version restored. The text it replaced is kept in the history."));
        QCOMPARE(rig.workspace()->doc, restored);
        // A restore changes the version but is not a reload, so the last number stays 0.
        QCOMPARE(rig.page->workspaceIdentity(), QStringLiteral("d1:8:0"));
        QTRY_VERIFY(!first);
        rig.page->clearNotice();
        QVERIFY(!rig.page->notice());
        // One workspace for the load and one for the restore. Clearing the notice builds none.
        QCOMPARE(rig.made.size(), 2);
    }

    // Opening a document from the list, going back, and opening another: a fresh page each
    // time, and a list that loads again.
    void theScreenMovesBetweenTheListAndFreshPages()
    {
        WriterServerRig server;
        int made = 0;
        // The factory writes to the counter by reference, so both are declared before the screen
        // and outlive it.
        WriterDocumentPage::Workspace workspace
            = [&made](const WriterDocument &doc, WriterStore &, WriterPageCallbacks callbacks, QWidget *parent) {
                  ++made;
                  return new WriterPageProbe(doc, std::move(callbacks), parent);
              };
        WriterScreen screen(&server.api, workspace);
        screen.resize(800, 600);
        screen.show();
        QVERIFY(screen.list() && !screen.page() && !screen.openId());
        QTRY_VERIFY(screen.list()->docs());

        QPointer<WriterListView> list = screen.list();
        screen.list()->findChild<QAbstractButton *>("title-d1")->click();
        QCOMPARE(screen.openId(), std::optional<QString>("d1"));
        // The click comes from a button inside the list, so the list is deleted a little later and
        // not during the click. The same holds for the page when its workspace calls close.
        QTRY_VERIFY(!list);
        QPointer<WriterDocumentPage> first = screen.page();
        QTRY_VERIFY(first->workspace());

        auto *probe = dynamic_cast<WriterPageProbe *>(first->workspace());
        probe->callbacks.close();
        QVERIFY(screen.list() && !screen.openId());
        QTRY_VERIFY(!first);
        QTRY_VERIFY(screen.list()->docs());
        // Two loads of the list, one for each time it was built. The request for the single
        // document in between is not counted here.
        QCOMPARE(server.transport->count(QStringLiteral("/writer/documents")), 2);

        screen.open(QStringLiteral("d2"));
        QVERIFY(screen.page() && screen.page() != first.data());
        QCOMPARE(screen.page()->id(), QStringLiteral("d2"));
        QTRY_VERIFY(screen.page()->workspace());
        QCOMPARE(dynamic_cast<WriterPageProbe *>(screen.page()->workspace())->doc.id, QStringLiteral("d2"));
        QCOMPARE(made, 2);
        server.transport->settle();
    }

    // The keyboard in the list does not fall to a control outside the screen as the list goes.
    void openingKeepsTheKeyboardInTheWindow()
    {
        WriterServerRig server;
        NeighbourWindow shown;
        // The screen shares its window with a neighbouring control, which could take the focus if
        // the screen let go of it.
        auto *screen = shown.show(new WriterScreen(&server.api, {}, &shown.window));
        QTRY_VERIFY(screen->list()->docs());
        auto *title = screen->list()->findChild<QLineEdit *>("documentTitle");
        title->setFocus();
        // Makes sure the focus really starts inside the list; without that the check after opening
        // would prove nothing.
        QCOMPARE(QApplication::focusWidget(), title);

        // Qt passes the focus on when the focused widget is hidden or removed, so the result is
        // read straight after the switch.
        screen->open(QStringLiteral("d1"));
        QVERIFY(QApplication::focusWidget() != shown.neighbour);
        server.transport->settle();
    }

    // A creation on the list opens the new document.
    void aCreatedDocumentOpensAtOnce()
    {
        WriterServerRig server;
        WriterScreen screen(&server.api);
        screen.show();
        QTRY_VERIFY(screen.list()->docs());
        // The blanks around the title show that the trimming also holds on the way through the
        // screen: the server must store "Offsite agenda".
        screen.list()->findChild<QLineEdit *>("documentTitle")->setText(QStringLiteral("  Offsite agenda "));
        screen.list()->create();
        QTRY_VERIFY(screen.page());
        QCOMPARE(screen.openId(), std::optional<QString>(server.documents.last().id));
        QCOMPARE(server.documents.last().title, QStringLiteral("Offsite agenda"));
        server.transport->settle();
    }

    // The way out of the screen asks the open document's workspace; the list has nothing to ask.
    void theLeaveGuardAsksTheWorkspace()
    {
        WriterServerRig server;
        QPointer<WriterPageProbe> probe;
        WriterDocumentPage::Workspace workspace
            = [&probe](const WriterDocument &doc, WriterStore &, WriterPageCallbacks callbacks, QWidget *parent) {
                  probe = new WriterPageProbe(doc, std::move(callbacks), parent);
                  return probe.data();
              };
        WriterScreen screen(&server.api, workspace);
        screen.show();
        // With only the list open there is no workspace to ask, so leaving is allowed and no probe
        // is counted.
        QVERIFY(LeaveGuard::confirm(&screen));
        screen.open(QStringLiteral("d1"));
        QTRY_VERIFY(probe);
        probe->leave = false;
        QVERIFY(!LeaveGuard::confirm(&screen));
        probe->leave = true;
        QVERIFY(LeaveGuard::confirm(&screen));
        // One question for each of the two attempts with the document open; the attempt from the
        // list adds none.
        QCOMPARE(probe->asked, 2);
        server.transport->settle();
    }

    // Not a check: with IVRA_WRITER_SHOTS=<folder> it saves the page's states, light and dark.
    void screenshots();
};

// Only the states without a workspace are taken here: a held request gives the loading page, a
// refused one the failure page.
void TestWriterPage::screenshots()
{
    const QString folder = WriterShots::folder();
    if (folder.isEmpty())
        QSKIP("IVRA_WRITER_SHOTS is not set");
    WriterShots::inBothSchemes([&](const QString &suffix) {
        const auto save = [&](WriterPageRig &rig, const QString &name) {
            QTest::qWait(30);
            QVERIFY(rig.page->grab().save(folder + u'/' + name + suffix));
        };
        {
            WriterPageRig rig;
            rig.server.transport->hold = [](const HTTPRequest &) { return true; };
            rig.open("d1");
            save(rig, QStringLiteral("writer-page-loading"));
        }
        {
            WriterPageRig rig;
            rig.server.loadFailure = refusal(404, QStringLiteral("This document does not exist."));
            rig.open("d1");
            QVERIFY(rig.settled());
            save(rig, QStringLiteral("writer-page-failed"));
        }
    });
}

// As with the list test, the generated moc code is included after the class, because the class is
// declared in this source file.
IVRA_TEST(TestWriterPage)
#include "tst_writerpage.moc"
