#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "ChatFixture.h"
#include "FakeNavigation.h"
#include "chat/ConversationFiles.h"
#include "chat/ConversationView.h"
#include "chat/MessageAttachments.h"
#include "service/URLSessionTransport.h"
#include "session/RealtimeSessionConnection.h"
#include "support/DevServer.h"
#include "support/FileSizeLimit.h"
#include "support/Files.h"
#include "support/TestMain.h"
#include "support/Wait.h"
#include "viewkit/Buttons.h"
#include "viewkit/ErrorText.h"
#include "viewkit/FilePreview.h"
#include "viewkit/SuiteFiles.h"
#include "viewkit/FakeDialogs.h"

using namespace TestSupport;

namespace {

// Both defaults hold a slash on purpose: the id has to be percent-encoded in the request
// ("att%2F1") and the name has to be cleaned for the disk ("a-b.pdf"), while error texts and the
// sheet's title keep "a/b.pdf".
Attachment attachment(const QString &id = QStringLiteral("att/1"), const QString &fileName = QStringLiteral("a/b.pdf"))
{
    return Attachment {id, fileName, QStringLiteral("application/pdf"), 12};
}

QString attachmentsFolder()
{
    return QDir(SuiteFiles::privateFolder()).filePath(QStringLiteral("attachments"));
}

// A conversation view over a connected store whose server serves one attachment.
struct FilesRig {
    FilesRig()
    {
        // Has to come before any download, or a file cached by an earlier test would be reused and
        // the counts of downloads() would be off.
        QDir(attachmentsFolder()).removeRecursively();
        const QDateTime later = QDateTime::currentDateTimeUtc().addDays(1);
        h.api.use(SessionTokens {QStringLiteral("access-1"), later, QStringLiteral("refresh-1"), later}, QStringLiteral("org-demo"));
        h.startWith({chatConversation("c1")}, true);
        const QByteArray page = chatPage({}, false);
        h.on("GET /messaging/conversations/c1/messages", [page](const HTTPRequest &) { return FakeTransport::reply(200, page); });
        serve("new contents");
        host.resize(700, 500);
        host.show();
        view = new ConversationView(&navigation, QStringLiteral("c1"), &host);
        view->setGeometry(host.rect());
        view->show();
    }

    // Replaces the answer for the attachment route. The request count runs on, so a test can
    // change the answer halfway and still count the requests before it.
    void serve(const QByteArray &bytes)
    {
        h.on(route, [bytes](const HTTPRequest &) { return FakeTransport::reply(200, bytes); });
    }
    int downloads() const { return h.countOf(route); }
    // Empty while the row is hidden. isVisible() is also false when a parent is hidden, which is
    // why the constructor shows the host and the view.
    QString shownError() const
    {
        auto *row = view->findChild<QWidget *>("fileErrorRow");
        return row->isVisible() ? row->findChild<ErrorText *>("fileError")->text() : QString();
    }

    const QString route = QStringLiteral("GET /messaging/attachments/att%2F1");
    // The order of these members matters: navigation is built from the store in h, and the host,
    // which owns the view, is destroyed before both of them, so the view still has its store when
    // it ends.
    ChatHarness h;
    FakeNavigation navigation {h.store.get()};
    QWidget host;
    ConversationView *view = nullptr;
    FakeDialogs dialogs;
};

// A signed-in member of the demo organization on the stand-in server, with a chat store that
// is never started: what the attachment actions need is its client.
struct FileMember {
    // Signs in with a real request and then builds upwards: the tokens go into the client, the
    // connection uses the client, the store uses the connection, and navigation hands the store to
    // a view.
    FileMember(const DevServer &server, const QString &email, const QString &password)
        : api(server.apiUrl(), std::make_shared<URLSessionTransport>())
    {
        const JSONValue credentials = JSONValue::Object {{"email", email}, {"password", password}};
        const AuthResult signedIn = awaitTask(api.post<AuthResult>("/auth/login", credentials, true));
        api.use(signedIn.tokens, QStringLiteral("org-demo"));
        connection = std::make_unique<RealtimeSessionConnection>(api, QUrl(), QStringLiteral("org-demo"));
        store = std::make_unique<ChatStore>(*connection, signedIn.user, QStringLiteral("org-demo"));
        navigation = std::make_unique<FakeNavigation>(store.get());
    }

