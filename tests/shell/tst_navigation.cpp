/*
 * Tests the navigation model and AppModel's openDirect without building a main view. Each test
 * makes a model from a fixture, moves it with go, open, back, forward or follow, and reads back
 * the place and the two stacks. Link tests replace the browser opener and the window hook with
 * lambdas that record calls, so nothing leaves the process. The openDirect tests first wait for
 * the session phase they depend on, then look at the recorded requests.
 */
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include "AppModelFixture.h"
#include "shell/AppWindows.h"
#include "service/APIError.h"
#include "viewkit/ExternalLinks.h"
#include "support/TestMain.h"

using namespace AppFixture;

namespace {

Place chatAt(const char *id)
{
    return Place {Section::chat, QString::fromUtf8(id)};
}

// The conversation is absent, not an empty string; Place comparisons in the tests rely on this
// form for a bare section.
Place sectionOnly(Section section)
{
    return Place {section, std::nullopt};
}

} // namespace

// addColumn and QFETCH need Place as a metatype. The macro must stand at global scope and before
// the first use, hence its position between the namespace and the class.
Q_DECLARE_METATYPE(Place)
Q_DECLARE_METATYPE(QList<Place>)

class TestNavigation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Raw names are matched with their case: "calendar" is found, while "Calendar" gives no
    // section. The shown title is separate from the raw name.
    void sections()
    {
        QCOMPARE(sectionFromRaw(QStringLiteral("calendar")), Section::calendar);
        QCOMPARE(sectionFromRaw(QStringLiteral("Calendar")), std::nullopt);
        QCOMPARE(rawValue(Section::apps), QStringLiteral("apps"));
        QCOMPARE(sectionTitle(Section::calls), QStringLiteral("Calls"));
    }

    // Both stacks keep their newest entry last and never list the place just left for as current.
    // Going to a, b and the calendar leaves start, a, b behind, with the calendar as the place.
    void goBackForward()
    {
        Fixture fixture;
        AppModel *model = fixture.make();
        // Created before the first move, since a spy counts only what is emitted after it exists.
        QSignalSpy placeChanged(model->navigation(), &AppNavigation::placeChanged);

        model->navigation()->go(Place {});  // the current place: nothing happens
        QVERIFY(model->navigation()->backStack().isEmpty());
        QCOMPARE(placeChanged.count(), 0);

        model->navigation()->go(chatAt("a"));
        model->navigation()->go(chatAt("b"));
        model->navigation()->go(sectionOnly(Section::calendar));
        QCOMPARE(model->navigation()->backStack(), (QList<Place> {Place {}, chatAt("a"), chatAt("b")}));
        QCOMPARE(placeChanged.count(), 3);

        model->navigation()->back();
        model->navigation()->back();
        QCOMPARE(model->navigation()->place(), chatAt("a"));
        // Each Back appends the place it leaves: first the calendar, then b. Forward takes from
        // the end, so b comes back before the calendar.
        QCOMPARE(model->navigation()->forwardStack(), (QList<Place> {sectionOnly(Section::calendar), chatAt("b")}));

        // Back then Forward returns to the same place with the stacks as they were.
        const QList<Place> backBefore = model->navigation()->backStack();
        const QList<Place> forwardBefore = model->navigation()->forwardStack();
        model->navigation()->back();
        model->navigation()->forward();
        QCOMPARE(model->navigation()->place(), chatAt("a"));
        QCOMPARE(model->navigation()->backStack(), backBefore);
        QCOMPARE(model->navigation()->forwardStack(), forwardBefore);

        // Going somewhere new after Back empties Forward.
        model->navigation()->go(sectionOnly(Section::apps));
        QVERIFY(model->navigation()->forwardStack().isEmpty());
        // The place was a when the new section was opened, so a is appended to the start place
        // that was still waiting there.
        QCOMPARE(model->navigation()->backStack(), (QList<Place> {Place {}, chatAt("a")}));

        model->navigation()->forward();  // empty: nothing
        QCOMPARE(model->navigation()->place(), sectionOnly(Section::apps));
        model->navigation()->back();
        model->navigation()->back();
        model->navigation()->back();  // empty by now: nothing
        QCOMPARE(model->navigation()->place(), Place {});
        QVERIFY(model->navigation()->backStack().isEmpty());
        // The two Backs that had somewhere to go left apps and then a behind; the third added
        // nothing.
        QCOMPARE(model->navigation()->forwardStack().size(), 2);
    }

    void backTakesThePlaceWithoutComparing()
    {
        // A stack may hold the current place itself (after Back, Forward and a go); Back still
        // steps to it.
        Fixture fixture;
        AppModel *model = fixture.make();
        model->navigation()->go(chatAt("a"));
        model->navigation()->back();
        model->navigation()->go(chatAt("a"));
        // One entry, not two: Back had emptied the stack, and the second go put the start place on
        // it again.
        QCOMPARE(model->navigation()->backStack(), QList<Place> {Place {}});
        model->navigation()->back();
        QCOMPARE(model->navigation()->place(), Place {});
    }

    // The ids 0 to 499 all differ, because going to the current place is ignored and would add
    // nothing. At the end the start place and 0 to 498 are on the stack, and 499 is the current
    // place.
    void stacksGrowWithoutBound()
    {
        Fixture fixture;
        AppModel *model = fixture.make();
        for (int i = 0; i < 500; ++i)
            model->navigation()->go(Place {Section::chat, QString::number(i)});
        QCOMPARE(model->navigation()->backStack().size(), 500);
    }

    // Opening the chat section goes to the most recent conversation in the history, or to the bare
    // section when there is none. Opening it while a conversation is shown must leave that
    // conversation in place.
    void choosingTheChatSectionReopensTheLastConversation()
    {
        Fixture fixture;
        AppModel *model = fixture.make();
        model->navigation()->open(Section::chat);  // already there: nothing
        QVERIFY(model->navigation()->backStack().isEmpty());

        model->navigation()->open(Section::calendar);
        model->navigation()->open(Section::chat);
        QCOMPARE(model->navigation()->place(), Place {});  // no conversation anywhere in the history

        model->navigation()->go(chatAt("a"));
        model->navigation()->go(chatAt("b"));
        model->navigation()->open(Section::calendar);
        // A second section in between, so the search has to look further back than one step. It
        // passes the calendar and stops at b, never reaching the older a.
        model->navigation()->open(Section::calls);
        QCOMPARE(model->navigation()->lastConversation(), QStringLiteral("b"));
        model->navigation()->open(Section::chat);
        QCOMPARE(model->navigation()->place(), chatAt("b"));
        model->navigation()->open(Section::chat);
        QCOMPARE(model->navigation()->place(), chatAt("b"));
    }

    // Each row gives a link and every effect expected of it. A place equal to the start place
    // means the link was not handled inside the program; follow reads the rows that way too.
    void follow_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<Place>("place");                // where the window ends up
        QTest::addColumn<QString>("eventId");            // empty: no calendar request
        QTest::addColumn<QDateTime>("at");               // invalid: no moment
        QTest::addColumn<QString>("browser");            // empty: nothing opened

        const Place start;
        const QDateTime at(QDate(2024, 5, 1), QTime(10, 30), Qt::UTC);
        const QDateTime atMillis(QDate(2024, 5, 1), QTime(10, 30, 0, 250), Qt::UTC);
        QTest::newRow("message") << "/messages/c1" << chatAt("c1") << "" << QDateTime() << "";
        QTest::newRow("message with a further piece") << "/messages/c1/m9" << chatAt("c1") << "" << QDateTime() << "";
        QTest::newRow("message, doubled slashes") << "/messages//c1" << chatAt("c1") << "" << QDateTime() << "";
        // Without an id there is no conversation to show, so the path is made absolute on the
        // server's address and goes to the browser.
        QTest::newRow("message without id") << "/messages/" << start << "" << QDateTime()
                                            << "https://api.test/messages/";
        QTest::newRow("calendar with moment") << "/suite/calendar?event=e1&at=2024-05-01T10:30:00Z"
                                              << sectionOnly(Section::calendar) << "e1" << at << "";
        // The parameters come in the opposite order to the row above, and the milliseconds must
        // survive: .250 gives 250.
        QTest::newRow("calendar with fractional moment")
            << "/suite/calendar?at=2024-05-01T10:30:00.250Z&event=e1" << sectionOnly(Section::calendar) << "e1"
            << atMillis << "";
        // The same instant as the first calendar row: 12:30 at two hours ahead of UTC is 10:30
        // UTC.
        QTest::newRow("calendar with offset") << "/suite/calendar?event=e1&at=2024-05-01T12:30:00+02:00"
                                              << sectionOnly(Section::calendar) << "e1" << at << "";
        // A moment that cannot be parsed is dropped, but the event still opens. The id is
        // percent-decoded: %20 is a space, so "e%202" becomes "e 2".
        QTest::newRow("calendar, unreadable moment") << "/suite/calendar?event=e%202&at=tomorrow"
                                                     << sectionOnly(Section::calendar) << "e 2" << QDateTime() << "";
        QTest::newRow("calendar, first event wins") << "/suite/calendar?event=e1&event=e2"
                                                    << sectionOnly(Section::calendar) << "e1" << QDateTime() << "";
        // The event is what makes a calendar link. With only a moment, the whole address goes to
        // the browser, its query included.
        QTest::newRow("calendar without event") << "/suite/calendar?at=2024-05-01T10:30:00Z" << start << ""
                                                << QDateTime() << "https://api.test/suite/calendar?at=2024-05-01T10:30:00Z";
        QTest::newRow("calendar with empty event") << "/suite/calendar?event=" << start << "" << QDateTime()
                                                   << "https://api.test/suite/calendar?event=";
        QTest::newRow("other path") << "/documents/f1" << start << "" << QDateTime() << "https://api.test/documents/f1";
        QTest::newRow("web link") << "https://example.org/x?y=1" << start << "" << QDateTime()
                                  << "https://example.org/x?y=1";
        QTest::newRow("mail") << "mailto:ada@example.com" << start << "" << QDateTime() << "mailto:ada@example.com";
        // This scheme and the two below neither move the window nor reach the browser opener.
        QTest::newRow("script") << "javascript:alert(1)" << start << "" << QDateTime() << "";
        QTest::newRow("file") << "file:///etc/passwd" << start << "" << QDateTime() << "";
        QTest::newRow("custom scheme") << "ivra-helper://run" << start << "" << QDateTime() << "";
    }

    // Tries each link twice on separate models: once with follow, which may use the browser, and
    // once with followInApp, which must not.
    void follow()
    {
        QFETCH(QString, link);
        QFETCH(Place, place);
        QFETCH(QString, eventId);
        QFETCH(QDateTime, at);
        QFETCH(QString, browser);

        Fixture fixture;
        AppModel *model = fixture.make();
        QList<QUrl> opened;
        model->navigation()->setBrowserOpener([&opened](const QUrl &url) { opened << url; });
        int windowsOpened = 0;
        model->windows()->openMainWindow = [&windowsOpened] { ++windowsOpened; };

        model->navigation()->follow(link);

        QCOMPARE(model->navigation()->place(), place);
        // An empty id in the row stands for "no calendar request", so the request itself must be
        // absent, not merely empty.
        if (eventId.isEmpty()) {
            QCOMPARE(model->navigation()->calendarLink(), std::nullopt);
        } else {
            QVERIFY(model->navigation()->calendarLink());
            QCOMPARE(model->navigation()->calendarLink()->eventId, eventId);
            // A missing moment is turned into an invalid QDateTime, the form the rows use for "no
            // moment".
            QCOMPARE(model->navigation()->calendarLink()->at.value_or(QDateTime()), at);
        }
        // A followed in-app link shows the main window, opening it when none is open.
        QCOMPARE(windowsOpened, place != Place {} ? 1 : 0);
        QCOMPARE(opened, browser.isEmpty() ? QList<QUrl>() : QList<QUrl> {QUrl(browser)});

        // Only in-app links: the same place, and nothing ever for the browser.
        Fixture inAppFixture;
        AppModel *inApp = inAppFixture.make();
        // Records into the same list as the first half, so the list has to be cleared before the
        // second run or the earlier address would still be in it.
        inApp->navigation()->setBrowserOpener([&opened](const QUrl &url) { opened << url; });
        opened.clear();
        // The return value says whether the link was handled, which for these rows is the same as
        // having left the start place.
        QCOMPARE(inApp->navigation()->followInApp(link), place != Place {});
        QCOMPARE(inApp->navigation()->place(), place);
        QCOMPARE(opened, QList<QUrl>());
    }

    void followAsksForTheMainWindow()
    {
        Fixture fixture;
        AppModel *model = fixture.make();
        int windowsShown = 0;
        model->windows()->openMainWindow = [&windowsShown] { ++windowsShown; };
        model->navigation()->follow(QStringLiteral("/messages/c7"));
        QCOMPARE(windowsShown, 1);
        QCOMPARE(model->navigation()->place(), chatAt("c7"));
    }

    // Both conditions are needed: the shown window here has no name, and the named one is not
    // shown at first.
    void findsOnlyAShownWindowNamedMain()
    {
        QWidget window;
        window.setObjectName(QStringLiteral("main"));
        QWidget unnamed;
        unnamed.show();
        QCOMPARE(findMainWindow(), nullptr);  // not shown yet
        window.show();
        QCOMPARE(findMainWindow(), &window);
    }

    void externalLinkSchemes()
    {
        // The scheme's case does not matter, since QUrl stores it in lower case. The address
        // without a host below is refused although its scheme is http.
        QVERIFY(ExternalLinks::isOpenable(QUrl(QStringLiteral("HTTPS://example.org"))));
        QVERIFY(!ExternalLinks::isOpenable(QUrl(QStringLiteral("http:relative"))));
        QVERIFY(!ExternalLinks::isOpenable(QUrl(QStringLiteral("ftp://example.org/f"))));
        QVERIFY(!ExternalLinks::isOpenable(QUrl()));
    }

    void openDirectWhileSignedOutDoesNothing()
    {
        Fixture fixture;
        AppModel *model = fixture.make();
        // Waits until the session has settled on signed out; before that, the test would be
        // looking at a session still starting.
        QVERIFY(fixture.waitForPhase(SessionStore::Phase::signedOut));
        TestSupport::awaitTask(model->openDirect(QStringLiteral("u9")));
        QCOMPARE(fixture.transport->count(QStringLiteral("/direct")), 0);
        QCOMPARE(model->navigation()->place(), Place {});
    }

    void openDirect()
    {
        Fixture fixture;
        fixture.storeAccounts({storedAccount(QStringLiteral("u1"))});
        AppModel *model = fixture.make();
        QVERIFY(fixture.waitForPhase(SessionStore::Phase::ready));
        QVERIFY(model->chat());

        // The slash in the id shows where it travels: in the JSON body, as it is, and not as a
        // piece of the request path, which stays fixed.
        TestSupport::awaitTask(model->openDirect(QStringLiteral("u/9")));
        const HTTPRequest request = fixture.transport->requests.last();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.url.path(), QStringLiteral("/api/v1/messaging/conversations/direct"));
        QCOMPARE(request.header("x-ivra-org"), QByteArray("o1"));
        // Compares parsed values, so spacing in the body does not matter.
        QCOMPARE(JSONValue::parse(*request.body), JSONValue(JSONValue::Object {{QStringLiteral("userId"), "u/9"}}));
        QCOMPARE(model->chat()->conversations()->first().id, QStringLiteral("d1"));
        QCOMPARE(model->navigation()->place(), chatAt("d1"));
    }

    // A refused request must reach the caller as an APIError and leave both the conversation list
    // and the place alone.
    void openDirectFailureChangesNothing()
    {
        Fixture fixture;
        fixture.storeAccounts({storedAccount(QStringLiteral("u1"))});
        AppModel *model = fixture.make();
        QVERIFY(fixture.waitForPhase(SessionStore::Phase::ready));
        // Installed only once the session is ready, so the requests made while starting up are not
        // refused as well.
        fixture.transport->handler = [](const HTTPRequest &) {
            return FakeTransport::reply(403, R"({"error":{"code":"FORBIDDEN","message":"Not allowed"}})");
        };
        // Moves off the start place, so that "unchanged" can be told apart from a reset to the
        // default.
        model->navigation()->go(sectionOnly(Section::calls));
        try {
            TestSupport::awaitTask(model->openDirect(QStringLiteral("u9")));
            // Reached only if nothing was thrown. Without it, a call that wrongly succeeded would
            // skip the status check unnoticed.
            QFAIL("openDirect should have failed");
        } catch (const APIError &error) {
            QCOMPARE(error.status, 403);
        }
        // The list may not have been loaded at all, or be loaded and empty; either way no
        // conversation was added.
        QVERIFY(!model->chat()->conversations() || model->chat()->conversations()->isEmpty());
        QCOMPARE(model->navigation()->place(), sectionOnly(Section::calls));
    }
};

// As the class is declared in this .cpp file, its moc file has to follow it here.
IVRA_TEST(TestNavigation)
#include "tst_navigation.moc"
