/*
 * Tests the section where a note is pinned, archived, trashed, filed, coloured, tagged and given a
 * reminder. The rig plays both the server and the surrounding detail: a PATCH changes the JSON
 * note in `held`, the whole note comes back, and the callback hands it to the section with
 * setNote. Call open first, since it builds the section; loadBooks then fills the notebook picker
 * and forgets earlier requests, so later counts start at zero. The tests compare PATCH bodies,
 * confirmations, problems and what is visible.
 */
#include <QComboBox>
#include <QDateTimeEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QWheelEvent>
#include <memory>

#include "notebook/NoteOrganize.h"
#include "notebook/NotebookStore.h"
#include "support/FakeTransport.h"
#include "support/ManualTimers.h"
#include "support/PlainSpaces.h"
#include "support/TestMain.h"
#include "support/Wait.h"
#include "viewkit/ColorChoice.h"
#include "viewkit/ErrorText.h"
#include "viewkit/Format.h"
#include "viewkit/Theme.h"

namespace {

const QString notePath = QStringLiteral("/api/v1/notebook/notes/note-1");

QJsonObject organizePerson(const QString &id, const QString &name)
{
    return {{"id", id}, {"name", name}};
}

// The user's own note with the tag work, and nothing else set.
QJsonObject ownNote()
{
    return {{"id", "note-1"}, {"kind", "text"}, {"title", "Plan"}, {"body", ""}, {"items", QJsonArray()},
            {"attachments", QJsonArray()}, {"tags", QJsonArray {"work"}}, {"pinned", false}, {"archived", false},
            {"owner", organizePerson("user-ada", "Ada")}, {"access", "owner"}, {"shared", false}, {"shares", QJsonArray()},
            {"version", 3}, {"updatedAt", "2024-05-02T08:00:00Z"}};
}

// Works on its own copy, so the base note can be reused. An edit to null stores a null and does
// not drop the key, just as a server would send a cleared field.
QJsonObject with(QJsonObject note, const QJsonObject &edits)
{
    for (auto edit = edits.begin(); edit != edits.end(); ++edit)
        note.insert(edit.key(), edit.value());
    return note;
}

QJsonObject organizeBook(const QString &id, const QString &name, const QString &access)
{
    // The owner follows from the access: notebooks of the user's own belong to Ada, shared ones to
    // Grace. That is what makes the picker add an owner's name to some labels.
    const QJsonObject owner = access == u"owner" ? organizePerson("user-ada", "Ada") : organizePerson("user-grace", "Grace");
    return {{"id", id}, {"name", name}, {"color", "green"}, {"owner", owner}, {"access", access},
            {"shares", QJsonArray()}, {"noteCount", 1}};
}

// One notebook for each kind of access. The first two accept notes, while "read" can only be
// viewed and is offered only when the note already lies in it.
const QJsonArray books {organizeBook("own", "Plans", "owner"), organizeBook("team", "Team", "edit"), organizeBook("read", "Reading", "view")};

// The short form in which a note names its notebook. It need not match an entry of `books`; one
// row uses that for a notebook that is no longer listed.
QJsonObject filedIn(const QString &id, const QString &name)
{
    return {{"id", id}, {"name", name}, {"color", "green"}};
}

// Takes objects and arrays alike by going through a variant, because a QJsonDocument cannot be
// built from a QJsonValue directly.
QByteArray organizeCompact(const QJsonValue &value)
{
    return QJsonDocument::fromVariant(value.toVariant()).toJson(QJsonDocument::Compact);
}

Note decoded(const QJsonObject &json)
{
    // Goes through JSON text, so the note is decoded the same way as one from the server and no
    // field has to be set by hand.
    return JSON::decode<Note>(organizeCompact(json));
}

// Asked again for each returned note, not just at the start: moving a note to the trash sets
// trashedAt, this turns false, and the section switches to its summary.
bool canEdit(const Note &note)
{
    return note.access != u"view" && !note.trashedAt;
}

// A details section over a fake server whose PATCH applies its one field to the note it holds
// and answers with it (or with `patchStatus` and `patchBody` when set); the detail's part is
// played by installing each returned note.
class OrganizeRig {
public:
    OrganizeRig()
    {
        // The order of the checks matters: list requests and anything that is not a PATCH are
        // answered before patchStatus is looked at, so a prepared failure hits changes alone and
        // the picker can still be filled.
        transport->handler = [this](const HTTPRequest &request) {
            const QString path = request.url.path();
            if (path.endsWith(u"/notebook/notebooks"))
                return FakeTransport::data(organizeCompact(books));
            if (path.endsWith(u"/notebook/tags"))
                return FakeTransport::data("[]");
            if (request.method != "PATCH")
                return FakeTransport::data("[]");
            // Returns before apply, so a prepared answer leaves `held` as it was.
            if (patchStatus != 0)
                return FakeTransport::reply(patchStatus, patchBody);
            // Relies on a PATCH having a body, as the section's changes do.
            apply(QJsonDocument::fromJson(*request.body).object());
            return FakeTransport::data(organizeCompact(held));
        };
    }
    // Removes the section first and then runs the event loop briefly, so that replies still on
    // their way arrive while the store and the transport exist.
    ~OrganizeRig()
    {
        organize.reset();
        QTest::qWait(20);
    }

