/*
 * Drives a real calendar window over a fake transport and checks what the user sees together with
 * the model behind it. A ScreenRig ties together the session, a settable clock, the table of
 * replies and the screen; a test sets these up, signs in and shows the window in either order,
 * then reaches the content, its model and its named widgets. The transport's recorded requests
 * show what was loaded and how often. Changes that arrive on a later event-loop turn are awaited
 * with QTRY macros, while plain checks demand that the change has already happened. The legend
 * tests need no session and inspect layout and painted pixels directly.
 */
#include <QAbstractButton>
#include <QDialog>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "CalendarRig.h"
#include "calendar/CalendarScreen.h"
#include "calendar/EventEditor.h"
#include "calendar/Legend.h"
#include "calendar/MonthGrid.h"
#include "calendar/TimeGrid.h"
#include "support/SessionRig.h"
#include "support/TestMain.h"
#include "viewkit/ErrorText.h"
#include "viewkit/ProgressSpinner.h"
#include "viewkit/Theme.h"

using TestSupport::awaitTask;

namespace {

// This one key registers the reply, counts the requests and picks those to hold, so it must equal
// what keyOf() returns. The query is not part of it; lastQuery() reads that from the URL.
const QString rangeRoute = QStringLiteral("GET /calendar/events");

// A calendar screen over a session of two known users, in Berlin with a UK locale and a clock
// that moves only when a test moves it. The calendar routes answer from `routes`.
struct ScreenRig {
    // Declared first so that it is destroyed last: the screen keeps a pointer to the store in
    // here.
    SessionRig session;
    // Read through a lambda that captures the rig, so an assignment in a test shows up at the
    // screen's next reading of the clock, not before.
    QDateTime now = local(5, 15, 10, 20);
    // Looked up when a request arrives, so a test can change an answer between two loads.
    QHash<QString, std::function<HTTPReply(const HTTPRequest &)>> routes;
    std::unique_ptr<CalendarScreen> screen;

    ScreenRig()
    {
        for (const QString &id : {QStringLiteral("u1"), QStringLiteral("u2")})
            session.server.addUser(id, {FakeServer::organization(QStringLiteral("o1"))});
        // For requests outside the calendar the lambda returns nullopt, which keeps the routes
        // table out of sign-in and the like.
        session.server.override = [this](const HTTPRequest &request) -> std::optional<HTTPReply> {
            const QString key = keyOf(request);
            if (!key.contains(QLatin1String(" /calendar/")))
                return std::nullopt;
            // A calendar route that no test registered gets "null" as its data instead of failing,
            // so a test names only the routes it cares about.
            const auto found = routes.constFind(key);
            return found != routes.cend() ? (*found)(request) : FakeTransport::data("null");
        };
        // An empty range is the default, so the first load succeeds in tests that are not about
        // events.
        on(rangeRoute, rangeData({}));
    }
    ~ScreenRig()
    {
        // The order matters. Held replies are let go first, then the screen is destroyed while the
        // session it points to is still alive, and the short wait lets queued work run before the
        // members themselves go.
        session.transport->release();
        screen.reset();
        QTest::qWait(5);
    }

