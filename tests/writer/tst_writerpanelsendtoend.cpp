// The document's side panels against the stand-in server: Grace, who may comment on Ada's "Launch
// plan", comments on a block and resolves it; Ada restores an earlier version with the version
// she holds, and the same request with an outdated version is refused; Ada shares "Meeting notes"
// and turns its public link on, while Grace's sharing of it is refused.
#include <QPushButton>
#include <QTest>
#include <map>

#include "WriterPanelRig.h"
#include "service/APIClient.h"
#include "support/DevServer.h"
#include "support/SignedInClients.h"
#include "support/TestMain.h"
#include "support/Wait.h"
#include "viewkit/ToggleSwitch.h"
#include "writer/WriterCommentsPanel.h"
#include "writer/WriterHistoryPanel.h"
#include "writer/WriterSharingPanel.h"
#include "writer/WriterStore.h"

using TestSupport::awaitTask;
using WriterPanelTests::Held;

namespace {

// The workspace's save before a comment, for a commenter: nothing to save.
QCoro::Task<bool> panelsEndToEndNothingToSave()
{
    co_return true;
}

} // namespace

// The slots run in the order they are declared, against one server started once, so what one test
// saves is still there for the next: the comment on doc-launch exists when that document is later
// restored. Each panel is built on a person's store, gets its data through bindings or callbacks
// that the test holds, and is driven through its own methods. The result is then checked in the
// bound values and, for the comment, once more through another person's store.
class TestWriterPanelsEndToEnd : public QObject {
    Q_OBJECT

    DevServer m_server;
    // Built from m_server, so it has to be declared after it: members are initialised in the order
    // of their declaration.
    SignedInClients m_clients {m_server};
    std::map<QString, std::unique_ptr<WriterStore>> m_stores;
    QWidget m_window;

    // Gives each person one store, made on the first call and kept until cleanupTestCase, so
    // repeated calls with a name return the same object.
    WriterStore &store(const QString &who)
    {
        // The lookup inserts an empty pointer for a new name, and the reference lets the next
        // lines fill that same entry.
        auto &slot = m_stores[who];
        if (!slot)
            slot = std::make_unique<WriterStore>(m_clients.of(who));
        return *slot;
    }

