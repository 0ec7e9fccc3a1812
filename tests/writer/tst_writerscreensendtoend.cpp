// The word processor's workspace against the stand-in server, as two people use it: Ada creates
// a document, writes in it and shares it with Grace to comment; Grace opens it read-only, presses
// a block's comment marker and comments on that block; Ada opens it again, sees the marker's
// count and resolves the comment, and the marker goes.
#include <QLineEdit>
#include <QTest>
#include <map>

#include "WriterFixtures.h"
#include "service/APIClient.h"
#include "support/DevServer.h"
#include "support/SignedInClients.h"
#include "support/TestMain.h"
#include "support/Wait.h"
#include "writer/WriterCommentBubble.h"
#include "writer/WriterCommentsPanel.h"
#include "writer/WriterEditorModel.h"
#include "writer/WriterEditorView.h"
#include "writer/WriterReadView.h"
#include "writer/WriterSharingPanel.h"
#include "writer/WriterStore.h"
#include "writer/WriterTextView.h"
#include "writer/WriterWorkspace.h"

using TestSupport::awaitTask;
using namespace WriterFixtures;

// Runs one full comment round trip through real workspace widgets, with the server as the only
// link between the two users. Each user gets one signed-in client and one store, kept for the
// whole run, while workspaces are opened from a freshly loaded document and closed again by scope.
// The server has to be up before a store is first asked for. The document id and block id taken in
// the first scope tie the later steps together, so each save, comment and resolve is awaited
// before the other side looks.
class TestWriterScreensEndToEnd : public QObject {
    Q_OBJECT

    DevServer m_server;
    // Built from m_server, so it must be declared after it. Members are destroyed in reverse
    // order, which takes the stores down first, then the clients, then the server.
    SignedInClients m_clients {m_server};
    std::map<QString, std::unique_ptr<WriterStore>> m_stores;

    WriterStore &store(const QString &who)
    {
        // A reference into the map: a new name gets an empty slot here, and the assignment below
        // fills that slot, so later calls for the same name return the same store.
        auto &slot = m_stores[who];
        if (!slot)
            slot = std::make_unique<WriterStore>(m_clients.of(who));
        return *slot;
    }

    std::unique_ptr<WriterWorkspace> open(const QString &who, const QString &id)
    {
        // Loads the document anew on each call, so a workspace starts from what the server holds.
        // No document gives a null workspace.
        const std::optional<WriterDocument> doc = awaitTask(store(who).document(id));
        if (!doc)
            return nullptr;
        auto workspace = std::make_unique<WriterWorkspace>(store(who), *doc, WriterPageCallbacks {});
        workspace->resize(1280, 800);
        workspace->show();
        return workspace;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_server.start(), qPrintable(m_server.output())); }
    void cleanupTestCase()
    {
        // Torn down in the reverse order of building: stores were made from clients, and clients
        // from the server.
        m_stores.clear();
        m_clients.clear();
        m_server.stop();
    }

    void adaWritesGraceCommentsAdaResolves()
    {
        const WriterDocument made = awaitTask(store("ada").create(QStringLiteral("Offsite agenda")));
        // Lives outside the scopes because Grace's marker and Ada's second visit are both looked
        // up by it.
        QString blockId;
        {
            auto ada = open("ada", made.id);
            QVERIFY(ada && ada->canEdit());
            // Write into the first block through its text view, then save.
            QTRY_VERIFY(!ada->findChildren<WriterTextView *>().isEmpty());
            WriterTextView *text = ada->findChildren<WriterTextView *>().first();
            blockId = text->blockId();
            text->setFocus();
            QTest::keyClicks(text, QStringLiteral("Walk to the lake at nine."));
            // Awaited so that the text has reached the server before Grace loads the document.
            QVERIFY(awaitTask(ada->saver().saveNow()));

            ada->setTab(QStringLiteral("share"));
            auto *sharing = ada->findChild<WriterSharingPanel *>();
            QVERIFY(sharing);
            // The people arrive after the panel does; the pick waits for them.
            QTRY_VERIFY(sharing->people());
            sharing->setPick(QStringLiteral("user-grace"));
            sharing->setPickAccess(QStringLiteral("comment"));
            sharing->add();
            awaitTask(sharing->save());
            QCOMPARE(sharing->problem(), std::nullopt);
        }

        {
            auto grace = open("grace", made.id);
            QVERIFY(grace);
            QVERIFY(!grace->canEdit() && grace->canComment());
            auto *reader = grace->findChild<WriterReadView *>();
            QVERIFY(reader);
            QTRY_VERIFY(grace->comments());
            QTRY_VERIFY(reader->bubble(blockId));
            // The click sets the block that the new comment goes to, which the count for this
            // block then confirms.
            reader->bubble(blockId)->click();
            QCOMPARE(grace->target(), blockId);
            auto *comments = grace->findChild<WriterCommentsPanel *>();
            QVERIFY(comments);
            comments->setDraft(QStringLiteral("Nine is early; ten?"));
            awaitTask(comments->submit());
            QCOMPARE(comments->problem(), std::nullopt);
            QCOMPARE(grace->counts().value(blockId), 1);
            // Retried, unlike the workspace's own count above, so the marker may catch up a little
            // later.
            QTRY_COMPARE(reader->bubble(blockId)->count(), 1);
        }

        auto ada = open("ada", made.id);
        QTRY_VERIFY(ada->comments());
        QCOMPARE(ada->comments()->size(), 1);
        QCOMPARE(ada->comments()->first().body, QStringLiteral("Nine is early; ten?"));
        QCOMPARE(ada->counts().value(blockId), 1);
        auto *comments = ada->findChild<WriterCommentsPanel *>();
        QVERIFY(comments);
        awaitTask(comments->resolve(ada->comments()->first()));
        QVERIFY(ada->comments()->first().resolved);
        // Resolving keeps the comment in the list with its flag set, but it no longer counts: the
        // block goes from 1 to having no entry at all.
        QVERIFY(ada->counts().isEmpty());
        // Read through Grace's store, so the resolved state must have come from the server and not
        // from Ada's memory.
        const QList<WriterComment> stored = awaitTask(store("grace").comments(made.id));
        QVERIFY(stored.first().resolved);
        QCOMPARE(stored.first().resolvedBy, std::optional<QString>(QStringLiteral("Ada Lovelace")));
    }
};

IVRA_TEST(TestWriterScreensEndToEnd)
#include "tst_writerscreensendtoend.moc"
