/*
 * Checks the documents browser: its table of folders and files, icons and notes, breadcrumb,
 * search, previews, downloads, folder deletion, upload sheet and empty states. Some tests call the
 * static helpers or one widget directly. The others make a Browser, which puts a DocumentsContent
 * with its store and a real APIClient on a fake transport, act on it through calls, clicks or
 * drops, and then look at the requests sent and at what the widgets show. Tests that need rows set
 * the listing first and call shown(), which waits until the store has it.
 */
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include "documents/DocumentsContent.h"
#include "documents/DocumentsScreen.h"
#include "documents/DocumentsStore.h"
#include "service/APIClient.h"
#include "service/DocumentsRequests.h"
#include "support/FakeTransport.h"
#include "support/TestMain.h"
#include "viewkit/ErrorText.h"
#include "viewkit/FilePreview.h"
#include "viewkit/SuiteFiles.h"

namespace {

// The size grows with the number, so version 2 has 2400 bytes. The date is the same for all of
// them, so nothing can order versions by time.
DocVersion version(qint64 number, const QString &type)
{
    return DocVersion {number, 1200 * number, type, QStringLiteral("Ada"), QDateTime(QDate(2026, 3, 4), QTime(9, 0), Qt::UTC)};
}

// Defaults to the plainest case: one PDF version, open to the organization and manageable. Tests
// change just the field they are about.
DocFile browserDocument(const QString &id, const QString &name, QList<DocVersion> versions = {version(1, "application/pdf")})
{
    DocFile doc;
    doc.id = id;
    doc.name = name;
    doc.visibility = QStringLiteral("organization");
    doc.owner = {QStringLiteral("u-ada"), QStringLiteral("Ada Lovelace")};
    doc.versions = std::move(versions);
    doc.updatedAt = QDateTime(QDate(2026, 3, 4), QTime(9, 0), Qt::UTC);
    doc.canManage = true;
    return doc;
}

DocFolder folder(const QString &id, const QString &name, bool canManage = true, std::optional<QString> parent = {})
{
    return DocFolder {id, name, std::move(parent), canManage};
}

// Cuts the length of "/api/v1" from the front without looking, so it fits only addresses below
// that base. QUrl::path() decodes, so "/api/v1/documents/folders/f%201" becomes
// "/documents/folders/f 1".
QString pathOf(const HTTPRequest &request)
{
    QString path = request.url.path();
    path.remove(0, QStringLiteral("/api/v1").size());
    return path;
}

// The error body in the server's form. The message is the part that the problem line is expected
// to show.
QByteArray browserFailure(const QString &message)
{
    return QJsonDocument(QJsonObject {{"error", QJsonObject {{"code", "NOPE"}, {"message", message}, {"details", QJsonArray()}}}})
        .toJson(QJsonDocument::Compact);
}

// A browser on a fake server: listings come from `listing`, the rest from `routes`
// ("<METHOD> <path>"), anything else is {"data": null}.
struct Browser {
    Browser() : transport(std::make_shared<FakeTransport>()), api(QUrl(QStringLiteral("https://api.test/api/v1")), transport)
    {
        // Reads listing, routes and download when a request arrives, not when the Browser is made,
        // so a test can still set them after the constructor.
        transport->handler = [this](const HTTPRequest &request) {
            const QString key = QString::fromLatin1(request.method) + u' ' + pathOf(request);
            // The query is not part of the key, so listings of any folder get the same answer.
            if (key == QStringLiteral("GET /documents"))
                return FakeTransport::data(QJsonDocument(listing).toJson(QJsonDocument::Compact));
            const auto found = routes.constFind(key);
            if (found != routes.cend())
                return *found;
            // Any other GET fetches a file's bytes.
            return request.method == "GET" ? download : FakeTransport::data("null");
        };
        content = std::make_unique<DocumentsContent>(new DocumentsStore(&api));
        content->resize(900, 600);
    }
    // The order matters. Held requests are let go first, then the content is destroyed while the
    // client it uses still lives, and the short wait lets replies on their way end while the
    // handler's `this` is valid.
    ~Browser()
    {
        transport->release();
        content.reset();
        QTest::qWait(5);
    }

