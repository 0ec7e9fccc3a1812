// Two people of the demo organization share a document through the documents app against the
// stand-in server: Ada makes a folder, uploads a file into it and shares it with Grace, who sees and
// downloads it; Ada adds a version, fetches the first one again and deletes the document.
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "documents/DocumentsStore.h"
#include "documents/NewFolderSheet.h"
#include "service/APIClient.h"
#include "service/DocumentsRequests.h"
#include "service/JSONValue.h"
#include "service/URLSessionTransport.h"
#include "session/AccountVault.h"
#include "session/KeychainStore.h"
#include "session/SessionStore.h"
#include "support/DevServer.h"
#include "support/TestMain.h"
#include "support/Wait.h"

using TestSupport::awaitTask;

namespace {

// One signed-in person with a private transport, in-memory keychain, session and store, so two of
// them can act side by side in one process. Each constructor takes what was built before it: api
// needs transport, session needs the addresses of api and vault, store needs api. The field order
// therefore matters, and destruction runs in reverse, store first.
struct Member {
    Member(const DevServer &server, const QString &email, const QString &password)
        : transport(std::make_shared<URLSessionTransport>()), api(server.apiUrl(), transport),
          vault(QStringLiteral("com.example.documents-member"), std::make_shared<MemoryKeychain>()), session(&api, &vault),
          store(&api)
    {
        awaitTask(session.signIn(email, password));
        // Sign-in may stop at a choice of organization; only in that phase is org-demo selected.
        if (session.phase().kind == SessionStore::Phase::choosingOrganization)
            awaitTask(session.selectOrganization(QStringLiteral("org-demo")));
    }
    ~Member()
    {
        // qWaitFor keeps the event loop turning, so replies can still arrive and bring the count
        // to zero before the members are destroyed. A timeout after 5 seconds only warns.
        if (!QTest::qWaitFor([this] { return transport->running() == 0; }, 5000))
            qWarning("requests still running as the test ends");
    }

    // The open folder's listing once the newest load has applied.
    const FolderContents &listed()
    {
        // wait() counts only signals emitted after it is called, so this relies on reload()
        // answering later through the event loop.
        QSignalSpy applied(&store, &DocumentsStore::contentsChanged);
        store.reload();
        if (!applied.wait(5000))
            qWarning("no listing arrived");
        return *store.contents();
    }
    // Looks only in the folder that is open in the store, and reloads it on every call. The result
    // is a copy, so it does not follow later changes on the server.
    std::optional<DocFile> file(const QString &name)
    {
        for (const DocFile &file : listed().documents)
            if (file.name == name)
                return file;
        return std::nullopt;
    }
    // With no version given, the test expects the newest bytes back.
    QByteArray download(const QString &id, std::optional<qint64> version = std::nullopt)
    {
        return awaitTask(api.download(api.url(DocumentsRequests::download(id, version))));
    }

    std::shared_ptr<URLSessionTransport> transport;
    APIClient api;
    AccountVault vault;
    SessionStore session;
    DocumentsStore store;
};

// Returns the full path. The QFile closes as it leaves scope, so the bytes are flushed before the
// caller uploads them; dir must outlive that upload.
QString write(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qWarning("cannot write %s", qPrintable(file.fileName()));
    return file.fileName();
}

} // namespace

