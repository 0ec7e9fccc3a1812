/*
 * Drives the notebook screen's real widgets and store over a fake transport, and checks what a
 * user would see. Requests go from the store through the API client to a handler that answers from
 * the rig's own fields, so a test changes those fields and then makes the screen load. Replies
 * arrive through the event loop, so tests wait for the store's list before they look at widgets.
 * The card texts are checked without a screen, from note summaries built in place.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrlQuery>
#include <memory>

#include "notebook/NoteAutosave.h"
#include "notebook/NoteCard.h"
#include "notebook/NoteDetail.h"
#include "notebook/NotebookContent.h"
#include "notebook/NotebookEditor.h"
#include "notebook/NotebookScreen.h"
#include "notebook/NotebookStore.h"
#include "service/APIClient.h"
#include "session/SessionStore.h"
#include "support/FakeTransport.h"
#include "NotebookMetaTypes.h"
#include "support/TestMain.h"
#include "support/Wait.h"
#include "viewkit/ErrorText.h"
#include "viewkit/SearchField.h"

namespace {

// The id follows from the name: "Ada" becomes "user-ada".
QJsonObject person(const QString &name)
{
    return {{"id", "user-" + name.toLower()}, {"name", name}};
}

// The access word decides what the screen offers: "owner", "edit" or "view". The fixed count of 3
// is what sidebarRows expects beside a notebook's name.
QJsonObject book(const QString &id, const QString &name, const QString &access, const QString &owner = "Ada")
{
    return {{"id", id}, {"name", name}, {"color", "green"}, {"owner", person(owner)}, {"access", access},
            {"shares", QJsonArray()}, {"noteCount", 3}};
}

QJsonObject summary(const QString &id, const QString &title = "A note")
{
    return {{"id", id}, {"kind", "text"}, {"title", title}, {"preview", "Some words"}, {"attachmentCount", 0},
            {"tags", QJsonArray()}, {"pinned", false}, {"archived", false}, {"owner", person("Ada")},
            {"access", "owner"}, {"shared", false}, {"updatedAt", "2024-05-02T08:00:00Z"}};
}

// The whole note behind a summary.
QJsonObject noteRecord(const QString &id)
{
    // Built from the summary so that list and note agree on id and title; the two fields that
    // belong to the list alone are taken out.
    QJsonObject note = summary(id);
    note.remove("preview");
    note.remove("attachmentCount");
    note["body"] = "Some words";
    note["items"] = QJsonArray();
    note["attachments"] = QJsonArray();
    note["shares"] = QJsonArray();
    note["version"] = 1;
    return note;
}

// Ids count from zero like the rows, so the card at index 1 is "note-1".
QJsonArray notesOf(int count)
{
    QJsonArray notes;
    for (int i = 0; i < count; ++i)
        notes.append(summary(QStringLiteral("note-%1").arg(i)));
    return notes;
}

QByteArray screenCompact(const QJsonValue &value)
{
    // Going through a variant lets one helper write both arrays and objects, which QJsonDocument
    // otherwise takes through separate constructors.
    return QJsonDocument::fromVariant(value.toVariant()).toJson(QJsonDocument::Compact);
}

QString screenRoute(const HTTPRequest &request)
{
    // Cuts the base path and leaves out the query: a GET of /api/v1/notebook/notes with any filter
    // gives "GET /notebook/notes". That is why one answer serves every view, notebook and tag.
    return QString::fromLatin1(request.method) + u' ' + request.url.path().mid(QStringLiteral("/api/v1").size());
}

// The screen's body over a fake server: the sidebar has an owned notebook "own", one shared with
// the user to edit ("edit") and one to view ("view"), and the tags "home" and "work"; every list
// answers with `notes`.
class ScreenRig {
public:
    ScreenRig()
    {
        // The handler reads books, tags, notes and failList when a request comes in, not when it
        // is set, so a test may change them at any time before the next load.
        transport->handler = [this](const HTTPRequest &request) {
            const QString r = screenRoute(request);
            if (r == u"GET /notebook/notebooks")
                return FakeTransport::data(screenCompact(books));
            if (r == u"GET /notebook/tags")
                return FakeTransport::data(screenCompact(tags));
            // The trailing slash keeps single notes apart from the list route below. The last path
            // segment is the id, so the reply always matches the note that was asked for.
            if (r.startsWith(u"GET /notebook/notes/"))
                return FakeTransport::data(screenCompact(noteRecord(r.section(u'/', -1))));
            // No save ever succeeds on this rig; pickingWhileTheListChanges needs a note that
            // cannot be saved.
            if (r.startsWith(u"PATCH /notebook/notes/"))
                return FakeTransport::reply(500, R"({"error":{"code":"NOPE","message":"Not saved."}})");
            if (r == u"GET /notebook/notes") {
                if (failList)
                    return FakeTransport::reply(500, R"({"error":{"code":"NOPE","message":"The list is down."}})");
                return FakeTransport::data(screenCompact(notes));
            }
            // Any other request gets a JSON null rather than an error, so a side request does not
            // bring up a problem line.
            return FakeTransport::data("null");
        };
    }
    ~ScreenRig()
    {
        // The widgets go while the transport, api and answers are still there, and the short wait
        // lets queued events run out before those members go too.
        content.reset();
        QTest::qWait(20);
    }

    NotebookStore *store() const { return content->store(); }
    template <typename T = QWidget>
    T *part(const QString &name) const
    {
        T *found = content->findChild<T *>(name);
        // A misspelt or renamed part stops the run with its name, instead of a null pointer
        // crashing somewhere later.
        if (!found)
            qFatal("no part %s", qPrintable(name));
        return found;
    }
    // Asks whether the part would show inside the content, so the result does not depend on
    // whether the window itself is on the screen.
    bool shows(const QString &name) const { return part(name)->isVisibleTo(content.get()); }

    // Shows the screen and waits for the sidebar and the first list.
    bool start()
    {
        content->resize(1100, 700);
        content->show();
        // Waits for at least one notebook, so a rig without notebooks would run into the timeout
        // here; sidebarEmpty shows the content itself for that reason.
        return QTest::qWaitFor([this] { return store()->notes().has_value() && !store()->books().isEmpty(); });
    }
    // Switches the list and waits for it.
    bool go(const QString &view, const std::optional<QString> &bookId, const std::optional<QString> &tag)
    {
        // An empty bookId or tag means no such filter.
        store()->go(view, bookId, tag);
        return QTest::qWaitFor([this] { return store()->notes().has_value(); });
    }
    // Gives all highlighted rows and not just the first, so that a second highlight left behind
    // fails the comparison.
    QStringList selectedRows() const
    {
        QStringList titles;
        for (SideRow *row : content->sideRows())
            if (row->isSelected())
                titles << row->title();
        return titles;
    }
    // Null if no row has the title. The sidebar is rebuilt after a choice, so look a row up again
    // after each click instead of keeping the pointer.
    SideRow *row(const QString &title) const
    {
        for (SideRow *row : content->sideRows())
            if (row->title() == title)
                return row;
        return nullptr;
    }
    void clickCard(int index)
    {
        QListView *cards = content->cards();
        // The rectangle is in viewport coordinates, hence the click on the viewport and not on the
        // list view. The card has to be scrolled into view; the tests use the first two.
        const QRect rect = cards->visualRect(cards->model()->index(index, 0));
        QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, rect.center());
    }

    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    APIClient api {QUrl(QStringLiteral("https://api.test/api/v1")), transport};
    QJsonArray books {book("own", "Recipes", "owner"), book("edit", "Team plans", "edit", "Grace"),
                      book("view", "Handbook", "view", "Linus")};
    QJsonArray tags {"home", "work"};
    QJsonArray notes = notesOf(2);
    bool failList = false;
    // Declared last because its store points at api: members are built in order and destroyed in
    // reverse.
    std::unique_ptr<NotebookContent> content = std::make_unique<NotebookContent>(new NotebookStore(&api));
};

using Text = std::optional<QString>;

// The Ada-owned base of the badge tests. It gives no badges at all, so each row below shows just
// the effect of the fields it sets.
NoteSummary plain()
{
    NoteSummary note;
    note.id = QStringLiteral("n1");
    note.title = QStringLiteral("Plan");
    note.owner = {QStringLiteral("user-ada"), QStringLiteral("Ada")};
    note.access = QStringLiteral("owner");
    return note;
}

} // namespace

// Lets NoteSummary travel through a QTest data column. It has to stand outside the unnamed
// namespace and before the first use in badges_data.
Q_DECLARE_METATYPE(NoteSummary)

class TestNotebookScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void screenLoadsOnFirstShow()
    {
        ScreenRig rig;
        SessionStore session(&rig.api, nullptr);
        NotebookScreen screen(&session);
        QVERIFY(!screen.content());
        QTest::qWait(20);
        // The rig's own content uses the same transport but is not shown in this test, so an empty
        // list covers both: neither building the content nor building the screen asks for
        // anything.
        QVERIFY(rig.transport->requests.isEmpty());
        screen.resize(1100, 700);
        screen.show();
        NotebookContent *content = screen.content();
        // The content exists as soon as show() returns; only its data takes time.
        QVERIFY(content);
        QTRY_VERIFY(content->store()->notes().has_value());
        // The sidebar first, then the list.
        QStringList routes;
        for (const HTTPRequest &request : rig.transport->requests)
            routes << screenRoute(request);
        QCOMPARE(routes, (QStringList {"GET /notebook/notebooks", "GET /notebook/tags", "GET /notebook/notes"}));
        screen.hide();
        screen.show();
        QCOMPARE(screen.content(), content);
        QTest::qWait(20);
        // Still the three requests from the first show: showing the screen again keeps the same
        // content and loads nothing.
        QCOMPARE(rig.transport->requests.size(), 3);
    }

    void sidebarRows()
    {
        ScreenRig rig;
        QVERIFY(rig.start());
        QStringList titles;
        for (SideRow *row : rig.content->sideRows())
            titles << row->title();
        // Five fixed rows, then the notebooks and the tags in the order the server sent them. Tags
        // carry a # in the title.
        QCOMPARE(titles, (QStringList {"All notes", "Shared with me", "Reminders", "Archive", "Trash", "Recipes",
                                       "Team plans", "Handbook", "#home", "#work"}));
        QCOMPARE(rig.row("Trash")->symbol(), Text("trash"));
        QCOMPARE(rig.row("All notes")->symbol(), Text("note.text"));
        // Notebooks: a dot and a count; the owner's name only on shared ones.
        QCOMPARE(rig.row("Recipes")->dot(), Text("green"));
        QCOMPARE(rig.row("Recipes")->count(), std::optional<qint64>(3));
        // Recipes belongs to the user, so it has no owner's name, while Grace's notebook gets
        // "Grace’s" with a typographic apostrophe.
        QCOMPARE(rig.row("Recipes")->note(), Text());
        QCOMPARE(rig.row("Team plans")->note(), Text("Grace’s"));
        QCOMPARE(rig.row("#work")->count(), std::optional<qint64>());
        QVERIFY(!rig.shows("noBooks"));
        QVERIFY(rig.shows("tags"));
    }

    void sidebarEmpty()
    {
        ScreenRig rig;
        rig.books = {};
        rig.tags = {};
        // Not start(), which waits for a notebook that never comes here.
        rig.content->resize(1100, 700);
        rig.content->show();
        QTRY_VERIFY(rig.store()->notes().has_value());
        QVERIFY(rig.shows("noBooks"));
        QCOMPARE(rig.part<QLabel>("noBooks")->text(), QStringLiteral("No notebooks yet."));
        QVERIFY(!rig.shows("tags"));
        // The fixed rows alone: all notes, shared, reminders, archive and trash.
        QCOMPARE(rig.content->sideRows().size(), 5);
    }

    void highlight_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<Text>("bookId");
        QTest::addColumn<Text>("tag");
        QTest::addColumn<QStringList>("selected");
        QTest::newRow("all notes") << "notes" << Text() << Text() << QStringList {"All notes"};
        QTest::newRow("trash") << "trash" << Text() << Text() << QStringList {"Trash"};
        // With a notebook or a tag chosen the view is still "notes", yet "All notes" must not
        // light up beside it.
        QTest::newRow("a notebook, no view") << "notes" << Text("edit") << Text() << QStringList {"Team plans"};
        QTest::newRow("a tag, no view") << "notes" << Text() << Text("work") << QStringList {"#work"};
    }
    void highlight()
    {
        QFETCH(QString, view);
        QFETCH(Text, bookId);
        QFETCH(Text, tag);
        QFETCH(QStringList, selected);
        ScreenRig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.go(view, bookId, tag));
        QCOMPARE(rig.selectedRows(), selected);
    }

    void rowsSwitchTheList()
    {
        ScreenRig rig;
        QVERIFY(rig.start());
        rig.row("Team plans")->click();
        QCOMPARE(rig.store()->bookId(), Text("edit"));
        QCOMPARE(rig.selectedRows(), QStringList {"Team plans"});
        rig.row("Archive")->click();
        QCOMPARE(rig.store()->view(), QStringLiteral("archived"));
        // Choosing a fixed row drops the notebook filter, so the archive is not narrowed to Team
        // plans.
        QCOMPARE(rig.store()->bookId(), Text());
    }

    void tagToggles()
    {
        ScreenRig rig;
        QVERIFY(rig.start());
        rig.row("#work")->click();
        QCOMPARE(rig.store()->tag(), Text("work"));
        QCOMPARE(rig.part<QLabel>("heading")->text(), QStringLiteral("#work"));
        // A second tag takes the place of the first; the two are not combined.
        rig.row("#home")->click();
        QCOMPARE(rig.store()->tag(), Text("home"));
        // The selected tag again clears the filter.
        rig.row("#home")->click();
        QCOMPARE(rig.store()->tag(), Text());
        QCOMPARE(rig.store()->view(), QStringLiteral("notes"));
        QCOMPARE(rig.selectedRows(), QStringList {"All notes"});
    }

    // The sidebar is rebuilt after each choice; the keyboard stays on the chosen row.
    void sidebarKeepsTheKeyboard()
    {
        ScreenRig rig;
        QVERIFY(rig.start());
        // A widget gets the keyboard focus only in the active window, so without this the last
        // focus check could not hold.
        QApplication::setActiveWindow(rig.content.get());
        QVERIFY(QTest::qWaitForWindowActive(rig.content.get()));
        rig.row("Trash")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(rig.row("Trash"), Qt::Key_Space);
        QCOMPARE(rig.store()->view(), QStringLiteral("trash"));
        // The row is looked up afresh: the focus has to be on the row that now stands in the
        // sidebar, whichever widget had it before the key press.
        QVERIFY(rig.row("Trash")->hasFocus());
        QCOMPARE(rig.selectedRows(), QStringList {"Trash"});
    }

    void badges_data()
    {
        QTest::addColumn<NoteSummary>("note");
        QTest::addColumn<QString>("badges");
        // Both dates are set around the fixed "now" of badges(), March 4, 2026 at noon: March 1 is
        // overdue, March 9 still to come.
        const QDateTime past(QDate(2026, 3, 1), QTime(9, 30), Qt::UTC);
        const QDateTime future(QDate(2026, 3, 9), QTime(14, 5), Qt::UTC);

        QTest::newRow("nothing") << plain() << "";
        NoteSummary note = plain();
        note.checklist = NoteSummary::Checklist {2, 5};
        QTest::newRow("checklist") << note << "2 of 5 done";
        note = plain();
        note.notebook = NoteSummary::Book {"b1", "Recipes", "green"};
        note.shared = true;
        QTest::newRow("notebook, shared") << note << "Recipes · Shared";
        note = plain();
        note.access = "edit";
        note.owner.name = "Grace";
        note.shared = true;
        QTest::newRow("from someone, edit") << note << "From Grace, can edit";
        // The same note as in the row before with only the access changed, so the two rows differ
        // just in the last words.
        note.access = "view";
        QTest::newRow("from someone, view") << note << "From Grace, view only";
        note = plain();
        note.attachmentCount = 1;
        QTest::newRow("one file") << note << "1 file";
        note.attachmentCount = 2;
        QTest::newRow("two files") << note << "2 files";
        note = plain();
        note.reminderAt = past;
        // The time has a narrow no-break space, U+202F, before AM or PM; an ordinary space would
        // not match. The escape takes exactly four hex digits, so the A of "AM" is not read as
        // part of it.
        QTest::newRow("overdue reminder") << note << "Overdue: reminder Mar 1, 2026, 9:30\u202FAM";
        note.reminderAt = future;
        QTest::newRow("future reminder") << note << "Reminder Mar 9, 2026, 2:05\u202FPM";
        note = plain();
        note.archived = true;
        note.tags = QStringList {"home", "q2 plans"};
        QTest::newRow("archived, tags") << note << "Archived · #home · #q2 plans";
        note = plain();
        note.purgeAt = future;
        note.checklist = NoteSummary::Checklist {0, 1};
        note.attachmentCount = 3;
        // Fixes the order when several badges meet: checklist, files, then the date of deletion,
        // joined by a middle dot whatever order the fields were set in.
        QTest::newRow("in order") << note << "0 of 1 done · 3 files · Deleted for good Mar 9, 2026";
    }
    void badges()
    {
        QFETCH(NoteSummary, note);
        QFETCH(QString, badges);
        const QDateTime now(QDate(2026, 3, 4), QTime(12, 0), Qt::UTC);
        QCOMPARE(NoteCard::badges(note, now), badges);
    }

    void cardLines()
    {
        NoteSummary note = plain();
        QCOMPARE(NoteCard::title(note), QStringLiteral("Plan"));
        note.title.clear();
        QCOMPARE(NoteCard::title(note), QStringLiteral("Untitled"));
        // No badges still gives the caption line; a long preview stops at three lines.
        note.preview = QString("word ").repeated(200);
        const NoteCardDelegate::Lines lines = NoteCardDelegate::lines(note, QFont(), 280, QDateTime::currentDateTime());
        // One empty string and not an empty list: the caption line keeps its place on a card
        // without badges.
        QCOMPARE(lines.badges, QStringList {QString()});
        // The preview of 200 words is far too long for a card 280 wide, so it is cut after the
        // third line, and U+2026 marks the cut.
        QCOMPARE(lines.preview.size(), 3);
        QVERIFY(lines.preview.last().endsWith(QChar(0x2026)));
    }

    void heading_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<Text>("bookId");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<Text>("note");        // the caption under a shared notebook's heading
        QTest::addColumn<bool>("settings");
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<bool>("create");
        QTest::addColumn<bool>("trashHint");
        QTest::addColumn<bool>("remindersHint");
        QTest::newRow("all notes") << "notes" << Text() << "All notes" << Text() << false << "Search notes" << true << false << false;
        QTest::newRow("trash") << "trash" << Text() << "Trash" << Text() << false << "Search notes" << false << true << false;
        QTest::newRow("reminders") << "reminders" << Text() << "Reminders" << Text() << false << "Search notes" << true << false << true;
        QTest::newRow("own notebook") << "notes" << Text("own") << "Recipes" << Text() << true << "Search Recipes" << true << false << false;
        QTest::newRow("notebook to edit")
            << "notes" << Text("edit") << "Team plans" << Text("Grace’s, can edit") << false << "Search Team plans" << true << false << false;
        QTest::newRow("notebook to view")
            << "notes" << Text("view") << "Handbook" << Text("Linus’s, view only") << false << "Search Handbook" << false << false << false;
        // The notebook decides heading, settings and placeholder, and the trash hint goes. The
        // view still counts for the create row: "own" offers it under "notes" in the row above,
        // but not under "trash".
        QTest::newRow("a notebook hides the view hints")
            << "trash" << Text("own") << "Recipes" << Text() << true << "Search Recipes" << false << false << false;
    }
    void heading()
    {
        QFETCH(QString, view);
        QFETCH(Text, bookId);
        ScreenRig rig;
        QVERIFY(rig.start());
        // View and notebook are set one by one, which lets a row pair a notebook with a view such
        // as "trash".
        rig.store()->setView(view);
        rig.store()->setBookId(bookId);
        QTRY_VERIFY(rig.store()->notes().has_value());
        QFETCH(QString, heading);
        QCOMPARE(rig.part<QLabel>("heading")->text(), heading);
        QFETCH(Text, note);
        QCOMPARE(rig.shows("headingNote"), note.has_value());
        // The text is compared only when one is expected; reading an empty optional would be
        // undefined.
        if (note)
            QCOMPARE(rig.part<QLabel>("headingNote")->text(), *note);
        QFETCH(bool, settings);
        QCOMPARE(rig.shows("bookSettings"), settings);
        QFETCH(QString, placeholder);
        QCOMPARE(rig.part<SearchField>("search")->placeholderText(), placeholder);
        QFETCH(bool, create);
        QCOMPARE(rig.shows("createRow"), create);
        QFETCH(bool, trashHint);
        QCOMPARE(rig.shows("trashHint"), trashHint);
        QFETCH(bool, remindersHint);
        QCOMPARE(rig.shows("remindersHint"), remindersHint);
    }

    void emptyTrashOnlyWithNotes()
    {
        ScreenRig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.go("trash", std::nullopt, std::nullopt));
        QVERIFY(rig.shows("emptyTrash"));
        rig.notes = {};
        // Holds back just the list's reply, so the loading state lasts long enough to be looked
        // at.
        rig.transport->hold = [](const HTTPRequest &request) { return screenRoute(request) == u"GET /notebook/notes"; };
        rig.store()->reload();
        // While the trash loads and once it is empty: the 30-day line without the button.
        QTRY_VERIFY(!rig.store()->notes().has_value());
        QVERIFY(rig.shows("trashHint"));
        QVERIFY(rig.shows("loading"));
        QVERIFY(!rig.shows("emptyTrash"));
        // The hold is lifted before the release, so that no later list request is caught by it.
        rig.transport->hold = {};
        rig.transport->release();
        QTRY_VERIFY(rig.store()->notes().has_value());
        QVERIFY(rig.shows("trashHint"));
        QVERIFY(!rig.shows("emptyTrash"));
        QVERIFY(!rig.shows("loading"));
        QCOMPARE(rig.part<QLabel>("trashText")->text(),
                 QStringLiteral("Notes stay in the trash for 30 days, then are deleted for good."));
    }

    void emptyList_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("line");
        QTest::newRow("no search") << "" << "Nothing here yet.";
        // The line quotes the query trimmed at both ends, so a space before and a tab after are
        // gone; a query of spaces alone still counts as a search and leaves empty quotes.
        QTest::newRow("a search") << " plan\t" << "No notes match “plan”.";
        QTest::newRow("only spaces") << "   " << "No notes match “”.";
    }
    void emptyList()
    {
        QFETCH(QString, query);
        QFETCH(QString, line);
        ScreenRig rig;
        rig.notes = {};
        QVERIFY(rig.start());
        rig.part<SearchField>("search")->setText(query);
        // The store keeps the query just as typed; the trimming belongs to the line that shows it.
        QCOMPARE(rig.store()->query(), query);
        QTRY_COMPARE(rig.part<QLabel>("emptyLine")->text(), line);
        QTRY_VERIFY(rig.store()->notes().has_value());
        QVERIFY(rig.shows("emptyLine"));
        QCOMPARE(rig.part<QLabel>("emptyLine")->text(), line);
        QVERIFY(!rig.shows("cards"));
        QVERIFY(!rig.shows("limitLine"));
    }

    void limitLine_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("shown");
        QTest::newRow("299") << 299 << false;
        // The line belongs to a count of exactly 300; one note fewer or one more goes without it.
        QTest::newRow("300") << 300 << true;
        QTest::newRow("301") << 301 << false;
    }
    void limitLine()
    {
        QFETCH(int, count);
        ScreenRig rig;
        rig.notes = notesOf(count);
        QVERIFY(rig.start());
        QCOMPARE(rig.content->cardModel()->rowCount(), count);
        QFETCH(bool, shown);
        QCOMPARE(rig.shows("limitLine"), shown);
        QVERIFY(rig.shows("cards"));
        QVERIFY(!rig.shows("emptyLine"));
    }

    void problemShows()
    {
        ScreenRig rig;
        rig.failList = true;
        rig.content->resize(1100, 700);
        rig.content->show();
        // Waits for the problem line itself and not through start(), which asks for a list that
        // this rig refuses to give. The text is the message from the server's error reply.
        QTRY_VERIFY(rig.shows("problem"));
        QCOMPARE(rig.part<ErrorText>("problem")->text(), QStringLiteral("The list is down."));
    }

    void cardsOpenNotes()
    {
        ScreenRig rig;
        QVERIFY(rig.start());
        QVERIFY(rig.shows("prompt"));
        QCOMPARE(rig.part<QLabel>("prompt")->text(), QStringLiteral("Choose a note, or start a new one."));
        QVERIFY(!rig.content->detail());

        rig.clickCard(1);
        QCOMPARE(rig.store()->open(), Text("note-1"));
        // The guarded pointer turns null once the pane is deleted, so the test can see the old
        // pane go without touching freed memory.
        QPointer<NoteDetail> first = rig.content->detail();
        QVERIFY(first);
        QCOMPARE(first->id(), QStringLiteral("note-1"));
        QVERIFY(!rig.shows("prompt"));
        QVERIFY(rig.content->cardModel()->index(1).data(NoteCardModel::SelectedRole).toBool());
        QVERIFY(!rig.content->cardModel()->index(0).data(NoteCardModel::SelectedRole).toBool());

        // Another note gets a pane of its own; the old one goes.
        rig.clickCard(0);
        QCOMPARE(rig.store()->open(), Text("note-0"));
        QVERIFY(rig.content->detail() != first);
        QCOMPARE(rig.content->detail()->id(), QStringLiteral("note-0"));
        // The old pane may outlive the click for a moment, so its end is waited for and not
        // checked at once.
        QTRY_VERIFY(!first);

        // Switching the list keeps the open note.
        QVERIFY(rig.go("archived", std::nullopt, std::nullopt));
        QCOMPARE(rig.content->detail()->id(), QStringLiteral("note-0"));
        rig.store()->setOpen(std::nullopt);
        QVERIFY(!rig.content->detail());
        QVERIFY(rig.shows("prompt"));
    }

    // The question before leaving a note that cannot be saved runs its own event loop; a list that
    // arrives meanwhile replaces the cards, and the clicked note still opens.
    void pickingWhileTheListChanges()
    {
        ScreenRig rig;
        QVERIFY(rig.start());
        rig.clickCard(1);
        // The pane is there straight after the click, but its saver comes only once the whole note
        // has loaded.
        QTRY_VERIFY(rig.content->detail() && rig.content->detail()->saver());
        NoteAutosave *saver = rig.content->detail()->saver();
        NoteContent typed = saver->content();
        typed.body = QStringLiteral("Kept here");
        saver->setContent(typed);
        TestSupport::awaitTask(saver->save());
        // The rig refuses each PATCH, so the text stays unsaved; this state is what brings up the
        // question on leaving.
        QCOMPARE(saver->state(), NoteAutosave::State::error);

        bool asked = false;
        // Queued before the click, because clickCard(0) does not return until the question is
        // answered. The timer fires inside the dialog's own event loop, starts a reload there and
        // then presses the button.
        QTimer::singleShot(0, [&rig, &asked] {
            rig.store()->reload();
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
                    for (QAbstractButton *button : box->buttons())
                        if (button->text() == u"Leave without saving") {
                            asked = true;
                            button->click();
                        }
        });
        rig.clickCard(0);
        // Without this check the test would also pass if no question had come up and the note had
        // simply been left.
        QVERIFY(asked);
        QCOMPARE(rig.store()->open(), Text("note-0"));
        QTRY_COMPARE(rig.content->detail()->id(), QStringLiteral("note-0"));
    }

    void newNotebookSheet()
    {
        ScreenRig rig;
        QVERIFY(rig.start());
        rig.part<QToolButton>("newBook")->click();
        QVERIFY(rig.content->newBookSheet());
        // A sheet for a new notebook has no book; the settings sheet further down carries the one
        // being edited.
        QVERIFY(!rig.content->newBookSheet()->book());
        rig.content->newBookSheet()->reject();
        QTRY_VERIFY(!rig.content->newBookSheet());

        // The settings button shows only for a notebook the user owns, so "own" has to be opened
        // first.
        QVERIFY(rig.go("notes", QStringLiteral("own"), std::nullopt));
        rig.part<QToolButton>("bookSettings")->click();
        QVERIFY(rig.content->bookSheet());
        QCOMPARE(rig.content->bookSheet()->book()->id, QStringLiteral("own"));
        rig.content->bookSheet()->reject();
    }
};

IVRA_TEST(TestNotebookScreen)
#include "tst_notebookscreen.moc"