    static QJsonObject json(const FolderContents &contents) { return JSON::write(contents).toObject(); }

    // Shows the browser and waits for its first listing; false while the store lists nothing.
    bool shown()
    {
        // Waits in two steps. The short one gives up if no listing is asked for at all; the longer
        // one waits for the reply to be decoded into the store.
        content->show();
        if (!QTest::qWaitFor([this] { return count(QStringLiteral("GET /documents")) > 0; }, 200))
            return false;
        return QTest::qWaitFor([this] { return content->store()->contents().has_value(); }, 2000);
    }
    int count(const QString &key) const
    {
        int found = 0;
        // == binds less tightly than +, so the whole "<METHOD> <path>" text is compared and each
        // match adds 1.
        for (const HTTPRequest &request : transport->requests)
            found += QString::fromLatin1(request.method) + u' ' + pathOf(request) == key;
        return found;
    }
    QList<HTTPRequest> sent(const QString &key) const
    {
        QList<HTTPRequest> found;
        for (const HTTPRequest &request : transport->requests)
            if (QString::fromLatin1(request.method) + u' ' + pathOf(request) == key)
                found.append(request);
        return found;
    }
    // Empty when the line is missing as well as when it is hidden, so old text in a hidden line
    // does not count. isVisibleTo() also works while the window itself is not on screen.
    QString problem() const
    {
        const auto *line = content->findChild<ErrorText *>(QStringLiteral("problem"));
        return line && line->isVisibleTo(content.get()) ? line->text() : QString();
    }
    // Whatever is fetched and is not a listing is a file's bytes, the same rule the handler above
    // follows.
    QList<HTTPRequest> downloads() const
    {
        QList<HTTPRequest> found;
        for (const HTTPRequest &request : transport->requests)
            if (request.method == "GET" && pathOf(request) != QStringLiteral("/documents"))
                found.append(request);
        return found;
    }
    // Holds the file downloads until release().
    void holdDownloads()
    {
        // Listings pass freely; if they were held too, the browser could not fill its list while a
        // download waits.
        transport->hold = [](const HTTPRequest &request) {
            return request.method == "GET" && pathOf(request) != QStringLiteral("/documents");
        };
    }
    // Null when no question is open, which the tests use to show that nothing was asked or that
    // the box is gone.
    QMessageBox *confirmation() const { return content->findChild<QMessageBox *>(); }

    // Members are set up in the order declared here, and the client is given the transport, so the
    // transport must stay above it.
    std::shared_ptr<FakeTransport> transport;
    APIClient api;
    QJsonObject listing {{"path", QJsonArray()}, {"folders", QJsonArray()}, {"documents", QJsonArray()}};
    QHash<QString, HTTPReply> routes;
    HTTPReply download = FakeTransport::reply(200, "bytes");
    std::unique_ptr<DocumentsContent> content;
};

// Answers the save dialog with a place in a temporary folder while it lives.
struct SaveDialog {
    // The dialogs are shared by the whole program. The replacement points to this object, so the
    // destructor has to put the old ones back, or a later test would call into a destroyed one.
    SaveDialog() : before(SuiteFiles::dialogs())
    {
        SuiteFiles::Dialogs dialogs = before;
        dialogs.chooseSaveLocation = [this](QWidget *, const QString &name) -> std::optional<QString> {
            // Keeps the name offered to the user, which is how a test sees what the browser made
            // of the document's name.
            proposed = name;
            return folder.filePath(name);
        };
        SuiteFiles::setDialogs(dialogs);
    }
    ~SaveDialog() { SuiteFiles::setDialogs(before); }

    SuiteFiles::Dialogs before;
    QTemporaryDir folder;
    QString proposed;
};

} // namespace