    // Puts a panel into the shared window and returns it with its own type, so that building and
    // showing fit in one expression. The window becomes the panel's parent; a panel left over by a
    // check that failed before its delete is removed in cleanupTestCase.
    template <typename Panel>
    Panel *shown(Panel *panel)
    {
        panel->setParent(&m_window);
        panel->setGeometry(0, 0, 296, 640);
        m_window.show();
        return panel;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_server.start(), qPrintable(m_server.output())); }
    // Takes things down in the reverse order of their making: panels were built on stores, stores
    // on clients, and clients on the server.
    void cleanupTestCase()
    {
        // Only direct children are listed because deleting a panel also deletes the widgets inside
        // it; a recursive list would go on to delete those a second time.
        qDeleteAll(m_window.findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
        m_stores.clear();
        m_clients.clear();
        m_server.stop();
    }

    void aCommenterAddsAndResolves()
    {
        WriterStore &grace = store("grace");
        const std::optional<WriterDocument> doc = awaitTask(grace.document(QStringLiteral("doc-launch")));
        QVERIFY(doc);
        QCOMPARE(doc->access, QStringLiteral("comment"));
        Held<QList<WriterComment>> comments;
        comments.value = awaitTask(grace.comments(doc->id));
        Held<std::optional<QString>> target;
        // The second block is the one commented on; the new comment has to carry this id.
        target.value = doc->blocks.at(1).id;
        auto *panel = shown(new WriterCommentsPanel(
            grace, doc->id, [blocks = doc->blocks] { return blocks; }, comments.binding(), target.binding(),
            WriterPanelAccess::canComment(doc->access), &panelsEndToEndNothingToSave));
        // Counted first, so the check holds whatever number of comments the server starts with.
        const qsizetype before = comments.value.size();
        // The spaces at both ends must not reach the saved comment: its body is expected to be
        // "Which month, then?".
        panel->setDraft(QStringLiteral("  Which month, then?  "));
        awaitTask(panel->submit());
        QCOMPARE(panel->problem(), std::nullopt);
        QCOMPARE(comments.value.size(), before + 1);
        // A copy, not a reference, because resolving writes to the bound list while this value is
        // still in use.
        const WriterComment added = comments.value.last();
        QCOMPARE(added.body, QStringLiteral("Which month, then?"));
        QCOMPARE(added.blockId, doc->blocks.at(1).id);
        QCOMPARE(added.author.name, QStringLiteral("Grace Hopper"));

        awaitTask(panel->resolve(added));
        // Read from the bound list again, since `added` keeps the state from before the comment
        // was resolved.
        QVERIFY(comments.value.last().resolved);
        QCOMPARE(comments.value.last().resolvedBy, std::optional<QString>(QStringLiteral("Grace Hopper")));
        // Ada's store asks the server through her own client, so this compares what was saved with
        // what Grace's panel shows.
        const QList<WriterComment> stored = awaitTask(store("ada").comments(doc->id));
        QCOMPARE(stored.last(), comments.value.last());
        delete panel;
    }

    void anEditorRestoresWithTheVersionHeld()
    {
        WriterStore &ada = store("ada");
        const std::optional<WriterDocument> doc = awaitTask(ada.document(QStringLiteral("doc-launch")));
        QVERIFY(doc);
        qint64 current = doc->version - 1;  // outdated: someone saved since
        QList<WriterDocument> restored;
        // The version is handed over as a callback that reads `current` by reference. Changing the
        // variable later therefore changes what this same panel sends, with no need to build a
        // second one.
        auto *panel = shown(new WriterHistoryPanel(
            ada, doc->id, doc->updatedAt, WriterPanelAccess::canEdit(doc->access), std::nullopt,
            [&current] { return current; }, nullptr, [&restored](const WriterDocument &d) { restored.append(d); }));
        // The panel fetches its versions by itself after it is built, so the list has to be waited
        // for.
        QTRY_VERIFY(panel->versions().has_value());
        QVERIFY(panel->versions()->size() >= 2);
        // The list runs from newest to oldest, so the last entry is the earliest version.
        const WriterVersionSummary earliest = panel->versions()->last();
        QCOMPARE(earliest.title, QStringLiteral("Launch plan (draft)"));

        awaitTask(panel->restore(earliest));
        // A refused restore leaves a problem on the panel and does not call the restored callback.
        QVERIFY(panel->problem().has_value());
        QVERIFY(restored.isEmpty());

        // If the document is at version 5, the first try sent 4 and was refused. This one sends 5
        // and is accepted, and the result is version 6 with the old title: restoring adds a
        // version on top instead of going back to the old number.
        current = doc->version;
        awaitTask(panel->restore(earliest));
        QCOMPARE(panel->problem(), std::nullopt);
        QCOMPARE(restored.size(), 1);
        QCOMPARE(restored[0].version, doc->version + 1);
        QCOMPARE(restored[0].title, QStringLiteral("Launch plan (draft)"));
        delete panel;
    }

    void theOwnerSharesAndOthersCannot()
    {
        WriterStore &ada = store("ada");
        const std::optional<WriterDocument> doc = awaitTask(ada.document(QStringLiteral("doc-meeting")));
        QVERIFY(doc);
        QVERIFY(WriterPanelAccess::canShare(doc->access));
        Held<QList<WriterShare>> sharedWith;
        sharedWith.value = doc->sharedWith;
        Held<std::optional<QString>> publicPath;
        publicPath.value = doc->publicPath;
        APIClient &api = m_clients.of("ada");
        auto *panel = shown(new WriterSharingPanel(ada, doc->id, sharedWith.binding(), publicPath.binding(),
                                                   [&api](const QString &path) { return api.url(path); }));
        QTRY_VERIFY(panel->people().has_value());
        QVERIFY(!panel->people()->isEmpty());
        // The people the document is not shared with yet. On an empty list value(0) gives a
        // default person, so the check of the id below fails cleanly instead of reading past the
        // end.
        const SuitePerson colleague = WriterSharingPanel::leftToAdd(panel->people(), panel->shares()).value(0);
        QVERIFY(!colleague.id.isEmpty());
        // The person and the access are picked before add(), which takes both from the panel;
        // save() then sends the list to the server.
        panel->setPick(colleague.id);
        panel->setPickAccess(QStringLiteral("comment"));
        panel->add();
        awaitTask(panel->save());
        QCOMPARE(panel->problem(), std::nullopt);
        QCOMPARE(sharedWith.value.size(), doc->sharedWith.size() + 1);
        QCOMPARE(sharedWith.value.last(), (WriterShare {colleague.id, colleague.name, QStringLiteral("comment")}));

        // The real switch is clicked, which returns no task to await, so the bound path is polled
        // for on the next line.
        panel->publicLink()->findChild<ToggleSwitch *>(QStringLiteral("publicSwitch"))->click();
        QTRY_VERIFY(publicPath.value.has_value());
        QVERIFY(publicPath.value->startsWith(QStringLiteral("/shared/writer/")));
        QCOMPARE(panel->publicLink()->link(), api.url(*publicPath.value).toString());
        delete panel;

        // Grace may read the notes, but only their owner shares them.
        WriterStore &grace = store("grace");
        // Starts empty and counts its writes: zero writes afterwards show that a refused save
        // leaves the caller's list alone.
        Held<QList<WriterShare>> graceShares;
        Held<std::optional<QString>> gracePath;
        auto *refused = shown(new WriterSharingPanel(grace, doc->id, graceShares.binding(), gracePath.binding(),
                                                     [](const QString &path) { return QUrl(path); }));
        awaitTask(refused->save());
        QCOMPARE(refused->problem(), std::optional<QString>(QStringLiteral("Only the owner of this document can do this.")));
        QCOMPARE(graceShares.writes, 0);
        // Waits until the people have either loaded or failed to load, so the panel is not deleted
        // in the middle of that request.
        QTRY_VERIFY(refused->people() || refused->peopleProblem());
        delete refused;
    }
};

IVRA_TEST(TestWriterPanelsEndToEnd)
#include "tst_writerpanelsendtoend.moc"
