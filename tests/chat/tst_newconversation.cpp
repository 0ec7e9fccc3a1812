/*
 * Drives the NewConversation sheet through its widgets and checks what it shows, sends and stores.
 * Each test builds a NewSheet, which joins the sheet to a fake transport with canned replies and
 * to timers the test advances by hand. A test usually lets the first directory search finish,
 * picks people from the rows it produced, registers a reply for the create request and then
 * presses the button. The order matters: rows exist only after a search has been answered, and a
 * hold on the transport has to be set before the request it should stop.
 */
#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QUrlQuery>

#include "ChatFixture.h"
#include "FakeNavigation.h"
#include "chat/NewConversation.h"
#include "viewkit/ErrorText.h"
#include "viewkit/FlowChips.h"
#include "viewkit/ProgressSpinner.h"
#include "support/TestMain.h"

using namespace std::chrono_literals;

namespace {

// The kind defaults to staff, so only a guest has to be spelled out.
QJsonObject personJson(const QString &id, const QString &name, const QString &kind = QStringLiteral("staff"))
{
    return {{"userId", id}, {"name", name}, {"kind", kind}};
}

// The directory's reply is a bare array of people, with no object around it.
QByteArray directoryAnswer(const QJsonArray &people)
{
    return JSON::serialize(people);
}

// Mira and Theo are staff, Gus a guest.
const QJsonArray everyone {personJson("u-mira", "Mira Holt"), personJson("u-theo", "Theo Lane"),
                           personJson("u-gus", "Gus Gray", "guest")};

// Body of a successful create. The id given here is what the tests later look for in the store and
// in the navigation's list.
QByteArray created(const QString &id)
{
    return JSON::serialize(chatJson(chatConversation(id)));
}

// A 422 reply. Each key of `details` becomes one entry, so {"name": "That name is taken."} is sent
// as [{"path": "name", "message": "That name is taken."}]. With no details the list is empty and
// only the general message "Check the fields." is left to show.
HTTPReply refusal(const QJsonObject &details = {})
{
    QJsonArray list;
    for (auto it = details.begin(); it != details.end(); ++it)
        list.append(QJsonObject {{"path", it.key()}, {"message", it.value()}});
    return FakeTransport::reply(
        422, JSON::serialize(QJsonObject {
                 {"error", QJsonObject {{"code", "INVALID"}, {"message", "Check the fields."}, {"details", list}}}}));
}

// A sheet over the harness's store, shown, with the directory answering `everyone`.
struct NewSheet {
    // An empty `kind` gives a session without a context, which is a different case from a member's
    // session.
    explicit NewSheet(std::optional<QString> kind = QStringLiteral("staff"), bool asChannel = false)
        : session(kind), navigation(harness.store.get(), session.store())
    {
        // Registered before the sheet exists, so the search it starts by itself already has an
        // answer.
        harness.on(QStringLiteral("GET /messaging/directory"), directoryAnswer(everyone));
        sheet = new NewConversation(&navigation, asChannel);
        sheet->show();
    }
    // Runs before the members are destroyed, so the sheet goes while the navigation, session and
    // harness it works with still exist. A test may delete the sheet itself: the QPointer is then
    // null and this delete does nothing.
    ~NewSheet() { delete sheet; }

    template <typename T = QWidget>
    T *part(const QString &name) const
    {
        // Needs both the object name and the type to match, and gives null otherwise. Callers use
        // the result directly, so a widget looked up here has to exist even while it is hidden.
        return sheet->findChild<T *>(name);
    }
    QLineEdit *field(const QString &name) const { return part<QLineEdit>(name); }
    QPushButton *create() const { return part<QPushButton>(QStringLiteral("create")); }
    // Asks whether the widget would be visible if the sheet were, so the answer depends on the
    // hidden flags between the two and not on the sheet's own state.
    bool shows(const QString &name) const { return part(name)->isVisibleTo(sheet); }