    void open(const QJsonObject &json, bool unsaved = false)
    {
        // Has to match the note the section is given, since the first PATCH changes this copy and
        // sends it back whole.
        held = json;
        const Note note = decoded(json);
        // Records the note before passing it on; both happen in one call, so once a test sees
        // `returned` grow in its event loop, the section has been updated as well.
        organize = std::make_unique<NoteOrganize>(&store, note, canEdit(note), unsaved, [this](const Note &changed) {
            returned.append(changed);
            organize->setNote(changed, canEdit(changed));
        });
        organize->resize(640, 480);
        organize->show();
        // shown() relies on isVisible, and other helpers grab pixels or measure positions, so the
        // window must really be on screen before a test goes on.
        QVERIFY(QTest::qWaitForWindowExposed(organize.get()));
    }
    // Loads the sidebar's notebooks, then forgets the requests so far.
    void loadBooks()
    {
        // The clearing makes the later "exactly one" counts for notebooks and tags mean the
        // refresh after a change and not this first load.
        TestSupport::awaitTask(store.loadSide());
        transport->requests.clear();
    }

    template <typename T>
    T *find(const QString &name) const
    {
        return organize->findChild<T *>(name);
    }
    bool shown(const QString &name) const
    {
        // isVisible also asks for visible parents, so a control inside a hidden form counts as not
        // shown although it was never hidden itself.
        const QWidget *widget = find<QWidget>(name);
        return widget && widget->isVisible();
    }
    ColorSwatch *swatch(const std::optional<QString> &option) const
    {
        // An empty optional finds the swatch for no colour. Null comes back for a colour that is
        // not offered, so callers have to name one that is.
        for (ColorSwatch *swatch : find<ColorChoice>("color")->swatches())
            if (swatch->option() == option)
                return swatch;
        return nullptr;
    }
    QList<QJsonObject> patches() const
    {
        // Bodies in the order they were sent. The list refreshes that follow a change are left
        // out, so comparing with a list of one body proves that a single change went out.
        QList<QJsonObject> bodies;
        for (const HTTPRequest &request : transport->requests)
            if (request.method == "PATCH")
                bodies.append(QJsonDocument::fromJson(*request.body).object());
        return bodies;
    }

    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    APIClient api {QUrl(QStringLiteral("https://api.test/api/v1")), transport};
    // Comes before the store, which is given its address, so that it is destroyed after it.
    ManualTimers timers;
    NotebookStore store {&api, &timers};
    std::unique_ptr<NoteOrganize> organize;
    QList<Note> returned;
    // The server's copy of the note; open sets it and a successful PATCH changes it.
    QJsonObject held;
    // Zero means that changes are carried out. Any other value, even 200, sends patchBody back
    // unchanged.
    int patchStatus = 0;
    QByteArray patchBody;

private:
    void apply(const QJsonObject &body)
    {
        // Looks at one key only, because the section sends one field at a time;
        // eachControlSendsItsField compares whole bodies and so would notice a second one.
        const QString field = body.keys().value(0);
        const QJsonValue value = body.value(field);
        // The request and the note use different names here: {"trashed": true} becomes a trashedAt
        // time, and false sets it back to null.
        if (field == u"trashed") {
            held.insert("trashedAt", value.toBool() ? QJsonValue("2024-05-03T08:00:00Z") : QJsonValue::Null);
        } else if (field == u"notebookId") {
            // The request carries an id, the note a small object: "team" becomes id, name and
            // colour of the listed notebook. Null matches no entry and therefore leaves the note
            // unfiled.
            QJsonValue filed = QJsonValue::Null;
            for (const QJsonValue &listed : books)
                if (listed["id"] == value)
                    filed = filedIn(value.toString(), listed["name"].toString());
            held.insert("notebook", filed);
        } else {
            // pinned, archived, color, tags and reminderAt have the same name and form in both, so
            // they are stored as they come.
            held.insert(field, value);
        }
    }
};

// Where the notebook picker, the colours, the tags and the reminder lie in the section, once laid out.
QList<QRect> placesOfTheControls(const OrganizeRig &rig)
{
    // Handling the first batch of events can queue more layout work, so a second pass is needed
    // before the positions can be relied on.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QList<QRect> places;
    for (const QString name : {"notebook", "color", "tags", "reminder"}) {
        const QWidget *control = rig.find<QWidget>(name);
        // Measured from the section's own corner, so moving the window makes no difference to a
        // comparison.
        places.append(QRect(control->mapTo(rig.organize.get(), QPoint()), control->size()));
    }
    return places;
}

// Whether the label's text is drawn in green: every pixel of it leans to green over the
// background, and some of it clearly.
bool readsGreen(QLabel *label)
{
    // Converted to a fixed format so that pixels can be compared directly.
    const QImage image = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The top left corner is taken as background, so the label must not draw text there.
    const QRgb background = image.pixel(0, 0);
    bool clearly = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb ink = image.pixel(x, y);
            if (ink == background)
                continue;
            // The edges of letters are blends of text and background and lean to green only a
            // little. A pixel of 200, 220, 205 passes here, but its lead over red is 20 and does
            // not count as clear; 100, 180, 110 leads by 80, more than the 60 asked for below.
            if (qGreen(ink) < qRed(ink) || qGreen(ink) < qBlue(ink))
                return false;
            clearly = clearly || qGreen(ink) - qRed(ink) > 60;
        }
    // Also false for a label that draws nothing, since no pixel then differs from the background.
    return clearly;
}

