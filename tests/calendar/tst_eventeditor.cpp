/*
 * Drives the event editor through its named child widgets and checks the draft, the model's open
 * sheet and the requests that reach the rig's scripted server. Each test makes a CalendarRig,
 * opens a sheet on its model with create, edit or duplicate, and then puts an editor on that
 * sheet. Answers have to be set on the rig before the step that sends the request. Replies arrive
 * through the event loop, so the tests poll for their effects, and use a short fixed wait where
 * they expect that nothing was sent.
 */
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include "CalendarRig.h"
#include "calendar/CalendarText.h"
#include "calendar/EventEditor.h"
#include "support/PlainSpaces.h"
#include "support/TestMain.h"
#include "viewkit/ErrorText.h"
#include "viewkit/FlowChips.h"
#include "viewkit/ProgressSpinner.h"
#include "viewkit/ToggleSwitch.h"

namespace {

// A picker's value as the wall clock it shows.
QDateTime wall(int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(2024, month, day), QTime(hour, minute), Qt::UTC);
}

QByteArray peopleData(const QList<CalendarPerson> &people)
{
    return data(JSON::write(people));
}

// 15 May 2024 is a Wednesday, and weekdays count from Monday as 1, so {3, 5} is the start day plus
// Friday. The rule's end, 21:59:59.999 UTC, is the last millisecond of 30 June in Berlin, which is
// at UTC+2 then.
CalendarEvent weeklyEvent()
{
    CalendarEvent event = makeEvent(QStringLiteral("s1"), local(5, 15, 9), local(5, 15, 10));
    event.title = QStringLiteral("Stand-up");
    event.recurrence = CalendarRecurrence {QStringLiteral("weekly"), 1, {3, 5}, QStringLiteral("2024-06-30T21:59:59.999Z")};
    return event;
}

// Ada is the user the model runs for, so the tests expect her to be missing from the invited chips
// and from the ids sent back; Bob and Eve remain.
CalendarEvent withPeople()
{
    CalendarEvent event = makeEvent(QStringLiteral("e1"), local(5, 16, 14), local(5, 16, 15));
    event.title = QStringLiteral("Planning");
    event.location = QStringLiteral("Room 4");
    event.color = QStringLiteral("teal");
    event.reminders = {10};
    event.attendees = {{QStringLiteral("u-ada"), QStringLiteral("Ada"), QStringLiteral("accepted")},
                       {QStringLiteral("u-bob"), QStringLiteral("Bob"), QStringLiteral("accepted")},
                       {QStringLiteral("u-eve"), QStringLiteral("Eve"), QStringLiteral("needs_action")}};
    return event;
}

// An editor on the store's current sheet, as the screen shows it.
struct EditorSheet {
    // Takes the editing value from the model's open sheet, so create, edit or duplicate must have
    // run first. The editor is given a pointer to the model, so declare the rig before this
    // object: locals are destroyed in reverse order, and the editor then goes before its model.
    explicit EditorSheet(CalendarRig &rig, bool show = true)
    {
        editing = *rig.model->sheet()->editor();
        editor = std::make_unique<EventEditor>(rig.model.get(), editing);
        if (show)
            editor->show();
    }
    // Looks a child up by both type and object name, at any depth. A missing one ends the whole
    // program with its name in the message, which lets callers use the result without a null
    // check. For a widget that is meant to be absent, call findChild on the editor instead.
    template <typename T>
    T *find(const QString &name) const
    {
        T *found = editor->findChild<T *>(name);
        if (!found)
            qFatal("no child %s", qPrintable(name));
        return found;
    }
    // Asks whether the widget would be visible once the editor is, so the answer depends on the
    // editor's own hiding and showing and not on the window being on screen.
    bool shown(const QString &name) const { return find<QWidget>(name)->isVisibleTo(editor.get()); }
    QPushButton *primary() const { return find<QPushButton>(QStringLiteral("save")); }

    // The value the editor was opened with. Tests compare the editor's draft with it after opening
    // and after a refused save, and searchingPeople derives a second editor from it.
    CalendarModel::Editing editing;
    std::unique_ptr<EventEditor> editor;
};

} // namespace