class TestDocumentsBrowser : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Folders go before files, but within each group the order of the listing stays: Zeta before
    // Alpha, b.txt before a.pdf.
    void tableListsFoldersThenDocuments()
    {
        FolderContents contents;
        contents.folders = {folder("f2", "Zeta"), folder("f1", "Alpha")};
        contents.documents = {browserDocument("d2", "b.txt"), browserDocument("d1", "a.pdf")};
        QStringList names;
        for (const DocumentsContent::Row &row : DocumentsContent::table(contents))
            names.append(std::holds_alternative<DocFolder>(row) ? "folder " + std::get<DocFolder>(row).name
                                                                : "file " + std::get<DocFile>(row).name);
        QCOMPARE(names, QStringList({"folder Zeta", "folder Alpha", "file b.txt", "file a.pdf"}));
        QVERIFY(DocumentsContent::table(FolderContents()).isEmpty());
    }

    void iconFollowsTheLastVersion_data()
    {
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("no versions") << QStringList() << "doc.text";
        QTest::newRow("picture") << QStringList {"image/png"} << "photo";
        QTest::newRow("pdf") << QStringList {"application/pdf"} << "doc.richtext";
        // The first version is a PDF and the last a picture, so an icon taken from the first would
        // be "doc.richtext".
        QTest::newRow("the last version counts") << QStringList {"application/pdf", "image/webp"} << "photo";
        QTest::newRow("csv") << QStringList {"text/csv"} << "tablecells";
        QTest::newRow("spreadsheet")
            << QStringList {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"} << "tablecells";
        QTest::newRow("presentation")
            << QStringList {"application/vnd.openxmlformats-officedocument.presentationml.presentation"} << "play.rectangle";
        // Types are compared as written. "Image/PNG" is not recognised and falls back to the
        // symbol used for a document without versions.
        QTest::newRow("case counts") << QStringList {"Image/PNG"} << "doc.text";
        QTest::newRow("word") << QStringList {"application/vnd.openxmlformats-officedocument.wordprocessingml.document"}
                              << "doc.text";
    }
    void iconFollowsTheLastVersion()
    {
        QFETCH(QStringList, types);
        QFETCH(QString, symbol);
        QList<DocVersion> versions;
        // Numbers the versions from 1 in the order of the types, so the last type in a row is also
        // the highest version.
        for (const QString &type : types)
            versions.append(version(versions.size() + 1, type));
        QCOMPARE(DocumentsContent::icon(browserDocument("d", "x", versions)), symbol);
    }

    void notesUnderTheName_data()
    {
        QTest::addColumn<int>("versions");
        QTest::addColumn<QString>("visibility");
        QTest::addColumn<int>("shared");
        QTest::addColumn<QStringList>("notes");
        QTest::newRow("one version, organization") << 1 << "organization" << 0 << QStringList();
        // The version is noted only from the second on; with one version there is nothing to say.
        QTest::newRow("three versions") << 3 << "organization" << 0 << QStringList {"Version 3"};
        QTest::newRow("private, shared with nobody") << 1 << "private" << 0 << QStringList {"Private"};
        QTest::newRow("private, shared with two") << 2 << "private" << 2
                                                  << QStringList {"Version 2", "Private, shared with 2"};
        // The two people stay in the list but mean nothing while the whole organization can see
        // the document.
        QTest::newRow("organization ignores its list") << 1 << "organization" << 2 << QStringList();
    }
    void notesUnderTheName()
    {
        QFETCH(int, versions);
        QFETCH(QString, visibility);
        QFETCH(int, shared);
        QFETCH(QStringList, notes);
        DocFile doc = browserDocument("d", "x");
        // browserDocument() already adds one version; without the clear each count would be one
        // too high.
        doc.versions.clear();
        for (int i = 1; i <= versions; ++i)
            doc.versions.append(version(i, "text/plain"));
        doc.visibility = visibility;
        for (int i = 0; i < shared; ++i)
            doc.sharedWith.append({QString::number(i), QStringLiteral("P%1").arg(i)});
        QCOMPARE(DocumentsContent::notes(doc), notes);
    }

    void deleteOnlyOnFoldersThatCanBeManaged()
    {
        const QFont font;
        const QRect row(0, 0, 800, 36);
        // An empty rectangle stands for a part the row does not have.
        QVERIFY(!DocumentsDelegate::geometry(row, folder("f", "Kept", true), font).remove.isEmpty());
        QVERIFY(DocumentsDelegate::geometry(row, folder("f", "Kept", false), font).remove.isEmpty());
        const DocumentsDelegate::Geometry parts = DocumentsDelegate::geometry(row, folder("f", "Kept", true), font);
        QCOMPARE(DocumentsDelegate::partAt(row, folder("f", "Kept", true), font, parts.remove.center()),
                 DocumentsDelegate::Part::remove);
        // The same point that hits "Delete" in a manageable folder must hit nothing here, so an
        // invisible button cannot be clicked.
        QCOMPARE(DocumentsDelegate::partAt(row, folder("f", "Kept", false), font, parts.remove.center()),
                 DocumentsDelegate::Part::none);
        // A file row's parts do not overlap, so each click reaches one of them.
        const QRect fileRow(0, 0, 900, 48);
        const DocumentsDelegate::Geometry file = DocumentsDelegate::geometry(fileRow, browserDocument("d", "Plan.pdf"), font);
        const QList<QRect> rects {file.symbol, file.name, file.owner, file.date, file.download, file.manage};
        for (qsizetype i = 0; i < rects.size(); ++i) {
            QVERIFY2(fileRow.contains(rects[i]), qPrintable(QString::number(i)));
            // Starting at i + 1 compares each pair once: six rectangles give 15 pairs. The
            // messages name the indexes, as the rectangles alone would not tell which part is at
            // fault.
            for (qsizetype j = i + 1; j < rects.size(); ++j)
                QVERIFY2(!rects[i].intersects(rects[j]), qPrintable(QStringLiteral("%1 %2").arg(i).arg(j)));
        }
    }

    void breadcrumbFromThePath_data()
    {
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("open");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("semibold");
        // Without a listing there is no path to show, but the root is already there and marked as
        // open.
        QTest::newRow("before the first listing") << false << QString() << QStringList {"All files"} << "All files";
        // The path still leads to Plans while the root is the open folder. Bold follows the open
        // folder and not the last name.
        QTest::newRow("root") << true << QString() << QStringList {"All files", "/", "Projects", "/", "Plans"} << "All files";
        QTest::newRow("inside") << true << "f2" << QStringList {"All files", "/", "Projects", "/", "Plans"} << "Plans";
        QTest::newRow("an upper folder open") << true << "f1" << QStringList {"All files", "/", "Projects", "/", "Plans"}
                                              << "Projects";
    }
    void breadcrumbFromThePath()
    {
        QFETCH(bool, listed);
        QFETCH(QString, open);
        QFETCH(QStringList, texts);
        QFETCH(QString, semibold);
        FolderContents contents;
        contents.path = {folder("f1", "Projects"), folder("f2", "Plans", true, "f1")};
        DocumentsPath path;
        QSignalSpy opened(&path, &DocumentsPath::opened);
        // An empty optional stands for "not listed yet" in the first argument and for the root in
        // the second.
        path.setPath(listed ? std::optional(contents) : std::nullopt, open.isEmpty() ? std::nullopt : std::optional(open));
        QCOMPARE(path.texts(), texts);
        QStringList bold;
        // Collects every bold name instead of looking for one, so a second bold name fails the
        // comparison too.
        for (const QPushButton *button : path.findChildren<QPushButton *>())
            if (button->font().weight() >= QFont::DemiBold)
                bold.append(button->text());
        QCOMPARE(bold, QStringList {semibold});
        // Each name opens its folder; "All files" the root.
        for (QPushButton *button : path.findChildren<QPushButton *>())
            button->click();
        QList<std::optional<QString>> ids;
        for (const QList<QVariant> &signal : opened)
            ids.append(signal.at(0).value<std::optional<QString>>());
        // The root is announced as an empty optional and not as an empty id. The folders follow in
        // path order, since the buttons are clicked in the order they were made.
        QList<std::optional<QString>> expected {std::nullopt};
        if (listed)
            expected << QStringLiteral("f1") << QStringLiteral("f2");
        QCOMPARE(ids, expected);
    }

    // Checks both directions between the bar and the store: clicks and typing reach the store, and
    // a change in the store comes back to the field. No listing is needed, as the folder and query
    // are compared right after each action.
    void barOpensFoldersAndSearches()
    {
        Browser browser;
        browser.content->show();
        // "All files" opens the root; typing goes to the store's search.
        browser.content->openFolder(QStringLiteral("f1"));
        QCOMPARE(browser.content->store()->folder(), std::optional<QString>(QStringLiteral("f1")));
        // findChild gives the first button of the path, which is "All files".
        browser.content->path()->findChild<QPushButton *>()->click();
        QCOMPARE(browser.content->store()->folder(), std::nullopt);
        QTest::keyClicks(browser.content->searchField(), QStringLiteral("plan"));
        QCOMPARE(browser.content->store()->query(), QStringLiteral("plan"));
        // The store clearing its query clears the field.
        browser.content->store()->setQuery(QString());
        QCOMPARE(browser.content->searchField()->text(), QString());
    }

    void openDownloadsAndPreviews()
    {
        Browser browser;
        const DocFile doc = browserDocument("d/1", "Notes.txt", {version(1, "text/plain")});
        const QByteArray bytes("first line\nsecond line\n");
        browser.download = FakeTransport::reply(200, bytes);
        browser.content->show();
        browser.content->open(doc);
        QTRY_VERIFY(browser.content->preview());
        FilePreview *preview = browser.content->preview();
        QCOMPARE(preview->title(), QStringLiteral("Notes.txt"));
        QCOMPARE(preview->kind(), FilePreview::Kind::text);
        // The preview works on a local copy, so the bytes read back from it show that the download
        // was written out whole.
        QFile file(preview->url().toLocalFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
        const QList<HTTPRequest> downloads = browser.downloads();
        QCOMPARE(downloads.size(), qsizetype(1));
        // The id holds a slash, so the address is compared with the one the request builder gives
        // for that id and not with a path put together here.
        QCOMPARE(downloads.first().url, browser.api.url(DocumentsRequests::download(doc.id)));
        QVERIFY(browser.problem().isEmpty());
        preview->close();
        // The preview may go only once the event loop runs after close(), hence the wait.
        QTRY_VERIFY(!browser.content->preview());
    }

    void failedDownloadsShowInTheProblemLine_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("open") << false;
        QTest::newRow("download") << true;
    }
    void failedDownloadsShowInTheProblemLine()
    {
        // Opening and saving fail in the same way for the user, so one body serves both and only
        // the saving branch looks at the dialog's folder.
        QFETCH(bool, save);
        SaveDialog dialog;
        Browser browser;
        browser.download = FakeTransport::reply(404, browserFailure(QStringLiteral("This file no longer exists.")));
        browser.content->show();
        const DocFile doc = browserDocument("d1", "Gone.pdf");
        // The spy is set up before the transfer starts, so its end cannot be missed however soon
        // it comes.
        QSignalSpy ended(browser.content.get(), &DocumentsContent::transferEnded);
        if (save)
            browser.content->download(doc);
        else
            browser.content->open(doc);
        QTRY_COMPARE(ended.size(), 1);
        QCOMPARE(browser.problem(), QStringLiteral("This file no longer exists."));
        QVERIFY(!browser.content->preview());
        if (save) {
            QCOMPARE(dialog.proposed, QStringLiteral("Gone.pdf"));
            // A failed download must not leave an empty or partial file, or the error's JSON, at
            // the place the user chose.
            QVERIFY(!QFile::exists(dialog.folder.filePath(QStringLiteral("Gone.pdf"))));
        }
    }

    void downloadSavesWhereChosen()
    {
        SaveDialog dialog;
        Browser browser;
        // 9 + 4096 = 4105 bytes; comparing all of them shows that the saved file is neither cut
        // nor changed.
        const QByteArray bytes = QByteArray("%PDF-1.4\n") + QByteArray(4096, 'x');
        browser.download = FakeTransport::reply(200, bytes);
        browser.content->show();
        QSignalSpy ended(browser.content.get(), &DocumentsContent::transferEnded);
        browser.content->download(browserDocument("d1", "Report/2026.pdf"));
        QTRY_COMPARE(ended.size(), 1);
        // A slash in the name would point into a folder "Report" that does not exist, so it is
        // replaced before the name is offered.
        QCOMPARE(dialog.proposed, QStringLiteral("Report-2026.pdf"));
        QFile file(dialog.folder.filePath(dialog.proposed));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
        QVERIFY(browser.problem().isEmpty());
    }

    void slowDownloadShowsItsProgress()
    {
        Browser browser;
        browser.holdDownloads();
        browser.content->show();
        browser.content->open(browserDocument("d1", "Big.pdf"));
        // Waits until the request is really held, so that the text checked next belongs to a
        // download that cannot finish yet.
        QTRY_COMPARE(browser.transport->held(), 1);
        QTRY_COMPARE(browser.content->transfer(), QStringLiteral("Opening “Big.pdf”…"));
        browser.transport->hold = {};
        browser.transport->release();
        QTRY_VERIFY(browser.content->preview());
        // The progress text has to be gone by the time the preview is there, or it would stand
        // beside a finished download.
        QCOMPARE(browser.content->transfer(), QString());
    }

    void deleteFolderAsksFirst_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("problem");
        QTest::newRow("cancelled") << false << 200 << QString();
        QTest::newRow("deleted") << true << 200 << QString();
        QTest::newRow("refused") << true << 409 << "Only empty folders can be deleted.";
    }
    void deleteFolderAsksFirst()
    {
        QFETCH(bool, confirm);
        QFETCH(int, status);
        QFETCH(QString, problem);
        Browser browser;
        // The key has a plain space because pathOf() decodes the path. An error status gets the
        // failure body, and its message is the text the problem line must show.
        browser.routes.insert(QStringLiteral("DELETE /documents/folders/f 1"),
                              status == 200 ? FakeTransport::data("null") : FakeTransport::reply(status, browserFailure(problem)));
        browser.content->show();
        browser.content->deleteFolder(folder("f 1", "Old drafts"));
        // The box is there as soon as deleteFolder() returns, so the call does not block until the
        // user answers.
        QMessageBox *box = browser.confirmation();
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Delete the folder Old drafts?"));
        QCOMPARE(box->informativeText(), QStringLiteral("Only empty folders can be deleted."));
        // Leaves time for a DELETE sent too early to show up; none may go out before the answer.
        QTest::qWait(20);
        QCOMPARE(browser.count(QStringLiteral("DELETE /documents/folders/f 1")), 0);
        QAbstractButton *answer = nullptr;
        // Finds the button by its text, as a user would, so a changed label fails at the check
        // below instead of pressing the wrong one.
        for (QAbstractButton *button : box->buttons())
            if (button->text() == (confirm ? QStringLiteral("Delete folder") : QStringLiteral("Cancel")))
                answer = button;
        QVERIFY(answer);
        answer->click();
        if (!confirm) {
            QTest::qWait(20);
            // After a cancel the listings are the only requests, so nothing else was sent under
            // another path either.
            QCOMPARE(browser.transport->requests.size(), browser.count(QStringLiteral("GET /documents")));
            return;
        }
        QTRY_COMPARE(browser.count(QStringLiteral("DELETE /documents/folders/f 1")), 1);
        // The id goes into the path as one encoded segment.
        QVERIFY(browser.sent(QStringLiteral("DELETE /documents/folders/f 1")).first().url.toString(QUrl::FullyEncoded)
                    .endsWith(QLatin1String("/documents/folders/f%201")));
        QTRY_COMPARE(browser.problem(), problem);
        // Checks once more after a while. The error must not be wiped by what follows the reply,
        // and in the "deleted" row, where the first check passes at once, a late error would still
        // be caught.
        QTest::qWait(20);
        QCOMPARE(browser.problem(), problem);
    }

    void folderWithoutRightsCannotBeDeleted()
    {
        Browser browser;
        browser.content->show();
        // Calls deleteFolder() directly, past the row that offers no "Delete", so the method has
        // to refuse by itself.
        browser.content->deleteFolder(folder("f1", "Theirs", false));
        QVERIFY(!browser.confirmation());
    }

    void uploadSheetFromPickOrDrop_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("files");
        QTest::addColumn<bool>("sheet");
        QTest::newRow("picked") << "pick" << 1 << true;
        QTest::newRow("pick cancelled") << "pick" << 0 << false;
        QTest::newRow("one dropped") << "drop" << 1 << true;
        QTest::newRow("three dropped") << "drop" << 3 << true;
        QTest::newRow("no local file dropped") << "drop" << 0 << false;
    }
    void uploadSheetFromPickOrDrop()
    {
        QFETCH(QString, how);
        QFETCH(int, files);
        QFETCH(bool, sheet);
        QTemporaryDir folder;
        QList<QUrl> urls;
        for (int i = 0; i < files; ++i) {
            QFile file(folder.filePath(QStringLiteral("file%1.bin").arg(i)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x");
            urls.append(QUrl::fromLocalFile(file.fileName()));
        }
        const SuiteFiles::Dialogs before = SuiteFiles::dialogs();
        SuiteFiles::Dialogs dialogs = before;
        dialogs.chooseFileToOpen = [&](QWidget *, const QStringList &) -> std::optional<QString> {
            // Nothing chosen is how a cancelled dialog answers, and no sheet may open then.
            return urls.isEmpty() ? std::nullopt : std::optional(urls.first().toLocalFile());
        };
        SuiteFiles::setDialogs(dialogs);
        Browser browser;
        browser.content->show();
        if (how == QStringLiteral("pick")) {
            browser.content->findChild<QPushButton *>(QStringLiteral("upload"))->click();
        } else {
            QMimeData data;
            // The row without files still drops an address, only not a local one, so having URLs
            // at all is not enough to be accepted.
            data.setUrls(urls.isEmpty() ? QList<QUrl> {QUrl(QStringLiteral("https://example.com/a.pdf"))} : urls);
            const QPoint at = browser.content->rect().center();
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
            QCoreApplication::sendEvent(browser.content.get(), &enter);
            QCOMPARE(enter.isAccepted(), !urls.isEmpty());
            QCOMPARE(browser.content->isDropping(), !urls.isEmpty());
            // The drop is sent even when the enter event was refused, so the drop handler has to
            // turn away foreign data as well.
            QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
            QCoreApplication::sendEvent(browser.content.get(), &drop);
            QVERIFY(!browser.content->isDropping());
        }
        // The replaced dialog refers to the local list of addresses, so the old dialogs must be
        // back before the function ends.
        SuiteFiles::setDialogs(before);
        QCOMPARE(bool(browser.content->uploadSheet()), sheet);
        QTest::qWait(10);
        int shown = 0;
        // Counts visible sheets instead of trusting uploadSheet(), which returns one pointer and
        // would not reveal a second sheet.
        for (const UploadSheet *one : browser.content->findChildren<UploadSheet *>())
            shown += one->isVisible();
        // Of several dropped files one sheet is offered.
        QCOMPARE(shown, sheet ? 1 : 0);
    }

    void screenNeedsASession()
    {
        // Without a session the screen must come up empty and not reach for a store it cannot
        // have.
        DocumentsScreen screen(nullptr);
        QVERIFY(!screen.content());
    }

    // The flows below need the store's listing.

    void listingFillsTheList()
    {
        Browser browser;
        FolderContents contents;
        contents.folders = {folder("f1", "Projects"), folder("f2", "Theirs", false)};
        contents.documents = {browserDocument("d1", "Plan.pdf")};
        // Set before shown(), because the first listing is requested as soon as the browser
        // appears.
        browser.listing = Browser::json(contents);
        QVERIFY(browser.shown());
        QCOMPARE(browser.content->body(), QStringLiteral("list"));
        // Two folders and one document make three rows, so the document is at index 2.
        QCOMPARE(browser.content->rows()->rowCount(), 3);
        QCOMPARE(browser.content->rows()->index(2).data().toString(), QStringLiteral("Plan.pdf"));
        QCOMPARE(browser.content->path()->texts(), QStringList {"All files"});
    }

    void emptyStates_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty folder") << QString() << "folder" << "This folder is empty"
                                      << "Upload a file or make a folder to get started. You can also drop files here.";
        // The spaces and the tab around the word are trimmed in the headline, which says “plan”.
        QTest::newRow("no match") << " plan\t" << "magnifyingglass" << "No files match “plan”" << "Try another name.";
        // Trimmed, the query is empty, yet something was typed. The browser treats it as a search
        // without matches and not as an empty folder.
        QTest::newRow("spaces only") << "   " << "magnifyingglass" << "No files match “”" << "Try another name.";
    }
    void emptyStates()
    {
        QFETCH(QString, query);
        QFETCH(QString, symbol);
        QFETCH(QString, headline);
        QFETCH(QString, text);
        Browser browser;
        // The default listing has no rows, so the browser is in an empty state from the start and
        // only the query decides which one.
        QVERIFY(browser.shown());
        browser.content->store()->setQuery(query);
        QTRY_COMPARE(browser.content->body(), QStringLiteral("empty"));
        QCOMPARE(browser.content->findChild<QLabel *>(QStringLiteral("emptySymbol"))->property("symbol").toString(), symbol);
        QCOMPARE(browser.content->findChild<QLabel *>(QStringLiteral("emptyHeadline"))->text(), headline);
        QCOMPARE(browser.content->findChild<QLabel *>(QStringLiteral("emptyText"))->text(), text);
    }

    void clickingRowsOpensAndAsks()
    {
        Browser browser;
        FolderContents contents;
        contents.folders = {folder("f1", "Projects")};
        browser.listing = Browser::json(contents);
        QVERIFY(browser.shown());
        QListView *list = browser.content->list();
        const QRect rect = list->visualRect(browser.content->rows()->index(0));
        // Asks the delegate for the layout with the row's real rectangle and the list's font, so
        // the clicks land where the parts are drawn.
        const DocumentsDelegate::Geometry parts = DocumentsDelegate::geometry(rect, contents.folders.first(), list->font());
        // "Delete" asks first.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, parts.remove.center());
        QVERIFY(browser.confirmation());
        // Closes the question and waits until it is gone, as an open box could take the next click
        // away from the list.
        browser.confirmation()->reject();
        QTRY_VERIFY(!browser.confirmation());
        // The name opens the folder and lists it.
        const int before = browser.count(QStringLiteral("GET /documents"));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, parts.name.center());
        QCOMPARE(browser.content->store()->folder(), std::optional<QString>(QStringLiteral("f1")));
        // Compares with the count before the click, since opening the browser has already asked
        // for listings.
        QTRY_COMPARE(browser.count(QStringLiteral("GET /documents")), before + 1);
        // Takes the newest listing request: earlier ones were for the root and do not name this
        // folder.
        QCOMPARE(QUrlQuery(browser.sent(QStringLiteral("GET /documents")).last().url).queryItemValue("folder"),
                 QStringLiteral("f1"));
    }

    void documentRowParts()
    {
        SaveDialog dialog;
        Browser browser;
        FolderContents contents;
        DocFile theirs = browserDocument("d1", "Theirs.pdf");
        // Only the right to manage is taken away; all three parts of the row still have to work.
        theirs.canManage = false;
        contents.documents = {theirs};
        browser.listing = Browser::json(contents);
        QVERIFY(browser.shown());
        QListView *list = browser.content->list();
        const QRect rect = list->visualRect(browser.content->rows()->index(0));
        const DocumentsDelegate::Geometry parts = DocumentsDelegate::geometry(rect, theirs, list->font());
        // A document the user cannot manage still opens its sheet, for the versions.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, parts.manage.center());
        QVERIFY(browser.content->manageSheet());
        // The sheet is closed before the next click, so that it does not stand between the mouse
        // and the list.
        browser.content->manageSheet()->close();
        QSignalSpy ended(browser.content.get(), &DocumentsContent::transferEnded);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, parts.download.center());
        // Waits for the save to end before the name is clicked, so the one signal counted belongs
        // to the download and not to the preview.
        QTRY_COMPARE(ended.size(), 1);
        QCOMPARE(dialog.proposed, QStringLiteral("Theirs.pdf"));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, parts.name.center());
        QTRY_VERIFY(browser.content->preview());
        QCOMPARE(browser.content->preview()->title(), QStringLiteral("Theirs.pdf"));
    }
};

IVRA_TEST(TestDocumentsBrowser)
#include "tst_documentsbrowser.moc"
