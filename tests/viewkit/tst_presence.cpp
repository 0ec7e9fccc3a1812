/*
 * Checks a user's presence from the wire to the screen: the texts of each state, the decoding of
 * status records, the switch to idle, and the status dot. Decoding is strict for single records
 * but lenient for a map of many users. The idle tests feed measured seconds to a tracker through a
 * replaceable source, so no time has to pass. The dot is tested through its size, its accessible
 * data and its painted pixels.
 */
#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include "service/IdleTracker.h"
#include "service/Presence.h"
#include "viewkit/StatusDot.h"
#include "viewkit/Theme.h"
#include "support/FakeIdleSource.h"
#include "support/TestMain.h"

// QTest keeps column values in a QVariant, which needs the enum as a metatype. The macro has to
// stand at global scope, before the first use.
Q_DECLARE_METATYPE(PresenceState)

namespace {

// Turns the outcome into a bool for a table column. Only DecodeError means "does not decode";
// another exception escapes and fails the test.
template <typename T>
bool presenceDecodes(const QByteArray &json)
{
    try {
        JSON::decode<T>(json);
        return true;
    } catch (const DecodeError &) {
        return false;
    }
}

} // namespace

class TestPresence : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The wire text and the label are separate texts: "on_leave" travels, "On leave" is shown.
    void wireTextsAndLabels_data()
    {
        QTest::addColumn<PresenceState>("state");
        QTest::addColumn<QString>("wire");
        QTest::addColumn<QString>("label");
        QTest::newRow("online") << PresenceState::online << "online" << "Online";
        QTest::newRow("away") << PresenceState::away << "away" << "Away";
        QTest::newRow("offline") << PresenceState::offline << "offline" << "Offline";
        QTest::newRow("on leave") << PresenceState::onLeave << "on_leave" << "On leave";
    }

    void wireTextsAndLabels()
    {
        QFETCH(PresenceState, state);
        QFETCH(QString, wire);
        QFETCH(QString, label);
        QCOMPARE(toWire(state), wire);
        QCOMPARE(fromWire<PresenceState>(wire), state);
        QCOMPARE(::label(state), label);
        QCOMPARE(JSON::read<PresenceState>(QJsonValue(wire)), state);
        QCOMPARE(JSON::write(state), QJsonValue(wire));
        // Compared exactly: the label is not a wire text.
        QCOMPARE(fromWire<PresenceState>(label), wire == label ? std::optional(state) : std::nullopt);
        // Each wire text has lower-case letters, so its upper-case form always differs and must
        // not be accepted.
        QCOMPARE(fromWire<PresenceState>(wire.toUpper()), std::nullopt);
    }

    // An extra member is ignored, but a missing, null or unknown state or a missing user rejects
    // the whole record. "Away" fails because wire texts are compared with their case.
    void statusRecordsDecodeStrictly_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("isUpdate");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("my status") << QByteArray(R"({"choice":"auto","state":"online","extra":1})") << false << true;
        QTest::newRow("my status without state") << QByteArray(R"({"choice":"auto"})") << false << false;
        QTest::newRow("my status, unknown state") << QByteArray(R"({"choice":"auto","state":"busy"})") << false << false;
        QTest::newRow("update") << QByteArray(R"({"userId":"u1","state":"away"})") << true << true;
        QTest::newRow("update, unknown state") << QByteArray(R"({"userId":"u1","state":"Away"})") << true << false;
        QTest::newRow("update without user") << QByteArray(R"({"state":"away"})") << true << false;
        QTest::newRow("update, null state") << QByteArray(R"({"userId":"u1","state":null})") << true << false;
    }

    void statusRecordsDecodeStrictly()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, isUpdate);
        QFETCH(bool, decodes);
        // Both record types are compiled in, but only the one the row names is decoded.
        QCOMPARE(isUpdate ? presenceDecodes<StatusUpdate>(json) : presenceDecodes<MyStatus>(json), decodes);
    }

    void statusRecordValues()
    {
        const MyStatus mine = JSON::decode<MyStatus>(R"({"choice":"auto","state":"online"})");
        QCOMPARE(mine, (MyStatus {QStringLiteral("auto"), PresenceState::online}));
        QCOMPARE(JSON::decode<MyStatus>(JSON::encode(mine)), mine);
        // Compared as bytes, which also pins the order of the members and the absence of spaces.
        // The choice is free text while the state is an enum, though both read "on_leave" here.
        QCOMPARE(JSON::encode(MyStatus {QStringLiteral("on_leave"), PresenceState::onLeave}),
                 QByteArray(R"({"choice":"on_leave","state":"on_leave"})"));
        QCOMPARE(JSON::decode<StatusUpdate>(R"({"userId":"u1","state":"on_leave"})"),
                 (StatusUpdate {QStringLiteral("u1"), PresenceState::onLeave}));
    }

    // An unknown text costs only its own entry: b is dropped while a and c stay. One state that
    // this build does not know thus cannot hide the presence of everyone else.
    void presenceAnswersDropUnknownTexts()
    {
        const QHash<QString, PresenceState> states = StatusChoices::decode(
            {{QStringLiteral("a"), QStringLiteral("online")},
             {QStringLiteral("b"), QStringLiteral("busy")},
             {QStringLiteral("c"), QStringLiteral("on_leave")}});
        const QHash<QString, PresenceState> expected {{QStringLiteral("a"), PresenceState::online},
                                                      {QStringLiteral("c"), PresenceState::onLeave}};
        QCOMPARE(states, expected);
        // With nothing usable the answer is an empty map, not an error.
        QVERIFY(StatusChoices::decode({{QStringLiteral("a"), QStringLiteral("Online")}}).isEmpty());
    }

    // check() returns whether `idle` changed, not whether the user is idle. With a threshold of
    // 600: 599.9 changes nothing, 600 switches to idle, 900 is idle already and gives false, 3
    // switches back and gives true.
    void idleFromTheThresholdOn()
    {
        FakeIdleSource source;
        IdleTracker tracker(600);
        QCOMPARE(tracker.idle, false);

        source.seconds = 599.9;
        QVERIFY(!tracker.check(source));
        QVERIFY(!tracker.idle);
        source.seconds = 600;
        QVERIFY(tracker.check(source));
        QVERIFY(tracker.idle);
        // A second idle finding is no change.
        source.seconds = 900;
        QVERIFY(!tracker.check(source));
        source.seconds = 3;
        QVERIFY(tracker.check(source));
        QVERIFY(!tracker.idle);
        // Four checks, four readings: the source is asked exactly once per check.
        QCOMPARE(source.calls, 4);

        // Without a way to measure, the user is not idle.
        tracker.idle = true;
        source.seconds.reset();
        QVERIFY(tracker.check(source));
        QVERIFY(!tracker.idle);
    }

    void noX11DisplayMeansNotIdle()
    {
        // The tests run on the offscreen platform, which has no X11 display.
        X11IdleSource source;
        QCOMPARE(source.secondsSinceLastInput(), std::nullopt);
        IdleTracker tracker(600);
        // Starts as idle, so the check has to clear the flag actively rather than leave it alone.
        tracker.idle = true;
        QVERIFY(tracker.check(source));
        QVERIFY(!tracker.idle);
    }

    // A dot without a state takes no room whatever size it was given. Its size is set on
    // construction, before any layout or show, so the tests read it directly.
    void dotSizeAndLabel()
    {
        StatusDot none(std::nullopt, 10, true);
        QCOMPARE(none.sizeHint(), QSize(0, 0));
        QCOMPARE(none.size(), QSize(0, 0));
        QVERIFY(none.toolTip().isEmpty());

        StatusDot labelled(PresenceState::onLeave, 10, true);
        QCOMPARE(labelled.size(), QSize(10, 10));
        QCOMPARE(labelled.toolTip(), QStringLiteral("On leave"));
        QCOMPARE(labelled.accessibleName(), QStringLiteral("On leave"));

        StatusDot quiet(PresenceState::online, 10, false);
        QVERIFY(quiet.toolTip().isEmpty());
        QVERIFY(quiet.accessibleName().isEmpty());
        // Only a labelled dot is read out.
        QWidget shown;
        // Both dots are children of `shown`, which deletes them.
        auto *spoken = new StatusDot(PresenceState::onLeave, 10, true, &shown);
        auto *silent = new StatusDot(PresenceState::online, 10, false, &shown);
        shown.show();
        // A widget that is not on screen reports itself as invisible too, so the states below only
        // tell the dots apart once the window is up.
        QVERIFY(QTest::qWaitForWindowExposed(&shown));
        // This dot is on screen, yet it tells screen readers that it is invisible, so an
        // unlabelled dot is passed over.
        QVERIFY(QAccessible::queryAccessibleInterface(silent)->state().invisible);
        QVERIFY(!QAccessible::queryAccessibleInterface(spoken)->state().invisible);
        QCOMPARE(QAccessible::queryAccessibleInterface(spoken)->text(QAccessible::Name), "On leave");

        none.setState(PresenceState::away);
        // The size given at construction was kept while there was no state, so the dot grows from
        // nothing to 10 by 10.
        QCOMPARE(none.size(), QSize(10, 10));
        QCOMPARE(none.toolTip(), QStringLiteral("Away"));
    }

    // The rows fit a ring of 22 percent of the size, but at least 1.5: 6 would give 1.32 and is
    // raised to 1.5, while 10 gives 2.2 and 20 gives 4.4.
    void offlineRingWidth_data()
    {
        QTest::addColumn<qreal>("size");
        QTest::addColumn<qreal>("ring");
        QTest::newRow("4") << 4.0 << 1.5;
        QTest::newRow("6") << 6.0 << 1.5;
        QTest::newRow("10") << 10.0 << 2.2;
        QTest::newRow("20") << 20.0 << 4.4;
    }

    void offlineRingWidth()
    {
        QFETCH(qreal, size);
        QFETCH(qreal, ring);
        QCOMPARE(StatusDot::geometry(PresenceState::offline, QRectF(0, 0, size, size)).ringWidth, ring);
        // A width of zero stands for a filled disc.
        QCOMPARE(StatusDot::geometry(PresenceState::online, QRectF(0, 0, size, size)).ringWidth, 0.0);
    }

    void offlineIsARingOthersAreDiscs()
    {
        // A fixed palette, so the expected colours do not depend on the desktop's theme.
        const QPalette palette = Theme::lightPalette();
        // Paints one dot on a transparent 20 by 20 image, so a pixel the dot does not touch keeps
        // an alpha of zero.
        const auto render = [&](PresenceState state) {
            QImage image(20, 20, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            StatusDot::paint(painter, state, QRectF(0, 0, 20, 20), palette);
            return image;
        };
        const QImage online = render(PresenceState::online);
        QCOMPARE(online.pixelColor(10, 10), Theme::color(Theme::SystemColor::green, palette));
        QCOMPARE(render(PresenceState::onLeave).pixelColor(10, 10), Theme::color(Theme::SystemColor::purple, palette));
        const QImage offline = render(PresenceState::offline);
        // The inside of the ring is painted in the window colour rather than left transparent;
        // otherwise this pixel would have no colour.
        QCOMPARE(offline.pixelColor(10, 10), palette.color(QPalette::Window));
        // The ring is 4.4 wide at this size, so the second row of pixels at the top centre lies
        // well inside it.
        QCOMPARE(offline.pixelColor(10, 1), Theme::color(Theme::SystemColor::gray, palette));
        // The corner is about 13 pixels from the centre, outside the radius of 10.
        QCOMPARE(offline.pixelColor(0, 0).alpha(), 0);
    }
};

IVRA_TEST(TestPresence)
#include "tst_presence.moc"