// Qt Test runs a test function once per data row, and each run makes its own rig, so scripted
// answers, request counts and the loaded people do not carry over.
class TestEventEditor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The opening column selects the model call, and the rest is what the widgets must show. Start
    // and end are wall values, since the date fields hold local clock digits marked as UTC.
    void fillsFromTheDraft_data()
    {
        QTest::addColumn<QString>("opening");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("primary");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<bool>("location");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<bool>("seriesNote");
        QTest::addColumn<bool>("timeNote");
        QTest::newRow("new") << "new" << "New event" << "Create event" << "" << wall(5, 20, 14) << wall(5, 20, 15)
                             << "Does not repeat" << false << "none" << false << false;
        // This row and the duplicate row open the same event with the same people. Only the edit
        // expects the note about changed times, and only the duplicate's button creates an event.
        QTest::newRow("edit") << "edit" << "Edit event" << "Save" << "Planning" << wall(5, 16, 14) << wall(5, 16, 15)
                              << "Does not repeat" << true << "teal" << false << true;
        QTest::newRow("duplicate") << "duplicate" << "Duplicate event" << "Create event" << "Planning" << wall(5, 16, 14)
                                   << wall(5, 16, 15) << "Does not repeat" << true << "teal" << false << false;
        QTest::newRow("series") << "series" << "Edit series" << "Save" << "Stand-up" << wall(5, 15, 9) << wall(5, 15, 10)
                                << "Weekly" << false << "none" << true << false;
    }
    void fillsFromTheDraft()
    {
        QFETCH(QString, opening);
        QFETCH(QString, label);
        QFETCH(QString, primary);
        QFETCH(QString, title);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(QString, repeat);
        QFETCH(bool, location);
        QFETCH(QString, colour);
        QFETCH(bool, seriesNote);
        QFETCH(bool, timeNote);
        CalendarRig rig;
        if (opening == QLatin1String("new"))
            rig.model->create(local(5, 20), 14);
        else if (opening == QLatin1String("edit"))
            rig.model->edit(withPeople());
        else if (opening == QLatin1String("duplicate"))
            rig.model->duplicate(withPeople());
        else
            rig.model->edit(weeklyEvent());
        EditorSheet sheet(rig);
        // Setting a widget's value can fire its change signal, so this checks that filling the
        // form did not write anything different back into the draft.
        QCOMPARE(sheet.editor->draft(), sheet.editing.draft);
        QCOMPARE(sheet.find<QLabel>(QStringLiteral("heading"))->text(), label);
        QCOMPARE(sheet.primary()->text(), primary);
        // An empty title is the only one here that blocks saving; titles made of blanks have their
        // own test below.
        QCOMPARE(sheet.primary()->isEnabled(), !title.isEmpty());
        QCOMPARE(sheet.find<QLineEdit>(QStringLiteral("title"))->text(), title);
        QCOMPARE(sheet.find<QDateTimeEdit>(QStringLiteral("start"))->dateTime(), start);
        QCOMPARE(sheet.find<QDateTimeEdit>(QStringLiteral("end"))->dateTime(), end);
        QCOMPARE(sheet.find<QComboBox>(QStringLiteral("repeat"))->currentText(), repeat);
        QCOMPARE(sheet.shown(QStringLiteral("location")), location);
        // The field and the button that opens it take turns: exactly one of the two is shown.
        QCOMPARE(sheet.shown(QStringLiteral("addLocation")), !location);
        QVERIFY(sheet.find<QAbstractButton>(QStringLiteral("colour-") + colour)->isChecked());
        // These notes are expected not to exist at all when they do not apply, so they are looked
        // up with findChild; find would end the program.
        QCOMPARE(sheet.editor->findChild<QLabel *>(QStringLiteral("seriesNote")) != nullptr, seriesNote);
        QCOMPARE(sheet.editor->findChild<QLabel *>(QStringLiteral("timeChangeNote")) != nullptr, timeNote);
        // The reminders as chips, in the draft's order.
        QStringList chips;
        // Chips are found by their minutes, so a reminder without a chip ends the run here. The
        // accessible name has to say that pressing the chip removes the reminder.
        for (int minutes : sheet.editing.draft.reminders)
            chips.append(sheet.find<QPushButton>(QStringLiteral("reminder%1").arg(minutes))->accessibleName());
        QStringList expected;
        for (int minutes : sheet.editing.draft.reminders)
            expected.append(QStringLiteral("Remove reminder ") + CalendarText::reminder(minutes));
        QCOMPARE(chips, expected);
    }

    void seriesShowsItsRule()
    {
        CalendarRig rig;
        rig.model->edit(weeklyEvent());
        EditorSheet sheet(rig);
        QCOMPARE(sheet.find<QSpinBox>(QStringLiteral("interval"))->text(), QStringLiteral("Every 1 week"));
        // Wednesday is the start day: on and fixed; Friday is on from the rule.
        auto *wednesday = sheet.find<QPushButton>(QStringLiteral("weekday3"));
        // The start's own day cannot be switched off, because the first event of the series falls
        // on it.
        QVERIFY(wednesday->isChecked() && !wednesday->isEnabled());
        // The expected text has the typographic apostrophe U+2019; a plain one would not match.
        QCOMPARE(wednesday->toolTip(), QStringLiteral("The first event’s day"));
        QVERIFY(sheet.find<QPushButton>(QStringLiteral("weekday5"))->isChecked());
        QVERIFY(!sheet.find<QPushButton>(QStringLiteral("weekday1"))->isChecked());
        QCOMPARE(sheet.find<QDateEdit>(QStringLiteral("until"))->date(), QDate(2024, 6, 30));
    }

    void anEventsCallAndZone()
    {
        CalendarRig rig;
        CalendarEvent event = withPeople();
        event.callConversationId = QStringLiteral("c1");
        event.timeZone = QStringLiteral("America/New_York");
        // An event that already has a call gets a label in place of the switch, and its guests
        // field is open from the start.
        rig.model->edit(event);
        EditorSheet sheet(rig);
        // The call cannot be turned off; the call hides the all-day switch and the link.
        QVERIFY(sheet.shown(QStringLiteral("callLabel")));
        QVERIFY(!sheet.editor->findChild<ToggleSwitch *>(QStringLiteral("call")));
        QVERIFY(sheet.shown(QStringLiteral("guests")));
        QVERIFY(!sheet.shown(QStringLiteral("allDayRow")));
        QVERIFY(!sheet.shown(QStringLiteral("linkSection")));
        // The note names the event's zone first and the viewer's second. The date fields
        // themselves stay in the viewer's zone.
        QCOMPARE(sheet.find<QLabel>(QStringLiteral("zoneNote"))->text(),
                 QStringLiteral("Planned in America/New_York; times here are yours (Europe/Berlin)."));
        QVERIFY(sheet.shown(QStringLiteral("zoneNote")));
    }

    void titleDecidesWhetherItSaves_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("saves");
        QTest::newRow("empty") << "" << false;
        QTest::newRow("spaces") << "   " << false;
        QTest::newRow("tab and no-break space") << "\t\u00a0" << false;
        QTest::newRow("a word among spaces") << "  Lunch " << true;
    }
    void titleDecidesWhetherItSaves()
    {
        QFETCH(QString, title);
        QFETCH(bool, saves);
        CalendarRig rig;
        rig.model->create(local(5, 20), 14);
        // The answer is set for the rows that must not save as well, so that a request sent by
        // mistake would be completed normally and show up in the count.
        rig.on(QStringLiteral("POST /calendar/events"), data(JSON::write(makeEvent(QStringLiteral("n1"), local(5, 20, 14), local(5, 20, 15)))));
        EditorSheet sheet(rig);
        auto *field = sheet.find<QLineEdit>(QStringLiteral("title"));
        field->setText(title);
        QCOMPARE(sheet.primary()->isEnabled(), saves);
        field->setFocus();
        // Return in a line edit reaches the dialog's default button, so a disabled Save must also
        // stop the keyboard route.
        QTest::keyClick(field, Qt::Key_Return);
        // There is nothing to poll for when no request is expected, so a fixed wait gives a stray
        // one time to arrive.
        QTest::qWait(20);
        QCOMPARE(rig.count(QStringLiteral("POST /calendar/events")), saves ? 1 : 0);
        // The text is sent as typed: "  Lunch " keeps its two leading spaces and the trailing one.
        // Blanks matter only for whether it saves.
        if (saves)
            QCOMPARE(rig.bodyOf(QStringLiteral("POST /calendar/events")).value(QStringLiteral("title")).toString(), title);
    }

    // The path in the server's details decides which sections show the error, and the general line
    // appears exactly when the message is not empty. One path can light up two sections, as
    // attendeeUserIds does for the call and the people. An unknown path with an empty message
    // shows nothing.
    void serverErrorsShowBesideTheirSections_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("sections");
        QTest::addColumn<bool>("general");
        QTest::newRow("title") << "Check the event." << "title" << QStringList {"title"} << true;
        QTest::newRow("series end") << "" << "recurrence.until" << QStringList {"repeats"} << false;
        QTest::newRow("people") << "" << "attendeeUserIds" << QStringList {"call", "people"} << false;
        QTest::newRow("guests") << "" << "guestEmails" << QStringList {"call"} << false;
        QTest::newRow("link") << "" << "meetingUrl" << QStringList {"link"} << false;
        QTest::newRow("times") << "" << "end" << QStringList {"time"} << false;
        QTest::newRow("unknown key, no message") << "" << "organizer" << QStringList {} << false;
        QTest::newRow("no field") << "Refused." << "" << QStringList {} << true;
    }
    void serverErrorsShowBesideTheirSections()
    {
        QFETCH(QString, message);
        QFETCH(QString, path);
        QFETCH(QStringList, sections);
        QFETCH(bool, general);
        CalendarRig rig;
        rig.model->edit(withPeople());
        // The details fragment brings its own leading comma, so leaving it empty still gives valid
        // JSON with just a code and a message.
        const QString details = path.isEmpty()
                                    ? QString()
                                    : QStringLiteral(R"(,"details":[{"path":"%1","message":"Not like this."}])").arg(path);
        // Both values go through one arg call, which fills %1 and %2 in a single pass, so a
        // percent sign with a digit in the message would not be taken for a marker.
        rig.fail(QStringLiteral("PATCH /calendar/events/e1"), 422,
                 QStringLiteral(R"({"error":{"code":"VALIDATION","message":"%1"%2}})").arg(message, details).toUtf8());
        EditorSheet sheet(rig);
        sheet.editor->save();
        // The editor is busy as soon as save returns, before any answer, and the disabled button
        // keeps a second press from sending the event again.
        QVERIFY(sheet.editor->busy());
        QVERIFY(!sheet.primary()->isEnabled());
        QTRY_VERIFY(!sheet.editor->busy());
        QVERIFY(sheet.primary()->isEnabled());
        // A refusal closes nothing: the dialog, the model's sheet and the draft stay as they were,
        // so the user can correct the field and try again.
        QVERIFY(sheet.editor->isVisible());
        QVERIFY(rig.model->sheet());
        QCOMPARE(sheet.editor->draft(), sheet.editing.draft);
        // Going through all fields also catches an error shown beside a section that the row does
        // not list. Each label's name is the field's name followed by "Error".
        for (CalendarField field : CalendarFields::all()) {
            auto *line = sheet.find<QLabel>(CalendarFields::name(field) + QStringLiteral("Error"));
            const bool expected = sections.contains(CalendarFields::name(field));
            QCOMPARE(line->isVisibleTo(sheet.editor.get()), expected);
            if (expected)
                QCOMPARE(line->text(), QStringLiteral("Not like this."));
        }
        auto *problem = sheet.find<ErrorText>(QStringLiteral("problem"));
        QCOMPARE(problem->isVisibleTo(sheet.editor.get()), general);
        if (general)
            QCOMPARE(problem->text(), message);
    }

    void aNewProblemReplacesTheLast()
    {
        CalendarRig rig;
        rig.model->edit(withPeople());
        // The first refusal has an empty message and one detail, so it shows only beside the
        // title. The second has no details and shows only in the general line. Together they prove
        // that the old error is cleared as well as the new one shown.
        rig.fail(QStringLiteral("PATCH /calendar/events/e1"), 422,
                 R"({"error":{"code":"VALIDATION","message":"","details":[{"path":"title","message":"Too long."}]}})");
        EditorSheet sheet(rig);
        sheet.editor->save();
        QTRY_VERIFY(sheet.shown(QStringLiteral("titleError")));
        // Setting an answer for the same route replaces the earlier one, so the second save gets
        // the 500.
        rig.fail(QStringLiteral("PATCH /calendar/events/e1"), 500);
        sheet.editor->save();
        // The last failure stays until the new one arrives.
        QVERIFY(sheet.shown(QStringLiteral("titleError")));
        QTRY_VERIFY(!sheet.editor->busy());
        QVERIFY(!sheet.shown(QStringLiteral("titleError")));
        QCOMPARE(sheet.find<ErrorText>(QStringLiteral("problem"))->text(), QStringLiteral("Refused by the server."));
    }

    void savingSendsTheDraftAndCloses()
    {
        CalendarRig rig;
        rig.model->create(local(5, 20), 14);
        const CalendarEvent saved = makeEvent(QStringLiteral("n1"), local(5, 20, 14), local(5, 20, 15));
        rig.on(QStringLiteral("POST /calendar/events"), data(JSON::write(saved)));
        // Opening the editor asks for the people, so this answer has to be in place before the
        // sheet is made.
        rig.on(QStringLiteral("GET /calendar/people"),
               peopleData({{QStringLiteral("u-bob"), QStringLiteral("Bob")}, {QStringLiteral("u-cy"), QStringLiteral("Cy")}}));
        EditorSheet sheet(rig);
        // The spy is connected before any input, so it would also count a close that came too
        // early or twice.
        QSignalSpy finished(sheet.editor.get(), &QDialog::finished);
        QTest::keyClicks(sheet.find<QLineEdit>(QStringLiteral("title")), QStringLiteral("Review"));
        sheet.find<QAbstractButton>(QStringLiteral("colour-teal"))->click();
        // The search field stays hidden until the people have loaded, so the typing has to wait
        // for it.
        QTRY_VERIFY(sheet.shown(QStringLiteral("peopleSearch")));
        // "bo" fits Bob but not Cy. That leaves one button named match, and the lookup by name
        // cannot pick the wrong person.
        QTest::keyClicks(sheet.find<QLineEdit>(QStringLiteral("peopleSearch")), QStringLiteral("bo"));
        sheet.find<QPushButton>(QStringLiteral("match"))->click();
        // Turning the call on brings up the guests field. Its text is split into separate entries,
        // and the space after the comma is not sent.
        sheet.find<ToggleSwitch>(QStringLiteral("call"))->click();
        sheet.find<QPlainTextEdit>(QStringLiteral("guests"))->setPlainText(QStringLiteral("a@x.test, b@x.test"));
        sheet.primary()->click();

        // The dialog closes when the server has answered, not on the click, so its closing shows
        // that the save went through.
        QTRY_VERIFY(!sheet.editor->isVisible());
        QCOMPARE(finished.size(), 1);
        QVERIFY(!rig.model->sheet());
        QCOMPARE(rig.count(QStringLiteral("POST /calendar/events")), 1);
        const QJsonObject body = rig.bodyOf(QStringLiteral("POST /calendar/events"));
        QCOMPARE(body.value(QStringLiteral("title")).toString(), QStringLiteral("Review"));
        QCOMPARE(body.value(QStringLiteral("color")).toString(), QStringLiteral("teal"));
        // 14:00 in Berlin on 20 May is 12:00 UTC; the body carries instants in UTC, not the digits
        // shown in the fields.
        QCOMPARE(body.value(QStringLiteral("start")).toString(), QStringLiteral("2024-05-20T12:00:00.000Z"));
        QCOMPARE(body.value(QStringLiteral("end")).toString(), QStringLiteral("2024-05-20T13:00:00.000Z"));
        QCOMPARE(body.value(QStringLiteral("call")).toBool(), true);
        QCOMPARE(body.value(QStringLiteral("guestEmails")).toArray(), (QJsonArray {"a@x.test", "b@x.test"}));
        QCOMPARE(body.value(QStringLiteral("attendeeUserIds")).toArray(), (QJsonArray {"u-bob"}));
        // No step above touches the reminders: 0 and 15 are what a newly created draft begins
        // with.
        QCOMPARE(body.value(QStringLiteral("reminders")).toArray(), (QJsonArray {0, 15}));
        // QJsonObject gives undefined for a missing key, and isNull is false for that, so the key
        // must be sent with an explicit null.
        QVERIFY(body.value(QStringLiteral("recurrence")).isNull());
    }

    void savingAnEventPatchesIt()
    {
        CalendarRig rig;
        rig.model->edit(withPeople());
        rig.on(QStringLiteral("PATCH /calendar/events/e1"), data(JSON::write(withPeople())));
        EditorSheet sheet(rig);
        sheet.find<QLineEdit>(QStringLiteral("location"))->setText(QStringLiteral("Room 5"));
        // The key goes to the dialog itself and not to a field, so Return must save wherever the
        // focus is.
        QTest::keyClick(sheet.editor.get(), Qt::Key_Return);
        QTRY_VERIFY(!sheet.editor->isVisible());
        QCOMPARE(rig.count(QStringLiteral("POST /calendar/events")), 0);
        const QJsonObject body = rig.bodyOf(QStringLiteral("PATCH /calendar/events/e1"));
        QCOMPARE(body.value(QStringLiteral("location")).toString(), QStringLiteral("Room 5"));
        // The organizer's own id is not sent back as an invitation.
        QCOMPARE(body.value(QStringLiteral("attendeeUserIds")).toArray(), (QJsonArray {"u-bob", "u-eve"}));
    }

    void cancelAndEscapeDiscard_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("cancel") << false;
        QTest::newRow("escape") << true;
    }
    void cancelAndEscapeDiscard()
    {
        QFETCH(bool, escape);
        CalendarRig rig;
        rig.model->edit(withPeople());
        EditorSheet sheet(rig);
        // The change gives the test something to lose; leaving must drop it without a question and
        // without a request.
        sheet.find<QLineEdit>(QStringLiteral("title"))->setText(QStringLiteral("Changed"));
        if (escape)
            QTest::keyClick(sheet.editor.get(), Qt::Key_Escape);
        else
            sheet.find<QPushButton>(QStringLiteral("cancel"))->click();
        // No wait is needed, because discarding sends nothing and the dialog closes within the
        // same call.
        QVERIFY(!sheet.editor->isVisible());
        QCOMPARE(sheet.editor->result(), int(QDialog::Rejected));
        // The model's sheet has to go together with the dialog; otherwise the model would still
        // count the editor as open.
        QVERIFY(!rig.model->sheet());
        QCOMPARE(rig.count(QStringLiteral("PATCH /calendar/events/e1")), 0);
    }

    // Checks through the widgets what the draft's own test checks on the setters. In the row past
    // the last day, the start goes to 23 May while the event ended on 21 May, so the end lands on
    // 23 May at 10:00. In the row within the days, 21 May is still before 22 May and the end
    // stays.
    void startEditsKeepTheEndAfterIt_data()
    {
        QTest::addColumn<bool>("allDay");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("newStart");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<QDateTime>("newEnd");
        QTest::newRow("past the end") << false << local(5, 20, 14) << local(5, 20, 16, 30) << local(5, 20, 15)
                                      << local(5, 20, 17, 30);
        QTest::newRow("onto the end") << false << local(5, 20, 14) << local(5, 20, 15) << local(5, 20, 15)
                                      << local(5, 20, 16);
        QTest::newRow("earlier") << false << local(5, 20, 14) << local(5, 20, 9) << local(5, 20, 15) << local(5, 20, 15);
        QTest::newRow("all day past the last day") << true << local(5, 20, 9) << local(5, 23, 9) << local(5, 21, 10)
                                                   << local(5, 23, 10);
        QTest::newRow("all day within") << true << local(5, 20, 9) << local(5, 21, 9) << local(5, 22, 10)
                                        << local(5, 22, 10);
    }
    void startEditsKeepTheEndAfterIt()
    {
        QFETCH(bool, allDay);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, newStart);
        QFETCH(QDateTime, end);
        QFETCH(QDateTime, newEnd);
        CalendarRig rig;
        rig.model->create(start, start.time().hour());
        // The sheet's value is copied and changed before the editor is built, which EditorSheet
        // does not allow for: it opens the model's value as it is. The editor is not shown either,
        // so the rules must work without a visible window.
        CalendarModel::Editing editing = *rig.model->sheet()->editor();
        editing.draft.allDay = allDay;
        editing.draft.end = end;
        EventEditor editor(rig.model.get(), editing);
        // The date field wants the local digits marked as UTC. A start of 16:30 in Berlin is
        // passed as 16:30 UTC, and the draft must turn it back into the real instant.
        const QDateTime shown = newStart.toTimeZone(berlin);
        editor.findChild<QDateTimeEdit *>(QStringLiteral("start"))
            ->setDateTime(QDateTime(shown.date(), shown.time(), Qt::UTC));
        QCOMPARE(editor.draft().start, newStart);
        QCOMPARE(editor.draft().end, newEnd);
        const QDateTime endShown = newEnd.toTimeZone(berlin);
        // The end field has to follow the draft; otherwise the form would show 15:00 while 17:30
        // was about to be saved.
        QCOMPARE(editor.findChild<QDateTimeEdit *>(QStringLiteral("end"))->dateTime(),
                 QDateTime(endShown.date(), endShown.time(), Qt::UTC));
    }

    // The en_US rows need the day period to read back correctly: 16:45 is written as 4:45 PM, and
    // losing the PM would give a morning time. The dates lie in both summer and winter time.
    void typedDateAndTimeAreTaken_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QDateTime>("typed");
        QTest::newRow("en_GB") << "en_GB" << local(6, 21, 9, 30);
        QTest::newRow("en_US, a morning") << "en_US" << local(6, 21, 9, 30);
        QTest::newRow("en_US, an afternoon") << "en_US" << local(11, 3, 16, 45);
        QTest::newRow("de_DE") << "de_DE" << local(12, 24, 18, 5);
    }
    void typedDateAndTimeAreTaken()
    {
        QFETCH(QString, locale);
        QFETCH(QDateTime, typed);
        CalendarRig rig;
        const CalendarMath math(berlin, QLocale(locale));
        // Replaces the rig's model with one that uses the row's locale. This has to come before
        // create and before the editor, which is handed the model's address. The clock lambda
        // reads rig.now at each call, so the model still follows the rig's time.
        rig.model = std::make_unique<CalendarModel>(&rig.api, QStringLiteral("u-ada"), math, [&rig] { return rig.now; });
        rig.model->create(local(5, 20), 14);
        EditorSheet sheet(rig);
        auto *start = sheet.find<QDateTimeEdit>(QStringLiteral("start"));
        // Joins the short date and the time with one space. The "jmm" pattern leaves the choice
        // between a 12-hour and a 24-hour clock to the locale.
        const auto written = [&math](const QDateTime &at) {
            return CalendarText::date(at, QStringLiteral("yMMMd"), math) + u' ' + CalendarText::date(at, QStringLiteral("jmm"), math);
        };
        // The field shows the start as the calendar writes dates elsewhere, with plain spaces.
        QCOMPARE(start->text(), plainSpaces(written(local(5, 20, 14))));
        // What the user types in that form reads back, through the field's own locale and format, as
        // that date and time, and becomes the draft's start.
        const QDateTime read = start->locale().toDateTime(plainSpaces(written(typed)), start->displayFormat());
        QVERIFY2(read.isValid(), qPrintable(start->displayFormat()));
        // Parsing yields a time in the machine's own zone, so only its date and clock time are
        // used, marked as UTC as the field expects.
        start->setDateTime(QDateTime(read.date(), read.time(), QTimeZone::utc()));
        QCOMPARE(sheet.editor->draft().start, typed);
        QCOMPARE(start->text(), plainSpaces(written(typed)));
    }

    void anEndBeforeTheStartIsLeftAsChosen()
    {
        CalendarRig rig;
        rig.model->create(local(5, 20), 14);
        EditorSheet sheet(rig);
        // 13:00 lies before the 14:00 start, and neither field is corrected for the user.
        sheet.find<QDateTimeEdit>(QStringLiteral("end"))->setDateTime(wall(5, 20, 13));
        QCOMPARE(sheet.editor->draft().end, local(5, 20, 13));
        QCOMPARE(sheet.editor->draft().start, local(5, 20, 14));
    }

    void allDayShowsDatesOnly()
    {
        CalendarRig rig;
        rig.model->create(local(5, 20), 14);
        EditorSheet sheet(rig);
        auto *start = sheet.find<QDateTimeEdit>(QStringLiteral("start"));
        // The hour section tells the two formats apart: present for a timed event, gone for an
        // all-day one, and back again once the call has cleared the flag.
        QVERIFY(start->displayedSections() & QDateTimeEdit::HourSection);
        sheet.find<ToggleSwitch>(QStringLiteral("allDay"))->click();
        QVERIFY(sheet.editor->draft().allDay);
        QVERIFY(sheet.find<ToggleSwitch>(QStringLiteral("allDay"))->isChecked());
        for (const QString &name : {QStringLiteral("start"), QStringLiteral("end")}) {
            const QDateTimeEdit::Sections sections = sheet.find<QDateTimeEdit>(name)->displayedSections();
            QVERIFY(sections & QDateTimeEdit::DaySection);
            QVERIFY(!(sections & (QDateTimeEdit::HourSection | QDateTimeEdit::MinuteSection)));
        }
        // A call is never all day: the switch goes, and so does the flag.
        sheet.find<ToggleSwitch>(QStringLiteral("call"))->click();
        QVERIFY(!sheet.editor->draft().allDay);
        QVERIFY(!sheet.shown(QStringLiteral("allDayRow")));
        QVERIFY(!sheet.shown(QStringLiteral("linkSection")));
        QVERIFY(sheet.shown(QStringLiteral("guests")));
        QVERIFY(start->displayedSections() & QDateTimeEdit::HourSection);
    }

    void repetitionChoices()
    {
        CalendarRig rig;
        rig.model->create(local(5, 20), 14);  // a Monday
        EditorSheet sheet(rig);
        auto *repeat = sheet.find<QComboBox>(QStringLiteral("repeat"));
        // The monthly entry is worded from the start's date, here 20 May. The entries used below
        // are 0 for no repetition, 1 for daily and 2 for weekly.
        QCOMPARE(repeat->itemText(3), QStringLiteral("Monthly on day 20"));
        QVERIFY(!sheet.shown(QStringLiteral("until")));
        // QComboBox emits activated only for a user's choice and not for setCurrentIndex, so the
        // signal is sent by hand to act as one.
        const auto choose = [repeat](int index) {
            repeat->setCurrentIndex(index);
            Q_EMIT repeat->activated(index);
        };
        choose(2);
        QCOMPARE(sheet.editor->draft().frequency, QStringLiteral("weekly"));
        QCOMPARE(sheet.editor->draft().until, local(8, 20));
        QVERIFY(sheet.shown(QStringLiteral("weekdays")));
        auto *until = sheet.find<QDateEdit>(QStringLiteral("until"));
        QCOMPARE(until->minimumDate(), QDate(2024, 5, 20));
        // The latest day offered is 731 days after 20 May 2024, which is 21 May 2026 and not the
        // same date two years on.
        QCOMPARE(until->maximumDate(), QDate(2026, 5, 21));
        QCOMPARE(until->toolTip(), QStringLiteral("Up to two years"));
        until->setDate(QDate(2024, 7, 1));
        QCOMPARE(sheet.editor->draft().until, local(7, 1));

        auto *interval = sheet.find<QSpinBox>(QStringLiteral("interval"));
        QCOMPARE(interval->text(), QStringLiteral("Every 1 week"));
        // The step has to update the wording as well as the draft: 1 week becomes 2 weeks.
        interval->stepUp();
        QCOMPARE(interval->text(), QStringLiteral("Every 2 weeks"));
        QCOMPARE(sheet.editor->draft().interval, 2);
        QCOMPARE(interval->maximum(), 12);
        QCOMPARE(interval->minimum(), 1);

        // Monday is the start day; Wednesday goes in and out.
        QVERIFY(!sheet.find<QPushButton>(QStringLiteral("weekday1"))->isEnabled());
        auto *wednesday = sheet.find<QPushButton>(QStringLiteral("weekday3"));
        wednesday->click();
        // The list holds the added day alone. Monday is shown as fixed but is not written into the
        // draft by this click.
        QCOMPARE(sheet.editor->draft().weekdays, QList<int> {3});
        QVERIFY(wednesday->isChecked());
        wednesday->click();
        QVERIFY(sheet.editor->draft().weekdays.isEmpty());
        QVERIFY(!wednesday->isChecked());

        // The interval of 2 survives the change from weekly to daily and only its unit is
        // reworded, while the weekday buttons disappear.
        choose(1);
        QCOMPARE(interval->text(), QStringLiteral("Every 2 days"));
        QVERIFY(!sheet.shown(QStringLiteral("weekdays")));
        choose(0);
        QVERIFY(!sheet.editor->draft().frequency);
        // Turning repetition off hides the date but keeps 1 July in the draft instead of going
        // back to the default of 20 August.
        QCOMPARE(sheet.editor->draft().until, local(7, 1));
        QVERIFY(!sheet.shown(QStringLiteral("until")));
    }

    void remindersUpToThree()
    {
        CalendarRig rig;
        rig.model->create(local(5, 20), 14);  // reminders 0 and 15
        EditorSheet sheet(rig);
        auto *add = sheet.find<QPushButton>(QStringLiteral("addReminder"));
        QCOMPARE(add->text(), QStringLiteral("Add another"));
        // Reads the menu afresh on each call, because what it offers changes with the reminders
        // already set.
        const auto offered = [add] {
            QList<int> minutes;
            for (QAction *item : add->menu()->actions())
                minutes.append(item->data().toInt());
            return minutes;
        };
        // The full choice is 0, 5, 10, 15, 30, 60 and 1440 minutes; 0 and 15 are taken, so five
        // remain.
        QCOMPARE(offered(), (QList<int> {5, 10, 30, 60, 1440}));
        add->menu()->actions().at(1)->trigger();  // 10
        // The new reminder is sorted in between 0 and 15, and with three set the add button goes
        // away until one is removed.
        QCOMPARE(sheet.editor->draft().reminders, (QList<int> {0, 10, 15}));
        QVERIFY(!sheet.shown(QStringLiteral("addReminder")));
        sheet.find<QPushButton>(QStringLiteral("reminder0"))->click();
        QCOMPARE(sheet.editor->draft().reminders, (QList<int> {10, 15}));
        QVERIFY(sheet.shown(QStringLiteral("addReminder")));
        QCOMPARE(offered(), (QList<int> {0, 5, 30, 60, 1440}));
        sheet.find<QPushButton>(QStringLiteral("reminder10"))->click();
        sheet.find<QPushButton>(QStringLiteral("reminder15"))->click();
        QCOMPARE(add->text(), QStringLiteral("Add a reminder"));
    }

    void colourSwatches()
    {
        CalendarRig rig;
        rig.model->create(local(5, 20), 14);
        EditorSheet sheet(rig);
        QStringList names;
        // findChildren returns children in the order they were added, so the comparison fixes the
        // order of the swatches as well as their names.
        for (QAbstractButton *swatch : sheet.find<QWidget>(QStringLiteral("colours"))->findChildren<QAbstractButton *>())
            names.append(swatch->toolTip());
        QCOMPARE(names, (QStringList {"Calendar colour", "Blue", "Green", "Amber", "Red", "Violet", "Pink", "Teal", "Slate"}));
        sheet.find<QAbstractButton>(QStringLiteral("colour-teal"))->click();
        QCOMPARE(sheet.editor->draft().color, QStringLiteral("teal"));
        QVERIFY(sheet.find<QAbstractButton>(QStringLiteral("colour-teal"))->isChecked());
        QVERIFY(!sheet.find<QAbstractButton>(QStringLiteral("colour-none"))->isChecked());
        // Pressing the chosen one again keeps it.
        sheet.find<QAbstractButton>(QStringLiteral("colour-teal"))->click();
        QVERIFY(sheet.find<QAbstractButton>(QStringLiteral("colour-teal"))->isChecked());
        sheet.find<QAbstractButton>(QStringLiteral("colour-none"))->click();
        // The first swatch stands for no colour of the event's own, so the draft holds an empty
        // optional and not a colour name.
        QVERIFY(!sheet.editor->draft().color);
    }

    void locationAndDescriptionOpenOnce()
    {
        CalendarRig rig;
        rig.model->create(local(5, 20), 14);
        EditorSheet sheet(rig);
        QVERIFY(!sheet.shown(QStringLiteral("description")));
        sheet.find<QPushButton>(QStringLiteral("addDescription"))->click();
        QVERIFY(sheet.shown(QStringLiteral("description")));
        QVERIFY(!sheet.shown(QStringLiteral("addDescription")));
        sheet.find<QPushButton>(QStringLiteral("addLocation"))->click();
        auto *location = sheet.find<QLineEdit>(QStringLiteral("location"));
        // Text is entered and cleared again because an emptied field must stay open; closing it
        // would take it away from someone about to retype the location.
        location->setText(QStringLiteral("Hall"));
        location->clear();
        QVERIFY(sheet.shown(QStringLiteral("location")));
        QCOMPARE(location->placeholderText(), QStringLiteral("Room or address"));

        // The description shows three lines at least and eight at most.
        auto *description = sheet.find<QPlainTextEdit>(QStringLiteral("description"));
        // The height is read straight after the text is set, so the field has to resize during the
        // text change and not on a later pass of the event loop.
        const auto heightFor = [description](int lines) {
            description->setPlainText(QStringList(lines, QStringLiteral("line")).join(QLatin1Char('\n')));
            return description->height();
        };
        QCOMPARE(heightFor(1), heightFor(3));
        QVERIFY(heightFor(5) > heightFor(3));
        QVERIFY(heightFor(8) > heightFor(5));
        QCOMPARE(heightFor(20), heightFor(8));
    }

    void suggestsALinkFromTheDescription()
    {
        CalendarRig rig;
        rig.model->create(local(5, 20), 14);
        EditorSheet sheet(rig);
        sheet.find<QPushButton>(QStringLiteral("addDescription"))->click();
        // The full stop belongs to the sentence, so the link taken over below must end before it.
        sheet.find<QPlainTextEdit>(QStringLiteral("description"))
            ->setPlainText(QStringLiteral("Join at https://meet.test/abc-def."));
        auto *use = sheet.find<QPushButton>(QStringLiteral("useLink"));
        QVERIFY(sheet.shown(QStringLiteral("useLink")));
        // The button shows just the host, while pressing it stores the whole link. With a link in
        // place the suggestion has nothing left to offer and hides.
        QCOMPARE(use->text(), QStringLiteral("Use this link: meet.test"));
        use->click();
        QCOMPARE(sheet.editor->draft().meetingUrl, QStringLiteral("https://meet.test/abc-def"));
        QVERIFY(!sheet.shown(QStringLiteral("useLink")));
    }

    void peopleFailureShowsAndTheNextOpeningRetries()
    {
        CalendarRig rig;
        rig.fail(QStringLiteral("GET /calendar/people"));
        CalendarEvent event = withPeople();
        // This attendee is on the event but not in the people list. The id added to the draft
        // below is in neither, so no name can be found for it.
        event.attendees.append({QStringLiteral("u-gone"), QStringLiteral("Gone"), QStringLiteral("declined")});
        rig.model->edit(event);
        CalendarModel::Editing editing = *rig.model->sheet()->editor();
        editing.draft.attendeeUserIds.append(QStringLiteral("u-nobody"));
        auto first = std::make_unique<EventEditor>(rig.model.get(), editing);
        first->show();
        auto *failure = first->findChild<ErrorText *>(QStringLiteral("peopleError"));
        QTRY_VERIFY(failure->isVisibleTo(first.get()));
        QCOMPARE(failure->text(), QStringLiteral("Refused by the server."));
        // The spinner, the error and the search field exclude one another, so a failed load must
        // hide the first and not show the last.
        QVERIFY(!first->findChild<ProgressSpinner *>(QStringLiteral("peopleLoading"))->isVisibleTo(first.get()));
        QVERIFY(!first->findChild<QLineEdit *>(QStringLiteral("peopleSearch"))->isVisibleTo(first.get()));
        // Invited people keep their chips, named from the event or as former members.
        QStringList chips;
        for (const FlowChips::Item &item : first->findChild<FlowChips *>(QStringLiteral("invited"))->items())
            chips.append(item.label);
        QCOMPARE(chips, (QStringList {"Bob", "Eve", "Gone", "Former member"}));
        // Rejecting closes the model's sheet, as Cancel does, so the edit further down opens a
        // fresh one. The old editor is destroyed before that.
        first->reject();
        first.reset();

        // Bob is called Robert here so that the chip reveals which source its name came from.
        rig.on(QStringLiteral("GET /calendar/people"),
               peopleData({{QStringLiteral("u-bob"), QStringLiteral("Robert")}, {QStringLiteral("u-cy"), QStringLiteral("Cy")}}));
        rig.model->edit(event);
        EditorSheet second(rig);
        QTRY_VERIFY(second.shown(QStringLiteral("peopleSearch")));
        QVERIFY(!second.shown(QStringLiteral("peopleError")));
        QVERIFY(!second.shown(QStringLiteral("peopleLoading")));
        // One request failed and one succeeded: a failed load is not remembered as done, so the
        // next opening asks again.
        QCOMPARE(rig.count(QStringLiteral("GET /calendar/people")), 2);
        // The people list's name wins over the event's.
        QCOMPARE(second.find<FlowChips>(QStringLiteral("invited"))->items().first().label, QStringLiteral("Robert"));

        // Loaded once per store: a third opening asks nobody.
        EditorSheet third(rig);
        QTest::qWait(20);
        QCOMPARE(rig.count(QStringLiteral("GET /calendar/people")), 2);
    }

    void anEmptyOrganization()
    {
        CalendarRig rig;
        // An empty list is a successful answer, so the editor must tell it apart from a failure
        // and show its own message in place of a search field.
        rig.on(QStringLiteral("GET /calendar/people"), peopleData({}));
        rig.model->create(local(5, 20), 14);
        EditorSheet sheet(rig);
        QTRY_VERIFY(sheet.shown(QStringLiteral("nobody")));
        QCOMPARE(sheet.find<QLabel>(QStringLiteral("nobody"))->text(), QStringLiteral("Nobody else is in this organization yet."));
        QVERIFY(!sheet.shown(QStringLiteral("peopleSearch")));
    }

    void searchingPeople()
    {
        CalendarRig rig;
        QList<CalendarPerson> people {{QStringLiteral("u-ann"), QStringLiteral("Ann Lee")},
                                      {QStringLiteral("u-lea"), QStringLiteral("LEAH")},
                                      {QStringLiteral("u-bob"), QStringLiteral("Bob")}};
        // Sixty more members share one word in their names, so a search for it finds more than the
        // fifty that are listed at once.
        for (int i = 0; i < 60; ++i)
            people.append({QStringLiteral("u-%1").arg(i), QStringLiteral("Member %1").arg(i)});
        rig.on(QStringLiteral("GET /calendar/people"), peopleData(people));
        rig.model->create(local(5, 20), 14);
        EditorSheet sheet(rig);
        QTRY_VERIFY(sheet.shown(QStringLiteral("peopleSearch")));
        auto *search = sheet.find<QLineEdit>(QStringLiteral("peopleSearch"));
        QCOMPARE(search->placeholderText(), QStringLiteral("Add people by name"));
        // Collects the visible buttons only, so the result does not depend on whether unused ones
        // are hidden or deleted.
        const auto matches = [&sheet] {
            QStringList names;
            for (QPushButton *match : sheet.find<QWidget>(QStringLiteral("matches"))->findChildren<QPushButton *>())
                if (match->isVisibleTo(sheet.editor.get()))
                    names.append(match->text());
            return names;
        };
        // The search ignores the blanks around the text and the case of letters, and it matches
        // inside a name: "le" is found in both Ann Lee and LEAH.
        search->setText(QStringLiteral("  le "));
        QCOMPARE(matches(), (QStringList {"Ann Lee", "LEAH"}));
        sheet.find<QWidget>(QStringLiteral("matches"))->findChildren<QPushButton *>().constFirst()->click();
        QCOMPARE(sheet.editor->draft().attendeeUserIds, QStringList {"u-ann"});
        QCOMPARE(search->text(), QString());
        // Ann Lee fits this text too, but she was just invited, so she is no longer offered.
        search->setText(QStringLiteral("le"));
        QCOMPARE(matches(), QStringList {"LEAH"});
        search->setText(QStringLiteral("zed"));
        QVERIFY(sheet.shown(QStringLiteral("noMatch")));
        search->setText(QStringLiteral("member"));
        QCOMPARE(matches().size(), 50);

        // Fifty invited fill the list.
        CalendarModel::Editing editing = sheet.editing;
        for (int i = 0; i < 50; ++i)
            editing.draft.attendeeUserIds.append(QStringLiteral("u-%1").arg(i));
        EventEditor full(rig.model.get(), editing);
        auto *fullSearch = full.findChild<QLineEdit *>(QStringLiteral("peopleSearch"));
        QVERIFY(!fullSearch->isEnabled());
        QCOMPARE(fullSearch->placeholderText(), QStringLiteral("Up to 50 people"));
    }
};

IVRA_TEST(TestEventEditor)
#include "tst_eventeditor.moc"
