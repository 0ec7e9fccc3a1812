/*
 * Checks how remote control events are read, written and compared. An event is one of several
 * cases, chosen by the "type" tag in the JSON, and each case has members of its own. Reading and
 * writing are table-driven, with whole events as column values, and written text is read back to
 * show that nothing is lost. The last test wraps an event in a delivery and follows how failures
 * inside the event reach the outside.
 */
#include <QJsonDocument>
#include <QTest>
#include <cmath>

#include "service/ControlEvent.h"
#include "support/Decoding.h"
#include "support/TestMain.h"

using namespace TestSupport;

// Lets whole events be stored in test table columns and fetched again. The macro belongs outside
// any namespace, which is why it stands before the anonymous one.
Q_DECLARE_METATYPE(ControlEvent)

namespace {

using Button = ControlEvent::Button;
using Modifiers = ControlEvent::Modifiers;

// Shift is the only modifier set here, so mixing it up with another one would show.
const char *const shiftEnter = R"({"type":"key","key":"Enter","code":"Enter","down":true,)"
    R"("modifiers":{"shift":true,"ctrl":false,"alt":false,"meta":false}})";

} // namespace

class TestControlEvent : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void reading_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<ControlEvent>("event");
        QTest::addColumn<QString>("failure");  // empty: reads as event
        // Fills the event column of rows that expect a failure. It is never compared, because
        // reading() looks at the event only when the failure text is empty.
        const ControlEvent none;

        QTest::newRow("down") << QByteArray(R"({"type":"down","button":"left","x":0.5,"y":0.25})")
                              << ControlEvent {ControlEvent::Down {Button::left, 0.5, 0.25}} << "";
        QTest::newRow("up") << QByteArray(R"({"type":"up","button":"middle","x":0.5,"y":0.25})")
                            << ControlEvent {ControlEvent::Up {Button::middle, 0.5, 0.25}} << "";
        // A move has no button, so the extra key is ignored and not treated as an error, even
        // though its value is a valid button.
        QTest::newRow("move ignores button") << QByteArray(R"({"type":"move","button":"right","x":1,"y":0})")
                                             << ControlEvent {ControlEvent::Move {1.0, 0.0}} << "";
        // The tag comes last and dy before dx, so the order of keys in the JSON must not matter.
        // The expected event takes dx first: 0.5, then -120.
        QTest::newRow("scroll") << QByteArray(R"({"dy":-120,"dx":0.5,"type":"scroll"})")
                                << ControlEvent {ControlEvent::Scroll {0.5, -120}} << "";
        // Only shift is named; the other modifiers keep their defaults, which must equal the
        // explicit false values in the JSON.
        QTest::newRow("key") << QByteArray(shiftEnter)
                             << ControlEvent {ControlEvent::Key {"Enter", "Enter", true, Modifiers {.shift = true}}} << "";

        // An unknown tag has a fixed description that names neither the tag nor a key. Tags are
        // matched exactly, so "Move" in the next row is unknown as well.
        QTest::newRow("unknown type") << QByteArray(R"({"type":"drag","x":0,"y":0})") << none << "Unknown control event";
        QTest::newRow("type case differs") << QByteArray(R"({"type":"Move","x":0,"y":0})") << none << "Unknown control event";
        QTest::newRow("no type") << QByteArray(R"({"x":0,"y":0})") << none << R"(Missing key "type")";
        // A tag that is absent or not text fails like any other key; the fixed description is only
        // for text that matches no case.
        QTest::newRow("type not text") << QByteArray(R"({"type":1,"x":0,"y":0})") << none
                                       << R"(Type mismatch: expected a string, found a number (key "type"))";
        QTest::newRow("down without y") << QByteArray(R"({"type":"down","button":"left","x":0})") << none << R"(Missing key "y")";
        QTest::newRow("unknown button") << QByteArray(R"({"type":"down","button":"back","x":0,"y":0})") << none
                                        << R"(Unknown value "back" (key "button"))";
        QTest::newRow("x as text") << QByteArray(R"({"type":"move","x":"0.5","y":0})") << none
                                   << R"(Type mismatch: expected a number, found a string (key "x"))";
        QTest::newRow("key without modifiers") << QByteArray(R"({"type":"key","key":"a","code":"KeyA","down":false})") << none
                                               << R"(Missing key "modifiers")";
        // All the modifiers are required, and a failure among them gains the outer key
        // "modifiers".
        QTest::newRow("modifiers without meta")
            << QByteArray(R"({"type":"key","key":"a","code":"KeyA","down":false,"modifiers":{"shift":false,"ctrl":false,"alt":false}})")
            << none << R"(Missing key "meta" (key "modifiers"))";
    }

    void reading()
    {
        QFETCH(QByteArray, json);
        QFETCH(ControlEvent, event);
        QFETCH(QString, failure);
        // An empty result means that decoding succeeded, so this one comparison serves good and
        // bad rows alike.
        QCOMPARE(decodeFailure<ControlEvent>(json), failure);
        if (failure.isEmpty())
            QCOMPARE(JSON::decode<ControlEvent>(json), event);
    }

    // Each case writes its tag and its own members only, and reads back equal.
    void writing_data()
    {
        QTest::addColumn<ControlEvent>("event");
        QTest::addColumn<QByteArray>("json");
        // The expected bytes are compact, with the keys in alphabetical order at each level
        // whatever the order of the members. Whole numbers have no decimal point: 1.0 is written
        // as 1.
        QTest::newRow("move") << ControlEvent {ControlEvent::Move {0.125, 1}} << QByteArray(R"({"type":"move","x":0.125,"y":1})");
        QTest::newRow("down") << ControlEvent {ControlEvent::Down {Button::right, 0, 0.5}}
                              << QByteArray(R"({"button":"right","type":"down","x":0,"y":0.5})");
        // 0.3 and 0.7 have no exact binary form, yet they must be written in this short form and
        // read back to the same doubles.
        QTest::newRow("up") << ControlEvent {ControlEvent::Up {Button::left, 0.3, 0.7}}
                            << QByteArray(R"({"button":"left","type":"up","x":0.3,"y":0.7})");
        QTest::newRow("scroll") << ControlEvent {ControlEvent::Scroll {-3.5, 40}} << QByteArray(R"({"dx":-3.5,"dy":40,"type":"scroll"})");
        // Modifiers that are off are written as false and not left out, because reading demands
        // each of them.
        QTest::newRow("key without modifiers")
            << ControlEvent {ControlEvent::Key {"a", "KeyA", false, {}}}
            << QByteArray(R"({"code":"KeyA","down":false,"key":"a","modifiers":{"alt":false,"ctrl":false,"meta":false,"shift":false},"type":"key"})");
    }

    void writing()
    {
        QFETCH(ControlEvent, event);
        QFETCH(QByteArray, json);
        const QByteArray written = JSON::encode(event);
        // The text is compared before the round trip: a wrong key name used by both reading and
        // writing would pass the round trip alone.
        QCOMPARE(written, json);
        QCOMPARE(JSON::decode<ControlEvent>(written), event);
    }

    void equality()
    {
        // Both events hold the same button and position, so only the case can tell them apart.
        const ControlEvent down {ControlEvent::Down {Button::left, 0.5, 0.5}};
        const ControlEvent up {ControlEvent::Up {Button::left, 0.5, 0.5}};
        QVERIFY(!(down == up));
        // Each side has exactly one modifier set, a different one, so a comparison that merely
        // counted them or skipped them would fail here.
        QVERIFY(!(ControlEvent {ControlEvent::Key {"a", "KeyA", true, {.meta = true}}}
                  == ControlEvent {ControlEvent::Key {"a", "KeyA", true, {.ctrl = true}}}));
        QCOMPARE(JSON::decode<ControlEvent>(shiftEnter), JSON::decode<ControlEvent>(JSON::encode(JSON::decode<ControlEvent>(shiftEnter))));
    }

    void delivery()
    {
        const ControlDelivery delivery = JSON::decode<ControlDelivery>(
            R"({"callId":"k1","fromUserId":"u2","event":{"type":"scroll","dx":0,"dy":3}})");
        QCOMPARE(delivery.callId, QStringLiteral("k1"));
        QCOMPARE(delivery.fromUserId, QStringLiteral("u2"));
        // Building the event from a bare Scroll shows that a case converts to an event without
        // naming the type twice.
        const ControlEvent scroll = ControlEvent::Scroll {0, 3};
        QCOMPARE(delivery.event, scroll);

        // A bad event fails the whole delivery; an unknown tag keeps its own description.
        QCOMPARE(decodeFailure<ControlDelivery>(R"({"callId":"k1","fromUserId":"u2","event":{"type":"pinch"}})"),
                 "Unknown control event");
        // A missing member, unlike an unknown tag, does gain the outer key: "y" is reported first
        // and then "event".
        QCOMPARE(decodeFailure<ControlDelivery>(R"({"callId":"k1","fromUserId":"u2","event":{"type":"move","x":0}})"),
                 R"(Missing key "y" (key "event"))");
        QCOMPARE(decodeFailure<ControlDelivery>(R"({"callId":"k1","event":{"type":"move","x":0,"y":0}})"),
                 R"(Missing key "fromUserId")");
    }
};

IVRA_TEST(TestControlEvent)
#include "tst_controlevent.moc"
