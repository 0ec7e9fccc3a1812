// Two editors on one document against the stand-in server: Grace and Ada both edit Grace's
// "Writing guide" by typing into its text views; Grace saves first, Ada's save then meets the
// conflict and stops saving, and the document on the server holds Grace's text. A reader's save
// is refused by the server and says why.
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "service/APIClient.h"
#include "service/WriterRequests.h"
#include "support/DevServer.h"
#include "support/SignedInClients.h"
#include "support/TestMain.h"
#include "support/Wait.h"
#include "writer/WriterAutosave.h"
#include "writer/WriterEditorModel.h"
#include "writer/WriterTextView.h"

using TestSupport::awaitTask;

namespace {

// One person's open document: its model, its saver and a view of its first text block.
struct OpenWriterDocument {
    OpenWriterDocument(APIClient &api, const WriterDocument &document)
        : model(document.title, document.blocks)
        , saver(document.version, document.updatedAt, WriterAutosave::workspaceDelay,
                WriterAutosave::sender(api, document.id))
    {
        saver.setSnapshot([this] { return WriterAutosave::Snapshot {model.title(), model.blocks()}; });
        model.setOnChange([this] { saver.changed(); });
        auto *layout = new QVBoxLayout(&window);
        for (const WriterItem &item : model.items()) {
            if (item.b.runs) {
                view = WriterBlockText::make(item, QStringLiteral("Paragraph"), true, &model, &window);
                layout->addWidget(view);
                break;
            }
        }
        window.show();
    }

    void type(const QString &text)
    {
        view->setFocus();
        QTest::keyClick(view, Qt::Key_End);
        QTest::keyClicks(view, text);
    }

    WriterEditorModel model;
    WriterAutosave saver;
    QWidget window;
    WriterTextView *view = nullptr;
};

} // namespace

class TestWriterEndToEnd : public QObject {
    Q_OBJECT

    DevServer m_server;
    SignedInClients m_clients {m_server};

    APIClient &client(const QString &who) { return m_clients.of(who); }

    WriterDocument load(const QString &who, const QString &id)
    {
        return awaitTask(call<WriterDocument>(client(who), WriterRequests::document(id)));
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_server.start(), qPrintable(m_server.output())); }
    void cleanupTestCase()
    {
        m_clients.clear();
        m_server.stop();
    }

    void theSecondSaveMeetsTheConflict()
    {
        const WriterDocument original = load("grace", "doc-guide");
        OpenWriterDocument grace(client("grace"), original);
        OpenWriterDocument ada(client("ada"), load("ada", "doc-guide"));
        QVERIFY(grace.view && ada.view);
        const QString start = grace.model.blocks().first().plainText();

        grace.type(QStringLiteral(" Grace was here."));
        ada.type(QStringLiteral(" Ada too."));
        QCOMPARE(grace.saver.status(), WriterAutosave::Status::pending);

        QVERIFY(awaitTask(grace.saver.saveNow()));
        QCOMPARE(grace.saver.status(), WriterAutosave::Status::saved);
        QCOMPARE(grace.saver.version(), original.version + 1);

        QVERIFY(!awaitTask(ada.saver.saveNow()));
        QCOMPARE(ada.saver.status(), WriterAutosave::Status::conflict);
        // A conflicted saver sends nothing more, whatever is typed.
        ada.type(QStringLiteral("!"));
        QVERIFY(!awaitTask(ada.saver.saveNow()));
        QCOMPARE(ada.model.blocks().first().plainText(), start + QStringLiteral(" Ada too.!"));

        const WriterDocument stored = load("ada", "doc-guide");
        QCOMPARE(stored.version, original.version + 1);
        QCOMPARE(stored.blocks.first().plainText(), start + QStringLiteral(" Grace was here."));
        QCOMPARE(stored.blocks.size(), original.blocks.size());
    }

    void aReaderCannotSave()
    {
        OpenWriterDocument grace(client("grace"), load("grace", "doc-meeting"));
        grace.type(QStringLiteral(" x"));
        QVERIFY(!awaitTask(grace.saver.saveNow()));
        QCOMPARE(grace.saver.status(), WriterAutosave::Status::error);
        QVERIFY(grace.saver.error());
        QVERIFY(!grace.saver.error()->isEmpty());
        QCOMPARE(load("ada", "doc-meeting").version, load("grace", "doc-meeting").version);
    }
};

IVRA_TEST(TestWriterEndToEnd)
#include "tst_writerendtoend.moc"
