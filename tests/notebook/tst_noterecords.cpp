/*
 * Checks how note records are read from JSON and written back, and how the notebook rules list
 * views and colors, word file sizes, clean checklists and parse tags. JSON fixtures built by small
 * functions feed the decoding tests, both directly and through a table of samples keyed by type
 * name. The rule tests call NotebookRules with plain values, mostly as data rows, so a new case
 * there is usually one more row. Expected texts and orders are compared exactly, so rewording a
 * message or reordering a list breaks a test here.
 */
#include <QJsonDocument>
#include <QTest>

#include "notebook/NoteRecords.h"
#include "notebook/NotebookRules.h"
#include "support/Decoding.h"
#include "NotebookMetaTypes.h"
#include "support/TestMain.h"

using TagsResult = std::variant<QStringList, NoteTagProblem>;

namespace {

// Both messages are compared in full with the message of the problem that tag parsing returns.
const QString countMessage = QStringLiteral("Use up to 20 tags.");
const QString lettersMessage = QStringLiteral("Use letters, numbers, spaces, - and _ in tags");

// Fills the optional fields except trashedAt and purgeAt, which are explicit nulls.
// readsAWholeNote() depends on these exact values, among them the half second in reminderAt.
QJsonObject recordNote()
{
    return TestSupport::object(R"({"id": "note-1", "kind": "checklist", "title": "Trip", "body": "",
        "items": [{"text": "milk", "done": true}],
        "attachments": [{"id": "att-1", "name": "map.png", "contentType": "image/png", "size": 2048,
                         "uploadedAt": "2024-05-01T08:00:00Z"}],
        "color": "teal", "tags": ["travel"], "pinned": true, "archived": false,
        "trashedAt": null, "purgeAt": null, "reminderAt": "2024-06-01T09:00:00.500Z",
        "notebook": {"id": "book-1", "name": "Home", "color": "green"},
        "owner": {"id": "user-ada", "name": "Ada"}, "access": "owner", "shared": true,
        "shares": [{"userId": "user-grace", "name": "Grace", "access": "edit"}],
        "publicPath": "/p/abc", "version": 7, "updatedAt": "2024-05-02T08:00:00Z"})");
}

// Leaves out checklist, notebook and color on purpose: summaryWithoutTicksHasNone() needs them
// missing to see the fields come back empty.
QJsonObject summaryRecord()
{
    return TestSupport::object(R"({"id": "note-2", "kind": "text", "title": "Plan", "preview": "First…",
        "attachmentCount": 0, "tags": [], "pinned": false, "archived": false,
        "owner": {"id": "user-ada", "name": "Ada"}, "access": "view", "shared": false,
        "updatedAt": "2024-05-02T08:00:00Z"})");
}

QJsonObject notebook()
{
    return TestSupport::object(R"({"id": "book-1", "name": "Home", "color": "green",
        "owner": {"id": "user-ada", "name": "Ada"}, "access": "edit", "shares": [], "noteCount": 3})");
}

QJsonObject revisionRecord()
{
    return TestSupport::object(R"({"id": "rev-1", "savedAt": "2024-05-02T08:00:00Z",
        "savedBy": {"id": "user-ada", "name": "Ada"}, "title": "Trip", "body": "", "items": []})");
}

// The keys are the type names that the rows in decoding_data() give in their first column, so the
// two must be spelled alike. The static map is built on the first call and then shared by the
// table and the check.
const QMap<QString, TestSupport::RecordSample> &samples()
{
    static const QMap<QString, TestSupport::RecordSample> all {
        {QStringLiteral("Note"), TestSupport::sample<Note>(recordNote())},
        {QStringLiteral("NoteSummary"), TestSupport::sample<NoteSummary>(summaryRecord())},
        {QStringLiteral("Notebook"), TestSupport::sample<Notebook>(notebook())},
        {QStringLiteral("NoteRevision"), TestSupport::sample<NoteRevision>(revisionRecord())},
    };
    return all;
}

// Reads the text as UTF-8, which the rows with non-ASCII separators need.
NoteItem recordItem(const char *text, bool done = false)
{
    return {QString::fromUtf8(text), done};
}

} // namespace

