/*
 * These tests drive the event details sheet as a user would, by finding its widgets by object
 * name, clicking them and checking what is shown, sent and left in the model. The Sheet helper
 * ties the pieces together: it owns a rig with a model and a fake transport, marks an item as open
 * in the model and then shows the details over it. Clicks travel from a button through the model
 * to the transport, where a test can answer, fail or hold the request to look at the state in
 * between. Requests finish through the event loop, so their results are awaited with the QTRY
 * macros, while purely local effects are checked straight after the click. Links and save dialogs
 * go through process-wide hooks, which the tests replace for a while and then put back.
 */
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

#include "CalendarRig.h"
#include "calendar/CalendarText.h"
#include "calendar/EventDetails.h"
#include "support/TestMain.h"
#include "viewkit/ErrorText.h"
#include "viewkit/SuiteFiles.h"

namespace {

// The answer is free text, so tests can also pass values outside the known set, such as
// "maybe-later".
CalendarAttendee attendee(const QString &id, const QString &name, const QString &response)
{
    return CalendarAttendee {id, name, response};
}

// Catches links handed to the desktop while it lives.
class LinkCatcher : public QObject {
    Q_OBJECT

public:
    // Qt calls the handler by its name, so open has to stay a slot with a QUrl parameter. The file
    // scheme is taken over as well, so a file link that slips through is recorded here and not
    // opened on the desktop.
    LinkCatcher()
    {
        QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open");
    }
    // The handlers are registered for the whole process, so they are removed before this object
    // goes away.
    ~LinkCatcher() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }
    // Holds every link caught, in the order of opening, so a comparison with a list also proves
    // that nothing else was opened.
    QList<QUrl> opened;

public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }
};

// A details sheet over the rig's model, opened the way the screen opens it.
struct Sheet {
    // Without a start and end the item uses the event's own times. Passing others opens a later
    // occurrence: the event may start on 15 May while the item shows 22 May.
    explicit Sheet(CalendarEvent event, QDateTime start = {}, QDateTime end = {})
    {
        item = CalendarItem {event, start.isValid() ? start : event.start, end.isValid() ? end : event.end};
        // The model must know the open item before the details are built, because the sheet closes
        // when the model's open item is no longer its own.
        rig.model->setOpen(item);
        EventDetails::Hooks hooks;
        // The hook captures this, so a Sheet must stay where it was built. Its declared destructor
        // and the unique_ptr member rule out moving and copying it.
        hooks.joinCall = [this](const QString &conversation, const QString &title) { joined.append({conversation, title}); };
        details = std::make_unique<EventDetails>(rig.model.get(), item, hooks);
        details->show();
    }
    // The details work on a plain pointer to the rig's model, so they have to go before the rig
    // does.
    ~Sheet() { details.reset(); }

    // Searches the whole widget tree below the details and gives null when no child has both the
    // name and the type T.
    template <typename T = QWidget>
    T *part(const QString &name) const
    {
        return details->findChild<T *>(name);
    }
    // Asks whether the part would be visible if the details were, so the answer does not depend on
    // the window itself being shown. A part that does not exist counts as not shown.
    bool shows(const QString &name) const
    {
        const QWidget *widget = part(name);
        return widget && widget->isVisibleTo(details.get());
    }
    // The sections of the details, top to bottom.
    QStringList sections() const
    {
        QStringList names;
        const QLayout *rows = part(QStringLiteral("details"))->layout();
        // Layout items that are spacers or nested layouts have no widget and are skipped. Hidden
        // widgets are still listed, so a section that does not apply must be left out of the
        // layout and not just hidden.
        for (int i = 0; i < rows->count(); ++i)
            if (const QWidget *widget = rows->itemAt(i)->widget())
                names.append(widget->objectName());
        return names;
    }
    // There is no null check, so the label must exist. Use shows first where that is in doubt.
    QString text(const QString &name) const { return part<QLabel>(name)->text(); }
    void click(const QString &name) const
    {
        QAbstractButton *button = part<QAbstractButton>(name);
        // A disabled button would ignore click() silently, so its state is checked first. A
        // failure here returns only from this helper: the test is marked as failed but carries on
        // with its next line.
        QVERIFY2(button && button->isVisibleTo(details.get()) && button->isEnabled(), qPrintable(name));
        button->click();
    }
    // Tells what the model holds, which is separate from whether the details window is visible.
    // Tests of closing check both.
    bool sheetOpen() const { return rig.model->sheet().has_value(); }

