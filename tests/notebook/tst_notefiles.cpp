/*
 * Drives a note's attachment section through its widgets and checks what it asks of the server,
 * what it hands back and what it shows. Each test builds a rig whose fake transport answers with
 * the rig's current `reply`, finds buttons by object name and clicks them, then compares the
 * recorded requests, the notes collected in `installed` and the section's problem text. The rig
 * does not feed a returned note back into the section, so rows change only when a test calls
 * setNote. File dialogs are answered by a FakeDialogs object, which has to exist before the click
 * that opens one.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>
#include <memory>

#include "notebook/NotebookStore.h"
#include "notebook/NoteFiles.h"
#include "service/APIClient.h"
#include "viewkit/ConfirmingButton.h"
#include "viewkit/ErrorText.h"
#include "viewkit/FakeDialogs.h"
#include "support/FakeTransport.h"
#include "NotebookMetaTypes.h"
#include "support/TestMain.h"

namespace {

const QString filesRefused = QStringLiteral("Refused by the server.");

// Wraps the message in the error envelope the section has to unpack; the tests then expect exactly
// this message from problem(), so the code beside it must never reach the user.
QByteArray filesFailure(const QString &message)
{
    return QJsonDocument(QJsonObject {{"error", QJsonObject {{"code", "NOPE"}, {"message", message}}}}).toJson();
}

// The default of 1536 bytes is one and a half kilobytes, which rows() expects to read as "2 KB".
// The fixed time keeps the date in the detail line at Dec 1, 2026.
NoteAttachment attachment(const QString &id, const QString &name, const QString &type, qint64 size = 1536)
{
    return {id, name, type, size, QDateTime(QDate(2026, 12, 1), QTime(9, 30), Qt::UTC)};
}

Note filesNote(QList<NoteAttachment> attachments)
{
    Note filesNote;
    // The slash in the id is deliberate input: the routes below expect it as n%2F1, so an id put
    // into the path unescaped would fail the comparison.
    filesNote.id = QStringLiteral("n/1");
    filesNote.kind = QStringLiteral("text");
    filesNote.attachments = std::move(attachments);
    filesNote.owner = {QStringLiteral("user-ada"), QStringLiteral("Ada")};
    filesNote.access = QStringLiteral("owner");
    // One below the version in filesNoteJson, as a note is before the server has changed it.
    filesNote.version = 3;
    filesNote.updatedAt = QDateTime(QDate(2026, 12, 1), QTime(9, 30), Qt::UTC);
    return filesNote;
}

// The server's form of a note with one attachment named `name`.
QByteArray filesNoteJson(const QString &name)
{
    // The id f-new occurs nowhere but in this reply, so finding it in an installed note proves
    // that the note came from the server and was not put together locally.
    const QJsonObject file {{"id", "f-new"}, {"name", name}, {"contentType", "image/png"}, {"size", 10},
                            {"uploadedAt", "2026-12-02T10:00:00Z"}};
    const QJsonObject filesNote {{"id", "n/1"}, {"kind", "text"}, {"title", ""}, {"body", ""}, {"items", QJsonArray()},
                            {"attachments", QJsonArray {file}}, {"tags", QJsonArray()}, {"pinned", false},
                            {"archived", false}, {"owner", QJsonObject {{"id", "user-ada"}, {"name", "Ada"}}},
                            {"access", "owner"}, {"shared", false}, {"shares", QJsonArray()}, {"version", 4},
                            {"updatedAt", "2026-12-02T10:00:00Z"}};
    return QJsonDocument(filesNote).toJson(QJsonDocument::Compact);
}

QString filesRoute(const HTTPRequest &request)
{
    // FullyEncoded keeps %2F apart from a real slash; a decoded path would read n/1 and hide a
    // missing escape. The query is not part of the path, so an upload's name has to be checked
    // separately.
    return QString::fromLatin1(request.method) + u' ' + request.url.path(QUrl::FullyEncoded);
}

// A files section over a fake server that answers every request with `reply`.
struct FilesRig {
    FilesRig(const Note &filesNote, bool canEdit)
    {
        // `reply` is read when a request is answered, not when the rig is built, so a test can
        // change it between two clicks on the same section.
        transport->handler = [this](const HTTPRequest &) { return reply; };
        // The callback only records the note. That is why a removed file's row is still there at
        // the end of remove(): nobody has called setNote with the new note.
        files = std::make_unique<NoteFiles>(&store, filesNote, canEdit, [this](const Note &changed) { installed << changed; });
        files->show();
    }
    // Clears the hold before releasing, so that neither the waiting requests nor later ones stay
    // stuck when a test ends early. The section goes while store, client and transport still
    // exist, and the short wait lets the event loop finish what was queued before those go too.
    ~FilesRig()
    {
        transport->hold = {};
        transport->release();
        files.reset();
        QTest::qWait(20);
    }

    QList<QWidget *> rows() const
    {
        // Hidden rows are skipped, so a row already replaced but still a child of the section does
        // not count.
        QList<QWidget *> found;
        for (QWidget *row : files->findChildren<QWidget *>(QStringLiteral("file")))
            if (!row->isHidden())
                found << row;
        return found;
    }
    QPushButton *attachButton() const { return files->findChild<QPushButton *>(QStringLiteral("attach")); }
    ErrorText *problemText() const { return files->findChild<ErrorText *>(QStringLiteral("problem")); }
    QStringList routes() const
    {
        QStringList found;
        for (const HTTPRequest &request : transport->requests)
            found << filesRoute(request);
        return found;
    }

    // The order of these members matters: the client is built from the transport and the store
    // from the client's address. Destruction runs the other way, so nothing is used after the
    // object it was built on is gone.
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    APIClient api {QUrl(QStringLiteral("https://api.test/api/v1")), transport};
    NotebookStore store {&api};
    HTTPReply reply = FakeTransport::data(filesNoteJson(QStringLiteral("a.png")));
    QList<Note> installed;
    std::unique_ptr<NoteFiles> files;
};

// Clicks the button and returns the button of its confirmation with this text, or null when no
// confirmation opened or none of its buttons matches. It does not press the answer, so a test can
// read the confirmation's text first and then decide.
QAbstractButton *answer(ConfirmingButton *button, const QString &text)
{
    // Must come before the click, because the platform plugin warns while the confirmation is
    // being shown. An ignored message that never arrives counts as a failure, so each call has to
    // bring up a confirmation.
    QTest::ignoreMessage(QtWarningMsg, "This plugin does not support propagateSizeHints()");
    button->click();
    if (!button->confirmation())
        return nullptr;
    for (QAbstractButton *candidate : button->confirmation()->buttons())
        if (candidate->text() == text)
            return candidate;
    return nullptr;
}

} // namespace

// A slot ending in _data supplies the rows for the slot without that ending, which runs once for
// each row and builds its own rig, so no state passes from row to row.
class TestNoteFiles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rows_data()
    {
        QTest::addColumn<bool>("canEdit");
        QTest::newRow("may edit") << true;
        QTest::newRow("may not edit") << false;
    }
    void rows()
    {
        QFETCH(bool, canEdit);
        // One image and one other document, so that both icons are covered; the second size is 1.5
        // times 1048576 bytes.
        FilesRig rig(filesNote({attachment("f1", "Beach.jpg", "image/jpeg"), attachment("f2", "Plan.pdf", "application/pdf", 1572864)}),
                canEdit);
        const QList<QWidget *> rows = rig.rows();
        QCOMPARE(rows.size(), qsizetype(2));
        const QStringList symbols {"photo", "doc.richtext"};
        // Kilobytes are shown whole and megabytes with a decimal: 1536 / 1024 = 1.5 becomes "2
        // KB", while 1572864 / 1048576 = 1.5 stays "1.5 MB".
        const QStringList details {"2 KB, Dec 1, 2026", "1.5 MB, Dec 1, 2026"};
        const QStringList names {"Beach.jpg", "Plan.pdf"};
        for (qsizetype index = 0; index < rows.size(); ++index) {
            QWidget *row = rows.at(index);
            QCOMPARE(row->findChild<QLabel *>(QStringLiteral("fileIcon"))->property("symbol").toString(), symbols.at(index));
            QCOMPARE(row->findChild<QLabel *>(QStringLiteral("detail"))->text(), details.at(index));
            QCOMPARE(row->findChild<QPushButton *>(QStringLiteral("open"))->text(), names.at(index));
            auto *save = row->findChild<QToolButton *>(QStringLiteral("save"));
            QCOMPARE(save->accessibleName(), "Save " + names.at(index));
            QCOMPARE(save->property("symbol").toString(), QStringLiteral("arrow.down.circle"));
            // Without the right to edit, the remove button is not created at all, whereas the
            // attach button further down exists and is merely not visible. The two checks differ
            // for that reason.
            QCOMPARE(row->findChild<ConfirmingButton *>(QStringLiteral("remove")) != nullptr, canEdit);
        }
        QVERIFY(rig.files->findChild<QLabel *>(QStringLiteral("noFiles"))->isHidden());
        QCOMPARE(rig.attachButton()->isVisibleTo(rig.files.get()), canEdit);

        // The list follows the note the detail hands down; a long name does not widen the section.
        const QString longName = QString(150, u'x') + QStringLiteral(".pdf");
        // The name has 154 characters with its ending, far more than fits the button.
        rig.files->setNote(filesNote({attachment("f3", longName, "application/pdf")}), canEdit);
        // Polled, so the old rows may take a turn of the event loop to go.
        QTRY_COMPARE(rig.rows().size(), qsizetype(1));
        auto *open = rig.rows().first()->findChild<QPushButton *>(QStringLiteral("open"));
        // The whole name stays available to assistive technology, while the visible text is
        // shortened in a way that keeps the ending, so the user still sees the kind of file.
        QCOMPARE(open->accessibleName(), longName);
        QVERIFY(open->text().endsWith(QStringLiteral(".pdf")));
        QVERIFY(open->sizeHint().width() <= NoteFiles::nameWidth + 10);
        rig.files->setNote(filesNote({}), canEdit);
        // Not polled: with an empty list the rows must be out of sight as soon as setNote returns.
        QVERIFY(rig.rows().isEmpty());
        QVERIFY(rig.files->findChild<QLabel *>(QStringLiteral("noFiles"))->isVisibleTo(rig.files.get()));
    }

    void attachSendsTheFile_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("sentName");
        QTest::addColumn<QByteArray>("type");
        // 170 letters and the ending make 174 characters, over the 160 that are sent but short
        // enough for common file systems to create the file.
        const QString longName = QString(170, u'a') + QStringLiteral(".png");
        // The ending is matched without regard to case, while the name goes out as the user wrote
        // it.
        QTest::newRow("pdf in capitals") << "Report.PDF" << "Report.PDF" << QByteArray("application/pdf");
        QTest::newRow("webp") << "cat.webp" << "cat.webp" << QByteArray("image/webp");
        // The first 160 characters are all letters, so the sent name has lost ".png". The type
        // must still be image/png, which means it has to be taken from the full name.
        QTest::newRow("long name cut") << longName << longName.left(160) << QByteArray("image/png");
    }
    void attachSendsTheFile()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, sentName);
        QFETCH(QByteArray, type);
        QTemporaryDir folder;
        const QString path = folder.filePath(fileName);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // These bytes are no valid image or PDF, so the expected content types can only come from
        // the file's name.
        file.write("file bytes");
        file.close();
        FakeDialogs dialogs;
        // The path the file dialog hands back when the click below opens it.
        dialogs.openAnswer = path;
        FilesRig rig(filesNote({}), true);

        rig.attachButton()->click();
        QCOMPARE(dialogs.filtersAsked.size(), qsizetype(1));
        QCOMPARE(dialogs.filtersAsked.first(), SuiteFiles::nameFilters({"image/png", "image/jpeg", "image/webp", "application/pdf"}));
        // The note arrives once the request has been answered, so this wait also covers the
        // upload; the route comparison after it then proves that one request was enough.
        QTRY_COMPARE(rig.installed.size(), qsizetype(1));
        QCOMPARE(rig.routes(), QStringList {"POST /api/v1/notebook/notes/n%2F1/files"});
        const HTTPRequest &sent = rig.transport->requests.first();
        // The name travels in the query, decoded here so that its escaping does not matter to the
        // comparison.
        QCOMPARE(QUrlQuery(sent.url).queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded), sentName);
        QCOMPARE(sent.header("Content-Type"), type);
        // The file goes out as the raw request body, with no form encoding around it; value_or
        // turns a missing body into an empty one, which fails the comparison instead of crashing.
        QCOMPARE(sent.body.value_or(QByteArray()), QByteArray("file bytes"));
        QCOMPARE(rig.installed.first().attachments.first().id, QStringLiteral("f-new"));
        QVERIFY(!rig.files->busy());
        QVERIFY(rig.attachButton()->isEnabled());
    }

    void attachWaitsAndShowsAFailure()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("big.pdf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%PDF");
        file.close();
        FakeDialogs dialogs;
        FilesRig rig(filesNote({}), true);

        // Cancelling the dialog sends nothing.
        rig.attachButton()->click();
        QTest::qWait(20);
        QVERIFY(rig.transport->requests.isEmpty());
        QVERIFY(!rig.files->busy());

        dialogs.openAnswer = path;
        rig.reply = FakeTransport::reply(413, filesFailure(filesRefused));
        // Holding the request freezes the upload halfway, so that the busy state can be looked at
        // without a race.
        rig.transport->hold = [](const HTTPRequest &) { return true; };
        rig.attachButton()->click();
        // Checked without waiting: the section has to be busy from the click on, before the
        // request reaches the transport, or a second click could start another upload.
        QVERIFY(rig.files->busy());
        QVERIFY(!rig.attachButton()->isEnabled());
        QTRY_COMPARE(rig.transport->held(), 1);

        rig.transport->release();
        QTRY_VERIFY(!rig.files->busy());
        QVERIFY(rig.attachButton()->isEnabled());
        // The server's message is shown as it came, and the section is usable again after the
        // failure.
        QCOMPARE(rig.files->problem(), std::optional<QString>(filesRefused));
        QCOMPARE(rig.problemText()->text(), filesRefused);
        QVERIFY(rig.problemText()->isVisibleTo(rig.files.get()));
        QVERIFY(rig.installed.isEmpty());

        // The next upload clears the old failure as it starts.
        rig.reply = FakeTransport::data(filesNoteJson(QStringLiteral("big.pdf")));
        // Has to come before the click; with the old hold in place the second upload would never
        // be answered and no note would be installed.
        rig.transport->hold = {};
        rig.attachButton()->click();
        QVERIFY(!rig.files->problem());
        QTRY_COMPARE(rig.installed.size(), qsizetype(1));
    }

    void remove_data()
    {
        QTest::addColumn<HTTPReply>("reply");
        QTest::addColumn<int>("installed");
        QTest::addColumn<QString>("problem");
        // The reply names another file than the one removed, so the row proves that the server's
        // note is handed on as it is.
        QTest::newRow("the server's note") << FakeTransport::data(filesNoteJson(QStringLiteral("other.png"))) << 1 << "";
        // A success without a note is not an error here: nothing is installed and no problem
        // appears.
        QTest::newRow("no note") << FakeTransport::data("null") << 0 << "";
        QTest::newRow("refused") << FakeTransport::reply(403, filesFailure(filesRefused)) << 0 << filesRefused;
    }
    void remove()
    {
        QFETCH(HTTPReply, reply);
        QFETCH(int, installed);
        QFETCH(QString, problem);
        // The attachment's id carries a slash as well, so both parts of the route have to be
        // escaped: n%2F1 and f%2F1.
        FilesRig rig(filesNote({attachment("f/1", "Beach.jpg", "image/jpeg")}), true);
        rig.reply = reply;
        auto *remove = rig.files->findChild<ConfirmingButton *>(QStringLiteral("remove"));

        // Cancelling comes first, on the same button, to show that it sends nothing and that the
        // button can ask again afterwards.
        QAbstractButton *cancel = answer(remove, QStringLiteral("Cancel"));
        QVERIFY(cancel);
        QCOMPARE(remove->confirmation()->text(), QStringLiteral("Remove Beach.jpg?"));
        QCOMPARE(remove->confirmation()->informativeText(),
                 QStringLiteral("The file is deleted for everyone who can open this note."));
        cancel->click();
        QTest::qWait(20);
        QVERIFY(rig.transport->requests.isEmpty());

        QAbstractButton *confirm = answer(remove, QStringLiteral("Remove file"));
        QVERIFY(confirm);
        confirm->click();
        QTRY_COMPARE(rig.transport->requests.size(), qsizetype(1));
        // In the row without a note neither a note nor a problem appears, so there is nothing to
        // poll for; the fixed wait gives the reply time to be handled.
        QTest::qWait(20);
        QCOMPARE(rig.routes(), QStringList {"DELETE /api/v1/notebook/notes/n%2F1/files/f%2F1"});
        QCOMPARE(rig.installed.size(), qsizetype(installed));
        QCOMPARE(rig.files->problem().value_or(QString()), problem);
        QCOMPARE(rig.problemText()->isVisibleTo(rig.files.get()), !problem.isEmpty());
        // The row stays until the detail installs a note without it.
        QCOMPARE(rig.rows().size(), qsizetype(1));
    }

    void saveCopy_data()
    {
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<HTTPReply>("reply");
        QTest::addColumn<QString>("problem");
        QTest::newRow("saved") << true << FakeTransport::reply(200, "bytes") << "";
        QTest::newRow("cancelled") << false << FakeTransport::reply(200, "bytes") << "";
        QTest::newRow("download fails") << true << FakeTransport::reply(404, filesFailure(filesRefused)) << filesRefused;
    }
    void saveCopy()
    {
        QFETCH(bool, chosen);
        QFETCH(HTTPReply, reply);
        QFETCH(QString, problem);
        QTemporaryDir folder;
        FakeDialogs dialogs;
        // Left unset, the save dialog counts as cancelled.
        if (chosen)
            dialogs.saveAnswer = folder.filePath(QStringLiteral("copy.jpg"));
        // The section is built without the right to edit, since saving a copy must work for
        // someone who may only view the note.
        FilesRig rig(filesNote({attachment("f1", "Beach.jpg", "image/jpeg")}), false);
        rig.reply = reply;

        rig.files->findChild<QToolButton *>(QStringLiteral("save"))->click();
        QCOMPARE(dialogs.proposedNames, QStringList {"Beach.jpg"});
        // A cancelled save gives no sign to wait for, so all three rows use the same fixed delay.
        QTest::qWait(50);
        QCOMPARE(rig.routes(), chosen ? QStringList {"GET /api/v1/notebook/notes/n%2F1/files/f1"} : QStringList());
        QCOMPARE(rig.files->problem().value_or(QString()), problem);
        // A failed download must not leave an empty or partial file at the chosen place.
        QCOMPARE(QFile::exists(folder.filePath(QStringLiteral("copy.jpg"))), chosen && problem.isEmpty());
    }

    void openShowsThePreviewOrTheFailure()
    {
        FilesRig rig(filesNote({attachment("f1", "notes.txt", "text/plain")}), false);
        auto *open = rig.files->findChild<QPushButton *>(QStringLiteral("open"));

        // The failing open comes first so that its problem is already set when the successful one
        // runs; the check further down needs it to be still there.
        rig.reply = FakeTransport::reply(404, filesFailure(filesRefused));
        open->click();
        QTRY_COMPARE(rig.files->problem(), std::optional<QString>(filesRefused));
        QVERIFY(!rig.files->preview());

        rig.reply = FakeTransport::reply(200, "hello");
        open->click();
        QTRY_VERIFY(rig.files->preview());
        QCOMPARE(rig.files->preview()->title(), QStringLiteral("notes.txt"));
        // The preview shows a local file, so the downloaded bytes can be read back from disk and
        // compared.
        QFile file(rig.files->preview()->url().toLocalFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("hello"));
        // An open does not clear an earlier failure.
        QVERIFY(rig.files->problem());
        rig.files->preview()->close();
        QTRY_VERIFY(!rig.files->preview());

        // The sheet, which belongs to the window, goes with the section.
        QWidget window;
        // Owned by the window and deleted by hand below. The empty callback will do because
        // opening a file returns no changed note.
        auto *inside = new NoteFiles(&rig.store, filesNote({attachment("f1", "notes.txt", "text/plain")}), false, {}, &window);
        window.show();
        inside->findChild<QPushButton *>(QStringLiteral("open"))->click();
        QTRY_VERIFY(inside->preview());
        // A QPointer turns null when its object is destroyed, so the check at the end can look at
        // the sheet without touching freed memory.
        const QPointer<FilePreview> sheet = inside->preview();
        QCOMPARE(sheet->parentWidget(), &window);
        // The window outlives the section here, and as the sheet's parent it would keep the sheet
        // open; only the section's own cleanup can make it go.
        delete inside;
        QTRY_VERIFY(!sheet);
    }
};

IVRA_TEST(TestNoteFiles)
#include "tst_notefiles.moc"