    // Declared in the order of dependence, so that destruction runs from navigation back to the
    // client the others refer to.
    APIClient api;
    std::unique_ptr<RealtimeSessionConnection> connection;
    std::unique_ptr<ChatStore> store;
    std::unique_ptr<FakeNavigation> navigation;
};

// A free coroutine instead of a coroutine lambda: the pointer and the URL are parameters and so
// live in the coroutine's own frame, even after the lambda that called it is gone. The client
// itself must outlive the task.
QCoro::Task<QByteArray> fetchThrough(APIClient *api, QString url)
{
    co_return co_await api->download(api->url(url));
}

} // namespace

class TestConversationFiles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cachePathIsCleanedAndPrivate_data()
    {
        // The columns "folder" and "file" are the two path parts expected from the id and the
        // name. A slash turns into a dash, so "../../.bashrc" becomes the single name
        // "..-..-.bashrc".
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("file");
        QTest::newRow("slash in the name") << "att-1" << "a/b.pdf" << "att-1" << "a-b.pdf";
        QTest::newRow("climbing name") << "att-1" << "../../.bashrc" << "att-1" << "..-..-.bashrc";
        // Names that are a directory reference or empty can't name a file, so they fall back to
        // "file"; the last row shows the same for an id.
        QTest::newRow("dot dot") << "att-1" << ".." << "att-1" << "file";
        QTest::newRow("dot") << "att-1" << "." << "att-1" << "file";
        QTest::newRow("empty") << "att-1" << "" << "att-1" << "file";
        // Control characters are dropped, not replaced by a dash.
        QTest::newRow("control characters") << "att-1" << "re\nport\t.pdf" << "att-1" << "report.pdf";
        QTest::newRow("climbing id") << "../../x" << "a.txt" << "..-..-x" << "a.txt";
        QTest::newRow("id dot dot") << ".." << "a.txt" << "file" << "a.txt";
    }

    void cachePathIsCleanedAndPrivate()
    {
        QFETCH(QString, id);
        QFETCH(QString, fileName);
        QFETCH(QString, folder);
        QFETCH(QString, file);
        // The call also creates the folders on the way, as the mode checks below need them to
        // exist.
        const QString path = ConversationFiles::cachePath(attachment(id, fileName));
        const QString inside = QDir(attachmentsFolder()).filePath(folder);
        QCOMPARE(path, QDir(inside).filePath(file));
        QVERIFY(path.startsWith(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QLatin1Char('/')));
        // Each level is checked by itself, since a private folder inside an open one could still
        // be renamed or replaced from outside.
        for (const QString &level : {SuiteFiles::privateFolder(), attachmentsFolder(), inside})
            QCOMPARE(modeOf(level), 0700);
    }

    void aLinkedCacheFolderIsRefusedBeforeAnyRequest()
    {
        FilesRig rig;
        QTemporaryDir elsewhere;
        // The rig has just removed the folder, so its name is free for the link.
        QVERIFY(QFile::link(elsewhere.path(), attachmentsFolder()));
        QVERIFY_THROWS_EXCEPTION(APIError, awaitTask(rig.view->download(attachment())));
        QCOMPARE(rig.downloads(), 0);
        QVERIFY(entries(elsewhere.path()).isEmpty());
        // Removes the link itself and not its target, so that later tests can create a real folder
        // there.
        QVERIFY(QFile::remove(attachmentsFolder()));
    }

    void aSecondPreviewUsesTheDownloadedFile()
    {
        FilesRig rig;
        // Returns before the file is there; the sheet appears once the download has finished,
        // hence the wait.
        rig.view->preview(attachment());
        QTRY_VERIFY(rig.view->files()->previewSheet());
        FilePreview *sheet = rig.view->files()->previewSheet();
        QCOMPARE(sheet->title(), QStringLiteral("a/b.pdf"));
        const QString file = sheet->url().toLocalFile();
        QCOMPARE(file, ConversationFiles::cachePath(attachment()));
        QCOMPARE(QFileInfo(file).fileName(), QStringLiteral("a-b.pdf"));
        QCOMPARE(contents(file), QByteArray("new contents"));
        QCOMPARE(rig.h.sentRequests().filter(QStringLiteral("attachments")).size(), 1);
        // Fetched from the host's root with the user's session.
        const HTTPRequest &request = rig.h.transport->requests.last();
        QCOMPARE(request.url.toString(), QStringLiteral("https://api.test/api/v1/messaging/attachments/att%2F1"));
        QCOMPARE(request.header("authorization"), QByteArray("Bearer access-1"));
        QCOMPARE(request.header("x-ivra-org"), QByteArray("org-demo"));

        sheet->close();
        // Without this wait the check after the second preview could be met by the first sheet.
        QTRY_VERIFY(!rig.view->files()->previewSheet());
        // Goes through the actions handed to the message rows this time; the count of 1 below
        // shows that they share the cached file.
        rig.view->fileActions().preview(attachment());
        QTRY_VERIFY(rig.view->files()->previewSheet());
        QCOMPARE(rig.downloads(), 1);
        QCOMPARE(rig.shownError(), QString());
    }

    void anInterruptedDownloadIsNeverReused_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::newRow("connection lost") << true;
        QTest::newRow("server error") << false;
    }

    void anInterruptedDownloadIsNeverReused()
    {
        QFETCH(bool, offline);
        FilesRig rig;
        // Takes the place of the good answer set by the rig. One row breaks off without a reply,
        // the other gets a reply whose message ends up in the error text.
        rig.h.on(rig.route, [offline](const HTTPRequest &) -> HTTPReply {
            if (offline)
                throw TransportError("reset");
            return FakeTransport::reply(500, R"({"error":{"code":"X","message":"Broken."}})");
        });
        rig.view->preview(attachment());
        QTRY_VERIFY(!rig.shownError().isEmpty());
        QCOMPARE(rig.shownError(), QStringLiteral("Couldn't open a/b.pdf. ") + (offline ? APIError::network().message : "Broken."));
        QVERIFY(!rig.view->files()->previewSheet());
        const QString file = ConversationFiles::cachePath(attachment());
        // Nothing may stay behind, not even a partial file, because the next preview would take a
        // file found here for a finished download.
        QVERIFY(entries(QFileInfo(file).absolutePath()).isEmpty());

        rig.serve("new contents");
        rig.view->preview(attachment());
        QTRY_VERIFY(rig.view->files()->previewSheet());
        // The failed request counts too: one that failed and one that fetched the file anew.
        QCOMPARE(rig.downloads(), 2);
        QCOMPARE(contents(file), QByteArray("new contents"));
    }

    void onlyAPlainFileInTheCacheIsReused()
    {
        FilesRig rig;
        // A link where the download would be is not handed out; the download takes its place.
        QTemporaryDir elsewhere;
        writeText(elsewhere.filePath("secret"), "not the attachment");
        const QString file = ConversationFiles::cachePath(attachment());
        // Works only because cachePath() has created the folder that the link is put in.
        QVERIFY(QFile::link(elsewhere.filePath("secret"), file));
        QCOMPARE(awaitTask(rig.view->download(attachment())), file);
        QCOMPARE(rig.downloads(), 1);
        QVERIFY(!QFileInfo(file).isSymLink());
        QCOMPARE(contents(file), QByteArray("new contents"));
        QCOMPARE(contents(elsewhere.filePath("secret")), QByteArray("not the attachment"));
    }

    void saveReplacesTheChosenFile()
    {
        FilesRig rig;
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("report.pdf"));
        writeText(target, "old contents");
        // A second name of the old file: written in place, it would change too.
        QCOMPARE(::link(QFile::encodeName(target).constData(), QFile::encodeName(dir.filePath("old")).constData()), 0);
        rig.dialogs.saveAnswer = target;
        // Starts at -1 so that a dialog that was never shown can't pass for one shown before any
        // request, which gives 0.
        int requestsWhenAsked = -1;
        rig.dialogs.onAsked = [&] { requestsWhenAsked = rig.downloads(); };

        rig.view->save(attachment());
        QTRY_COMPARE(contents(target), QByteArray("new contents"));
        QCOMPARE(rig.dialogs.proposedNames, QStringList {QStringLiteral("a-b.pdf")});
        QCOMPARE(requestsWhenAsked, 0);
        QCOMPARE(contents(dir.filePath("old")), QByteArray("old contents"));
        // No temporary file is left next to the target.
        QCOMPARE(entries(dir.path()), (QStringList {QStringLiteral("old"), QStringLiteral("report.pdf")}));
        QCOMPARE(rig.shownError(), QString());
    }

    void cancellingTheSaveDialogDoesNothing()
    {
        FilesRig rig;
        // No saveAnswer is set, which stands for a cancelled dialog.
        rig.view->save(attachment());
        QCOMPARE(rig.dialogs.proposedNames.size(), 1);
        // Gives a download started by mistake the time to show up in the count.
        QTest::qWait(20);
        QCOMPARE(rig.downloads(), 0);
        QCOMPARE(rig.shownError(), QString());
    }

    void theStandInServesMembersOnly()
    {
        DevServer server;
        QVERIFY2(server.start(), qPrintable(server.output()));
        // There is no rig here to empty the cache, so it is done by hand.
        QDir(attachmentsFolder()).removeRecursively();
        FileMember grace(server, "grace@example.com", "demo-pass-2");
        const QList<Message> page = awaitTask(grace.api.get<QList<Message>>("/messaging/conversations/ch-general/messages"));
        QList<Attachment> carried;
        for (const Message &message : page)
            carried += message.attachments;
        // The test picks by position: 0 is the picture, 1 the PDF and 4 the text file, so a change
        // to the seeded messages has to keep this order.
        QCOMPARE(carried.size(), 5);
        const Attachment review = carried.at(1);
        QCOMPARE(review.fileName, QStringLiteral("Q3 review.pdf"));

        QWidget host;
        host.show();
        auto *view = new ConversationView(grace.navigation.get(), QStringLiteral("ch-general"), &host);
        const QString file = awaitTask(view->download(review));
        QCOMPARE(contents(file).left(8), QByteArray("%PDF-1.4"));
        // The seeded PDF is one the preview can show.
        view->preview(review);
        QTRY_VERIFY(view->files()->previewSheet());
        QCOMPARE(view->files()->previewSheet()->kind(), FilePreview::Kind::pdf);
        view->files()->previewSheet()->close();
        // The text file's name holds a slash.
        QCOMPARE(QFileInfo(awaitTask(view->download(carried.at(4)))).fileName(), QStringLiteral("onboarding-first-week.txt"));

        // A picture, loaded through the image cache with the member's session.
        ImageCache images([&grace](QString url) { return fetchThrough(&grace.api, url); });
        // Only the address action is filled in, as loading a picture needs no more than the URL
        // for an attachment's id.
        FileActions addresses;
        addresses.address = [&grace](const QString &id) { return grace.store->attachmentURL(id); };
        MessageAttachments pictures({carried.at(0)}, addresses, &images, &host);
        QTRY_VERIFY(!pictures.pictures().first()->image().isNull());
        QCOMPARE(pictures.pictures().first()->image().size(), QSize(320, 200));

        // Ines is in the organization, not in the channel.
        QDir(attachmentsFolder()).removeRecursively();
        // The cache was emptied first because both members share it: with Grace's copy still
        // there, the preview could open it without asking the server.
        FileMember ines(server, "ines@example.com", "demo-pass-team");
        auto *refused = new ConversationView(ines.navigation.get(), QStringLiteral("ch-general"), &host);
        refused->preview(review);
        QTRY_VERIFY(refused->files()->fileError());
        QCOMPARE(*refused->files()->fileError(), QStringLiteral("Couldn't open Q3 review.pdf. You are not a member of this conversation."));
        QVERIFY(!refused->files()->previewSheet());
    }

    void aFailedSaveKeepsTheOldFileAndSaysSo_data()
    {
        QTest::addColumn<bool>("writeFails");
        QTest::addColumn<QString>("text");
        QTest::newRow("download refused") << false << "Couldn't save a/b.pdf. Refused by the server.";
        QTest::newRow("write fails") << true << "Couldn't save a/b.pdf. Couldn't save the file (File too large).";
    }

    void aFailedSaveKeepsTheOldFileAndSaysSo()
    {
        QFETCH(bool, writeFails);
        FilesRig rig;
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("report.pdf"));
        writeText(target, "old contents");
        rig.dialogs.saveAnswer = target;
        // Optional so that the limit can begin after the download and end before the test is over.
        std::optional<FileSizeLimit> limit;
        if (writeFails) {
            // With the file already cached, the save needs no request and only its final write can
            // fail: "new contents" has 12 bytes, the limit is 4.
            awaitTask(rig.view->download(attachment()));
            limit.emplace(4);
        } else {
            rig.h.fail(rig.route, 500);
        }

        rig.view->save(attachment());
        QFETCH(QString, text);
        QTRY_COMPARE(rig.shownError(), text);
        // Lifted before anything else in the process has to write a file.
        limit.reset();
        QCOMPARE(contents(target), QByteArray("old contents"));
        QCOMPARE(entries(dir.path()), QStringList {QStringLiteral("report.pdf")});

        // Dismissing clears the stored error as well as hiding the row.
        rig.view->findChild<LinkButton *>("dismissFileError")->click();
        QCOMPARE(rig.view->files()->fileError(), std::nullopt);
        QVERIFY(rig.view->findChild<QWidget *>("fileErrorRow")->isHidden());
    }
};

IVRA_TEST(TestConversationFiles)
#include "tst_conversationfiles.moc"