    // Members are destroyed in reverse order, so the rig, declared first, outlives everything that
    // uses it.
    CalendarRig rig;
    CalendarItem item;
    // Collects the conversation id and title of each call the sheet asks to join, in place of
    // starting a call.
    QList<std::pair<QString, QString>> joined;
    std::unique_ptr<EventDetails> details;
};

// 10:20 on the rig's clock; events start later that day unless a test says otherwise.
CalendarEvent meeting(const QString &id = QStringLiteral("m1"))
{
    CalendarEvent event = makeEvent(id, local(5, 15, 14), local(5, 15, 15));
    event.title = QStringLiteral("Design review");
    return event;
}

// The same meeting seen by a guest: Bo organizes it and the user has not answered yet. This is
// what brings up the answer buttons in place of edit and delete.
CalendarEvent invitation(const QString &id = QStringLiteral("i1"))
{
    CalendarEvent event = meeting(id);
    event.isOrganizer = false;
    event.organizer = {QStringLiteral("u-bo"), QStringLiteral("Bo")};
    event.myResponse = QStringLiteral("needs_action");
    return event;
}

// Gives an event a recurrence, which switches the wording to the series form, such as "Edit
// series" in place of "Edit".
const CalendarRecurrence weekly {QStringLiteral("weekly"), 1, {1, 3}, QStringLiteral("2024-06-30T22:00:00.000Z")};

QStringList hrefs(const QString &html)
{
    // Matches only anchors whose sole attribute is a double-quoted href. Markup that was escaped,
    // with &lt; in place of the bracket, does not match, so text that merely looks like a link is
    // not counted.
    static const QRegularExpression anchor(QStringLiteral("<a href=\"([^\"]*)\">"));
    QStringList found;
    for (const QRegularExpressionMatch &match : anchor.globalMatch(html))
        found.append(match.captured(1));
    return found;
}

// Lets Qt parse the markup and returns what a reader would see, with tags dropped and entities
// decoded, so &amp;lt; comes back as &lt;.
QString plainOf(const QString &html)
{
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

} // namespace

