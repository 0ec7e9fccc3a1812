/*
 * Drives a CalendarModel through a CalendarRig, whose transport records requests and gives canned
 * replies, so no server is needed. A test sets replies, calls the model, and then checks the state
 * it exposes and the requests it sent. Calls that return a task are run to their end with
 * awaitTask; go() returns nothing to wait for, so its load is awaited with QTRY checks. Much of
 * the state meets in the model's single sheet, which holds either an event's details or an editor,
 * and several tests follow what opens, keeps or closes it.
 */
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "CalendarRig.h"
#include "support/TestMain.h"
#include "viewkit/SuiteFiles.h"

// Tests that need a model make their own rig, so replies, request counts and the clock start
// afresh. Only the export test changes something shared, the file dialogs, and it puts them back.
class TestCalendarModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Building the model sends no request; loading waits for a call such as go().
    void startsOnTodaysMonthWithNothingLoaded()
    {
        CalendarRig rig;
        const CalendarModel &model = *rig.model;
        QCOMPARE(model.view(), CalendarViewKind::month);
        // The cursor is the midnight that begins today, while now() keeps the time of day.
        QCOMPARE(model.cursor(), local(5, 15));
        QVERIFY(model.items().isEmpty());
        QVERIFY(!model.loading() && !model.error() && !model.sheet() && !model.people());
        QCOMPARE(model.now(), rig.now);
        QCOMPARE(rig.transport->requests.size(), 0);
    }

    // A range is half-open: "to" is the midnight after the last day shown.
    void rangeIsWholeDays_data()
    {
        QTest::addColumn<CalendarViewKind>("view");
        QTest::addColumn<QDateTime>("cursor");
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        // The cursor's time of day has no influence on the range.
        QTest::newRow("day") << CalendarViewKind::day << local(5, 15, 13) << local(5, 15) << local(5, 16);
        QTest::newRow("week from a Sunday") << CalendarViewKind::week << local(5, 19) << local(5, 13) << local(5, 20);
        // Clocks go forward on 31 March, so this week has 167 hours. Adding 7 * 24 hours to its
        // start would end it at 01:00 on 1 April instead of midnight.
        QTest::newRow("week over the spring change")
            << CalendarViewKind::week << local(3, 31) << local(3, 25) << local(4, 1);
        // 1 May is a Wednesday, so the grid opens on Monday 29 April. It always spans six weeks
        // here: 42 days later is 10 June.
        QTest::newRow("month") << CalendarViewKind::month << local(5, 15) << local(4, 29) << local(6, 10);
        // July 2024 begins on a Monday: the grid starts on the first itself.
        QTest::newRow("month that begins on a Monday")
            << CalendarViewKind::month << local(7, 20) << local(7, 1) << local(8, 12);
    }
    void rangeIsWholeDays()
    {
        QFETCH(CalendarViewKind, view);
        QFETCH(QDateTime, cursor);
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        CalendarRig rig;
        rig.model->go(view, cursor);
        QCOMPARE(rig.model->range(), std::make_pair(from, to));
        // go() only starts the load, so the request may appear a little later.
        QTRY_COMPARE(rig.count(QStringLiteral("GET /calendar/events")), 1);
        // The query must carry the same two bounds as range(), written in UTC.
        const QUrlQuery query(rig.transport->requests.last().url);
        QCOMPARE(query.queryItemValue(QStringLiteral("from"), QUrl::FullyDecoded), JSON::writeDate(from));
        QCOMPARE(query.queryItemValue(QStringLiteral("to"), QUrl::FullyDecoded), JSON::writeDate(to));
        QVERIFY(query.queryItemValue(QStringLiteral("to"), QUrl::FullyDecoded).endsWith(QLatin1String(".000Z")));
    }

    void moveStepsByThePeriod_data()
    {
        QTest::addColumn<CalendarViewKind>("view");
        QTest::addColumn<QDateTime>("cursor");
        QTest::addColumn<int>("step");
        QTest::addColumn<QDateTime>("expected");
        QTest::newRow("day back") << CalendarViewKind::day << local(5, 1) << -1 << local(4, 30);
        // The step crosses 27 October, a day of 25 hours. Seven times 24 hours would land at 23:00
        // on 30 October.
        QTest::newRow("week over the autumn change")
            << CalendarViewKind::week << local(10, 24) << 1 << local(10, 31);
        // A month step lands on the first of the target month, so 31 January leads to 1 February
        // and no 31 February can arise.
        QTest::newRow("month from the 31st") << CalendarViewKind::month << local(1, 31) << 1 << local(2, 1);
        // Both the day and the time of the cursor are dropped: 15 May at 08:00 goes back to 1
        // March at midnight.
        QTest::newRow("two months back") << CalendarViewKind::month << local(5, 15, 8) << -2 << local(3, 1);
    }
    void moveStepsByThePeriod()
    {
        QFETCH(CalendarViewKind, view);
        QFETCH(QDateTime, cursor);
        QFETCH(int, step);
        QFETCH(QDateTime, expected);
        CalendarRig rig;
        rig.model->go(view, cursor);
        rig.model->move(step);
        QCOMPARE(rig.model->cursor(), expected);
        QCOMPARE(rig.model->view(), view);
    }

    // Two loads overlap and the older one is answered last; its result must change nothing.
    void onlyTheNewestLoadApplies()
    {
        CalendarRig rig;
        // The first load is held and answered after the second, with a failure.
        int loads = 0;
        // Counts only requests for the event list, as the path is tested before the increment, and
        // holds back just the first of them.
        rig.transport->hold = [&loads](const HTTPRequest &request) {
            return request.url.path().endsWith(QLatin1String("/calendar/events")) && ++loads == 1;
        };
        // The reply is chosen when a request is answered, not when it is sent, so the counter's
        // value at that moment decides between failure and success.
        rig.serve(QStringLiteral("GET /calendar/events"), [&loads](const HTTPRequest &) {
            return loads == 1 ? FakeTransport::reply(500, R"({"error":{"code":"X","message":"Old failure."}})")
                              : FakeTransport::reply(200, rangeData({makeEvent(QStringLiteral("new"), local(5, 15, 9), local(5, 15, 10))}));
        });
        rig.model->go(CalendarViewKind::week, std::nullopt);
        QTRY_COMPARE(rig.transport->held(), 1);
        // With neither a view nor a date, go() keeps both and still starts a new load.
        rig.model->go(std::nullopt, std::nullopt);
        // The first request is still held here, so loading() follows the newest load alone.
        QTRY_VERIFY(!rig.model->loading());
        QCOMPARE(rig.model->items().size(), 1);
        // Created after the second load has settled, so it records only what the late reply
        // causes.
        QSignalSpy changes(rig.model.get(), &CalendarModel::errorChanged);
        loads = 1;  // the held request now meets the failing reply
        rig.transport->release();
        // Something that must not happen offers no condition to wait for, so the late reply gets a
        // fixed moment to arrive.
        QTest::qWait(20);
        QCOMPARE(changes.size(), 0);
        QVERIFY(!rig.model->error());
        QVERIFY(!rig.model->loading());
        QCOMPARE(rig.model->items().size(), 1);
    }

    void failedLoadKeepsItemsUntilASuccess()
    {
        CalendarRig rig;
        rig.on(QStringLiteral("GET /calendar/events"), rangeData({makeEvent(QStringLiteral("a"), local(5, 15, 9), local(5, 15, 10))}));
        rig.load();
        rig.fail(QStringLiteral("GET /calendar/events"));
        rig.load();
        QCOMPARE(rig.model->error(), QStringLiteral("Refused by the server."));
        // The items of the last good load stay in place beside the error.
        QCOMPARE(rig.model->items().size(), 1);
        QVERIFY(!rig.model->loading());
        // An empty answer is a success, not a failure: it clears both the error and the old items.
        rig.on(QStringLiteral("GET /calendar/events"), rangeData({}));
        rig.load();
        QVERIFY(!rig.model->error());
        QVERIFY(rig.model->items().isEmpty());
    }

    void newEventsStartAtASensibleHour_data()
    {
        QTest::addColumn<QDateTime>("clock");
        QTest::addColumn<QDateTime>("day");
        QTest::addColumn<int>("hour");  // -1: none given
        QTest::addColumn<QDateTime>("start");
        // On a day other than today, and without a given hour, the start is 09:00.
        QTest::newRow("another day") << local(5, 15, 10, 20) << local(5, 17) << -1 << local(5, 17, 9);
        // 10:20 rounds up to the next full hour, 11:00.
        QTest::newRow("today: the next hour") << local(5, 15, 10, 20) << local(5, 15) << -1 << local(5, 15, 11);
        // The next full hour after 23:30 would belong to tomorrow, so the start is held at 23:00
        // even though that has passed.
        QTest::newRow("today late: at most 23:00") << local(5, 15, 23, 30) << local(5, 15) << -1 << local(5, 15, 23);
        // A given hour is taken as it is, though 07:00 is already over at 10:20.
        QTest::newRow("an hour given") << local(5, 15, 10, 20) << local(5, 15) << 7 << local(5, 15, 7);
        // 02:00 does not exist on 31 March in Berlin: the next time that does.
        QTest::newRow("in the spring gap") << local(5, 15) << local(3, 31) << 2 << local(3, 31, 3);
    }
    void newEventsStartAtASensibleHour()
    {
        QFETCH(QDateTime, clock);
        QFETCH(QDateTime, day);
        QFETCH(int, hour);
        QFETCH(QDateTime, start);
        CalendarRig rig(clock);
        // The -1 of the table becomes "no hour", which is what makes the model choose one itself.
        rig.model->create(day, hour < 0 ? std::nullopt : std::optional<int>(hour));
        const CalendarModel::Editing *editing = rig.model->sheet()->editor();
        QVERIFY(editing);
        QCOMPARE(editing->label, QStringLiteral("New event"));
        // An editor without an event is one for creating; edit() fills this field.
        QVERIFY(!editing->event);
        QCOMPARE(editing->draft.start, start);
        // The default length is one hour, added as elapsed seconds, so in the spring gap row 03:00
        // leads to 04:00.
        QCOMPARE(editing->draft.end, start.addSecs(3600));
        QCOMPARE(editing->draft.reminders, (QList<int> {0, 15}));
        QCOMPARE(editing->draft.interval, 1);
        QVERIFY(!editing->draft.frequency && !editing->draft.allDay && !editing->draft.call);
    }

    // The May grid contains today, so the event starts at the next hour of today. Once the view
    // shows August, the cursor's day is used instead, at 09:00.
    void newEventUsesTodayOnlyWhenInView()
    {
        CalendarRig rig;
        rig.model->newEvent();
        QCOMPARE(rig.model->sheet()->editor()->draft.start, local(5, 15, 11));
        rig.model->go(CalendarViewKind::month, local(8, 20));
        rig.model->newEvent();
        QCOMPARE(rig.model->sheet()->editor()->draft.start, local(8, 20, 9));
    }

    void editingOpensAFreshEditorEachTime()
    {
        CalendarRig rig;
        CalendarEvent series = makeEvent(QStringLiteral("s"), local(5, 15, 9), local(5, 15, 10));
        // Weekday 3 is Wednesday, the day on which 15 May 2024 falls.
        series.recurrence = CalendarRecurrence {QStringLiteral("weekly"), 1, {3}, QString()};
        // Bo organizes the series and the rig's user is Ada, so leaving out the organizer and
        // leaving out the user give different lists below.
        series.organizer = {QStringLiteral("u-bo"), QStringLiteral("Bo")};
        series.attendees = {{QStringLiteral("u-ada"), QStringLiteral("Ada"), QStringLiteral("accepted")},
                            {QStringLiteral("u-bo"), QStringLiteral("Bo"), QStringLiteral("accepted")}};
        rig.model->edit(series);
        // A copy, because the model replaces its sheet with the next editor and the two ids are
        // compared later.
        const CalendarModel::Sheet first = *rig.model->sheet();
        QCOMPARE(first.editor()->label, QStringLiteral("Edit series"));
        QCOMPARE(first.editor()->event, series);
        // Editing leaves out the organizer; duplicating leaves out the user.
        QCOMPARE(first.editor()->draft.attendeeUserIds, QStringList {QStringLiteral("u-ada")});
        QVERIFY(first.id().startsWith(QLatin1String("editor-")));
        // Uppercasing the whole id and restoring the prefix changes nothing only if the rest holds
        // no lowercase letters.
        QCOMPARE(first.id(), first.id().toUpper().replace(QStringLiteral("EDITOR-"), QStringLiteral("editor-")));
        rig.model->duplicate(series);
        QCOMPARE(rig.model->sheet()->editor()->label, QStringLiteral("Duplicate event"));
        // A duplicate carries no event, so it is edited as something new and not as a change to
        // the series.
        QVERIFY(!rig.model->sheet()->editor()->event);
        QCOMPARE(rig.model->sheet()->editor()->draft.attendeeUserIds, QStringList {QStringLiteral("u-bo")});
        // The id differs from one editor to the next even for the same event, so the two sheets
        // can be told apart.
        QVERIFY(rig.model->sheet()->id() != first.id());
        // The label depends on the recurrence alone: without it the same event is no longer called
        // a series.
        series.recurrence.reset();
        rig.model->edit(series);
        QCOMPARE(rig.model->sheet()->editor()->label, QStringLiteral("Edit event"));
    }

    void openShowsDetailsAndNoneClosesAnySheet()
    {
        CalendarRig rig;
        const CalendarItem item {makeEvent(QStringLiteral("e1"), local(5, 15, 9), local(5, 15, 10)), local(5, 15, 9), local(5, 15, 10)};
        rig.model->setOpen(item);
        QCOMPARE(rig.model->open(), item);
        // A details sheet takes its id from the item shown, unlike an editor's, which is new each
        // time.
        QCOMPARE(rig.model->sheet()->id(), QStringLiteral("details-") + item.id());
        rig.model->create(local(5, 15));
        // There is one sheet at a time, so the editor displaces the details and open() has nothing
        // to return.
        QVERIFY(!rig.model->open());
        // Clearing the open item closes the editor too, although no item was open.
        rig.model->setOpen(std::nullopt);
        QVERIFY(!rig.model->sheet());
    }

    void peopleLoadOnceAndRetryAfterAFailure()
    {
        CalendarRig rig;
        rig.fail(QStringLiteral("GET /calendar/people"));
        TestSupport::awaitTask(rig.model->loadPeople());
        QCOMPARE(rig.model->peopleError(), QStringLiteral("Refused by the server."));
        // After a failure the list stays unset rather than empty; that difference lets the next
        // call try again.
        QVERIFY(!rig.model->people());
        rig.on(QStringLiteral("GET /calendar/people"),
               data(QJsonArray {QJsonObject {{QStringLiteral("userId"), QStringLiteral("u-bo")}, {QStringLiteral("name"), QStringLiteral("Bo")}}}));
        TestSupport::awaitTask(rig.model->loadPeople());
        QCOMPARE(rig.model->people(), (QList<CalendarPerson> {{QStringLiteral("u-bo"), QStringLiteral("Bo")}}));
        // The earlier failure's text goes with the success.
        QVERIFY(!rig.model->peopleError());
        TestSupport::awaitTask(rig.model->loadPeople());
        // Two requests for three calls: the failed one and the successful one. The third call
        // finds the list already loaded.
        QCOMPARE(rig.count(QStringLiteral("GET /calendar/people")), 2);
    }

    void savingCreatesOrUpdatesAndMovesToTheEvent()
    {
        CalendarRig rig;
        // The slash in the id is there to test the path: unescaped, it would split the id into two
        // segments.
        CalendarEvent saved = makeEvent(QStringLiteral("team/1"), local(6, 3, 9), local(6, 3, 10));
        rig.on(QStringLiteral("POST /calendar/events"), data(JSON::write(saved)));
        rig.on(QStringLiteral("PATCH /calendar/events/team%2F1"), data(JSON::write(saved)));
        rig.model->create(local(6, 3));
        const CalendarDraft draft = rig.model->sheet()->editor()->draft;
        // Without an event save() posts a new one; with an event, as further down, it patches that
        // one.
        QCOMPARE(TestSupport::awaitTask(rig.model->save(draft, std::nullopt)), std::nullopt);
        QVERIFY(!rig.model->sheet());
        QCOMPARE(rig.model->cursor(), local(6, 3));
        // Nine o'clock in Berlin is 07:00 UTC in June.
        QCOMPARE(rig.bodyOf(QStringLiteral("POST /calendar/events")).value(QStringLiteral("start")).toString(),
                 QStringLiteral("2024-06-03T07:00:00.000Z"));
        // A successful save reloads the list, once.
        QCOMPARE(rig.count(QStringLiteral("GET /calendar/events")), 1);

        // The id goes into the path as one escaped segment.
        QCOMPARE(TestSupport::awaitTask(rig.model->save(draft, saved)), std::nullopt);
        QCOMPARE(rig.count(QStringLiteral("PATCH /calendar/events/team%2F1")), 1);

        // An all-day event's day is its UTC date.
        CalendarEvent allDay = makeEvent(QStringLiteral("d"), QDateTime(QDate(2024, 6, 9), QTime(0, 0), QTimeZone::utc()),
                                     QDateTime(QDate(2024, 6, 10), QTime(0, 0), QTimeZone::utc()));
        allDay.allDay = true;
        rig.on(QStringLiteral("POST /calendar/events"), data(JSON::write(allDay)));
        // The draft still says 3 June while the reply says 9 June. The cursor goes to the 9th, so
        // it follows the saved event and not the draft.
        TestSupport::awaitTask(rig.model->save(draft, std::nullopt));
        QCOMPARE(rig.model->cursor(), local(6, 9));
    }

    void aFailedSaveLeavesTheEditorOpen()
    {
        CalendarRig rig;
        // The path of each detail becomes the key under which its message is found in fieldErrors.
        rig.fail(QStringLiteral("POST /calendar/events"), 422,
                 R"({"error":{"code":"VALIDATION","message":"Check the event.","details":[{"path":"title","message":"Give the event a title."}]}})");
        rig.model->create(local(5, 16));
        const CalendarModel::Sheet editor = *rig.model->sheet();
        const std::optional<APIError> failure = TestSupport::awaitTask(rig.model->save(editor.editor()->draft, std::nullopt));
        QVERIFY(failure);
        QCOMPARE(failure->status, 422);
        QCOMPARE(failure->message, QStringLiteral("Check the event."));
        QCOMPARE(failure->fieldErrors.value(QStringLiteral("title")), QStringLiteral("Give the event a title."));
        // The whole sheet is compared, id and draft included: the same editor stays, not a new one
        // with equal text.
        QCOMPARE(rig.model->sheet(), editor);
        // A refused save does not reload the list.
        QCOMPARE(rig.count(QStringLiteral("GET /calendar/events")), 0);

        // A draft whose dates cannot be written never reaches the server.
        CalendarDraft broken = editor.editor()->draft;
        // A null date has no text form, so the failure arises while the request body is being
        // made.
        broken.start = QDateTime();
        const std::optional<APIError> client = TestSupport::awaitTask(rig.model->save(broken, std::nullopt));
        // Status 0 with the code CLIENT marks an error that arose before any answer from the
        // server.
        QCOMPARE(client, APIError(0, QStringLiteral("CLIENT"), APIError::genericMessage));
        // The one request is the earlier, refused save; the broken draft added none.
        QCOMPARE(rig.count(QStringLiteral("POST /calendar/events")), 1);
    }

    void removingSendsTheStoredEvent()
    {
        CalendarRig rig;
        // The series starts on the 13th while the occurrence opened below is that of the 15th. The
        // request names the series by its id and carries no occurrence.
        CalendarEvent series = makeEvent(QStringLiteral("s1"), local(5, 13, 9), local(5, 13, 10));
        series.recurrence = CalendarRecurrence {QStringLiteral("daily"), 1, {}, QString()};
        rig.model->setOpen(CalendarItem {series, local(5, 15, 9), local(5, 15, 10)});
        rig.fail(QStringLiteral("DELETE /calendar/events/s1"), 403,
                 R"({"error":{"code":"FORBIDDEN","message":"Only the organizer can delete this event."}})");
        QCOMPARE(TestSupport::awaitTask(rig.model->remove(series)), QStringLiteral("Only the organizer can delete this event."));
        // After a refusal the details stay open, and the server's message comes back as the
        // result.
        QVERIFY(rig.model->open());
        rig.on(QStringLiteral("DELETE /calendar/events/s1"), data(QJsonValue()));
        QCOMPARE(TestSupport::awaitTask(rig.model->remove(series)), std::nullopt);
        QVERIFY(!rig.model->sheet());
        // One reload for two attempts: only the successful removal causes it.
        QCOMPARE(rig.count(QStringLiteral("GET /calendar/events")), 1);
    }

    void answeringUpdatesTheOpenSheetInPlace()
    {
        CalendarRig rig;
        CalendarEvent invite = makeEvent(QStringLiteral("i1"), local(5, 15, 9), local(5, 15, 10));
        invite.myResponse = QStringLiteral("needs_action");
        // The occurrence lies a week after the event's own start, so the two dates cannot be
        // confused in the checks below.
        const CalendarItem item {invite, local(5, 22, 9), local(5, 22, 10)};
        rig.model->setOpen(item);
        const QString sheetId = rig.model->sheet()->id();
        CalendarEvent answered = invite;
        answered.myResponse = QStringLiteral("tentative");
        rig.on(QStringLiteral("POST /calendar/events/i1/response"), data(JSON::write(answered)));
        QCOMPARE(TestSupport::awaitTask(rig.model->respond(invite, QStringLiteral("tentative"))), std::nullopt);
        QCOMPARE(rig.bodyOf(QStringLiteral("POST /calendar/events/i1/response")),
                 (QJsonObject {{QStringLiteral("response"), QStringLiteral("tentative")}}));
        // An unchanged id means the sheet is updated where it stands instead of being closed and
        // opened anew.
        QCOMPARE(rig.model->sheet()->id(), sheetId);
        QCOMPARE(rig.model->open()->event.myResponse, QStringLiteral("tentative"));
        // The reply holds the event with its own start on the 15th. Only the event inside the open
        // item is replaced; the occurrence's times on the 22nd remain.
        QCOMPARE(rig.model->open()->start, local(5, 22, 9));
        rig.fail(QStringLiteral("POST /calendar/events/i1/response"));
        QCOMPARE(TestSupport::awaitTask(rig.model->respond(invite, QStringLiteral("declined"))),
                 QStringLiteral("Refused by the server."));
    }

    void linksOpenTheOccurrence()
    {
        CalendarRig rig;
        CalendarEvent review = makeEvent(QStringLiteral("ev/review"), local(5, 2, 14), local(5, 2, 15));
        rig.on(QStringLiteral("GET /calendar/events/ev%2Freview"), data(JSON::write(review)));
        TestSupport::awaitTask(rig.model->show(QStringLiteral("ev/review"), local(5, 9, 14)));
        // The link gives only a start. The end comes from the event's length: 14:00 to 15:00 is
        // one hour, so the occurrence on the 9th ends at 15:00.
        QCOMPARE(rig.model->open(), (CalendarItem {review, local(5, 9, 14), local(5, 9, 15)}));
        QCOMPARE(rig.model->cursor(), local(5, 9));
        // The cursor moves to the occurrence's day but the view stays as it was.
        QCOMPARE(rig.model->view(), CalendarViewKind::month);
        // Counts the list alone; the request for the single event has a path of its own.
        QCOMPARE(rig.count(QStringLiteral("GET /calendar/events")), 1);

        // An event that is gone leaves everything as it was.
        rig.model->setOpen(std::nullopt);
        TestSupport::awaitTask(rig.model->show(QStringLiteral("gone"), std::nullopt));
        rig.fail(QStringLiteral("GET /calendar/events/broken"), 404);
        TestSupport::awaitTask(rig.model->show(QStringLiteral("broken"), std::nullopt));
        QVERIFY(!rig.model->sheet());
        QCOMPARE(rig.model->cursor(), local(5, 9));
        // Still the one load from the first link: a failed lookup neither moves the cursor nor
        // reloads.
        QCOMPARE(rig.count(QStringLiteral("GET /calendar/events")), 1);
    }

    void exportedNamesAreSafe_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << QStringLiteral("Design review") << QStringLiteral("Design review.ics");
        // Without a title the name falls back to "event", so the file is not called just ".ics".
        QTest::newRow("empty") << QString() << QStringLiteral("event.ics");
        QTest::newRow("slash") << QStringLiteral("Q3/Q4 planning") << QStringLiteral("Q3-Q4 planning.ics");
        // Each backslash becomes a hyphen as a slash does, while the dots are kept.
        QTest::newRow("backslash and dots") << QStringLiteral("..\\..\\x") << QStringLiteral("..-..-x.ics");
    }
    void exportedNamesAreSafe()
    {
        QFETCH(QString, title);
        QFETCH(QString, name);
        CalendarEvent one = makeEvent(QStringLiteral("e"), local(5, 1, 9), local(5, 1, 10));
        one.title = title;
        QCOMPARE(CalendarModel::icsName(one), name);
    }

    void exportWritesTheDownloadedFile()
    {
        CalendarRig rig;
        QTemporaryDir folder;
        QString proposed;
        // The dialogs are shared by the whole process, so the current ones are kept to be restored
        // at the end.
        const SuiteFiles::Dialogs before = SuiteFiles::dialogs();
        SuiteFiles::Dialogs dialogs = before;
        // Stands in for the save dialog: it notes the proposed name and answers at once with a
        // path in the temporary folder.
        dialogs.chooseSaveLocation = [&](QWidget *, const QString &name) -> std::optional<QString> {
            proposed = name;
            return folder.filePath(name);
        };
        SuiteFiles::setDialogs(dialogs);
        // The CRLF line ends show that the bytes are written unchanged; any newline conversion
        // would break the comparison below.
        const QByteArray ics = "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n";
        rig.serve(QStringLiteral("GET /calendar/events/a%2Fb/ics"), [ics](const HTTPRequest &) { return FakeTransport::reply(200, ics); });
        CalendarEvent one = makeEvent(QStringLiteral("a/b"), local(5, 1, 9), local(5, 1, 10));
        one.title = QStringLiteral("Q3/Q4");
        TestSupport::awaitTask(rig.model->saveICS(one));
        // The proposed name comes from the title, with its slash replaced, and not from the id.
        QCOMPARE(proposed, QStringLiteral("Q3-Q4.ics"));
        QFile written(folder.filePath(proposed));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), ics);
        QVERIFY(!rig.model->error());

        rig.fail(QStringLiteral("GET /calendar/events/a%2Fb/ics"), 404,
                 R"({"error":{"code":"NOT_FOUND","message":"This event no longer exists."}})");
        TestSupport::awaitTask(rig.model->saveICS(one));
        // Here the failure is read from the model's error(), whereas save(), remove() and
        // respond() hand theirs back as a result.
        QCOMPARE(rig.model->error(), QStringLiteral("This event no longer exists."));
        // The replacement refers to this test's local variables and must not outlive them.
        SuiteFiles::setDialogs(before);
    }
};

IVRA_TEST(TestCalendarModel)
#include "tst_calendarmodel.moc"
