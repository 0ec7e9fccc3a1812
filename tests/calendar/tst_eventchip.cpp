/*
 * These tests check the calendar's event chip in three ways: its public fields, its static style
 * function and the pixels it paints. Most of them build an event through timedItem, wrap it as a
 * calendar item and construct a chip from that item, a current time, a palette and a CalendarMath.
 * The current time is passed in, so the join window can be tested to the minute without waiting.
 * Tables feed the tests that vary by colour name, answer, locale or clock, and the painting test
 * draws into an off-screen image and samples one pixel.
 */
#include <QImage>
#include <QPainter>
#include <QTest>

#include "CalendarRig.h"
#include "calendar/CalendarText.h"
#include "calendar/EventChip.h"
#include "support/TestMain.h"
#include "viewkit/Theme.h"

namespace {

// Fixes the time zone and a 24-hour locale for the tests that do not vary them.
// textOfTimedAndAllDayItems builds its own CalendarMath, because the locale is what it tests.
const CalendarMath chipMath(berlin, QLocale(QStringLiteral("en_GB")));

// The item takes the event's own start and end, so it stands for the event itself and not for a
// later occurrence.
CalendarItem itemOf(const CalendarEvent &event)
{
    return {event, event.start, event.end};
}

// Runs from 09:30 to 10:00 on 15 May, and the expected texts and the join window below depend on
// those times. Without a colour argument the event has no colour name, which selects the fallback
// colour.
CalendarItem timedItem(const QString &response = QStringLiteral("accepted"), std::optional<QString> color = {})
{
    CalendarEvent event = makeEvent(QStringLiteral("Standup"), local(5, 15, 9, 30), local(5, 15, 10));
    event.myResponse = response;
    event.color = std::move(color);
    return itemOf(event);
}

// The colour is taken by value, so the caller's stays opaque. QColor equality includes alpha, so
// an expected shade must carry it.
QColor faded(QColor color, qreal alpha)
{
    color.setAlphaF(alpha);
    return color;
}

} // namespace

