// The documents sheets over a fake transport: what each sends, when its buttons take a press, and
// what it shows when a request fails.
#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <memory>

#include "documents/DocumentsStore.h"
#include "documents/ManageDocument.h"
#include "documents/NewFolderSheet.h"
#include "documents/UploadSheet.h"
#include "service/APIClient.h"
#include "service/DocumentsRequests.h"
#include "support/FakeTransport.h"
#include "support/TestMain.h"
#include "viewkit/AccessSharePicker.h"
#include "viewkit/ConfirmingButton.h"
#include "viewkit/ErrorText.h"
#include "viewkit/FakeDialogs.h"

namespace {

// Builds the "METHOD /path" text that replies are stored and requests are counted under. The path
// stays percent-encoded, so the id "d/1" remains one segment, "d%2F1". The prefix is cut by
// length, not by matching, so this works for URLs under /api/v1. The query is left out: an upload
// to /documents/files?name=x counts as "POST /documents/files".
QString keyOf(const HTTPRequest &request)
{
    QString path = request.url.path(QUrl::FullyEncoded);
    path.remove(0, QStringLiteral("/api/v1").size());
    return QString::fromLatin1(request.method) + QLatin1Char(' ') + path;
}

// The error envelope of a refused request. `details` carries errors tied to single fields as
// {path, message} objects; by default the list is empty and the general message is all a sheet can
// show.
QByteArray failure(const QString &message, const QJsonArray &details = {})
{
    const QJsonObject error {{"code", "REFUSED"}, {"message", message}, {"details", details}};
    return QJsonDocument(QJsonObject {{"error", error}}).toJson(QJsonDocument::Compact);
}

// The offscreen platform warns about every fixed-size sheet it shows; that says nothing here.
QtMessageHandler previousHandler = nullptr;
// Drops the one message whose type and full text both match and passes everything else to
// previousHandler, so real warnings still reach the test log. It depends on initTestCase having
// stored that handler.
void quietSizeHints(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message == QLatin1String("This plugin does not support propagateSizeHints()"))
        return;
    previousHandler(type, context, message);
}

// A store over a fake server that answers by "METHOD /path"; anything else gets {"data": null}.
struct Rig {
    // The order of these members matters: the client is built from the transport and the store
    // from the client, and they are destroyed in reverse, so nothing outlives what it points to.
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    APIClient api {QUrl(QStringLiteral("https://api.test/api/v1")), transport};
    DocumentsStore store {&api};
    QHash<QString, HTTPReply> replies;

    Rig()
    {
        // The lookup happens when a request is answered, so a test may fill `replies` after
        // building the rig. The handler keeps `this`, which ties the transport's answers to a rig
        // that stays at one address.
        transport->handler = [this](const HTTPRequest &request) {
            return replies.value(keyOf(request), FakeTransport::data("null"));
        };
    }
    ~Rig()
    {
        // Requests a test left held are answered here, and the short turn of the event loop lets
        // their continuations run while the store and client still exist. The tests declare their
        // sheet after the rig, so the sheet is already gone by then.
        transport->release();
        QTest::qWait(5);
    }
    // Matches in the order they were sent. A request counts from the moment the transport records
    // it, also while it is held, which is how the tests see that a second press sent nothing.
    QList<HTTPRequest> sent(const QString &key) const
    {
        QList<HTTPRequest> found;
        for (const HTTPRequest &request : transport->requests)
            if (keyOf(request) == key)
                found.append(request);
        return found;
    }
    int count(const QString &key) const { return int(sent(key).size()); }
    // The JSON body of the latest request under this key. With no such request, or one without a
    // body, it is an empty object, so a comparison fails with a readable difference instead of
    // dereferencing nothing.
    QJsonObject body(const QString &key) const
    {
        const QList<HTTPRequest> all = sent(key);
        return all.isEmpty() || !all.last().body ? QJsonObject() : QJsonDocument::fromJson(*all.last().body).object();
    }
    void holdAll()
    {
        // GETs pass through, so listings and the people list still load; what stays in flight
        // until release() is the change under test.
        transport->hold = [](const HTTPRequest &request) { return request.method != "GET"; };
    }
};

template <typename T>
T *child(QWidget &parent, const QString &name)
{
    // Searches the whole tree below the parent by object name and type. The result is null when
    // nothing matches, and the read-only test relies on such absence, so these names are part of
    // what the sheets must keep.
    return parent.findChild<T *>(name);
}