QByteArray organizeFailure(const QString &message, const QJsonArray &details = {})
{
    QJsonObject error {{"code", "INVALID"}, {"message", message}};
    // Left out when empty, so a general failure has no details key at all.
    if (!details.isEmpty())
        error.insert("details", details);
    return organizeCompact(QJsonObject {{"error", error}});
}

} // namespace

class TestNoteOrganize : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void controlsFollowTheAccess_data()
    {
        QTest::addColumn<QJsonObject>("note");
        QTest::addColumn<QStringList>("shown");
        // In the order in which the test asks for them, because the two lists are compared as a
        // whole.
        const QStringList all {"pin", "archive", "trash", "notebook", "color", "tags", "saveTags", "reminder", "setReminder"};
        QTest::newRow("owner") << ownNote() << all;
        // Someone with edit access may change colour and tags, while pinning, archiving, filing,
        // trashing and reminders stay with the owner.
        QTest::newRow("edit") << with(ownNote(), {{"access", "edit"}}) << QStringList {"color", "tags", "saveTags"};
        QTest::newRow("view") << with(ownNote(), {{"access", "view"}}) << QStringList {"summary"};
        // Even the owner gets the summary once the note is in the trash, as canEdit is false for
        // it.
        QTest::newRow("owner, in the trash")
            << with(ownNote(), {{"trashedAt", "2024-05-01T08:00:00Z"}}) << QStringList {"summary"};
    }
    void controlsFollowTheAccess()
    {
        QFETCH(QJsonObject, note);
        QFETCH(QStringList, shown);
        OrganizeRig rig;
        rig.open(note);
        QStringList visible;
        for (const QString name : {"pin", "archive", "trash", "notebook", "color", "tags", "saveTags", "reminder",
                                   "setReminder", "summary"})
            if (rig.shown(name))
                visible.append(name);
        QCOMPARE(visible, shown);
    }

    void aFreshOwnNoteOffersTheDefaults()
    {
        OrganizeRig rig;
        // Taken before the section is made, because the default reminder is worked out from the
        // time at which it is built.
        const QDateTime before = QDateTime::currentDateTime();
        rig.open(with(ownNote(), {{"tags", QJsonArray()}}));
        QCOMPARE(rig.find<QPushButton>("pin")->text(), QStringLiteral("Pin to top"));
        QCOMPARE(rig.find<QPushButton>("archive")->text(), QStringLiteral("Archive"));
        QCOMPARE(rig.find<QComboBox>("notebook")->currentText(), QStringLiteral("No notebook"));
        QCOMPARE(rig.find<ColorChoice>("color")->value(), std::nullopt);
        QCOMPARE(rig.find<QLineEdit>("tags")->text(), QString());
        QCOMPARE(rig.find<QLineEdit>("tags")->placeholderText(), QStringLiteral("Separate tags with commas."));
        const qint64 ahead = before.secsTo(rig.find<QDateTimeEdit>("reminder")->dateTime());
        // The default is an hour ahead on the full minute. Opened at 10:00:42 the field says
        // 11:00:00, which is 3558 seconds later; the range from 3540 to 3600 covers any second of
        // the minute.
        QVERIFY2(ahead >= 3540 && ahead <= 3600, qPrintable(QString::number(ahead)));
        QVERIFY(rig.shown("setReminder"));
        // With no reminder set there is nothing to clear.
        QVERIFY(!rig.shown("clearReminder"));

        rig.find<QPushButton>("pin")->click();
        QTRY_COMPARE(rig.returned.size(), 1);
        QCOMPARE(rig.find<QPushButton>("pin")->text(), QStringLiteral("Unpin"));
        // Pinning shows in the button's own text, so it gives no confirmation; compare the empty
        // messages in the rows below.
        QCOMPARE(rig.organize->message(), std::nullopt);
        QVERIFY(!rig.shown("message"));
    }

    void eachControlSendsItsField_data()
    {
        QTest::addColumn<QJsonObject>("note");
        // The object name of the control, with the value to choose after a colon where there is
        // one: "notebook:team". Nothing after the colon means no notebook or no colour.
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("typed");  // in the tag field before the control
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("tagsAfter");
        const QJsonObject own = ownNote();
        // Text left in the tag field while another control is used. It must not be sent along, and
        // after the change the field shows the note's own tags again.
        const QString stray = QStringLiteral("typed, not saved");
        QTest::newRow("pin") << own << "pin" << stray << QJsonObject {{"pinned", true}} << "" << "work";
        QTest::newRow("unpin") << with(own, {{"pinned", true}}) << "pin" << stray << QJsonObject {{"pinned", false}} << ""
                               << "work";
        QTest::newRow("archive") << own << "archive" << stray << QJsonObject {{"archived", true}} << "" << "work";
        QTest::newRow("out of archive") << with(own, {{"archived", true}}) << "archive" << stray
                                        << QJsonObject {{"archived", false}} << "" << "work";
        // The message is set, but nobody sees it, because the summary takes the form's place.
        QTest::newRow("trash") << own << "trash" << stray << QJsonObject {{"trashed", true}} << "Moved to the trash."
                               << "work";
        QTest::newRow("into a notebook") << own << "notebook:team" << stray << QJsonObject {{"notebookId", "team"}}
                                         << "Moved." << "work";
        QTest::newRow("no notebook") << with(own, {{"notebook", filedIn("own", "Plans")}}) << "notebook:" << stray
                                     << QJsonObject {{"notebookId", QJsonValue::Null}} << "Moved." << "work";
        QTest::newRow("colour") << own << "color:teal" << stray << QJsonObject {{"color", "teal"}} << "" << "work";
        // Choosing the colour already shown still sends it; the section does not try to skip it.
        QTest::newRow("the colour shown, again") << with(own, {{"color", "teal"}}) << "color:teal" << stray
                                                 << QJsonObject {{"color", "teal"}} << "" << "work";
        QTest::newRow("no colour") << with(own, {{"color", "teal"}}) << "color:" << stray
                                   << QJsonObject {{"color", QJsonValue::Null}} << "" << "work";
        // Split at the commas, trimmed, the empty part dropped and capitals lowered: "Work, ,
        // Home" is sent as work and home, and the field then reads "work, home".
        QTest::newRow("tags") << own << "saveTags" << "Work, , Home" << QJsonObject {{"tags", QJsonArray {"work", "home"}}}
                              << "Tags saved." << "work, home";
        // An empty field is a valid choice and removes all tags by sending an empty array, not
        // null.
        QTest::newRow("no tags") << own << "saveTags" << "" << QJsonObject {{"tags", QJsonArray()}} << "Tags saved."
                                 << "";
        // The time comes from the reminder field, which the test sets to 5:06 on March 4, 2031
        // before it clicks.
        QTest::newRow("set reminder") << own << "setReminder" << stray
                                      << QJsonObject {{"reminderAt", "2031-03-04T05:06:00.000Z"}} << "Reminder set."
                                      << "work";
        // The note needs a reminder to start with, or the button to clear it would not be shown.
        QTest::newRow("clear reminder") << with(own, {{"reminderAt", "2031-01-01T09:00:00Z"}}) << "clearReminder"
                                        << stray << QJsonObject {{"reminderAt", QJsonValue::Null}}
                                        << "Reminder cleared." << "work";
    }
    void eachControlSendsItsField()
    {
        QFETCH(QJsonObject, note);
        QFETCH(QString, control);
        QFETCH(QString, typed);
        QFETCH(QJsonObject, body);
        QFETCH(QString, message);
        QFETCH(QString, tagsAfter);
        OrganizeRig rig;
        rig.open(note);
        rig.loadBooks();
        rig.find<QLineEdit>("tags")->setText(typed);
        // Set in all rows, so those for other controls also prove that a reminder picked but not
        // set is not sent.
        rig.find<QDateTimeEdit>("reminder")->setDateTime(QDateTime(QDate(2031, 3, 4), QTime(5, 6)));

        // "notebook:team" gives notebook and team; "pin" has no colon, so the value is empty and
        // unused.
        const QString name = control.section(u':', 0, 0);
        const QString value = control.section(u':', 1);
        QVERIFY(rig.shown(name));
        if (name == u"notebook") {
            auto *picker = rig.find<QComboBox>(name);
            // An empty value finds the "No notebook" entry, whose data is empty.
            const int index = picker->findData(value);
            QVERIFY(index >= 0);
            picker->setCurrentIndex(index);
            // Setting the index from code does not emit activated, which Qt keeps for choices made
            // by the user, so the signal is sent by hand.
            Q_EMIT picker->activated(index);
        } else if (name == u"color") {
            rig.swatch(value.isEmpty() ? std::nullopt : std::optional<QString>(value))->click();
        } else {
            rig.find<QPushButton>(name)->click();
        }

        QTRY_COMPARE(rig.returned.size(), 1);
        // The whole list is compared, so a second PATCH or an extra field in the body fails here.
        QCOMPARE(rig.patches(), QList<QJsonObject> {body});
        QCOMPARE(rig.transport->count(notePath), 1);
        QCOMPARE(rig.organize->message().value_or(QString()), message);
        QCOMPARE(rig.find<QLineEdit>("tags")->text(), tagsAfter);
        QCOMPARE(rig.organize->problem(), std::nullopt);
        // A note moved to the trash can no longer be changed: the summary replaces the form.
        const bool trashed = name == u"trash";
        QCOMPARE(rig.shown("summary"), trashed);
        QCOMPARE(rig.shown("message"), !message.isEmpty() && !trashed);
        if (rig.shown("message")) {
            // Confirmations read in green, drawn so.
            auto *line = rig.find<QLabel>("message");
            const QColor green = Theme::color(Theme::SystemColor::green, rig.organize->palette());
            // The palette tells which colour was asked for, and the grabbed pixels tell which one
            // was painted; a style could ignore the first, so both are checked.
            QCOMPARE(line->palette().color(line->foregroundRole()), green);
            QVERIFY(readsGreen(line));
        }
        // The sidebar's notebooks and tags follow the change.
        QTRY_COMPARE(rig.transport->count(QStringLiteral("/notebook/tags")), 1);
        QCOMPARE(rig.transport->count(QStringLiteral("/notebook/notebooks")), 1);
    }

    void refusedTagsSendNothing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("problem");
        QStringList many;
        // 21 is the smallest number of tags over the limit of 20.
        for (int n = 1; n <= 21; ++n)
            many.append(QStringLiteral("t%1").arg(n));
        QTest::newRow("21 tags") << many.join(u',') << "Use up to 20 tags.";
        QTest::newRow("a plus sign") << "work, a+b" << "Use letters, numbers, spaces, - and _ in tags";
    }
    void refusedTagsSendNothing()
    {
        QFETCH(QString, typed);
        QFETCH(QString, problem);
        OrganizeRig rig;
        rig.open(ownNote());
        // Saves the tags unchanged to get a confirmation on screen, which the checks at the end
        // need to find still there.
        rig.find<QPushButton>("saveTags")->click();
        QTRY_COMPARE(rig.returned.size(), 1);

        rig.find<QLineEdit>("tags")->setText(typed);
        rig.find<QPushButton>("saveTags")->click();
        QTest::qWait(30);
        // The one PATCH is the save from before; the refused text was stopped before any request
        // was made.
        QCOMPARE(rig.patches().size(), 1);
        QCOMPARE(rig.organize->problem(), problem);
        QCOMPARE(rig.find<ErrorText>("problem")->text(), problem);
        QVERIFY(rig.shown("problem"));
        // The confirmation of the earlier save stays; the typed text too.
        QCOMPARE(rig.organize->message(), QStringLiteral("Tags saved."));
        QCOMPARE(rig.find<QLineEdit>("tags")->text(), typed);
    }

    void aFailedChangeKeepsWhatWasChosen_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("problem");
        QTest::newRow("general") << 500 << organizeFailure("Refused.") << "Refused.";
        // The message for tags is chosen by the start of its path, "tags.2", even though the
        // detail for title comes first and there is a general message as well.
        QTest::newRow("a field error about tags wins")
            << 400
            << organizeFailure("Check the fields.", {QJsonObject {{"path", "title"}, {"message", "Title is too long."}},
                                            QJsonObject {{"path", "tags.2"}, {"message", "Tag is too long."}}})
            << "Tag is too long.";
        // The detail is about the colour, so the general message is shown although the colour was
        // the very thing changed.
        QTest::newRow("another field's error does not")
            << 400 << organizeFailure("Check the fields.", {QJsonObject {{"path", "color"}, {"message", "No such colour."}}})
            << "Check the fields.";
        // Unlike the removal of a file, a change has to return the note. A success without one
        // counts as a failure and gets a message of the program's own.
        QTest::newRow("answered without a note") << 200 << QByteArray(R"({"data":null})")
                                                 << "Something went wrong. Try again.";
    }
    void aFailedChangeKeepsWhatWasChosen()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, problem);
        OrganizeRig rig;
        rig.open(ownNote());
        // Set after open, for the changes that follow; it stays set for the rest of the test.
        rig.patchStatus = status;
        rig.patchBody = reply;
        rig.find<QLineEdit>("tags")->setText(QStringLiteral("typed, kept"));

        rig.swatch(QStringLiteral("red"))->click();
        QTRY_COMPARE(rig.organize->problem(), problem);
        QCOMPARE(rig.find<ErrorText>("problem")->text(), problem);
        QVERIFY(rig.shown("problem"));
        const QJsonObject sent {{"color", "red"}};
        QCOMPARE(rig.patches(), QList<QJsonObject> {sent});
        // The control keeps the user's choice so that it can be tried again, while the note
        // itself, checked at the end of this block, still has no colour.
        QCOMPARE(rig.find<ColorChoice>("color")->value(), QStringLiteral("red"));
        QCOMPARE(rig.find<QLineEdit>("tags")->text(), QStringLiteral("typed, kept"));
        QCOMPARE(rig.organize->message(), std::nullopt);
        QVERIFY(rig.returned.isEmpty());
        QCOMPARE(rig.organize->note().color, std::nullopt);

        // The picker goes back to the notebook the note still lies in.
        rig.loadBooks();
        auto *picker = rig.find<QComboBox>("notebook");
        picker->setCurrentIndex(1);
        Q_EMIT picker->activated(1);
        // Unlike the colour, a failed move is undone in the control: index 1 is chosen, the server
        // refuses, and the picker returns to "No notebook" at index 0.
        QTRY_COMPARE(picker->currentIndex(), 0);
        QCOMPARE(rig.patches().size(), 1);
    }

    void unsavedChangesHoldTheTrashBack()
    {
        OrganizeRig rig;
        rig.open(ownNote(), true);
        auto *trash = rig.find<QPushButton>("trash");
        QVERIFY(!trash->isEnabled());
        QVERIFY(rig.shown("trashWait"));
        QCOMPARE(rig.find<QLabel>("trashWait")->text(),
                 QStringLiteral("Wait for your latest changes to save before moving the note to the trash."));
        // click() on a disabled button does nothing, so a request here would mean that the note
        // can be trashed by another way.
        trash->click();
        QTest::qWait(30);
        QVERIFY(rig.patches().isEmpty());
        // Measured with the caption visible. The section has to keep the caption's space when it
        // is hidden, or the controls would move under the pointer.
        const QList<QRect> withCaption = placesOfTheControls(rig);

        rig.organize->setUnsaved(false);
        QVERIFY(trash->isEnabled());
        QVERIFY(!rig.shown("trashWait"));
        // The controls stay where the pointer expects them while the caption comes and goes.
        QCOMPARE(placesOfTheControls(rig), withCaption);
        rig.organize->setUnsaved(true);
        QCOMPARE(placesOfTheControls(rig), withCaption);
    }

    void thePickerListsTheNotebooksToFileInto_data()
    {
        QTest::addColumn<QJsonValue>("filed");
        // Each expected row joins the label and the id, so both are checked in one comparison; "No
        // notebook" has an empty id.
        QTest::addColumn<QStringList>("rows");  // label|id
        QTest::addColumn<int>("chosen");
        // "Reading" is missing because view access does not allow filing into it. The shared
        // notebook carries its owner's name with a typographic apostrophe.
        const QStringList offered {"Plans|own", QStringLiteral("Team (Grace\u2019s)|team")};
        QTest::newRow("in none") << QJsonValue(QJsonValue::Null) << QStringList {"No notebook|"} + offered << 0;
        QTest::newRow("in an own one") << QJsonValue(filedIn("own", "Plans")) << QStringList {"No notebook|"} + offered
                                       << 1;
        // The note's present notebook is put in after "No notebook" even when it could not be
        // chosen otherwise, so the picker never shows a wrong place for the note.
        QTest::newRow("in one only viewed") << QJsonValue(filedIn("read", "Reading"))
                                            << QStringList {"No notebook|", "Reading|read"} + offered << 1;
        // The same holds for a notebook the list does not know; its label comes from the note
        // itself.
        QTest::newRow("in one not listed") << QJsonValue(filedIn("gone", "Old"))
                                           << QStringList {"No notebook|", "Old|gone"} + offered << 1;
    }
    void thePickerListsTheNotebooksToFileInto()
    {
        QFETCH(QJsonValue, filed);
        QFETCH(QStringList, rows);
        QFETCH(int, chosen);
        OrganizeRig rig;
        rig.open(with(ownNote(), {{"notebook", filed}}));
        rig.loadBooks();  // after the section is made: the picker follows the store
        auto *picker = rig.find<QComboBox>("notebook");
        QStringList listed;
        for (int index = 0; index < picker->count(); ++index)
            listed.append(picker->itemText(index) + u'|' + picker->itemData(index).toString());
        QCOMPARE(listed, rows);
        QCOMPARE(picker->currentIndex(), chosen);
    }

    // A wheel turned over the picker while the pane scrolls past it moves nothing.
    void theWheelDoesNotMoveTheNote()
    {
        OrganizeRig rig;
        rig.open(ownNote());
        rig.loadBooks();
        auto *picker = rig.find<QComboBox>("notebook");
        // More than one entry is needed, or the wheel could have no effect in any case.
        QCOMPARE(picker->count(), 3);
        const QPointF at(5, 5);
        // An angle of -120 is one notch downwards, which a combo box can take as a step from index
        // 0 to index 1.
        QWheelEvent wheel(at, picker->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(picker, &wheel);
        // Leaves time for a request, in case the wheel had started a move after all.
        QTest::qWait(20);
        QCOMPARE(picker->currentIndex(), 0);
        QVERIFY(rig.patches().isEmpty());
    }

    void theSummaryNamesOwnerNotebookAndTags_data()
    {
        QTest::addColumn<QJsonObject>("note");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("view only")
            << with(ownNote(), {{"access", "view"}, {"owner", organizePerson("user-grace", "Grace")},
                                {"tags", QJsonArray {"work", "home"}}, {"notebook", filedIn("read", "Reading")}})
            << QStringList {"Owner: Grace", "Notebook: Reading", "Tags: #work, #home",
                            "You can view this note but not change it."};
        // A note in no notebook gets no notebook line, while missing tags are spelled out as
        // "None". The last line gives the reason why the note cannot be changed.
        QTest::newRow("in the trash")
            << with(ownNote(), {{"tags", QJsonArray()}, {"trashedAt", "2024-05-01T08:00:00Z"}})
            << QStringList {"Owner: Ada", "Tags: None", "Notes in the trash are kept for 30 days."};
    }
    void theSummaryNamesOwnerNotebookAndTags()
    {
        QFETCH(QJsonObject, note);
        QFETCH(QStringList, lines);
        OrganizeRig rig;
        rig.open(note);
        QStringList shown;
        // Hidden labels are skipped, so optional lines may exist in the widget without being
        // counted. The order matters too, since the lists are compared as a whole.
        for (const QLabel *line : rig.find<QWidget>("summary")->findChildren<QLabel *>())
            if (line->isVisible())
                shown.append(line->text());
        QCOMPARE(shown, lines);
        QVERIFY(!rig.shown("form"));
    }

    void theFormFillsWhenItComesIntoView()
    {
        OrganizeRig rig;
        const QJsonObject restored = with(ownNote(), {{"tags", QJsonArray {"a", "b"}}, {"color", "blue"},
                                                      {"reminderAt", "2031-01-01T09:00:00Z"}});
        // The note starts in the trash, so the form is hidden and has yet to show this note's
        // values.
        rig.open(with(restored, {{"trashedAt", "2024-05-01T08:00:00Z"}}));
        QVERIFY(!rig.shown("form"));

        // The same note without its trash time, as after restoring it: the form appears and must
        // take its values at that moment.
        rig.organize->setNote(decoded(restored), true);
        QVERIFY(rig.shown("form"));
        QCOMPARE(rig.find<QLineEdit>("tags")->text(), QStringLiteral("a, b"));
        QCOMPARE(rig.find<ColorChoice>("color")->value(), QStringLiteral("blue"));
        const QDateTime reminder(QDate(2031, 1, 1), QTime(9, 0), Qt::UTC);
        // Compared in UTC, so the field may hold the same moment in local time.
        QCOMPARE(rig.find<QDateTimeEdit>("reminder")->dateTime().toUTC(), reminder);
        QVERIFY(rig.shown("clearReminder"));

        // While it stays in view, a new record leaves the typed text alone.
        rig.find<QLineEdit>("tags")->setText(QStringLiteral("mine"));
        // Only the coming into view fills the form. A record that arrives later, here with the tag
        // c, must not overwrite what the user is typing.
        rig.organize->setNote(decoded(with(restored, {{"tags", QJsonArray {"c"}}})), true);
        QCOMPARE(rig.find<QLineEdit>("tags")->text(), QStringLiteral("mine"));
    }

    // The reminder reads as the program writes dates and times elsewhere, with the year in full,
    // and what the user types in that form is the reminder.
    void theReminderReadsAndTakesTheProgramsDates_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("en_US") << "en_US";
        QTest::newRow("en_GB") << "en_GB";
        QTest::newRow("de_DE") << "de_DE";
    }
    void theReminderReadsAndTakesTheProgramsDates()
    {
        QFETCH(QString, locale);
        // A QLocale built without arguments copies the current default, which is kept for the
        // guard to put back.
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        // The guard runs even when a failed comparison leaves the function early, so later tests
        // do not inherit the locale. It is made before the rig and therefore outlives it.
        const auto restore = qScopeGuard([before] { QLocale::setDefault(before); });
        OrganizeRig rig;
        rig.open(with(ownNote(), {{"reminderAt", "2031-01-01T09:00:00Z"}}));
        auto *field = rig.find<QDateTimeEdit>("reminder");
        // Builds the expected text from the program's own format helpers instead of fixed strings,
        // so the three locales need no expectations of their own.
        const auto written = [](const QDateTime &at) {
            return plainSpaces(Format::skeleton(at, "yMMMd") + u' ' + Format::skeleton(at, "jmm"));
        };
        QCOMPARE(field->text(), written(QDateTime(QDate(2031, 1, 1), QTime(9, 0), Qt::UTC)));

        // An afternoon time, because a lost AM or PM would turn 16:45 into 4:45 and be noticed; a
        // morning time would read the same either way.
        const QDateTime typed(QDate(2027, 3, 4), QTime(16, 45));
        // Reads the text back with the field's own locale and display format, the two things that
        // decide how typed text is understood.
        const QDateTime read = field->locale().toDateTime(written(typed), field->displayFormat());
        QCOMPARE(read, typed);
    }
};

IVRA_TEST(TestNoteOrganize)
#include "tst_noteorganize.moc"