class TestDocumentsEndToEnd : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY2(server.start(), qPrintable(server.output())); }
    void cleanupTestCase() { server.stop(); }

    void aSharedDocumentFromUploadToDeletion()
    {
        Member ada(server, QStringLiteral("ada@example.com"), QStringLiteral("demo-pass-1"));
        Member grace(server, QStringLiteral("grace@example.com"), QStringLiteral("demo-pass-2"));
        QTemporaryDir dir;
        QByteArray first(300 * 1024, '\0');
        // 31 and 251 share no factor, so the pattern repeats only every 251 bytes (0, 31, 62 ...
        // 248, 28) and does not line up with power-of-two buffers. A lost or swapped block would
        // show in the comparison.
        for (int i = 0; i < first.size(); ++i)
            first[i] = char(i * 31 % 251);
        const QByteArray second = QByteArrayLiteral("The second version, shorter.\n");

        // Ada makes a folder through its sheet and opens it.
        ada.listed();
        {
            NewFolderSheet sheet(&ada.store);
            sheet.show();
            sheet.findChild<QLineEdit *>(QStringLiteral("name"))->setText(QStringLiteral("Board papers"));
            sheet.findChild<QPushButton *>(QStringLiteral("create"))->click();
            // The click starts work that finishes later, and show() does not block as exec()
            // would, so the result is polled until the sheet accepts.
            QTRY_COMPARE_WITH_TIMEOUT(sheet.result(), int(QDialog::Accepted), 5000);
        }
        std::optional<DocFolder> folder;
        for (const DocFolder &candidate : ada.listed().folders)
            if (candidate.name == QLatin1String("Board papers"))
                folder = candidate;
        // QVERIFY returns from the test on failure, which guards the dereference below.
        QVERIFY(folder);
        ada.store.setFolder(folder->id);
        QCOMPARE(ada.listed().path.last().id, folder->id);

        // A private upload, then shared with Grace the way the manage sheet saves it.
        qint64 sent = 0;
        // The title is padded with spaces and later looked up as "Minutes", so the trimming is
        // tested too. The callback keeps only the latest progress value, which must end at 307200,
        // the file's size.
        awaitTask(ada.store.upload(QUrl::fromLocalFile(write(dir, QStringLiteral("minutes.pdf"), first)),
                                   QStringLiteral("  Minutes  "), QStringLiteral("private"),
                                   [&sent](qint64 done, qint64) { sent = done; }));
        QCOMPARE(sent, qint64(first.size()));
        std::optional<DocFile> doc = ada.file(QStringLiteral("Minutes"));
        QVERIFY(doc);
        QCOMPARE(doc->folderId, folder->id);
        QCOMPARE(doc->versions.size(), 1);
        // The upload names no type and the bytes are a mere pattern, so the type has to follow
        // from the .pdf file name.
        QCOMPARE(doc->versions.first().contentType, QStringLiteral("application/pdf"));
        QVERIFY(!grace.file(QStringLiteral("Minutes")));
        // The check above searched the folder Grace started in. With the document's own folder
        // open, its absence comes from it being private. The folder stays open for her later
        // lookups.
        grace.store.setFolder(folder->id);
        QVERIFY(!grace.file(QStringLiteral("Minutes")));

        // Name and visibility go back unchanged; only the list of people is new.
        const QJsonObject update = DocumentsRequests::update(doc->name, doc->visibility, {QStringLiteral("user-grace")});
        awaitTask(ada.api.patch<JSONValue>(QStringLiteral("/documents/files/") + APIClient::segment(doc->id),
                                           JSONValue::fromJson(update)));

        // Grace now sees it, may not manage it, and gets the same bytes.
        const std::optional<DocFile> shared = grace.file(QStringLiteral("Minutes"));
        QVERIFY(shared);
        QVERIFY(!shared->canManage);
        QCOMPARE(grace.download(shared->id), first);

        // A second version; the first stays downloadable.
        awaitTask(ada.api.uploadFile<JSONValue>(QStringLiteral("/documents/files/") + APIClient::segment(doc->id)
                                                    + QStringLiteral("/versions"),
                                                write(dir, QStringLiteral("minutes-2.txt"), second),
                                                QByteArrayLiteral("text/plain"), {}, QByteArrayLiteral("POST")));
        // The earlier copy still holds one version, so the document is fetched again.
        doc = ada.file(QStringLiteral("Minutes"));
        QCOMPARE(doc->versions.size(), 2);
        QCOMPARE(grace.download(doc->id), second);
        // versions.first() is the oldest entry, and its number asks for the original upload.
        QCOMPARE(ada.download(doc->id, doc->versions.first().number), first);

        // Grace cannot delete it; Ada can, and it is gone for both.
        try {
            // Tried while the document still exists, so the 403 reflects her rights. awaitTask
            // throws the APIError; reaching the next line means the deletion went through.
            awaitTask(grace.api.del<JSONValue>(QStringLiteral("/documents/files/") + APIClient::segment(doc->id)));
            QFAIL("Grace deleted a document she does not manage");
        } catch (const APIError &error) {
            QCOMPARE(error.status, 403);
        }
        awaitTask(ada.api.del<JSONValue>(QStringLiteral("/documents/files/") + APIClient::segment(doc->id)));
        QVERIFY(!ada.file(QStringLiteral("Minutes")));
        QVERIFY(!grace.file(QStringLiteral("Minutes")));
    }

private:
    DevServer server;
};

IVRA_TEST(TestDocumentsEndToEnd)
#include "tst_documentsendtoend.moc"