QString problemText(QWidget &sheet)
{
    auto *problem = child<ErrorText>(sheet, QStringLiteral("problem"));
    // Empty means that no problem is on show, whether the label is missing or hidden. isHidden()
    // asks about the label itself, so the answer does not depend on whether the sheet around it is
    // visible.
    return problem && !problem->isHidden() ? problem->text() : QString();
}

// The version number doubles as the day in March 2026: version 3 is dated 3 March, 09:30 UTC.
// Numbers therefore have to stay between 1 and 31 to give a valid date.
DocVersion version(qint64 number, qint64 size, const QString &by)
{
    return {number, size, QStringLiteral("application/pdf"), by, QDateTime(QDate(2026, 3, int(number)), QTime(9, 30), Qt::UTC)};
}

// The sample is chosen so that mistakes show: the id has a slash that must be encoded, the shares
// are listed Cy before Bo while the sheet reports them sorted, and the versions run oldest first
// while the sheet lists the newest first. The three sizes fall into bytes, KB and MB.
DocFile document(bool canManage = true, const QString &visibility = QStringLiteral("private"))
{
    DocFile doc;
    doc.id = QStringLiteral("d/1");
    doc.name = QStringLiteral("Budget.pdf");
    doc.visibility = visibility;
    doc.sharedWith = {{QStringLiteral("u-cy"), QStringLiteral("Cy")}, {QStringLiteral("u-bo"), QStringLiteral("Bo")}};
    doc.owner = {QStringLiteral("u-ada"), QStringLiteral("Ada")};
    doc.versions = {version(1, 999, QStringLiteral("Ada")), version(2, 12'000, QStringLiteral("Bo")),
                    version(3, 1'500'000, QStringLiteral("Cy"))};
    doc.updatedAt = QDateTime(QDate(2026, 3, 3), QTime(9, 30), Qt::UTC);
    doc.canManage = canManage;
    return doc;
}

// An empty path reports that the file could not be opened or fully written. The QFile closes on
// return, so the bytes are on disk before a sheet reads them, and the file lives as long as the
// caller's temporary directory.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

// Finds a button of the open confirmation by its visible text. It is null when no confirmation is
// open or no text matches, so callers first click the button that asks.
QAbstractButton *confirmationButton(ConfirmingButton &button, const QString &text)
{
    if (QMessageBox *box = button.confirmation())
        for (QAbstractButton *candidate : box->buttons())
            if (candidate->text() == text)
                return candidate;
    return nullptr;
}

const QString foldersKey = QStringLiteral("POST /documents/folders");
const QString filesKey = QStringLiteral("POST /documents/files");
// The method is missing on purpose: tests put "PATCH ", "DELETE " or "POST " in front, and
// "/versions" behind for version uploads. The id is written encoded because keyOf compares the
// encoded path.
const QString fileKey = QStringLiteral("/documents/files/d%2F1");

} // namespace