    // Lets the pending search run and waits for its reply.
    void answerSearch()
    {
        // Counts from the present total, so the helper works for the first search and for later
        // ones. Exactly one more request must go out when the 200 ms have passed.
        const int before = harness.countOf(QStringLiteral("GET /messaging/directory"));
        harness.timers->advance(200ms);
        QCOMPARE(harness.countOf(QStringLiteral("GET /messaging/directory")), before + 1);
        QTRY_VERIFY(!harness.transport->held() && sheet->people());
        // One more turn of the event loop, so that work queued by the reply runs before the caller
        // looks at the rows.
        QTest::qWait(1);
    }
    // The rows' accessible names in list order, in the form "Add Mira Holt".
    QStringList offered() const
    {
        QStringList names;
        for (QAbstractButton *row : sheet->rows())
            names << row->accessibleName();
        return names;
    }
    // Finds the row by its accessible name, so the person has to be on offer: the search answered,
    // not picked yet and allowed in the current mode. A missing row marks the test as failed but
    // returns only from this helper.
    void pick(const QString &name)
    {
        for (QAbstractButton *row : sheet->rows())
            if (row->accessibleName() == QStringLiteral("Add ") + name) {
                QTest::mouseClick(row, Qt::LeftButton);
                // Leaves the loop at once, because the click takes the picked person out of the
                // rows.
                return;
            }
        QFAIL(qPrintable(QStringLiteral("no row for ") + name));
    }
    // Labels in the order the people were picked, which need not be the directory's order.
    QStringList chips() const
    {
        QStringList labels;
        for (QAbstractButton *chip : part<FlowChips>(QStringLiteral("chips"))->chips())
            labels << chip->text();
        return labels;
    }
    // The q of every directory request; none where the request had no query.
    QList<std::optional<QString>> queries() const
    {
        QList<std::optional<QString>> list;
        for (const HTTPRequest &request : harness.transport->requests)
            if (request.url.path().endsWith(QLatin1String("/messaging/directory"))) {
                // Keeps a missing q apart from an empty one. Full decoding matters for spaces: a q
                // sent as "mi%20" has to compare equal to "mi ".
                const QUrlQuery query(request.url);
                list << (query.hasQueryItem("q") ? std::optional(query.queryItemValue("q", QUrl::FullyDecoded))
                                                 : std::nullopt);
            }
        return list;
    }
    void press()
    {
        QTest::mouseClick(create(), Qt::LeftButton);
    }

    // The order of these members is the order of construction: the navigation is built from the
    // harness's store and the session's store, so both must come before it.
    ChatHarness harness;
    SessionInOrganization session;
    FakeNavigation navigation;
    QPointer<NewConversation> sheet;
};

} // namespace