class TestEventDetails : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sectionsFollowTheEvent_data()
    {
        QTest::addColumn<CalendarEvent>("event");
        QTest::addColumn<QStringList>("sections");

        QTest::newRow("bare") << meeting() << QStringList {"when", "people"};

        CalendarEvent rich = meeting();
        rich.recurrence = weekly;
        rich.callConversationId = QStringLiteral("c-1");
        // The event has both a call and a web link. The call decides the label of the join button,
        // "Join call", while the link still gets its own row.
        rich.meetingUrl = QStringLiteral("https://meet.example.com/abc");
        rich.location = QStringLiteral("Room 4");
        rich.reminders = {0, 60};
        rich.description = QStringLiteral("Agenda at https://wiki.example.com/agenda.");
        QTest::newRow("everything")
            << rich
            << QStringList {"join", "when", "repeats", "videoLink", "location", "reminders", "description", "people"};

        CalendarEvent call = meeting();
        call.callConversationId = QStringLiteral("c-1");
        call.reminders = {15};
        QTest::newRow("call without a link") << call << QStringList {"join", "when", "reminders", "people"};

        CalendarEvent linkInLocation = meeting();
        // A web link found in the location serves as the meeting link too, so it adds the join and
        // videoLink sections while the location row stays.
        linkInLocation.location = QStringLiteral("https://meet.example.com/room");
        QTest::newRow("link in the location") << linkInLocation
                                              << QStringList {"join", "when", "videoLink", "location", "people"};

        // A meeting field that is no web link gives no join section.
        CalendarEvent badLink = meeting();
        badLink.meetingUrl = QStringLiteral("ftp://files.example.com/x");
        badLink.description = QStringLiteral("Notes");
        QTest::newRow("no web link") << badLink << QStringList {"when", "description", "people"};
    }
    void sectionsFollowTheEvent()
    {
        QFETCH(CalendarEvent, event);
        QFETCH(QStringList, sections);
        Sheet sheet(event);
        // Compares the complete list in order, so a section too many fails just as a missing one
        // does.
        QCOMPARE(sheet.sections(), sections);
        QCOMPARE(sheet.text(QStringLiteral("title")), event.title);
        for (const QString &name : sections) {
            const QWidget *section = sheet.part(name);
            QVERIFY2(section->isVisibleTo(sheet.details.get()), qPrintable(name));
        }
        if (sections.contains(QLatin1String("join")))
            QCOMPARE(sheet.part<QPushButton>(QStringLiteral("joinButton"))->text(),
                     event.callConversationId ? QStringLiteral("Join call") : QStringLiteral("Join video call"));
    }

    void rowsShowTheirTexts()
    {
        CalendarEvent event = meeting();
        // The times are deliberately unsorted: the row keeps the order of the event and words 0 as
        // "When it starts".
        event.reminders = {15, 0, 45};
        // The angle brackets must come through unchanged, neither escaped nor dropped as markup.
        event.location = QStringLiteral("Room <4>");
        event.meetingUrl = QStringLiteral("https://meet.example.com/abc");
        Sheet sheet(event);
        const QWidget *reminders = sheet.part(QStringLiteral("reminders"));
        // The row also holds a label for its symbol, so the text is taken from the last label in
        // it.
        QCOMPARE(reminders->findChildren<QLabel *>().last()->text(),
                 QStringLiteral("15 minutes before, When it starts, 45 minutes before"));
        QCOMPARE(sheet.part(QStringLiteral("location"))->findChildren<QLabel *>().last()->text(), QStringLiteral("Room <4>"));
        QCOMPARE(sheet.text(QStringLiteral("whenText")), CalendarText::when(sheet.item, sheet.rig.model->math()));
        QCOMPARE(hrefs(sheet.text(QStringLiteral("videoLinkText"))), QStringList {"https://meet.example.com/abc"});
        QCOMPARE(sheet.part(QStringLiteral("when"))->findChild<QLabel *>(QStringLiteral("symbol"))->accessibleName(),
                 QStringLiteral("When"));
    }

    void onlyTheOrganizerEditsAndDeletes_data()
    {
        QTest::addColumn<bool>("organizer");
        QTest::addColumn<bool>("series");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("remove");
        QTest::addColumn<QString>("prompt");
        // An empty string marks a column that the row does not use: guests have no edit or delete
        // text, and organizers have no prompt.
        QTest::newRow("organizer, single") << true << false << "Edit" << "Delete" << QString();
        QTest::newRow("organizer, series") << true << true << "Edit series" << "Delete series" << QString();
        QTest::newRow("guest, single") << false << false << QString() << QString() << "Going?";
        QTest::newRow("guest, series") << false << true << QString() << QString() << "Going? (every occurrence)";
    }
    void onlyTheOrganizerEditsAndDeletes()
    {
        QFETCH(bool, organizer);
        QFETCH(bool, series);
        QFETCH(QString, edit);
        QFETCH(QString, remove);
        QFETCH(QString, prompt);
        CalendarEvent event = organizer ? meeting() : invitation();
        if (series)
            event.recurrence = weekly;
        Sheet sheet(event);
        QCOMPARE(sheet.shows(QStringLiteral("edit")), organizer);
        QCOMPARE(sheet.shows(QStringLiteral("delete")), organizer);
        QCOMPARE(sheet.shows(QStringLiteral("answers")), !organizer);
        // Copying, downloading and duplicating do not change the original event, so guests are
        // offered them as well.
        for (const QString &open : {QStringLiteral("copy"), QStringLiteral("download"), QStringLiteral("duplicate")})
            QVERIFY(sheet.shows(open));
        if (organizer) {
            // The series wording is carried by the tool tip. For delete, the accessible name must
            // say the same, so a screen reader also tells a series from a single event.
            QCOMPARE(sheet.part(QStringLiteral("edit"))->toolTip(), edit);
            QCOMPARE(sheet.part(QStringLiteral("delete"))->toolTip(), remove);
            QCOMPARE(sheet.part(QStringLiteral("delete"))->accessibleName(), remove);
        } else {
            QCOMPARE(sheet.text(QStringLiteral("prompt")), prompt);
            QStringList labels;
            // The buttons are named after the value sent to the server, not after their label:
            // "answer-tentative" is the one that reads "Maybe".
            for (const char *value : {"accepted", "tentative", "declined"})
                labels.append(sheet.part<QPushButton>(QStringLiteral("answer-") + value)->text());
            QCOMPARE(labels, (QStringList {"Yes", "Maybe", "No"}));
        }
    }

    void editingAndDuplicatingHandOverToTheEditor()
    {
        CalendarEvent event = meeting();
        event.recurrence = weekly;
        Sheet sheet(event);
        sheet.click(QStringLiteral("edit"));
        // The model has one sheet at a time, and it now holds an editor. That replacement is also
        // why the details are expected to be gone below.
        QVERIFY(sheet.rig.model->sheet()->editor());
        QCOMPARE(sheet.rig.model->sheet()->editor()->label, QStringLiteral("Edit series"));
        QCOMPARE(sheet.rig.model->sheet()->editor()->event, event);
        QVERIFY(!sheet.details->isVisible());

        Sheet other(invitation());
        other.click(QStringLiteral("duplicate"));
        QCOMPARE(other.rig.model->sheet()->editor()->label, QStringLiteral("Duplicate event"));
        // Editing passes the original event along, while duplicating leaves it empty, so the
        // editor is not tied to the invitation it was copied from.
        QVERIFY(!other.rig.model->sheet()->editor()->event);
        QVERIFY(!other.details->isVisible());
    }

    void answeringSendsTheChoiceAndMovesTheMark()
    {
        CalendarEvent event = invitation();
        event.recurrence = weekly;
        // The second occurrence of the series.
        Sheet sheet(event, local(5, 22, 14), local(5, 22, 15));
        QVERIFY(!sheet.part<QPushButton>(QStringLiteral("answer-tentative"))->isChecked());
        // The server replies with the whole event, so the reply is the invitation with only the
        // answer changed.
        CalendarEvent answered = event;
        answered.myResponse = QStringLiteral("tentative");
        sheet.rig.on(QStringLiteral("POST /calendar/events/i1/response"), data(JSON::write(answered)));
        // Holds the answer in the transport until release is called, which gives the test time to
        // look at the sheet while the request is in flight.
        sheet.rig.transport->hold = [](const HTTPRequest &request) { return request.method == "POST"; };

        sheet.click(QStringLiteral("answer-tentative"));
        // The request leaves through the event loop and not within the click, so its arrival has
        // to be awaited.
        QTRY_COMPARE(sheet.rig.count(QStringLiteral("POST /calendar/events/i1/response")), 1);
        QCOMPARE(sheet.rig.bodyOf(QStringLiteral("POST /calendar/events/i1/response")),
                 (QJsonObject {{QStringLiteral("response"), QStringLiteral("tentative")}}));
        // In flight: no second answer, and the mark stays on what the server last said.
        for (const char *value : {"accepted", "tentative", "declined"}) {
            // A checkable button toggles itself when clicked, so the sheet has to undo that until
            // the server confirms. The event still says needs_action, so none of the three may be
            // marked.
            QVERIFY(!sheet.part(QStringLiteral("answer-") + value)->isEnabled());
            QVERIFY(!sheet.part<QPushButton>(QStringLiteral("answer-") + value)->isChecked());
        }

        // The hold is lifted before the release, so that later requests pass straight through.
        sheet.rig.transport->hold = {};
        sheet.rig.transport->release();
        QTRY_VERIFY(sheet.part(QStringLiteral("answer-tentative"))->isEnabled());
        QVERIFY(sheet.part<QPushButton>(QStringLiteral("answer-tentative"))->isChecked());
        // The chosen state is also kept as a dynamic property beside the checked state, and the
        // two must agree.
        QVERIFY(sheet.part(QStringLiteral("answer-tentative"))->property("selected").toBool());
        QVERIFY(!sheet.part<QPushButton>(QStringLiteral("answer-accepted"))->isChecked());
        QVERIFY(sheet.details->isVisible());
        QVERIFY(!sheet.shows(QStringLiteral("problem")));
        // The occurrence that was opened, not the series' first.
        QCOMPARE(sheet.rig.model->open()->start, local(5, 22, 14));
    }

    void aFailedAnswerShowsItsText()
    {
        Sheet sheet(invitation());
        // The body carries both a code and a message, and the message is what the sheet is
        // expected to show.
        sheet.rig.fail(QStringLiteral("POST /calendar/events/i1/response"), 409,
                       R"({"error":{"code":"CLOSED","message":"Answers are closed for this event."}})");
        sheet.click(QStringLiteral("answer-declined"));
        QTRY_VERIFY(sheet.shows(QStringLiteral("problem")));
        QCOMPARE(sheet.part<ErrorText>(QStringLiteral("problem"))->text(), QStringLiteral("Answers are closed for this event."));
        // The failed choice leaves no mark behind and the button can be used again, so the user
        // can simply retry.
        QVERIFY(!sheet.part<QPushButton>(QStringLiteral("answer-declined"))->isChecked());
        QVERIFY(sheet.part(QStringLiteral("answer-declined"))->isEnabled());
        QVERIFY(sheet.details->isVisible());

        // The next answer replaces the text, here with none.
        CalendarEvent answered = invitation();
        answered.myResponse = QStringLiteral("accepted");
        // Takes the place of the failing reply registered for the same route above.
        sheet.rig.on(QStringLiteral("POST /calendar/events/i1/response"), data(JSON::write(answered)));
        sheet.click(QStringLiteral("answer-accepted"));
        QTRY_VERIFY(!sheet.shows(QStringLiteral("problem")));
        QVERIFY(sheet.part<QPushButton>(QStringLiteral("answer-accepted"))->isChecked());
    }

    void deletingAsksFirstThenDeletesAndCloses()
    {
        // The slash in the id tests the path encoding: it must be sent as s%2F1, since a bare
        // slash would split the id into two path segments.
        CalendarEvent event = meeting(QStringLiteral("s/1"));
        event.recurrence = weekly;
        Sheet sheet(event, local(5, 22, 14), local(5, 22, 15));
        sheet.rig.on(QStringLiteral("DELETE /calendar/events/s%2F1"), data(QJsonValue()));
        QVERIFY(!sheet.shows(QStringLiteral("deleteConfirm")));

        sheet.click(QStringLiteral("delete"));
        QVERIFY(sheet.shows(QStringLiteral("deleteConfirm")));
        QCOMPARE(sheet.text(QStringLiteral("deleteText")),
                 QStringLiteral("Delete every occurrence of this series from everyone\u2019s calendar?"));
        sheet.click(QStringLiteral("cancelDelete"));
        QVERIFY(!sheet.shows(QStringLiteral("deleteConfirm")));
        // Runs the event loop for a moment. Requests are sent from there, so without the wait a
        // DELETE sent by mistake would not be counted yet and the zero would prove nothing.
        QTest::qWait(20);
        QCOMPARE(sheet.rig.count(QStringLiteral("DELETE /calendar/events/s%2F1")), 0);

        sheet.click(QStringLiteral("delete"));
        sheet.click(QStringLiteral("confirmDelete"));
        // Checked right after the click, before the event loop runs: the button has to be off at
        // once so that a second click cannot send a second DELETE.
        QVERIFY(!sheet.part(QStringLiteral("confirmDelete"))->isEnabled());
        QTRY_VERIFY(!sheet.details->isVisible());
        QCOMPARE(sheet.rig.count(QStringLiteral("DELETE /calendar/events/s%2F1")), 1);
        // Closing the window is not enough: the model's sheet must be cleared too, or it would go
        // on pointing at a deleted event.
        QVERIFY(!sheet.sheetOpen());
    }

    void aFailedDeleteKeepsTheSheet()
    {
        Sheet sheet(meeting());
        sheet.rig.fail(QStringLiteral("DELETE /calendar/events/m1"), 403,
                       R"({"error":{"code":"FORBIDDEN","message":"Only the organizer can delete this event."}})");
        sheet.click(QStringLiteral("delete"));
        QCOMPARE(sheet.text(QStringLiteral("deleteText")), QStringLiteral("Delete this event from everyone\u2019s calendar?"));
        sheet.click(QStringLiteral("confirmDelete"));
        QTRY_VERIFY(sheet.shows(QStringLiteral("problem")));
        QCOMPARE(sheet.part<ErrorText>(QStringLiteral("problem"))->text(), QStringLiteral("Only the organizer can delete this event."));
        QVERIFY(sheet.details->isVisible());
        QVERIFY(sheet.sheetOpen());
        // After a failure the confirmation stays open with its button enabled, so the deletion can
        // be tried again without starting over.
        QVERIFY(sheet.shows(QStringLiteral("deleteConfirm")));
        QVERIFY(sheet.part(QStringLiteral("confirmDelete"))->isEnabled());
    }

    void joiningACallLeavesTheSheetForTheCall_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("hint");
        // The meeting runs 14:00 to 15:00: 20 minutes early, and after its end.
        QTest::newRow("starts later") << local(5, 15, 13, 40) << "Starts later.";
        // The end time itself already counts as ended. The other row, at 13:40, lies ten minutes
        // before the join window opens at 13:50.
        QTest::newRow("ended") << local(5, 15, 15) << "This occurrence has ended.";
    }
    void joiningACallLeavesTheSheetForTheCall()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, hint);
        CalendarEvent event = meeting();
        event.callConversationId = QStringLiteral("conv/9");
        Sheet sheet(event);
        // The clock is set after the sheet is shown, so the hint and the button must follow the
        // model and not just the time of opening.
        sheet.rig.model->setNow(now);
        QCOMPARE(sheet.text(QStringLiteral("joinHint")), hint);
        QVERIFY(sheet.shows(QStringLiteral("joinHint")));
        QVERIFY(!sheet.part(QStringLiteral("joinButton"))->property("joinable").toBool());
        // Grey, but never disabled.
        sheet.click(QStringLiteral("joinButton"));
        // The hook gets the id as it is, with its slash, because it is not part of a request path
        // here. The title comes from the event.
        QCOMPARE(sheet.joined, (QList<std::pair<QString, QString>> {{"conv/9", "Design review"}}));
        QVERIFY(!sheet.details->isVisible());
        QVERIFY(!sheet.sheetOpen());
    }

    void joinOpensDuringTheMeeting()
    {
        CalendarEvent event = meeting();
        event.callConversationId = QStringLiteral("c-1");
        Sheet sheet(event);
        // Exactly ten minutes before the 14:00 start, the first moment at which joining is open.
        // The hint disappears with it.
        sheet.rig.model->setNow(local(5, 15, 13, 50));
        QVERIFY(sheet.part(QStringLiteral("joinButton"))->property("joinable").toBool());
        QVERIFY(!sheet.shows(QStringLiteral("joinHint")));
        // The clock moves on to the end.
        sheet.rig.model->setNow(local(5, 15, 15));
        QVERIFY(!sheet.part(QStringLiteral("joinButton"))->property("joinable").toBool());
        QCOMPARE(sheet.text(QStringLiteral("joinHint")), QStringLiteral("This occurrence has ended."));
    }

    void aMeetingLinkOpensInTheBrowser()
    {
        // Declared before the sheet, so it is destroyed after it and catches whatever the sheet
        // opens during its life.
        LinkCatcher catcher;
        CalendarEvent event = meeting();
        // The link sits inside other text and is followed by a full stop, which must not become
        // part of the address that is opened.
        event.location = QStringLiteral("Online: https://meet.example.com/room-7.");
        Sheet sheet(event);
        QCOMPARE(sheet.part<QPushButton>(QStringLiteral("joinButton"))->text(), QStringLiteral("Join video call"));
        sheet.click(QStringLiteral("joinButton"));
        QCOMPARE(catcher.opened, (QList<QUrl> {QUrl(QStringLiteral("https://meet.example.com/room-7"))}));
        // A web link goes to the browser and leaves the sheet open, unlike a call, which closes
        // the sheet and goes through the hook.
        QVERIFY(sheet.joined.isEmpty());
        QVERIFY(sheet.details->isVisible());
        QVERIFY(sheet.sheetOpen());
    }

    void onlyWebLinksLeaveTheSheet()
    {
        LinkCatcher catcher;
        CalendarEvent event = meeting();
        event.description = QStringLiteral("See https://wiki.example.com/a");
        Sheet sheet(event);
        // The signal is sent from the label directly, as a click on a link would do. This reaches
        // the sheet's own check with addresses that the description would never have turned into
        // links.
        QLabel *description = sheet.part<QLabel>(QStringLiteral("descriptionText"));
        // Whatever a link claims, only http and https with a host are handed on.
        for (const char *link : {"file:///etc/passwd", "javascript:alert(1)", "https://", "https://wiki.example.com/a"})
            Q_EMIT description->linkActivated(QString::fromLatin1(link));
        QCOMPARE(catcher.opened, (QList<QUrl> {QUrl(QStringLiteral("https://wiki.example.com/a"))}));
    }

    void descriptionLinksOnlyTheWeb_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("links");
        QTest::newRow("end of a sentence") << "Notes: https://wiki.example.com/a." << QStringList {"https://wiki.example.com/a"};
        // The closing parenthesis ends the first link and the "?!" is cut from the second. The
        // expected address also shows scheme and host in lower case, although the text was typed
        // in capitals.
        QTest::newRow("in parentheses and with ?!") << "(see http://x.example.com/p) or HTTPS://Y.example.com?!"
                                                    << QStringList {"http://x.example.com/p", "https://y.example.com"};
        QTest::newRow("other schemes") << "ftp://files.example.com/a mailto:a@example.com javascript:alert(1) file:///etc/passwd"
                                       << QStringList {};
        QTest::newRow("no host") << "http:// and https:///path" << QStringList {};
        // The markup must be shown as typed. Even &amp; has to appear as those five characters, so
        // its ampersand is escaped once more in the HTML.
        QTest::newRow("markup stays text") << "<a href=\"javascript:alert(1)\">x</a> <b>bold</b> &amp;" << QStringList {};
        QTest::newRow("quotes end a link") << "Go to \"https://q.example.com/x\" & back"
                                           << QStringList {"https://q.example.com/x"};
    }
    void descriptionLinksOnlyTheWeb()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, links);
        CalendarEvent event = meeting();
        event.description = text;
        Sheet sheet(event);
        const QString html = sheet.text(QStringLiteral("descriptionText"));
        QCOMPARE(hrefs(html), links);
        // The text reads exactly as written.
        QCOMPARE(plainOf(html), text);
    }

    void peopleAreCountedAndListed()
    {
        CalendarEvent event = invitation();
        // One attendee for each case: Bo is also the organizer of the invitation, and Ed gives an
        // answer outside the known set.
        event.attendees = {attendee("u-bo", "Bo", "accepted"), attendee("u-cy", "Cy", "declined"),
                           attendee("u-ada", "Ada", "needs_action"), attendee("u-di", "Di", "accepted"),
                           attendee("u-ed", "Ed", "maybe-later")};
        Sheet sheet(event);
        QCOMPARE(sheet.text(QStringLiteral("peopleCount")), QStringLiteral("5 people"));
        // Bo and Di make the 2 going. No one is tentative, so that part is left out instead of
        // showing a zero, and Ed is in none of the groups: the summary covers four of the five
        // people.
        QCOMPARE(sheet.text(QStringLiteral("peopleSummary")),
                 QStringLiteral("  2 going \u00B7 1 declined \u00B7 1 no reply"));
        QStringList lines;
        // Turns each row into name, symbol and answer with bars between them, so one comparison
        // covers the order and all three parts.
        for (const QWidget *line : sheet.part(QStringLiteral("people"))->findChildren<QWidget *>(QStringLiteral("attendee")))
            lines.append(line->findChild<QLabel *>(QStringLiteral("name"))->text() + QLatin1Char('|')
                         + line->findChild<QLabel *>(QStringLiteral("symbol"))->property("symbol").toString() + QLatin1Char('|')
                         + line->findChild<QLabel *>(QStringLiteral("answer"))->text());
        // Bo reads "Organizer" in place of "Going", yet keeps the symbol of an accepted answer.
        // Ed's unknown answer gets the plain circle and an empty text.
        QCOMPARE(lines, (QStringList {"Bo|checkmark.circle.fill|Organizer", "Cy|xmark|Declined", "Ada|circle|No reply",
                                      "Di|checkmark.circle.fill|Going", "Ed|circle|"}));
    }

    void peopleHeadingCounts_data()
    {
        QTest::addColumn<QList<CalendarAttendee>>("attendees");
        QTest::addColumn<QString>("count");
        QTest::newRow("nobody") << QList<CalendarAttendee> {} << "0 people";
        QTest::newRow("one") << QList<CalendarAttendee> {attendee("u-bo", "Bo", "tentative")} << "1 person";
        QTest::newRow("two") << QList<CalendarAttendee> {attendee("u-bo", "Bo", "tentative"), attendee("u-cy", "Cy", "x")}
                             << "2 people";
    }
    void peopleHeadingCounts()
    {
        QFETCH(QList<CalendarAttendee>, attendees);
        QFETCH(QString, count);
        CalendarEvent event = meeting();
        event.attendees = attendees;
        Sheet sheet(event);
        QCOMPARE(sheet.text(QStringLiteral("peopleCount")), count);
        // The two leading spaces set the summary apart from the count before it, and they remain
        // when there is nothing to sum up.
        QVERIFY(sheet.text(QStringLiteral("peopleSummary")).startsWith(QLatin1String("  ")));
        if (attendees.isEmpty())
            QCOMPARE(sheet.text(QStringLiteral("peopleSummary")), QStringLiteral("  "));
        QCOMPARE(sheet.part(QStringLiteral("people"))->findChildren<QWidget *>(QStringLiteral("attendee")).size(),
                 attendees.size());
    }

    void copyPutsTheSummaryOnTheClipboard()
    {
        CalendarEvent event = meeting();
        event.location = QStringLiteral("Room 4");
        // Opens the occurrence on 22 May, and the expected text is built from that item, so
        // copying the series' first date would fail.
        Sheet sheet(event, local(5, 22, 14), local(5, 22, 15));
        // Puts known text on the clipboard first, so that an equal text left over from elsewhere
        // cannot make the comparison pass.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        sheet.click(QStringLiteral("copy"));
        QCOMPARE(QGuiApplication::clipboard()->text(), CalendarText::details(sheet.item, sheet.rig.model->math()));
        QCOMPARE(sheet.part(QStringLiteral("copy"))->toolTip(), QStringLiteral("Copied"));
        QCOMPARE(sheet.part(QStringLiteral("copy"))->property("symbol").toString(), QStringLiteral("checkmark"));
        // The button goes back to its normal text by itself after a while, so the test allows
        // three seconds for it. The "Copied" state is checked right after the click, before that
        // can happen.
        QTRY_COMPARE_WITH_TIMEOUT(sheet.part(QStringLiteral("copy"))->toolTip(), QStringLiteral("Copy details"), 3000);
        QCOMPARE(sheet.part(QStringLiteral("copy"))->property("symbol").toString(), QStringLiteral("doc.on.clipboard"));
    }

    void downloadExportsTheEventOnce()
    {
        QTemporaryDir folder;
        // The dialogs are shared by the whole process, so the current set is kept here and put
        // back at the end. Only the save dialog is replaced in the copy.
        const SuiteFiles::Dialogs before = SuiteFiles::dialogs();
        SuiteFiles::Dialogs dialogs = before;
        QString proposed;
        // Answers at once with a path in the temporary folder, so no window blocks the test. It
        // captures local variables by reference and so must not be called after this function
        // ends.
        dialogs.chooseSaveLocation = [&](QWidget *, const QString &name) -> std::optional<QString> {
            proposed = name;
            return folder.filePath(name);
        };
        SuiteFiles::setDialogs(dialogs);
        Sheet sheet(meeting());
        sheet.rig.serve(QStringLiteral("GET /calendar/events/m1/ics"),
                        [](const HTTPRequest &) { return FakeTransport::reply(200, "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n"); });
        // Holds only the export request, recognised by the end of its path, and lets other
        // requests through.
        sheet.rig.transport->hold = [](const HTTPRequest &request) { return request.url.path().endsWith(QLatin1String("/ics")); };
        sheet.click(QStringLiteral("download"));
        // The place to save is asked for within the click itself, before the request is made, so
        // the name is already known here. It is built from the event's title.
        QCOMPARE(proposed, QStringLiteral("Design review.ics"));
        QTRY_COMPARE(sheet.rig.transport->held(), 1);
        // The button stays off while the export is in flight, so a second click cannot start
        // another one.
        QVERIFY(!sheet.part(QStringLiteral("download"))->isEnabled());
        sheet.rig.transport->hold = {};
        sheet.rig.transport->release();
        // Once the button is back the file has to be there, since the next line looks for it
        // without waiting.
        QTRY_VERIFY(sheet.part(QStringLiteral("download"))->isEnabled());
        QVERIFY(QFile::exists(folder.filePath(proposed)));
        QVERIFY(sheet.details->isVisible());
        SuiteFiles::setDialogs(before);
    }

    void closeAndEscapeDismiss()
    {
        Sheet sheet(meeting());
        sheet.click(QStringLiteral("close"));
        QVERIFY(!sheet.details->isVisible());
        QVERIFY(!sheet.sheetOpen());

        Sheet other(meeting());
        // The key is sent to the details widget itself, so no particular button or field has to be
        // focused.
        QTest::keyClick(other.details.get(), Qt::Key_Escape);
        QVERIFY(!other.details->isVisible());
        QVERIFY(!other.sheetOpen());
    }

    void anotherSheetLeavesTheModelAlone()
    {
        // When the model moves on to another event, this sheet closes without clearing it.
        Sheet sheet(meeting());
        const CalendarEvent next = meeting(QStringLiteral("m2"));
        // This replaces the open item from outside, as if the user had picked another event while
        // the sheet was showing.
        sheet.rig.model->setOpen(CalendarItem {next, next.start, next.end});
        QVERIFY(!sheet.details->isVisible());
        // Closing by button or Escape clears the model's sheet. Doing the same here would throw
        // away the event that has just been opened, so this close must leave the model as it is.
        QCOMPARE(sheet.rig.model->open()->event.id, QStringLiteral("m2"));
    }
};

// As LinkCatcher and the test class both use Q_OBJECT in this .cpp, the moc output has to be
// included at the end.
IVRA_TEST(TestEventDetails)
#include "tst_eventdetails.moc"