class TestDocumentSheets : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test, so the filter is in place before any sheet is shown; the
    // handler it replaces is kept for forwarding and put back in cleanupTestCase.
    void initTestCase() { previousHandler = qInstallMessageHandler(quietSizeHints); }
    void cleanupTestCase() { qInstallMessageHandler(previousHandler); }

    void newFolderNeedsAName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("spaces") << QStringLiteral("   ") << false;
        QTest::newRow("spaces and tabs") << QStringLiteral(" \t ") << false;
        QTest::newRow("a name among spaces") << QStringLiteral("  Plans  ") << true;
    }
    // Tries both ways to submit: the state of the button and the Return key in the field. Return
    // has to obey the same rule as the button, so a blank name must send nothing even though the
    // key press itself is delivered.
    void newFolderNeedsAName()
    {
        QFETCH(QString, typed);
        QFETCH(bool, enabled);
        Rig rig;
        NewFolderSheet sheet(&rig.store);
        sheet.show();
        QCOMPARE(child<QLabel>(sheet, QStringLiteral("headline"))->text(), QStringLiteral("New folder in All files"));
        auto *name = child<QLineEdit>(sheet, QStringLiteral("name"));
        QCOMPARE(name->placeholderText(), QStringLiteral("Folder name"));
        QTest::keyClicks(name, typed);
        QCOMPARE(child<QPushButton>(sheet, QStringLiteral("create"))->isEnabled(), enabled);
        QTest::keyClick(name, Qt::Key_Return);
        QTRY_COMPARE(rig.count(foldersKey), enabled ? 1 : 0);
        // "  Plans  " has to arrive as "Plans", and the top level is sent as an explicit null
        // parent, not left out. The extra parentheses keep the commas inside the braces from
        // splitting the macro's arguments.
        if (enabled)
            QCOMPARE(rig.body(foldersKey),
                     (QJsonObject {{"name", "Plans"}, {"parentId", QJsonValue::Null}}));
    }

    void newFolderGoesIntoTheOpenFolder()
    {
        Rig rig;
        // The folder is opened before the sheet is built, and its id must come back as parentId.
        // The listing this starts is a GET, so it does not disturb the count of POSTs below.
        rig.store.setFolder(QStringLiteral("f-9"));
        NewFolderSheet sheet(&rig.store);
        sheet.show();
        QTest::keyClicks(child<QLineEdit>(sheet, QStringLiteral("name")), QStringLiteral("Q3"));
        child<QPushButton>(sheet, QStringLiteral("create"))->click();
        QTRY_COMPARE(rig.count(foldersKey), 1);
        QCOMPARE(rig.body(foldersKey), (QJsonObject {{"name", "Q3"}, {"parentId", "f-9"}}));
    }

    // An error whose path is "name" belongs to the one field of this sheet, so its text wins over
    // the general message. An error on "parentId" has no field here to stand beside, so the
    // general message is shown instead.
    void newFolderShowsWhyItFailed_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("shown");
        QTest::newRow("the name's own error")
            << failure(QStringLiteral("Check the fields."),
                       QJsonArray {QJsonObject {{"path", "name"}, {"message", "A folder of that name exists."}}})
            << QStringLiteral("A folder of that name exists.");
        QTest::newRow("another field's error gives the message")
            << failure(QStringLiteral("Check the fields."),
                       QJsonArray {QJsonObject {{"path", "parentId"}, {"message", "No such folder."}}})
            << QStringLiteral("Check the fields.");
        QTest::newRow("no field errors") << failure(QStringLiteral("You cannot add folders here.")) << QStringLiteral("You cannot add folders here.");
    }
    void newFolderShowsWhyItFailed()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, shown);
        Rig rig;
        rig.replies.insert(foldersKey, FakeTransport::reply(422, reply));
        NewFolderSheet sheet(&rig.store);
        sheet.show();
        QTest::keyClicks(child<QLineEdit>(sheet, QStringLiteral("name")), QStringLiteral("Plans"));
        child<QPushButton>(sheet, QStringLiteral("create"))->click();
        // The request finishes on a later turn of the event loop, so the test waits for problem()
        // before it reads the label. After that the sheet must still be open with the typed name
        // in it, ready for another try.
        QTRY_VERIFY(sheet.problem().has_value());
        QCOMPARE(problemText(sheet), shown);
        QVERIFY(sheet.isVisible());
        QCOMPARE(sheet.name(), QStringLiteral("Plans"));
        QVERIFY2(child<QPushButton>(sheet, QStringLiteral("create"))->isEnabled(), "a failure lets the user try again");
    }

    // Pressing twice while the first request runs makes one folder; success reloads and closes.
    void newFolderCreatesOnce()
    {
        Rig rig;
        rig.holdAll();
        NewFolderSheet sheet(&rig.store);
        sheet.show();
        auto *name = child<QLineEdit>(sheet, QStringLiteral("name"));
        auto *create = child<QPushButton>(sheet, QStringLiteral("create"));
        QTest::keyClicks(name, QStringLiteral("Plans"));
        create->click();
        // One held request proves that the creation is in flight; the checks on busy() and the
        // disabled button mean something only from this point until release().
        QTRY_COMPARE(rig.transport->held(), 1);
        QVERIFY(sheet.busy());
        QVERIFY(!create->isEnabled());
        // click() on a disabled button does nothing, but Return reaches the sheet through the text
        // field, so the sheet needs its own guard there. The wait gives a wrongly sent second
        // request time to be recorded.
        create->click();
        QTest::keyClick(name, Qt::Key_Return);
        QTest::qWait(20);
        QCOMPARE(rig.count(foldersKey), 1);

        // Counted just before the release, so that the one further listing expected at the end can
        // be put down to the finished creation.
        const int loadsBefore = rig.count(QStringLiteral("GET /documents"));
        rig.transport->release();
        QTRY_VERIFY(!sheet.isVisible());
        QCOMPARE(sheet.result(), int(QDialog::Accepted));
        QCOMPARE(rig.count(foldersKey), 1);
        QTRY_COMPARE(rig.count(QStringLiteral("GET /documents")), loadsBefore + 1);
    }

    // Cancelled while its request runs: the folder is still made and listed, the sheet stays cancelled.
    void newFolderCancelledWhileCreating()
    {
        Rig rig;
        rig.holdAll();
        NewFolderSheet sheet(&rig.store);
        sheet.show();
        QTest::keyClicks(child<QLineEdit>(sheet, QStringLiteral("name")), QStringLiteral("Plans"));
        child<QPushButton>(sheet, QStringLiteral("create"))->click();
        QTRY_COMPARE(rig.transport->held(), 1);
        // Escape rejects the dialog at once, although its request is still held. The sheet object
        // lives on the stack, so it is still there when the answer comes.
        QTest::keyClick(&sheet, Qt::Key_Escape);
        QVERIFY(!sheet.isVisible());
        QCOMPARE(sheet.result(), int(QDialog::Rejected));

        const int loadsBefore = rig.count(QStringLiteral("GET /documents"));
        // The spy starts after the cancel, so it catches a late accept() from the finished
        // request. Waiting for busy() to turn false marks the point where that accept would
        // already have happened.
        QSignalSpy accepted(&sheet, &QDialog::accepted);
        rig.transport->release();
        QTRY_VERIFY(!sheet.busy());
        QCOMPARE(accepted.size(), 0);
        QCOMPARE(sheet.result(), int(QDialog::Rejected));
        QTRY_COMPARE(rig.count(QStringLiteral("GET /documents")), loadsBefore + 1);
    }

    void uploadSendsNameAndVisibility()
    {
        QTemporaryDir dir;
        const QString path = writeFile(dir, QStringLiteral("notes.txt"), "hello");
        Rig rig;
        rig.holdAll();
        UploadSheet sheet(&rig.store, QUrl::fromLocalFile(path));
        sheet.show();
        QCOMPARE(child<QLabel>(sheet, QStringLiteral("headline"))->text(), QStringLiteral("Upload to All files"));
        QCOMPARE(child<QLabel>(sheet, QStringLiteral("fileName"))->text(), QStringLiteral("notes.txt"));
        auto *visibility = child<QComboBox>(sheet, QStringLiteral("visibility"));
        QCOMPARE(visibility->currentText(), QStringLiteral("Everyone with Documents"));
        visibility->setCurrentIndex(visibility->findText(QStringLiteral("Only me and people I share with")));
        QTest::keyClicks(child<QLineEdit>(sheet, QStringLiteral("name")), QStringLiteral("Meeting notes"));

        auto *upload = child<QPushButton>(sheet, QStringLiteral("upload"));
        upload->click();
        QTRY_COMPARE(rig.transport->held(), 1);
        QVERIFY(sheet.busy());
        QVERIFY(!upload->isEnabled());
        // The same guard as for folders: while the first upload is held, another press must leave
        // the count at one.
        upload->click();
        QTest::qWait(20);
        QCOMPARE(rig.count(filesKey), 1);
        const HTTPRequest sent = rig.sent(filesKey).first();
        const QUrlQuery query(sent.url);
        // Name and visibility travel in the query, since the body is the file itself. Full
        // decoding turns the encoded space back, so the typed "Meeting notes" can be compared as
        // it was typed.
        QCOMPARE(query.queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded), QStringLiteral("Meeting notes"));
        QCOMPARE(query.queryItemValue(QStringLiteral("visibility")), QStringLiteral("private"));

        rig.transport->release();
        QTRY_VERIFY(!sheet.isVisible());
        QCOMPARE(sheet.result(), int(QDialog::Accepted));
        QVERIFY(!sheet.busy());
    }

    void uploadSaysWhyItFailed_data()
    {
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("sends");
        QTest::newRow("refused by the server") << true << QStringLiteral("Files can be at most 10 MB.") << 1;
        // An empty expected text stands for "some message, whatever its wording". Zero sends means
        // that the missing file is noticed before anything goes to the server.
        QTest::newRow("file gone from disk") << false << QString() << 0;
    }
    void uploadSaysWhyItFailed()
    {
        QFETCH(bool, fileExists);
        QFETCH(QString, shown);
        QFETCH(int, sends);
        QTemporaryDir dir;
        const QString path = fileExists ? writeFile(dir, QStringLiteral("big.pdf"), QByteArray(64, 'x'))
                                        : dir.filePath(QStringLiteral("gone.pdf"));
        Rig rig;
        // The refusal comes from this canned 413 and not from the size of the file, which is 64
        // bytes. In the row with the missing file the reply is never asked for.
        rig.replies.insert(filesKey, FakeTransport::reply(413, failure(QStringLiteral("Files can be at most 10 MB."))));
        UploadSheet sheet(&rig.store, QUrl::fromLocalFile(path));
        sheet.show();
        child<QPushButton>(sheet, QStringLiteral("upload"))->click();
        QTRY_VERIFY(sheet.problem().has_value());
        if (!shown.isEmpty())
            QCOMPARE(problemText(sheet), shown);
        // Checked for both rows, since a failure that leaves the label empty would strand the
        // user. The button must be usable again and the progress bar hidden, so nothing still
        // looks as if it were running.
        QVERIFY(!problemText(sheet).isEmpty());
        QCOMPARE(rig.count(filesKey), sends);
        QVERIFY(sheet.isVisible());
        QVERIFY(child<QPushButton>(sheet, QStringLiteral("upload"))->isEnabled());
        QVERIFY(child<QProgressBar>(sheet, QStringLiteral("progress"))->isHidden());
    }

    void manageShowsTheDocument()
    {
        Rig rig;
        ManageDocument sheet(&rig.store, document());
        sheet.show();
        QCOMPARE(child<QLabel>(sheet, QStringLiteral("title"))->text(), QStringLiteral("Budget.pdf"));
        QCOMPARE(child<QLineEdit>(sheet, QStringLiteral("name"))->text(), QStringLiteral("Budget.pdf"));
        QCOMPARE(child<QComboBox>(sheet, QStringLiteral("visibility"))->currentText(),
                 QStringLiteral("Only me and people I share with"));
        // The document lists Cy before Bo, yet shared() gives the ids sorted. In the picker
        // someone on the list has "view" and someone unknown to the document has "none".
        QCOMPARE(sheet.shared(), (QStringList {QStringLiteral("u-bo"), QStringLiteral("u-cy")}));
        AccessSharePicker *picker = sheet.sharePicker();
        QVERIFY(picker && picker->isVisible());
        QCOMPARE(picker->access(QStringLiteral("u-cy")), QStringLiteral("view"));
        QCOMPARE(picker->access(QStringLiteral("u-zed")), QStringLiteral("none"));
    }

    // The picker's choices are the sheet's shares; hiding the picker for "everyone" keeps them.
    void manageKeepsSharingChoices()
    {
        Rig rig;
        ManageDocument sheet(&rig.store, document());
        sheet.show();
        // The document starts with Cy and Bo. Taking Cy away and adding Di leaves Bo and Di, and
        // "edit" counts as a share just as "view" does.
        sheet.sharePicker()->choose(QStringLiteral("u-cy"), QStringLiteral("none"));
        sheet.sharePicker()->choose(QStringLiteral("u-di"), QStringLiteral("edit"));
        QCOMPARE(sheet.shared(), (QStringList {QStringLiteral("u-bo"), QStringLiteral("u-di")}));

        auto *visibility = child<QComboBox>(sheet, QStringLiteral("visibility"));
        // Goes to "organization" and back to "private". setCurrentIndex() does not emit
        // activated(), which Qt reserves for a choice by the user, so the test emits it to stand
        // in for a real pick.
        for (const QString &value : {QStringLiteral("organization"), QStringLiteral("private")}) {
            visibility->setCurrentIndex(visibility->findData(value));
            Q_EMIT visibility->activated(visibility->currentIndex());
        }
        QTest::qWait(20);
        // Asked for again instead of reusing the earlier pointer, so the checks hold whether the
        // sheet kept the picker or built a new one.
        AccessSharePicker *picker = sheet.sharePicker();
        QVERIFY(picker && picker->isVisible());
        QCOMPARE(picker->access(QStringLiteral("u-di")), QStringLiteral("edit"));
        QCOMPARE(picker->access(QStringLiteral("u-cy")), QStringLiteral("none"));
        QCOMPARE(sheet.shared(), (QStringList {QStringLiteral("u-bo"), QStringLiteral("u-di")}));
    }

    // Newest first, each with its size and uploader.
    void manageListsTheVersions()
    {
        Rig rig;
        ManageDocument sheet(&rig.store, document(false));
        sheet.show();
        QStringList labels;
        QStringList details;
        // Version buttons are told apart from the others by their "version" property, and the
        // labels must come out as 3, 2, 1 although the document holds 1, 2, 3.
        for (QPushButton *button : sheet.findChildren<QPushButton *>())
            if (button->property("version").isValid())
                labels.append(button->text());
        for (QLabel *detail : sheet.findChildren<QLabel *>(QStringLiteral("versionDetail")))
            details.append(detail->text());
        QCOMPARE(labels, (QStringList {"Version 3", "Version 2", "Version 1"}));
        QCOMPARE(details.size(), 3);
        // Sizes use steps of 1000: 1,500,000 bytes read "1.5 MB", 12,000 read "12 KB", and 999
        // stays in bytes. The date after the uploader is not compared in full; for the oldest
        // version just the year is looked for.
        QVERIFY2(details[0].startsWith(QStringLiteral("1.5 MB, Cy, ")), qPrintable(details[0]));
        QVERIFY2(details[1].startsWith(QStringLiteral("12 KB, Bo, ")), qPrintable(details[1]));
        QVERIFY2(details[2].startsWith(QStringLiteral("999 bytes, Ada, ")), qPrintable(details[2]));
        QVERIFY2(details[2].contains(QStringLiteral("2026")), qPrintable(details[2]));
    }

    // Someone who cannot manage the document sees its versions and "Done", nothing to change.
    void manageIsReadOnlyForOthers()
    {
        Rig rig;
        ManageDocument sheet(&rig.store, document(false));
        sheet.show();
        QTest::qWait(20);
        // The controls must not exist at all; a hidden or disabled one would still be found here
        // and fail the test. The name is passed as the message, so a failure tells which control
        // was there.
        for (const char *name : {"name", "visibility", "save", "newVersion", "delete"})
            QVERIFY2(!sheet.findChild<QWidget *>(QLatin1String(name)), name);
        QVERIFY(!sheet.sharePicker());
        QVERIFY(child<QPushButton>(sheet, QStringLiteral("done")));
        // The people list serves the share picker, so without a picker it must not be requested.
        // The wait above gives such a request time to be sent.
        QCOMPARE(rig.count(QStringLiteral("GET /documents/people")), 0);
    }

    // An empty typedName leaves the field as the document filled it, which is why the second row
    // expects "Budget.pdf". The row of three spaces does change the field and must send an empty
    // name, leaving the judgement to the server.
    void manageSavesTheForm_data()
    {
        QTest::addColumn<QString>("typedName");
        QTest::addColumn<QString>("visibility");
        QTest::addColumn<QJsonObject>("body");
        const QJsonArray both {"u-bo", "u-cy"};
        QTest::newRow("renamed, trimmed")
            << QStringLiteral("  Budget 2026.pdf ") << QStringLiteral("private")
            << QJsonObject {{"name", "Budget 2026.pdf"}, {"visibility", "private"}, {"sharedWith", both}};
        QTest::newRow("everyone: the shares are kept and sent")
            << QString() << QStringLiteral("organization")
            << QJsonObject {{"name", "Budget.pdf"}, {"visibility", "organization"}, {"sharedWith", both}};
        QTest::newRow("spaces only go as an empty name")
            << QStringLiteral("   ") << QStringLiteral("private")
            << QJsonObject {{"name", ""}, {"visibility", "private"}, {"sharedWith", both}};
    }
    void manageSavesTheForm()
    {
        QFETCH(QString, typedName);
        QFETCH(QString, visibility);
        QFETCH(QJsonObject, body);
        Rig rig;
        ManageDocument sheet(&rig.store, document());
        sheet.show();
        if (!typedName.isEmpty())
            child<QLineEdit>(sheet, QStringLiteral("name"))->setText(typedName);
        auto *picker = child<QComboBox>(sheet, QStringLiteral("visibility"));
        const int index = picker->findData(visibility);
        // In the rows for "private" the index does not change, but activated() is emitted all the
        // same, as when a user picks the current entry again. The picker must be on show for
        // "private" and not for "organization".
        picker->setCurrentIndex(index);
        Q_EMIT picker->activated(index);
        QCOMPARE(sheet.sharePicker() && sheet.sharePicker()->isVisible(), visibility == QLatin1String("private"));

        child<QPushButton>(sheet, QStringLiteral("save"))->click();
        QTRY_COMPARE(rig.count(QStringLiteral("PATCH ") + fileKey), 1);
        // Unlike an upload, a save keeps the sheet open and confirms with a message. The body is
        // compared after that and must hold all three fields, including shares the user did not
        // touch.
        QTRY_COMPARE(sheet.message(), std::optional<QString>(QStringLiteral("Saved.")));
        QCOMPARE(child<QLabel>(sheet, QStringLiteral("message"))->text(), QStringLiteral("Saved."));
        QVERIFY(sheet.isVisible());
        QCOMPARE(rig.body(QStringLiteral("PATCH ") + fileKey), body);
    }

    void manageShowsAFailedSave()
    {
        Rig rig;
        rig.replies.insert(QStringLiteral("PATCH ") + fileKey, FakeTransport::reply(403, failure(QStringLiteral("Only the owner can share."))));
        ManageDocument sheet(&rig.store, document());
        sheet.show();
        child<QPushButton>(sheet, QStringLiteral("save"))->click();
        QTRY_COMPARE(problemText(sheet), QStringLiteral("Only the owner can share."));
        // The message is the place for "Saved.", so after a refusal it has to stay empty while the
        // reason appears in the problem label.
        QVERIFY(!sheet.message());
        QVERIFY(sheet.isVisible());
    }

    // One version upload at a time: the file goes to the versions route under the document's name.
    void newVersionUploadsOnce()
    {
        QTemporaryDir dir;
        const QString path = writeFile(dir, QStringLiteral("budget-v4.pdf"), "%PDF-1.4 four");
        // Stands in for the system's file dialogs while it exists: openAnswer is the file the user
        // picks, and filtersAsked grows with each time the open dialog is asked for.
        FakeDialogs dialogs;
        dialogs.openAnswer = path;
        Rig rig;
        rig.holdAll();
        ManageDocument sheet(&rig.store, document());
        sheet.show();
        auto *newVersion = child<QPushButton>(sheet, QStringLiteral("newVersion"));
        QCOMPARE(newVersion->text(), QStringLiteral("Upload new version…"));
        newVersion->click();
        const QString key = QStringLiteral("POST ") + fileKey + QStringLiteral("/versions");
        QTRY_COMPARE(rig.transport->held(), 1);
        QVERIFY(sheet.uploading());
        QVERIFY(!newVersion->isEnabled());
        // Called directly, past the disabled button, so the sheet's own guard is what gets tested.
        // One entry in filtersAsked shows that the second call did not even open the dialog.
        sheet.newVersion();
        QTest::qWait(20);
        QCOMPARE(rig.count(key), 1);
        QCOMPARE(dialogs.filtersAsked.size(), 1);
        const HTTPRequest sent = rig.sent(key).first();
        // The picked file is "budget-v4.pdf", but the version goes up under the document's own
        // name, "Budget.pdf". The body is the raw bytes of the file.
        QCOMPARE(QUrlQuery(sent.url).queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded), QStringLiteral("Budget.pdf"));
        QCOMPARE(sent.body.value_or(QByteArray()), QByteArray("%PDF-1.4 four"));

        rig.transport->release();
        QTRY_VERIFY(!sheet.isVisible());
        QCOMPARE(sheet.result(), int(QDialog::Accepted));
    }

    void newVersionWithoutAFile_data()
    {
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("dialog cancelled: nothing happens") << true;
        QTest::newRow("file cannot be read: said so") << false;
    }
    void newVersionWithoutAFile()
    {
        QFETCH(bool, cancelled);
        QTemporaryDir dir;
        FakeDialogs dialogs;
        // With openAnswer left unset the fake dialog acts as cancelled; otherwise it names a file
        // that was never written, so reading it fails.
        if (!cancelled)
            dialogs.openAnswer = dir.filePath(QStringLiteral("vanished.pdf"));
        Rig rig;
        ManageDocument sheet(&rig.store, document());
        sheet.show();
        child<QPushButton>(sheet, QStringLiteral("newVersion"))->click();
        QTest::qWait(20);
        QCOMPARE(rig.count(QStringLiteral("POST ") + fileKey + QStringLiteral("/versions")), 0);
        QVERIFY(sheet.isVisible());
        QVERIFY(!sheet.uploading());
        // Covers both rows at once: after a cancel the problem must be empty, and after an
        // unreadable file it must not be.
        QCOMPARE(problemText(sheet).isEmpty(), cancelled);
        QVERIFY(child<QPushButton>(sheet, QStringLiteral("newVersion"))->isEnabled());
    }

    void oldVersionDownloadFailureIsShown()
    {
        QTemporaryDir dir;
        FakeDialogs dialogs;
        dialogs.saveAnswer = dir.filePath(QStringLiteral("saved.pdf"));
        Rig rig;
        // Replaces the rig's handler, so whatever is requested gets the 404. The document is
        // opened read-only, which keeps the people list from being fetched and lets the total
        // below be exactly one request.
        rig.transport->handler = [](const HTTPRequest &) {
            return FakeTransport::reply(404, failure(QStringLiteral("That version is gone.")));
        };
        ManageDocument sheet(&rig.store, document(false));
        sheet.show();
        QPushButton *first = nullptr;
        // Buttons without the property convert to 0, so comparing with 1 finds just the button of
        // version 1.
        for (QPushButton *button : sheet.findChildren<QPushButton *>())
            if (button->property("version").toLongLong() == 1)
                first = button;
        QVERIFY(first);
        first->click();
        QTRY_COMPARE(problemText(sheet), QStringLiteral("That version is gone."));
        // The save dialog proposes the document's name even for an old version, and a failed
        // download must leave no file at the chosen path.
        QCOMPARE(dialogs.proposedNames, QStringList {QStringLiteral("Budget.pdf")});
        QVERIFY(!QFile::exists(*dialogs.saveAnswer));
        QVERIFY(sheet.isVisible());
        QCOMPARE(rig.transport->requests.size(), 1);
        QCOMPARE(rig.transport->requests.first().url.path(QUrl::FullyEncoded), QStringLiteral("/api/v1/documents/files/d%2F1/download"));
        QCOMPARE(rig.transport->requests.first().url.query(), QStringLiteral("version=1"));
    }

    void deleteAsksFirst_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("deleted: closes") << 200;
        QTest::newRow("refused: stays with the reason") << 403;
    }
    void deleteAsksFirst()
    {
        QFETCH(int, status);
        Rig rig;
        // For status 200 nothing is inserted and the rig's default answer counts as success; for
        // 403 the refusal is in place before the first click.
        if (status != 200)
            rig.replies.insert(QStringLiteral("DELETE ") + fileKey, FakeTransport::reply(status, failure(QStringLiteral("Not yours to delete."))));
        ManageDocument sheet(&rig.store, document());
        sheet.show();
        auto *button = child<ConfirmingButton>(sheet, QStringLiteral("delete"));
        QCOMPARE(button->text(), QStringLiteral("Delete document"));
        // The click returns while the question is open, so the test can go on to read and press
        // its buttons. Cancel comes first, to prove that asking alone sends no DELETE.
        button->click();
        QVERIFY(button->isAsking());
        QCOMPARE(button->confirmation()->text(), QStringLiteral("Delete Budget.pdf?"));
        QCOMPARE(button->confirmation()->informativeText(), QStringLiteral("Every version is removed for everyone."));
        confirmationButton(*button, QStringLiteral("Cancel"))->click();
        QTest::qWait(20);
        QCOMPARE(rig.count(QStringLiteral("DELETE ") + fileKey), 0);

        button->click();
        // The confirming button carries the same text as the one on the sheet, so it is looked up
        // inside the message box.
        confirmationButton(*button, QStringLiteral("Delete document"))->click();
        QTRY_COMPARE(rig.count(QStringLiteral("DELETE ") + fileKey), 1);
        if (status == 200) {
            QTRY_VERIFY(!sheet.isVisible());
            QCOMPARE(sheet.result(), int(QDialog::Accepted));
        } else {
            QTRY_COMPARE(problemText(sheet), QStringLiteral("Not yours to delete."));
            QVERIFY(sheet.isVisible());
        }
    }
};

IVRA_TEST(TestDocumentSheets)
#include "tst_documentsheets.moc"