// Qt Test runs each private slot as a test and pairs a slot with the one of the same name ending
// in _data, running it once per row. Renaming one of a pair without the other cuts the test off
// from its rows.
class TestNoteRecords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsAWholeNote()
    {
        const Note read = JSON::decode<Note>(TestSupport::bytes(recordNote()));
        // The extra parentheses keep the commas inside the braces from being taken as separate
        // macro arguments.
        QCOMPARE(read.items, (QList<NoteItem> {recordItem("milk", true)}));
        QCOMPARE(read.shares, (QList<NoteShare> {{"user-grace", "Grace", "edit"}}));
        QCOMPARE(read.notebook->name, QStringLiteral("Home"));
        QCOMPARE(read.attachments.first().size, 2048);
        // The fraction .500 in the fixture must survive as 500 milliseconds, and the Z as UTC.
        QCOMPARE(read.reminderAt, QDateTime(QDate(2024, 6, 1), QTime(9, 0, 0, 500), Qt::UTC));
        QVERIFY(!read.trashedAt);
        QCOMPARE(read.version, 7);
        QCOMPARE(read.publicPath, QStringLiteral("/p/abc"));
        // Written back with the same keys, and read again to the same note.
        QCOMPARE(JSON::decode<Note>(JSON::encode(read)), read);
    }

    void summaryWithoutTicksHasNone()
    {
        const NoteSummary read = JSON::decode<NoteSummary>(TestSupport::bytes(summaryRecord()));
        QVERIFY(!read.checklist);
        QVERIFY(!read.notebook);
        QVERIFY(!read.color);
        // The same record with a checklist added: done 1 and total 3 must land in that order in
        // Checklist {1, 3}.
        const NoteSummary ticked = JSON::decode<NoteSummary>(TestSupport::bytes(
            TestSupport::edited(summaryRecord(), QStringLiteral("checklist"), QJsonObject {{"done", 1}, {"total", 3}})));
        QCOMPARE(ticked.checklist, (NoteSummary::Checklist {1, 3}));
    }

    void decoding_data()
    {
        // Has to come first, since it sets up the columns that the rows below fill: type name, key
        // to change, new value, expected error.
        TestSupport::decodingTable(samples());
        // Undefined stands for a key that is not there at all, as opposed to Null, where the key
        // is present with a null value.
        const QJsonValue absent(QJsonValue::Undefined);
        // For these keys a missing value and a null one are equally acceptable, so both rows
        // expect no error.
        for (const char *key : {"publicPath", "color", "notebook", "reminderAt", "trashedAt", "purgeAt"}) {
            QTest::addRow("Note without %s", key) << "Note" << key << absent << "";
            QTest::addRow("Note with null %s", key) << "Note" << key << QJsonValue(QJsonValue::Null) << "";
        }
        QTest::newRow("Note without version") << "Note" << "version" << absent << "Missing key \"version\"";
        // A number in quotes is not accepted as a number: "7" fails where 7 is read.
        QTest::newRow("Note with a text version") << "Note" << "version" << QJsonValue("7") << "*";
        QTest::newRow("Note share without access")
            << "Note" << "shares" << QJsonValue(QJsonArray {QJsonObject {{"userId", "u"}, {"name", "U"}}}) << "*";
        QTest::newRow("Note item without done")
            << "Note" << "items" << QJsonValue(QJsonArray {QJsonObject {{"text", "milk"}}}) << "*";
        QTest::newRow("NoteSummary without preview") << "NoteSummary" << "preview" << absent << "*";
        // Unlike the nullable note keys above, a list may not be null; an empty one is written as
        // [], as in the fixture.
        QTest::newRow("NoteSummary with null tags") << "NoteSummary" << "tags" << QJsonValue(QJsonValue::Null) << "*";
        QTest::newRow("Notebook without noteCount") << "Notebook" << "noteCount" << absent << "*";
        QTest::newRow("NoteRevision with a bad date") << "NoteRevision" << "savedAt" << QJsonValue("yesterday") << "*";
    }
    void decoding() { TestSupport::checkDecoding(samples()); }

    void views()
    {
        QStringList keys;
        // Joining key and title into one string lets a single comparison cover both fields and the
        // order of the views.
        for (const NotebookRules::View &view : NotebookRules::views())
            keys << view.key + u'=' + view.title;
        QCOMPARE(keys, (QStringList {"notes=All notes", "shared=Shared with me", "reminders=Reminders",
                                     "archived=Archive", "trash=Trash"}));
        QCOMPARE(NotebookRules::colors(),
                 (QStringList {"yellow", "orange", "red", "pink", "purple", "blue", "teal", "green", "gray"}));
    }

    void size_data()
    {
        // The unit is chosen from the byte count before rounding: 1048575 is still below a
        // megabyte, so it gives 1024 KB, while 1048576 gives 1.0 MB. Kilobytes are whole numbers
        // and never less than 1, even for zero or negative input. 1535 / 1024 is just under 1.5
        // and gives 1; 1536 / 1024 is exactly 1.5 and gives 2.
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing") << qint64(0) << "1 KB";
        QTest::newRow("negative") << qint64(-5) << "1 KB";
        QTest::newRow("half a kilobyte rounds up") << qint64(512) << "1 KB";
        QTest::newRow("just under 1.5 KB") << qint64(1535) << "1 KB";
        QTest::newRow("1.5 KB rounds away from zero") << qint64(1536) << "2 KB";
        QTest::newRow("one byte under a megabyte") << qint64(1048575) << "1024 KB";
        QTest::newRow("a megabyte") << qint64(1048576) << "1.0 MB";
        QTest::newRow("a megabyte and a half") << qint64(1572864) << "1.5 MB";
        // Starting from qint64 keeps the product in 64 bits; 5368709120 does not fit in a 32-bit
        // int. Megabytes are the largest unit, hence 5120.0 MB.
        QTest::newRow("five gigabytes") << qint64(5) * 1024 * 1024 * 1024 << "5120.0 MB";
    }
    void size()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(NotebookRules::size(bytes), text);
    }

    void toSave_data()
    {
        QTest::addColumn<QList<NoteItem>>("items");
        QTest::addColumn<QList<NoteItem>>("saved");
        QTest::newRow("trimmed, blanks dropped")
            << QList<NoteItem> {recordItem("  milk ", true), recordItem(""), recordItem("   "), recordItem("eggs")}
            << QList<NoteItem> {recordItem("milk", true), recordItem("eggs")};
        // The middle item holds only a line separator, a no-break space and a next-line character;
        // these count as white space, so it is dropped. The space inside "a b" stays.
        QTest::newRow("line breaks and other separators")
            << QList<NoteItem> {recordItem("\t\nbread\r\n"), recordItem("\u2028\u00a0\u0085"), recordItem("a b")}
            << QList<NoteItem> {recordItem("bread"), recordItem("a b")};
        // A tick does not save a blank item.
        QTest::newRow("nothing to save") << QList<NoteItem> {recordItem(" ", true)} << QList<NoteItem> {};
    }
    void toSave()
    {
        QFETCH(QList<NoteItem>, items);
        QFETCH(QList<NoteItem>, saved);
        // Title and body carry outer white space to show that only the items are cleaned; both
        // must come back untouched.
        const NoteContent content {QStringLiteral("  Plan  "), QStringLiteral(" body\n"), items};
        const NoteContent result = NotebookRules::toSave(content);
        QCOMPARE(result.title, content.title);
        QCOMPARE(result.body, content.body);
        QCOMPARE(result.items, saved);
    }

    void addingItems_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("added");  // empty: nothing added
        QTest::newRow("trimmed of spaces and tabs") << 0 << " \tmilk  " << "milk";
        // Adding trims only spaces and tabs, so the line break stays here, whereas toSave() would
        // remove it.
        QTest::newRow("line breaks kept") << 2 << "milk\n" << "milk\n";
        QTest::newRow("blank") << 0 << " \t " << "";
        QTest::newRow("one under the limit") << 499 << "eggs" << "eggs";
        QTest::newRow("at the limit") << 500 << "eggs" << "";
        QTest::newRow("past the limit") << 650 << "eggs" << "";
    }
    void addingItems()
    {
        QFETCH(int, count);
        QFETCH(QString, typed);
        QFETCH(QString, added);
        // The existing items are ticked, so the new one, which must be unticked, can't be mistaken
        // for a copy of them.
        const QList<NoteItem> items(count, recordItem("x", true));
        // Depends on the count alone: with 499 items there is room for one more, with 500 there is
        // none. Blank text is turned down by addItem() itself, even when this is true.
        QCOMPARE(NotebookRules::canAddItem(items), count < NotebookRules::checklistLimit);
        const std::optional<QList<NoteItem>> result = NotebookRules::addItem(items, typed);
        if (added.isEmpty()) {
            QVERIFY(!result);
            return;
        }
        // A failed QVERIFY leaves the test function, so the lines below never look into an empty
        // result.
        QVERIFY(result);
        QCOMPARE(result->size(), count + 1);
        // The old items keep their order and the new one goes last.
        QCOMPARE(result->mid(0, count), items);
        QCOMPARE(result->last(), (NoteItem {added, false}));
    }

    void tags_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QString>("problem");
        QTest::newRow("trimmed and lower-cased") << "Work, Home ,,  urgent" << QStringList {"work", "home", "urgent"} << "";
        QTest::newRow("repeats kept") << "a,a" << QStringList {"a", "a"} << "";
        QTest::newRow("empty") << "" << QStringList {} << "";
        QTest::newRow("blank") << " \t, ," << QStringList {} << "";
        QTest::newRow("hyphen and underscore") << "to-do, q3_plan" << QStringList {"to-do", "q3_plan"} << "";
        // Letters and digits of other scripts are allowed too, and lower-casing reaches beyond
        // ASCII: Ü becomes ü.
        QTest::newRow("other scripts") << "Ünïcode, 東京, ٣" << QStringList {"ünïcode", "東京", "٣"} << "";
        QTest::newRow("plus") << "a+b" << QStringList {} << lettersMessage;
        QTest::newRow("full stop") << "ok, a.b" << QStringList {} << lettersMessage;
        // Only spaces and tabs are trimmed around a tag, so the line break remains and is then
        // refused as a character.
        QTest::newRow("line break inside is not trimmed") << "work\n" << QStringList {} << lettersMessage;
        QTest::newRow("40 letters") << QString(40, u'x') << QStringList {QString(40, u'x')} << "";
        // A tag that is too long gets the same message as one with a wrong character; 40 is the
        // longest accepted.
        QTest::newRow("41 letters") << QString(41, u'x') << QStringList {} << lettersMessage;
        QStringList many;
        // Makes t0 to t20, 21 tags; mid(1) drops t0 and leaves exactly the 20 allowed.
        for (int n = 0; n < 21; ++n)
            many << QStringLiteral("t%1").arg(n);
        QTest::newRow("20 tags") << many.mid(1).join(u',') << many.mid(1) << "";
        QTest::newRow("21 tags") << many.join(u',') << QStringList {} << countMessage;
        // Twenty good tags plus "a.b" make 21 with one malformed. The count message is expected,
        // so the count has to be judged before the characters. mid(1) returns a new list, so the
        // append leaves many as it was.
        QTest::newRow("21 tags, one malformed") << (many.mid(1) << "a.b").join(u',') << QStringList {} << countMessage;
    }
    void tags()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, tags);
        QFETCH(QString, problem);
        const TagsResult result = NotebookRules::tags(typed);
        // An empty problem means the tags must be accepted; otherwise only the message is compared
        // and the tags column is ignored. The alternative is checked before std::get, which would
        // throw on the wrong one.
        if (problem.isEmpty()) {
            QVERIFY(std::holds_alternative<QStringList>(result));
            QCOMPARE(std::get<QStringList>(result), tags);
        } else {
            QVERIFY(std::holds_alternative<NoteTagProblem>(result));
            QCOMPARE(std::get<NoteTagProblem>(result).message, problem);
        }
    }
};

// The .moc include that follows is needed because a Q_OBJECT class is defined in this source file,
// so its generated code must be compiled here, after the class.
IVRA_TEST(TestNoteRecords)
#include "tst_noterecords.moc"