// Every private slot is a test, except those ending in _data, which supply the rows for the slot
// of the same name.
class TestNewConversation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // `asChannel` is what the caller asks for and `channel` what the sheet does. Only a session
    // whose kind is exactly "staff" gets a channel; for the others the sheet falls back to a chat.
    void modeWhenShown_data()
    {
        QTest::addColumn<std::optional<QString>>("kind");
        QTest::addColumn<bool>("asChannel");
        QTest::addColumn<bool>("channel");
        QTest::addColumn<QString>("title");

        QTest::newRow("staff asking for a channel") << std::optional<QString>("staff") << true << true << "New channel";
        QTest::newRow("staff asking for a chat") << std::optional<QString>("staff") << false << false << "New chat";
        QTest::newRow("member asking for a channel") << std::optional<QString>("member") << true << false << "New chat";
        QTest::newRow("kind compared exactly") << std::optional<QString>("Staff") << true << false << "New chat";
        QTest::newRow("no context") << std::optional<QString>() << true << false << "New chat";
    }

    void modeWhenShown()
    {
        QFETCH(std::optional<QString>, kind);
        QFETCH(bool, asChannel);
        QFETCH(bool, channel);
        QFETCH(QString, title);
        // An empty optional is unequal to any string, so the row without a context counts as not
        // staff and needs no case of its own.
        const bool staff = kind == QStringLiteral("staff");

        NewSheet s(kind, asChannel);
        QCOMPARE(s.sheet->channel(), channel);
        QCOMPARE(s.part<QLabel>("title")->text(), title);
        // The picker depends on the session alone: staff see it in a chat too, since that is how
        // they switch to a channel.
        QCOMPARE(s.shows("modePicker"), staff);
        QCOMPARE(s.shows("channelForm"), channel);
        QCOMPARE(s.part<QLabel>("peopleLabel")->text(), channel ? "Add people (optional)" : "To");
        QCOMPARE(s.create()->text(), channel ? "Create channel" : "Start conversation");
        QCOMPARE(s.sheet->width(), 460);
        if (channel) {
            QCOMPARE(s.field("channelName")->placeholderText(), "e.g. sales-team");
            QCOMPARE(s.part<QRadioButton>("publicChannel")->text(), "Public · anyone on the team can find and join it");
            QCOMPARE(s.part<QRadioButton>("privateChannel")->text(), "Private · only people added can see it");
        }
    }

    // A search goes out only after 200 ms without a change, and each change starts the pause
    // again.
    void directorySearchWaitsForAPause()
    {
        NewSheet s;
        QVERIFY(s.part<ProgressSpinner>("loading")->isVisible());
        // The first search starts with the sheet, without a query.
        s.harness.timers->advance(199ms);
        QVERIFY(s.queries().isEmpty());
        s.answerSearch();
        QVERIFY(!s.part<ProgressSpinner>("loading")->isVisible());

        QTest::keyClick(s.field("searchPeople"), Qt::Key_M);
        // The second key comes at 150 ms and restarts the pause. After 199 ms more, 349 ms since
        // the first key, there is still just the opening search; one search for "mi" follows, and
        // none for "m".
        s.harness.timers->advance(150ms);
        QTest::keyClick(s.field("searchPeople"), Qt::Key_I);
        s.harness.timers->advance(199ms);
        QCOMPARE(s.queries().size(), 1);
        s.answerSearch();
        QCOMPARE(s.queries().last(), "mi");

        // Sent as typed, spaces included; an empty field sends no query at all.
        QTest::keyClick(s.field("searchPeople"), Qt::Key_Space);
        s.answerSearch();
        QCOMPARE(s.queries().last(), "mi ");
        s.field("searchPeople")->clear();
        s.answerSearch();
        QCOMPARE(s.queries().last(), std::nullopt);
        // The opening search, "mi", "mi " and the cleared field make four.
        QCOMPARE(s.queries().size(), 4);
    }

    void aSupersededSearchWritesNothing()
    {
        NewSheet s;
        // Set before the timers move, so the first request is sent but gets no reply yet.
        s.harness.transport->hold = [](const HTTPRequest &) { return true; };
        s.harness.timers->advance(200ms);
        QTRY_COMPARE(s.harness.transport->held(), 1);

        // The query changes while the first request is out: its reply is dropped.
        s.field("searchPeople")->setText("th");
        // Lifted before the release, so the search for "th" is not held as well.
        s.harness.transport->hold = {};
        s.harness.transport->release();
        // Nothing is expected to happen, so there is no condition to wait for; a short wait gives
        // the old reply its chance to arrive.
        QTest::qWait(5);
        QVERIFY(!s.sheet->people());
        // Still busy, because the search for "th" is waiting out its pause: the timers have not
        // moved since the text changed.
        QVERIFY(s.part<ProgressSpinner>("loading")->isVisible());

        // A shorter answer than the first one, so a single row proves that the list comes from the
        // second request.
        s.harness.on("GET /messaging/directory", directoryAnswer({personJson("u-theo", "Theo Lane")}));
        s.answerSearch();
        QCOMPARE(s.offered(), QStringList {"Add Theo Lane"});
    }

    // Each row fills either `nobody` or `failure`. The empty one means that its label must be
    // hidden. A successful reply of null is treated like an empty array.
    void theListShowsWhatTheSearchFound_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("nobody");
        QTest::addColumn<QString>("failure");

        QTest::newRow("nobody") << 200 << QByteArray("[]") << "Nobody matches “zz”." << "";
        QTest::newRow("no data") << 200 << QByteArray("null") << "Nobody matches “zz”." << "";
        QTest::newRow("refused") << 500 << QByteArray() << "" << "Refused by the server.";
    }

    void theListShowsWhatTheSearchFound()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, data);
        QFETCH(QString, nobody);
        QFETCH(QString, failure);

        NewSheet s;
        s.answerSearch();
        // Starts from a full list, so the empty one below shows that the earlier rows were
        // removed.
        QCOMPARE(s.offered().size(), 3);
        if (status == 200)
            s.harness.on("GET /messaging/directory", data);
        else
            s.harness.fail("GET /messaging/directory", status);
        s.field("searchPeople")->setText("zz");
        s.answerSearch();

        // A failed search is its failure, never "Nobody matches".
        QVERIFY(s.offered().isEmpty());
        QCOMPARE(s.shows("nobodyMatches"), !nobody.isEmpty());
        if (!nobody.isEmpty())
            QCOMPARE(s.part<QLabel>("nobodyMatches")->text(), nobody);
        QCOMPARE(s.shows("searchError"), !failure.isEmpty());
        if (!failure.isEmpty())
            QCOMPARE(s.part<ErrorText>("searchError")->text(), failure);

        // The next good reply replaces the failure.
        s.harness.on("GET /messaging/directory", directoryAnswer(everyone));
        s.field("searchPeople")->clear();
        s.answerSearch();
        QVERIFY(!s.shows("searchError") && !s.shows("nobodyMatches"));
        QCOMPARE(s.offered().size(), 3);
    }

    void candidatesLeaveOutThePickedAndNonStaffInChannels()
    {
        NewSheet s;
        s.answerSearch();
        QCOMPARE(s.offered(), (QStringList {"Add Mira Holt", "Add Theo Lane", "Add Gus Gray"}));
        // Gus is the last row and the only guest; staff rows have no badge widget at all.
        QCOMPARE(s.sheet->rows().last()->findChild<QLabel *>("kindBadge")->text(), "Guest");
        QVERIFY(!s.sheet->rows().first()->findChild<QLabel *>("kindBadge"));
        QCOMPARE(s.sheet->rows().first()->findChild<QLabel *>("addSymbol")->property("symbol"), "plus.circle");

        // Picked against the directory's order, so the chips show that the order of picking is
        // kept.
        s.pick("Gus Gray");
        s.pick("Mira Holt");
        QCOMPARE(s.offered(), QStringList {"Add Theo Lane"});
        QCOMPARE(s.chips(), (QStringList {"Gus Gray", "Mira Holt"}));

        // Channel mode offers staff only; Gus, picked before, stays picked. Switching back
        // keeps what was typed and picked.
        s.part<QAbstractButton>("channelMode")->click();
        QVERIFY(s.sheet->channel());
        s.field("channelName")->setText("launch");
        QCOMPARE(s.offered(), QStringList {"Add Theo Lane"});
        s.pick("Theo Lane");
        QVERIFY(s.offered().isEmpty());
        // Everyone the directory returned is picked: an empty list, not "Nobody matches".
        QVERIFY(!s.shows("nobodyMatches"));
        s.part<QAbstractButton>("chatMode")->click();
        QCOMPARE(s.chips(), (QStringList {"Gus Gray", "Mira Holt", "Theo Lane"}));
        QCOMPARE(s.field("channelName")->text(), "launch");

        // A chip removes its person, who is offered again.
        QTest::mouseClick(s.part<FlowChips>("chips")->chips().at(1), Qt::LeftButton);
        QCOMPARE(s.chips(), (QStringList {"Gus Gray", "Theo Lane"}));
        QCOMPARE(s.offered(), QStringList {"Add Mira Holt"});
    }

    void theButtonFollowsTheModeAndPicks()
    {
        NewSheet s;
        s.answerSearch();
        QPushButton *create = s.create();
        QVERIFY(!create->isEnabled());
        QVERIFY(!s.shows("chips"));
        // The chips' room is kept while they are away, so the list stays under the pointer.
        const auto listPlace = [&s] {
            // Lets pending layout work run first, so the position and size are the current ones.
            // The position is taken relative to the sheet.
            QCoreApplication::processEvents();
            const QWidget *list = s.part("peopleList");
            return QRect(list->mapTo(s.sheet.data(), QPoint()), list->size());
        };
        const QRect listBefore = listPlace();
        s.pick("Mira Holt");
        QVERIFY(s.shows("chips"));
        QCOMPARE(listPlace(), listBefore);
        QCOMPARE(create->text(), "Start conversation");
        QVERIFY(create->isEnabled());
        QVERIFY(!s.shows("groupName"));
        // The second person turns a direct conversation into a group, which can have a name.
        // Removing one below turns it back.
        s.pick("Theo Lane");
        QCOMPARE(create->text(), "Create group");
        QVERIFY(s.shows("groupName"));
        QTest::mouseClick(s.part<FlowChips>("chips")->chips().first(), Qt::LeftButton);
        QCOMPARE(create->text(), "Start conversation");
        QVERIFY(!s.shows("groupName"));

        // A channel needs a name, and one space is a name.
        s.part<QAbstractButton>("channelMode")->click();
        QCOMPARE(create->text(), "Create channel");
        // Theo is still picked, but for a channel the picks do not count: the missing name keeps
        // the button disabled.
        QVERIFY(!create->isEnabled());
        QTest::keyClick(s.field("channelName"), Qt::Key_Space);
        QVERIFY(create->isEnabled());
    }

    // Bodies are compared as text, so the keys must stand in the order they are serialized,
    // alphabetical in these rows. The ids follow the order of picking.
    void createRequests_data()
    {
        QTest::addColumn<bool>("channel");
        QTest::addColumn<QStringList>("picks");
        QTest::addColumn<QString>("groupName");
        QTest::addColumn<bool>("privateChannel");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QByteArray>("body");

        QTest::newRow("direct") << false << QStringList {"Theo Lane"} << "" << false
                                << "POST /messaging/conversations/direct" << QByteArray(R"({"userId":"u-theo"})");
        // Without a typed name a group takes the first word of each person's name: Mira Holt and
        // Theo Lane give "Mira, Theo".
        QTest::newRow("group named by first words")
            << false << QStringList {"Mira Holt", "Theo Lane"} << "" << false << "POST /messaging/conversations/group"
            << QByteArray(R"({"memberIds":["u-mira","u-theo"],"name":"Mira, Theo"})");
        // A name of nothing but spaces and tabs counts as not typed.
        QTest::newRow("group name of blanks")
            << false << QStringList {"Mira Holt", "Theo Lane"} << " \t " << false
            << "POST /messaging/conversations/group"
            << QByteArray(R"({"memberIds":["u-mira","u-theo"],"name":"Mira, Theo"})");
        // Only the ends are trimmed; the two spaces inside the name stay.
        QTest::newRow("group name trimmed")
            << false << QStringList {"Theo Lane", "Gus Gray"} << "\t Launch  crew " << false
            << "POST /messaging/conversations/group"
            << QByteArray(R"({"memberIds":["u-theo","u-gus"],"name":"Launch  crew"})");
        // Unlike a group's name, a channel's is not trimmed, so a single space is sent. The empty
        // member list and topic are sent too, not left out.
        QTest::newRow("public channel, name as typed")
            << true << QStringList {} << "" << false << "POST /messaging/channels"
            << QByteArray(R"({"memberIds":[],"name":" ","topic":"","visibility":"public"})");
        // Theo comes before Mira here although the directory lists her first. The topic keeps its
        // outer spaces as well.
        QTest::newRow("private channel with members")
            << true << QStringList {"Theo Lane", "Mira Holt"} << "" << true << "POST /messaging/channels"
            << QByteArray(R"({"memberIds":["u-theo","u-mira"],"name":" ","topic":" Plans ","visibility":"private"})");
    }

    void createRequests()
    {
        QFETCH(bool, channel);
        QFETCH(QStringList, picks);
        QFETCH(QString, groupName);
        QFETCH(bool, privateChannel);
        QFETCH(QString, request);
        QFETCH(QByteArray, body);

        NewSheet s(QStringLiteral("staff"), channel);
        s.answerSearch();
        for (const QString &name : picks)
            s.pick(name);
        if (channel) {
            s.field("channelName")->setText(" ");
            if (privateChannel) {
                s.part<QRadioButton>("privateChannel")->click();
                s.field("topic")->setText(" Plans ");
            }
        } else {
            // Also set in the direct row, where the field is hidden and the text is empty; the
            // expected body there has no name.
            s.field("groupName")->setText(groupName);
        }
        // The reply has to be registered before the button is pressed.
        s.harness.on(request, created("c-new"));
        s.press();
        QTRY_COMPARE(s.harness.countOf(request), 1);
        QCOMPARE(JSON::serialize(s.harness.bodyOf(request)), body);
    }

    // Words are split at spaces only and empty pieces are skipped, so "  Mira   Holt" gives
    // "Mira". A name of spaces gives an empty word that is still joined, hence "Mira, " with its
    // trailing separator. A tab does not split, so "Ana\tLee Ray" gives "Ana\tLee".
    void groupNames_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("expected");
        QTest::newRow("extra spaces") << QStringList {"  Mira   Holt", "Theo"} << "Mira, Theo";
        QTest::newRow("a name without words") << QStringList {"Mira Holt", "   "} << "Mira, ";
        QTest::newRow("only spaces split words") << QStringList {"Ana\tLee Ray", "Bo"} << "Ana\tLee, Bo";
    }

    void groupNames()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, expected);
        QList<DirectoryPerson> people;
        // The ids can all be the same, since only the names go into the result.
        for (const QString &name : names)
            people.append({QStringLiteral("id"), name, QStringLiteral("staff")});
        // The empty first argument stands for a name nobody typed, which is what brings in the
        // names of the people.
        QCOMPARE(NewConversation::groupName(QString(), people), expected);
    }

    // A refused name appears under the field only in channel mode; in a chat the same message goes
    // to the general error line. In both modes a failure without details shows the reply's own
    // message there.
    void aFailedCreateKeepsEverything_data()
    {
        QTest::addColumn<bool>("channel");
        QTest::addColumn<bool>("nameError");
        QTest::addColumn<QString>("underName");
        QTest::addColumn<QString>("line");

        QTest::newRow("channel, name refused") << true << true << "That name is taken." << "";
        QTest::newRow("channel, other failure") << true << false << "" << "Check the fields.";
        QTest::newRow("chat, name refused") << false << true << "" << "That name is taken.";
        QTest::newRow("chat, other failure") << false << false << "" << "Check the fields.";
    }

    void aFailedCreateKeepsEverything()
    {
        QFETCH(bool, channel);
        QFETCH(bool, nameError);
        QFETCH(QString, underName);
        QFETCH(QString, line);

        NewSheet s(QStringLiteral("staff"), channel);
        s.answerSearch();
        s.pick("Mira Holt");
        s.pick("Theo Lane");
        s.field(channel ? "channelName" : "groupName")->setText("launch");
        const QString request = channel ? "POST /messaging/channels" : "POST /messaging/conversations/group";
        const QJsonObject details = nameError ? QJsonObject {{"name", "That name is taken."}} : QJsonObject {};
        // The details are captured by value and the handler stays registered, so the second create
        // further down is refused in the same way.
        s.harness.on(request, [details](const HTTPRequest &) { return refusal(details); });
        s.press();
        QTRY_VERIFY(s.sheet->error());
        QVERIFY(!s.sheet->pending());

        QCOMPARE(s.shows("nameError"), !underName.isEmpty());
        if (!underName.isEmpty())
            QCOMPARE(s.part<QLabel>("nameError")->text(), underName);
        QCOMPARE(s.shows("error"), !line.isEmpty());
        if (!line.isEmpty())
            QCOMPARE(s.part<ErrorText>("error")->text(), line);
        QVERIFY(s.sheet->isVisible());
        QCOMPARE(s.chips(), (QStringList {"Mira Holt", "Theo Lane"}));
        QCOMPARE(s.field(channel ? "channelName" : "groupName")->text(), "launch");
        QVERIFY(s.create()->isEnabled());
        // Nothing was opened: the sheet navigates only after a create that worked.
        QVERIFY(s.navigation.went->isEmpty());

        // The next press clears the failure before it sends, and guards against a second send.
        s.harness.transport->hold = [](const HTTPRequest &request) { return request.method == "POST"; };
        s.press();
        QVERIFY(s.sheet->pending());
        QVERIFY(!s.shows("error") && !s.shows("nameError"));
        QVERIFY(!s.create()->isEnabled());
        // Neither a click on the disabled button nor the Return key may send while a create is
        // pending.
        s.sheet->findChild<QPushButton *>("create")->click();
        QTest::keyClick(s.sheet, Qt::Key_Return);
        QTRY_COMPARE(s.harness.transport->held(), 1);
        // The refused request and the one now held make two, so the extra click and key sent
        // nothing.
        QCOMPARE(s.harness.countOf(request), 2);
        s.harness.transport->hold = {};
        s.harness.transport->release();
        // Waits for the second refusal, so the test does not end with a create still running.
        QTRY_VERIFY(!s.sheet->pending());
    }

    // The handler throws in place of answering, so there is no HTTP status to report: the error
    // carries status 0 and the general network message.
    void aNonServerFailureIsAClientError()
    {
        NewSheet s;
        s.answerSearch();
        s.pick("Mira Holt");
        s.harness.on("POST /messaging/conversations/direct",
                     [](const HTTPRequest &) -> HTTPReply { throw TransportError("offline"); });
        s.press();
        QTRY_VERIFY(s.sheet->error());
        QCOMPARE(s.sheet->error()->status, 0);
        QCOMPARE(s.part<ErrorText>("error")->text(), APIError::network().message);
    }

    void successStoresClosesAndOpens()
    {
        NewSheet s;
        s.answerSearch();
        s.pick("Theo Lane");
        s.harness.on("POST /messaging/conversations/direct", created("c-theo"));
        // Attached before the key press, so the signal cannot be missed.
        QSignalSpy finished(s.sheet.data(), &QDialog::finished);
        // Return on the sheet has the same effect as pressing the create button.
        QTest::keyClick(s.sheet, Qt::Key_Return);
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
        QCOMPARE(s.harness.store->conversations()->first().id, "c-theo");
        QCOMPARE(*s.navigation.went, (QList<std::optional<QString>> {"c-theo"}));
        QVERIFY(!s.sheet->pending());
    }

    // Closing and even deleting the sheet must not lose a create already sent: its result still
    // reaches the store and the navigation.
    void aCreateOutlivesTheSheet()
    {
        NewSheet s;
        // The fixture's own sheet uses the fixture's navigation, which would outlive it anyway, so
        // it is replaced by one that owns its navigation.
        delete s.sheet;
        // The sheet owns its navigation, as in the main window, and goes while the create runs.
        auto *navigation = new FakeNavigation(s.harness.store.get(), s.session.store());
        // Taken now, because the navigation may be gone when the visits are read at the end.
        const auto went = navigation->went;
        QPointer<FakeNavigation> alive(navigation);
        s.sheet = new NewConversation(navigation, false);
        navigation->setParent(s.sheet);
        s.sheet->show();
        s.answerSearch();
        s.pick("Theo Lane");
        s.harness.on("POST /messaging/conversations/direct", created("c-theo"));
        s.harness.transport->hold = [](const HTTPRequest &request) { return request.method == "POST"; };
        s.press();
        // Makes sure the request is really out before the sheet is cancelled.
        QTRY_COMPARE(s.harness.transport->held(), 1);
        QTest::keyClick(s.sheet, Qt::Key_Escape);
        QVERIFY(!s.sheet->isVisible());
        // Deleting a parent normally deletes its children. The navigation being alive afterwards
        // shows that the running create keeps it.
        delete s.sheet;
        QVERIFY(alive);

        s.harness.transport->release();
        // The store has no conversations until the reply is handled, so their appearance marks the
        // end of the create.
        QTRY_VERIFY(s.harness.store->conversations());
        QCOMPARE(s.harness.store->conversations()->first().id, "c-theo");
        QCOMPARE(*went, (QList<std::optional<QString>> {"c-theo"}));
        // The navigation ends with the last request that needed it.
        QTRY_VERIFY(!alive);
    }

    void theKeyboardReachesChipsAndRows()
    {
        NewSheet s;
        s.answerSearch();
        s.sheet->activateWindow();
        QTRY_VERIFY(s.field("searchPeople")->hasFocus());
        s.pick("Mira Holt");
        // Puts the focus back to a known place, since the mouse click on a row may have moved it.
        s.field("searchPeople")->setFocus();

        // From the search, Tab goes through the chips and then the rows, before the group name.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), s.part<FlowChips>("chips")->chips().first());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), s.sheet->rows().first());
        // Mira is picked already, so the first row is Theo.
        QCOMPARE(QApplication::focusWidget()->accessibleName(), "Add Theo Lane");

        // Space picks; the focus stays in the list, on the row now in that place.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(s.chips(), (QStringList {"Mira Holt", "Theo Lane"}));
        // Theo's row is gone and Gus has moved up. Were the focus lost with the removed row,
        // someone using the keyboard would have to start over.
        QCOMPARE(QApplication::focusWidget(), s.sheet->rows().first());
        QCOMPARE(QApplication::focusWidget()->accessibleName(), "Add Gus Gray");
        // Gus is the only row left, so the next Tab leaves the list. The group name can take the
        // focus because two people are picked.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), s.field("groupName"));
    }

    // The key goes to the search field and not to the sheet, so this also covers the field letting
    // Escape through.
    void escapeCancels()
    {
        NewSheet s;
        QSignalSpy finished(s.sheet.data(), &QDialog::finished);
        QTest::keyClick(s.field("searchPeople"), Qt::Key_Escape);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Rejected));
    }
};

// The .moc include has to follow the class, because a Q_OBJECT class defined in a source file gets
// its meta-object code that way.
IVRA_TEST(TestNewConversation)
#include "tst_newconversation.moc"