class TestEventChip : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void colourFollowsNameAndPalette_data()
    {
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<bool>("dark");
        // The column type is QRgb, an unsigned int, so each row wraps its literal. A bare 0x2563EB
        // would be an int and would not match the column.
        QTest::addColumn<QRgb>("rgb");
        QTest::newRow("blue, light") << std::optional<QString>(QStringLiteral("blue")) << false << QRgb(0x2563EB);
        QTest::newRow("blue, dark") << std::optional<QString>(QStringLiteral("blue")) << true << QRgb(0x93C5FD);
        QTest::newRow("teal, dark") << std::optional<QString>(QStringLiteral("teal")) << true << QRgb(0x5EEAD4);
        QTest::newRow("no name") << std::optional<QString>() << false << QRgb(0x4F46E5);
        QTest::newRow("no name, dark") << std::optional<QString>() << true << QRgb(0xA5B4FC);
        // Names match by exact case: "Blue" gives 0x4F46E5, the same as no name at all, and not
        // the 0x2563EB of "blue".
        QTest::newRow("other case") << std::optional<QString>(QStringLiteral("Blue")) << false << QRgb(0x4F46E5);
        QTest::newRow("unknown name") << std::optional<QString>(QStringLiteral("purple")) << true << QRgb(0xA5B4FC);
    }
    void colourFollowsNameAndPalette()
    {
        QFETCH(std::optional<QString>, name);
        QFETCH(bool, dark);
        QFETCH(QRgb, rgb);
        const QPalette palette = dark ? Theme::darkPalette() : Theme::lightPalette();
        const EventChip chip(timedItem(QStringLiteral("accepted"), name), local(5, 15, 8), false, palette, chipMath);
        // rgb() always sets the top byte to 0xFF, so blue reads as 0xFF2563EB. The mask drops that
        // byte to match the six-digit values in the table.
        QCOMPARE(chip.color.rgb() & 0xFFFFFF, rgb);
        // A going answer is filled with exactly that colour.
        QCOMPARE(chip.look.fill, chip.color);
    }

    void styleOfEachAnswer_data()
    {
        QTest::addColumn<QString>("response");
        QTest::addColumn<bool>("dark");
        QTest::newRow("accepted") << QStringLiteral("accepted") << false;
        QTest::newRow("tentative") << QStringLiteral("tentative") << false;
        QTest::newRow("declined") << QStringLiteral("declined") << false;
        QTest::newRow("needs_action") << QStringLiteral("needs_action") << false;
        // An answer outside the known set must look like needs_action, so both rows end in the
        // last branch of the test.
        QTest::newRow("unknown answer") << QStringLiteral("maybe-later") << false;
        QTest::newRow("tentative, dark") << QStringLiteral("tentative") << true;
        QTest::newRow("declined, dark") << QStringLiteral("declined") << true;
    }
    void styleOfEachAnswer()
    {
        QFETCH(QString, response);
        QFETCH(bool, dark);
        const QPalette palette = dark ? Theme::darkPalette() : Theme::lightPalette();
        const QColor color(0x2563EB);
        const QColor base = palette.color(QPalette::Active, QPalette::Base);
        const QColor text = palette.color(QPalette::Active, QPalette::Text);
        const QColor secondary = Theme::secondaryText(palette);
        const EventChip::Style style = EventChip::style(response, color, palette);
        if (response == QLatin1String("accepted")) {
            QCOMPARE(style.fill, color);
            // An invalid QColor means the chip has no such part, so the test asks for validity and
            // not for a transparent colour.
            QVERIFY(!style.stripes.isValid() && !style.border.isValid());
            // The text colour follows the fill and not the palette: the loop below passes the same
            // palette, yet expects dark text on its pale fills.
            QCOMPARE(style.text, QColor(Qt::white));
            QVERIFY(!style.struck);
            // The pale shades of the dark appearance take dark text instead of unreadable white.
            for (const QRgb pale : {0x93C5FD, 0xFCD34D, 0x5EEAD4, 0xA5B4FC})
                QCOMPARE(EventChip::style(response, QColor(pale), palette).text, QColor(0x11, 0x18, 0x27));
        } else if (response == QLatin1String("tentative")) {
            QCOMPARE(style.fill, base);
            // A tentative chip keeps the plain base as its fill and shows the event colour only as
            // stripes at 30 percent and as a solid border.
            QCOMPARE(style.stripes, faded(color, 0.3));
            QCOMPARE(style.border, color);
            QVERIFY(!style.dashed && !style.struck);
            QCOMPARE(style.text, text);
        } else if (response == QLatin1String("declined")) {
            QVERIFY(!style.fill.isValid() && !style.stripes.isValid());
            // The border comes from the secondary text colour, so a declined chip carries nothing
            // of the event's own colour.
            QCOMPARE(style.border, faded(secondary, 0.4));
            QVERIFY(!style.dashed);
            QCOMPARE(style.text, secondary);
            QVERIFY(style.struck);
        } else {
            QCOMPARE(style.fill, base);
            QVERIFY(!style.stripes.isValid());
            QCOMPARE(style.border, color);
            // The dashed border is what sets an unanswered chip apart from a tentative one,
            // together with the absence of stripes.
            QVERIFY(style.dashed);
            QCOMPARE(style.text, text);
            QVERIFY(!style.struck);
        }
    }

    void paintsTheChosenFill()
    {
        // Going paints the event colour; declined leaves the background showing.
        QImage image(200, 40, QImage::Format_ARGB32);
        const QPalette palette = Theme::lightPalette();
        for (const QString &response : {QStringLiteral("accepted"), QStringLiteral("declined")}) {
            // The image is shared by both rounds. Without clearing it, the red of the accepted
            // chip would remain and the alpha check for declined would fail.
            image.fill(Qt::transparent);
            EventChip chip(timedItem(response, QStringLiteral("red")), local(5, 15, 8), false, palette, chipMath);
            // The chip gets its rectangle here, before it paints. It is one line high, and the row
            // sampled below, y 8, has to fall inside it.
            chip.place(QRectF(0, 0, 200, EventChip::lineHeight));
            QPainter painter(&image);
            chip.paint(painter, false);
            painter.end();
            // Sampled near the right end, 10 pixels in from the edge. The accepted case compares
            // the exact colour, so neither text nor a softened edge may reach this point.
            const QColor middleRight = image.pixelColor(190, 8);
            if (response == QLatin1String("accepted"))
                QCOMPARE(middleRight.rgb() & 0xFFFFFF, QRgb(0xDC2626));
            else
                QCOMPARE(middleRight.alpha(), 0);
        }
    }

    void textOfTimedAndAllDayItems_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("allDay");
        QTest::addColumn<QString>("text");
        QTest::newRow("timed, 24-hour locale") << QStringLiteral("en_GB") << false << QStringLiteral("09:30 Standup");
        QTest::newRow("timed, 12-hour locale") << QStringLiteral("en_US") << false << QStringLiteral("9:30\u202FAM Standup");
        // The C locale is expected to give the same text as en_US: a 12-hour time with no seconds.
        QTest::newRow("timed, C locale has no seconds") << QStringLiteral("C") << false << QStringLiteral("9:30\u202FAM Standup");
        QTest::newRow("all day") << QStringLiteral("en_GB") << true << QStringLiteral("Standup");
    }
    void textOfTimedAndAllDayItems()
    {
        QFETCH(QString, locale);
        QFETCH(bool, allDay);
        QFETCH(QString, text);
        CalendarItem item = timedItem();
        // Only the flag changes and the start stays at 09:30, so the missing time in the "all day"
        // row comes from the flag alone.
        item.event.allDay = allDay;
        // The CalendarMath is a temporary that ends with this statement, so nothing read from the
        // chip afterwards may still refer to it.
        const EventChip chip(item, local(5, 15, 8), false, Theme::lightPalette(), CalendarMath(berlin, QLocale(locale)));
        // The narrow space some locales put before AM counts as a plain one here.
        QCOMPARE(QString(chip.text).replace(QChar(0x202F), QLatin1Char(' ')), QString(text).replace(QChar(0x202F), QLatin1Char(' ')));
        QCOMPARE(chip.tooltip(), QStringLiteral("Standup"));
    }

    void callMarkAndAccessibleText_data()
    {
        QTest::addColumn<bool>("withCall");
        QTest::addColumn<QString>("response");
        QTest::newRow("call, going") << true << QStringLiteral("accepted");
        QTest::newRow("no call, declined") << false << QStringLiteral("declined");
        QTest::newRow("no call, unknown answer") << false << QStringLiteral("later");
    }
    void callMarkAndAccessibleText()
    {
        QFETCH(bool, withCall);
        QFETCH(QString, response);
        CalendarItem item = timedItem(response);
        if (withCall)
            item.event.callConversationId = QStringLiteral("c-1");
        // Days before the event: a call is marked even while it cannot be joined yet.
        const EventChip chip(item, local(5, 10, 8), true, Theme::lightPalette(), chipMath);
        // The call mark depends only on the conversation id, while the join badge also depends on
        // the clock. Here the clock stands five days early, so join is false in every row.
        QCOMPARE(chip.call, withCall);
        QVERIFY(!chip.join);
        const QString spoken = chip.accessibleText(chipMath);
        // The order is title, time, answer, then the call. The time and the answer come from
        // CalendarText, so this checks how the parts are joined and not their own wording.
        QCOMPARE(spoken, QStringLiteral("Standup, ") + CalendarText::when(item, chipMath) + QStringLiteral(", ")
                     + CalendarText::response(response) + (withCall ? QStringLiteral(", video call") : QString()));
        QVERIFY(spoken.startsWith(QLatin1String("Standup, ")));
        QCOMPARE(spoken.endsWith(QLatin1String(", video call")), withCall);
    }

    void joinBadgeWhileJoinable_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("join");
        // The call runs 09:30 to 10:00.
        QTest::newRow("11 minutes before") << local(5, 15, 9, 19) << false;
        // The window opens exactly ten minutes ahead, with 09:20 included and 09:19 not. It closes
        // at the end time itself, so 10:00 no longer counts.
        QTest::newRow("10 minutes before") << local(5, 15, 9, 20) << true;
        QTest::newRow("during") << local(5, 15, 9, 45) << true;
        QTest::newRow("at the end") << local(5, 15, 10) << false;
    }
    void joinBadgeWhileJoinable()
    {
        QFETCH(QDateTime, now);
        QFETCH(bool, join);
        CalendarItem item = timedItem();
        item.event.callConversationId = QStringLiteral("c-1");
        const EventChip chip(item, now, false, Theme::lightPalette(), chipMath);
        QCOMPARE(chip.join, join);
        // The same moment without a conversation id never gives a badge, even at 09:45 when the
        // event is running.
        CalendarItem plain = timedItem();
        QVERIFY(!EventChip(plain, now, false, Theme::lightPalette(), chipMath).join);
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in this .cpp and
// not in a header.
IVRA_TEST(TestEventChip)
#include "tst_eventchip.moc"