    void on(const QString &route, const QByteArray &body, int status = 200)
    {
        // insert() replaces an earlier entry for the same route. The closure owns copies of the
        // body and status, so the caller's buffer need not outlive the call.
        routes.insert(route, [body, status](const HTTPRequest &) { return FakeTransport::reply(status, body); });
    }
    void signIn(const QString &id)
    {
        // Blocks until the sign-in task has finished. A second call with another id switches users
        // without signing out first.
        awaitTask(session.store.signIn(id + QStringLiteral("@example.com"), QStringLiteral("secret ") + id));
    }
    // With the default tick of 30 seconds the model does not reread the clock during a short test;
    // a test about passing time gives a shorter one.
    CalendarScreen *show(std::chrono::milliseconds tick = std::chrono::seconds(30))
    {
        // The clock lambda holds the rig's address, so the rig must stay in place for as long as
        // the screen lives.
        CalendarContent::Environment environment {CalendarMath(berlin, QLocale(QStringLiteral("en_GB"))),
                                                  [this] { return now; }, tick};
        screen = std::make_unique<CalendarScreen>(&session.store, EventDetails::Hooks(), std::move(environment));
        screen->resize(1180, 720);
        screen->show();
        // QVERIFY returns without a value and so cannot stand in a function that returns a
        // pointer; a window that is not exposed is logged and the test goes on.
        if (!QTest::qWaitForWindowExposed(screen.get()))
            qWarning("the calendar was not exposed");
        return screen.get();
    }
    QUrlQuery lastQuery(const QString &route) const
    {
        QUrlQuery query;
        // Scans from oldest to newest without stopping, so the last match wins. With no match the
        // query stays empty.
        for (const HTTPRequest &request : session.transport->requests)
            if (keyOf(request) == route)
                query = QUrlQuery(request.url);
        return query;
    }
    // The total since the rig was built, not since the last call, so a test that expects one
    // reload after a first load compares with 2.
    int count(const QString &route) const
    {
        int found = 0;
        for (const HTTPRequest &request : session.transport->requests)
            found += keyOf(request) == route;
        return found;
    }

    // Null while nobody is signed in, and a different object after a change of user. model() and
    // find() dereference it, so they may be called only after both show() and a sign-in.
    CalendarContent *content() const { return screen->content(); }
    CalendarModel *model() const { return content()->model(); }
    template <typename T = QAbstractButton>
    T *find(const QString &name) const
    {
        // Searches by object name through all descendants. Callers use the result at once, so the
        // warning tells which widget was missing before a null pointer is followed.
        T *found = content()->findChild<T *>(name);
        if (!found)
            qWarning("no %s in the calendar", qPrintable(name));
        return found;
    }
};

QColor pixel(const QImage &image, QPointF at)
{
    return image.pixelColor(at.toPoint());
}

} // namespace

class TestCalendarScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void emptyWithoutAUser()
    {
        ScreenRig rig;
        rig.show();
        // Gives a load that should not happen time to be sent before the requests are counted.
        QTest::qWait(20);
        QVERIFY(!rig.content());
        QCOMPARE(rig.count(rangeRoute), 0);
    }

    void signingInShowsTheMonthOfToday()
    {
        ScreenRig rig;
        rig.show();
        // The spy starts after show(), so it counts only the change caused by signing in, which
        // must be announced exactly once.
        QSignalSpy changed(rig.screen.get(), &CalendarScreen::contentChanged);
        rig.signIn(QStringLiteral("u1"));
        QCOMPARE(changed.count(), 1);
        QVERIFY(rig.content());
        QCOMPARE(rig.model()->me(), QStringLiteral("u1"));
        QCOMPARE(rig.model()->view(), CalendarViewKind::month);
        QCOMPARE(rig.model()->cursor(), local(5, 15));
        QTRY_COMPARE(rig.count(rangeRoute), 1);
        const QUrlQuery query = rig.lastQuery(rangeRoute);
        // The month view loads whole weeks. 1 May 2024 is a Wednesday and British weeks start on
        // Monday, so the range begins on 29 April. Full decoding undoes percent escapes in the
        // date before it is compared.
        QCOMPARE(query.queryItemValue(QStringLiteral("from"), QUrl::FullyDecoded), JSON::writeDate(local(4, 29)));
        QVERIFY(qobject_cast<MonthGrid *>(rig.content()->grid()));
        QCOMPARE(rig.find<QLabel>(QStringLiteral("rangeTitle"))->text(), rig.model()->title());
        // The calendar stands on the text background.
        QCOMPARE(rig.content()->backgroundRole(), QPalette::Base);
        // A background role paints nothing unless the widget also fills its background, so both
        // are needed.
        QVERIFY(rig.content()->autoFillBackground());

        // Signing out leaves the section empty.
        awaitTask(rig.session.store.signOut());
        QTRY_VERIFY(!rig.content());
    }

    void anotherUserGetsAFreshCalendar()
    {
        ScreenRig rig;
        rig.signIn(QStringLiteral("u1"));
        rig.show();
        // A QPointer turns null when its object is deleted, which is how the test sees that the
        // old content and its dialog are really gone.
        QPointer<CalendarContent> first = rig.content();
        // View, date and sheet are all moved away from their defaults, so that anything carried
        // over to the second user would show below.
        rig.model()->go(CalendarViewKind::week, local(6, 20));
        rig.model()->newEvent();
        QPointer<QDialog> sheet = first->sheet();
        QVERIFY(sheet);

        rig.signIn(QStringLiteral("u2"));
        // No waiting here: the first user's content and open sheet must be destroyed by the time
        // signIn() returns.
        QVERIFY(!first);
        QVERIFY(!sheet);
        QVERIFY(rig.content());
        QCOMPARE(rig.model()->me(), QStringLiteral("u2"));
        QCOMPARE(rig.model()->view(), CalendarViewKind::month);
        QCOMPARE(rig.model()->cursor(), local(5, 15));
        QVERIFY(!rig.model()->sheet());
        QVERIFY(!rig.content()->sheet());
    }

    void arrowsNameTheViewKind_data()
    {
        QTest::addColumn<CalendarViewKind>("view");
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QDateTime>("before");
        QTest::newRow("day") << CalendarViewKind::day << "Previous day" << "Next day" << local(5, 14);
        QTest::newRow("week") << CalendarViewKind::week << "Previous week" << "Next week" << local(5, 8);
        // Stepping by month lands on the first of the month, so from 15 May it goes to 1 April.
        // Day and week keep counting from the cursor: 14 May and 8 May.
        QTest::newRow("month") << CalendarViewKind::month << "Previous month" << "Next month" << local(4, 1);
    }
    void arrowsNameTheViewKind()
    {
        QFETCH(CalendarViewKind, view);
        QFETCH(QString, previous);
        QFETCH(QString, next);
        QFETCH(QDateTime, before);
        ScreenRig rig;
        rig.signIn(QStringLiteral("u1"));
        rig.show();
        rig.model()->go(view);
        QAbstractButton *back = rig.find(QStringLiteral("previous"));
        QAbstractButton *forward = rig.find(QStringLiteral("next"));
        QCOMPARE(back->toolTip(), previous);
        QCOMPARE(back->accessibleName(), previous);
        QCOMPARE(forward->toolTip(), next);
        QCOMPARE(forward->accessibleName(), next);
        QVERIFY(back->shortcut().isEmpty() && forward->shortcut().isEmpty());

        back->click();
        QCOMPARE(rig.model()->cursor(), before);
        QCOMPARE(rig.model()->view(), view);
        QCOMPARE(rig.find<QLabel>(QStringLiteral("rangeTitle"))->text(), rig.model()->title());
    }

    // A narrow window drops the legend before the range title is shortened.
    void legendGivesWayToTheTitle()
    {
        ScreenRig rig;
        rig.signIn(QStringLiteral("u1"));
        rig.show();
        // The day view spells its title out, here "Wednesday, 15 May 2024", which gives the legend
        // a wide label to compete with.
        rig.model()->go(CalendarViewKind::day);
        auto *legend = rig.find<QWidget>(QStringLiteral("legend"));
        auto *title = rig.find<QLabel>(QStringLiteral("rangeTitle"));
        QTRY_VERIFY(legend->isVisible());
        // A label at least as wide as its size hint shows its text uncut.
        QVERIFY(title->width() >= title->sizeHint().width());

        rig.screen->resize(900, 720);
        QTRY_VERIFY(!legend->isVisible());
        QTRY_VERIFY(title->width() >= title->sizeHint().width());

        // Widening again must bring the legend back, so hiding it is not one-way.
        rig.screen->resize(1400, 720);
        QTRY_VERIFY(legend->isVisible());
        QVERIFY(title->width() >= title->sizeHint().width());
    }

    // "Today" goes to the day of the model's time as the last tick left it, in the same view.
    void todayUsesTheTickedTime()
    {
        ScreenRig rig;
        rig.now = local(5, 15, 23, 58);
        rig.signIn(QStringLiteral("u1"));
        // Short enough for the wait below to see a tick, yet long enough for the first click on
        // Today to come before one.
        rig.show(std::chrono::milliseconds(200));
        rig.model()->go(CalendarViewKind::day, local(3, 2));
        // The clock is now past midnight, but the model still holds 23:58 from its last reading,
        // so the first click goes to 15 May and only the one after the tick goes to 16 May.
        rig.now = local(5, 16, 0, 1);

        rig.find(QStringLiteral("today"))->click();
        QCOMPARE(rig.model()->view(), CalendarViewKind::day);
        QCOMPARE(rig.model()->cursor(), local(5, 15));

        QTRY_COMPARE(rig.model()->now(), local(5, 16, 0, 1));
        rig.find(QStringLiteral("today"))->click();
        QCOMPARE(rig.model()->cursor(), local(5, 16));
        QCOMPARE(rig.model()->view(), CalendarViewKind::day);
    }

    void busyOnlyWhileTheNewestLoadRuns()
    {
        ScreenRig rig;
        rig.signIn(QStringLiteral("u1"));
        // Set before show(), because showing the screen starts the first load. Only the range
        // request is held, so nothing else stalls.
        rig.session.transport->hold = [](const HTTPRequest &request) { return keyOf(request) == rangeRoute; };
        rig.show();
        auto *busy = rig.find<ProgressSpinner>(QStringLiteral("loading"));
        QCOMPARE(busy->accessibleName(), QStringLiteral("Loading events"));
        // Once the request is held the load cannot finish, so the two checks on the spinner cannot
        // race with the reply.
        QTRY_COMPARE(rig.session.transport->held(), 1);
        QVERIFY(busy->isVisible());
        QVERIFY(busy->isSpinning());

        // The filter is cleared before the release so that a later load would not be caught again.
        rig.session.transport->hold = {};
        rig.session.transport->release();
        QTRY_VERIFY(!rig.model()->loading());
        // Not awaited: the spinner must be hidden as soon as the model stops loading.
        QVERIFY(!busy->isVisible());
    }

    // Also reloads when the program becomes active again.
    void errorLineShowsTheLastFailedLoad()
    {
        ScreenRig rig;
        rig.on(rangeRoute, R"({"error":{"code":"NOPE","message":"Refused by the server."}})", 500);
        rig.signIn(QStringLiteral("u1"));
        rig.show();
        QWidget *line = rig.find<ErrorText>(QStringLiteral("error"));
        QTRY_VERIFY(line->isVisible());
        QCOMPARE(rig.find<ErrorText>(QStringLiteral("error"))->text(), QStringLiteral("Refused by the server."));
        // Between the header and the grid.
        QVERIFY(line->mapTo(rig.content(), QPoint()).y() < rig.content()->grid()->mapTo(rig.content(), QPoint()).y());

        // Replaces the failing reply, so the next load succeeds and brings one event.
        rig.on(rangeRoute, rangeData({makeEvent(QStringLiteral("e1"), local(5, 15, 9), local(5, 15, 10))}));
        // The signal is emitted by hand to stand for the user leaving the program. Going inactive
        // must not load anything, hence the wait and the unchanged count of 1.
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
        QTest::qWait(10);
        QCOMPARE(rig.count(rangeRoute), 1);
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QTRY_VERIFY(!line->isVisible());
        QCOMPARE(rig.count(rangeRoute), 2);
        QCOMPARE(rig.model()->items().size(), 1);
    }

    // Choosing a view applies on a later turn; the time grid stays while the week moves.
    void viewSwitchIsQueued()
    {
        ScreenRig rig;
        rig.signIn(QStringLiteral("u1"));
        rig.show();
        QCOMPARE(rig.find<QWidget>(QStringLiteral("viewSwitch"))->width(), 190);
        QAbstractButton *week = rig.find(QStringLiteral("week"));
        QCOMPARE(week->text(), QStringLiteral("Week"));
        QVERIFY(rig.find(QStringLiteral("month"))->isChecked());

        QTest::mouseClick(week, Qt::LeftButton);
        // Directly after the click the old view is still set; the switch happens only once the
        // event loop runs.
        QCOMPARE(rig.model()->view(), CalendarViewKind::month);
        QTRY_COMPARE(rig.model()->view(), CalendarViewKind::week);
        QPointer<TimeGrid> grid = qobject_cast<TimeGrid *>(rig.content()->grid());
        QVERIFY(grid);
        QList<QDateTime> days;
        // 15 May 2024 is a Wednesday, so its week runs from Monday 13 to Sunday 19 May.
        for (int day = 13; day <= 19; ++day)
            days << local(5, day);
        QCOMPARE(grid->days(), days);

        rig.find(QStringLiteral("next"))->click();
        // Compares pointers: a step within the same view must reuse the grid and only give it new
        // days. The cursor moves from 15 to 22 May, hence the week of 20 to 26 May.
        QCOMPARE(rig.content()->grid(), grid.data());
        QCOMPARE(grid->days().first(), local(5, 20));
        QCOMPARE(grid->days().last(), local(5, 26));

        QTest::mouseClick(rig.find(QStringLiteral("day")), Qt::LeftButton);
        QTRY_COMPARE(rig.model()->view(), CalendarViewKind::day);
        // Day and week both use a TimeGrid, yet changing the view builds a new one and deletes the
        // old. The new grid shows 22 May, where the cursor was left.
        QVERIFY(!grid);
        auto *dayGrid = qobject_cast<TimeGrid *>(rig.content()->grid());
        QVERIFY(dayGrid);
        QCOMPARE(dayGrid->days(), QList<QDateTime> {local(5, 22)});
        QVERIFY(rig.find(QStringLiteral("day"))->isChecked());

        // A view set elsewhere shows in the switch.
        rig.model()->go(CalendarViewKind::month);
        QVERIFY(rig.find(QStringLiteral("month"))->isChecked());
        QVERIFY(qobject_cast<MonthGrid *>(rig.content()->grid()));
    }

    void newEventShortcutWorksAnywhereInTheWindow()
    {
        ScreenRig rig;
        rig.signIn(QStringLiteral("u1"));
        rig.show();
        // Shortcuts fire only in an active window, so the test has to wait for activation before
        // it sends the key.
        rig.screen->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(rig.screen.get()));
        auto *button = rig.find<QPushButton>(QStringLiteral("newEvent"));
        QCOMPARE(button->text(), QStringLiteral("New event"));
        QCOMPARE(button->property("symbol").toString(), QStringLiteral("plus"));

        // Focus and key press go to an unrelated button, so the shortcut passes only if it works
        // for the whole window and not just on its own button.
        QWidget *elsewhere = rig.find(QStringLiteral("today"));
        elsewhere->setFocus();
        QTest::keyClick(elsewhere, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(rig.model()->sheet());
        const CalendarModel::Editing *editing = rig.model()->sheet()->editor();
        QVERIFY(editing);
        QCOMPARE(editing->label, QStringLiteral("New event"));
        // Today is in view: the next hour of today.
        QCOMPARE(editing->draft.start, local(5, 15, 11));
        auto *sheet = qobject_cast<EventEditor *>(rig.content()->sheet());
        QVERIFY(sheet);
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        QVERIFY(sheet->isVisible());
    }

    // The sheet is the model's: a new id replaces it, dismissing it clears the model's, and it
    // closes when the model's goes.
    void sheetFollowsTheModel()
    {
        ScreenRig rig;
        rig.signIn(QStringLiteral("u1"));
        rig.show();
        CalendarModel *model = rig.model();
        const CalendarEvent first = makeEvent(QStringLiteral("e1"), local(5, 15, 9), local(5, 15, 10));
        model->setOpen(CalendarItem {first, first.start, first.end});
        // Read without waiting: setting the model's sheet must create the dialog at once.
        QPointer<QDialog> details = rig.content()->sheet();
        QVERIFY(qobject_cast<EventDetails *>(details.data()));
        QVERIFY(details->isVisible());

        // The same sheet with fresher contents stays.
        CalendarEvent answered = first;
        answered.myResponse = QStringLiteral("declined");
        // The id is still "e1" and only the answer differs, so the dialog pointer must stay the
        // same and the open sheet must not flicker away.
        model->setOpen(CalendarItem {answered, first.start, first.end});
        QCOMPARE(rig.content()->sheet(), details.data());

        const CalendarEvent second = makeEvent(QStringLiteral("e2"), local(5, 16, 9), local(5, 16, 10));
        model->setOpen(CalendarItem {second, second.start, second.end});
        // The replaced dialog is deleted on a later turn, so its end is awaited.
        QTRY_VERIFY(!details);
        QPointer<QDialog> replaced = rig.content()->sheet();
        QVERIFY(replaced && replaced->isVisible());
        QVERIFY(model->open());

        // Dismissal flows from the dialog back to the model: the model's sheet is cleared at once,
        // while the dialog itself goes later.
        replaced->reject();
        QVERIFY(!model->sheet());
        QTRY_VERIFY(!replaced);
        QVERIFY(!rig.content()->sheet());

        model->newEvent();
        QPointer<QDialog> editor = rig.content()->sheet();
        QVERIFY(qobject_cast<EventEditor *>(editor.data()));
        // The opposite direction: clearing the model detaches the dialog from the content at once
        // and deletes it afterwards.
        model->setSheet(std::nullopt);
        QVERIFY(!rig.content()->sheet());
        QTRY_VERIFY(!editor);
    }

    void linkOpensTheEvent()
    {
        ScreenRig rig;
        // The id holds a space, so the request path must carry it as %20 to match the route
        // registered next.
        const CalendarEvent standup = makeEvent(QStringLiteral("e 1"), local(5, 1, 9), local(5, 1, 9, 30));
        rig.on(QStringLiteral("GET /calendar/events/e%201"), data(JSON::write(standup)));
        rig.signIn(QStringLiteral("u1"));
        rig.show();
        rig.screen->showLink(QStringLiteral("e 1"), local(6, 12, 9));
        QTRY_VERIFY(rig.model()->open());
        // The link names an occurrence on 12 June, while the fetched event starts on 1 May. The
        // opened item must take the link's time, and the cursor goes to midnight of that day.
        QCOMPARE(rig.model()->open()->start, local(6, 12, 9));
        QCOMPARE(rig.model()->cursor(), local(6, 12));
        QVERIFY(qobject_cast<EventDetails *>(rig.content()->sheet()));
    }

    void legendIsWholeAndInOrder()
    {
        Legend legend;
        const QList<Legend::Entry> entries = legend.entries(legend.sizeHint().height());
        QStringList responses;
        for (const Legend::Entry &entry : entries)
            responses << entry.response;
        // The order is fixed, and the last entry has no response because it explains the video
        // call mark, not an answer.
        QCOMPARE(responses, (QStringList {"accepted", "tentative", "needs_action", "declined", ""}));
        QCOMPARE(entries.last().text, QStringLiteral("Video call"));
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const Legend::Entry &entry = entries[i];
            QVERIFY(!entry.text.isEmpty());
            QVERIFY(entry.label.width() >= QFontMetricsF(legend.font()).horizontalAdvance(entry.text));
            QVERIFY(entry.mark.right() < entry.label.left());
            // Neighbours keep a gap of at least 10 between label and next mark; the 0.01 absorbs
            // floating-point rounding.
            if (i > 0)
                QVERIFY(entries[i - 1].label.right() + 10 <= entry.mark.left() + 0.01);
            if (!entry.response.isEmpty())
                QCOMPARE(entry.mark.size(), QSizeF(14, 9));
        }
        // The width is rounded up so that the last label is not cut: a right edge of 300.2 would
        // need 301.
        QCOMPARE(legend.sizeHint().width(), int(std::ceil(entries.last().label.right())));
        QCOMPARE(legend.minimumSizeHint(), legend.sizeHint());
        QVERIFY(legend.accessibleName().startsWith(QLatin1String("Styles show your response: going is solid")));
    }

    void swatchesDrawTheFourStyles_data()
    {
        QTest::addColumn<QString>("response");
        QTest::addColumn<bool>("filled");
        QTest::addColumn<bool>("striped");
        QTest::addColumn<bool>("solidBorder");
        QTest::addColumn<bool>("eventColoured");
        // The four flags tell the styles apart: only going is filled, only maybe is striped, only
        // no reply has a broken border, and only declined lacks the event's colour.
        QTest::newRow("going") << "accepted" << true << false << true << true;
        QTest::newRow("maybe") << "tentative" << false << true << true << true;
        QTest::newRow("no reply") << "needs_action" << false << false << false << true;
        QTest::newRow("declined") << "declined" << false << false << true << false;
    }
    void swatchesDrawTheFourStyles()
    {
        QFETCH(QString, response);
        QFETCH(bool, filled);
        QFETCH(bool, striped);
        QFETCH(bool, solidBorder);
        QFETCH(bool, eventColoured);
        // Drawn ten times larger, so that single pixels are well inside each part.
        const QPalette palette = Theme::lightPalette();
        // 14 by 9 units at a scale of 10 give exactly this size.
        QImage image(QSize(140, 90), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // The enclosing block ends the painter before any pixel is read from the image.
            QPainter painter(&image);
            painter.scale(10, 10);
            Legend::sample(painter, QRectF(0, 0, 14, 9), response, palette);
        }
        const QColor event(0x4F, 0x46, 0xE5);
        // Along the top edge, inside the border: all of it for a solid border, with gaps for a
        // dashed one.
        QList<QColor> edge;
        // Eleven samples, from x = 45 to 95 in steps of 5, keep clear of the corners.
        for (int x = 45; x <= 95; x += 5)
            edge << pixel(image, {qreal(x), 4});
        int present = 0;
        QColor strongest = Qt::transparent;
        for (const QColor &color : std::as_const(edge)) {
            // An alpha of 40 or less counts as a gap. The most opaque sample stands for the
            // border's colour, because samples at the end of a dash may be blended.
            present += color.alpha() > 40;
            if (color.alpha() > strongest.alpha())
                strongest = color;
        }
        QVERIFY(present > 0);
        // A solid border is present in all 11 samples; a dashed one in at least 1 but fewer than
        // 11.
        QCOMPARE(present == int(edge.size()), solidBorder);
        QCOMPARE(strongest.alpha() == 255 && strongest.rgb() == event.rgb(), eventColoured);

        // Takes 34 samples across the middle, x = 20 to 119 in steps of 3. All 34 inked means
        // filled, none means hollow, and anything between means stripes.
        int inked = 0;
        for (int x = 20; x < 120; x += 3)
            inked += pixel(image, {qreal(x), 45}).alpha() > 0;
        const QColor middle = pixel(image, {70, 45});
        QCOMPARE(middle.alpha() == 255 && middle.rgb() == event.rgb(), filled);
        // Stripes: some of the inside is inked, some left clear.
        QCOMPARE(inked > 0 && inked < 34, striped);
        // A fully inked inside would also count as not striped, so the hollow styles are checked
        // for zero separately.
        if (!filled && !striped)
            QCOMPARE(inked, 0);
    }
};

// The .moc include that follows is needed because the Q_OBJECT class stands in a .cpp file and not
// in a header.
IVRA_TEST(TestCalendarScreen)
#include "tst_calendarscreen.moc"
