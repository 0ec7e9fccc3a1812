/*
 * Checks the texts made for dates, day headings, day counts and file sizes in several locales.
 * Each test function runs once per row of its _data function, pins the default locale and the time
 * zone through PinnedPlace, and compares one formatted result. "Now" is passed in as a fixed
 * moment where it matters, so the results do not depend on the day the tests run.
 */
#include <QLocale>
#include <QTest>
#include <ctime>

#include "viewkit/Format.h"
#include "support/TestMain.h"

namespace {

// The texts end in Z, so the moments are in UTC whatever zone is pinned; a formatter has to
// convert them to local time itself.
QDateTime utc(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// Pins the locale and the local time zone for one test row.
struct PinnedPlace {
    // The old TZ is read in the initialiser, before the body overwrites it. tzset() makes the C
    // library take up the changed variable.
    PinnedPlace(const QString &locale, const QByteArray &zone) : m_zone(qgetenv("TZ"))
    {
        QLocale::setDefault(QLocale(locale));
        qputenv("TZ", zone);
        tzset();
    }
    // A failed QCOMPARE returns from the test function at once, so restoring in the destructor
    // keeps one failed row from leaking its place into the next. The locale goes back to C.
    ~PinnedPlace()
    {
        QLocale::setDefault(QLocale::c());
        qputenv("TZ", m_zone);
        tzset();
    }
    QByteArray m_zone;
};

} // namespace

class TestFormat : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void listDate_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("text");
        // Now is Tuesday 15 December 2026, 15:42 UTC.
        QTest::newRow("earlier today") << "en_US" << QByteArray("UTC") << utc("2026-12-15T09:05:00Z") << "9:05\u202FAM";
        QTest::newRow("today, 24 hours") << "en_GB" << QByteArray("UTC") << utc("2026-12-15T00:00:00Z") << "00:00";
        QTest::newRow("yesterday evening") << "en_US" << QByteArray("UTC") << utc("2026-12-14T21:00:00Z") << "Yesterday";
        // This is 39 hours and 32 minutes before now, more than one whole day, yet still
        // "Yesterday": that choice goes by the calendar, not by elapsed time.
        QTest::newRow("yesterday morning") << "en_US" << QByteArray("UTC") << utc("2026-12-14T00:10:00Z") << "Yesterday";
        QTest::newRow("six whole days") << "en_US" << QByteArray("UTC") << utc("2026-12-09T15:00:00Z") << "Wed";
        // 6 days, 23 hours and 42 minutes ago, so still a weekday, although today is a Tuesday
        // too. The next row is an hour older, 7 days and 42 minutes, and turns into a date.
        QTest::newRow("seven days on the calendar, six whole") << "en_US" << QByteArray("UTC") << utc("2026-12-08T16:00:00Z") << "Tue";
        QTest::newRow("seven whole days") << "en_US" << QByteArray("UTC") << utc("2026-12-08T15:00:00Z") << "12/8/2026";
        QTest::newRow("numeric, British") << "en_GB" << QByteArray("UTC") << utc("2026-11-02T10:00:00Z") << "02/11/2026";
        // A date ahead of now has a negative day count, which is below seven, so it reads as a
        // weekday.
        QTest::newRow("after now") << "en_US" << QByteArray("UTC") << utc("2026-12-20T10:00:00Z") << "Sun";
        QTest::newRow("weekday, German") << "de_DE" << QByteArray("UTC") << utc("2026-12-12T10:00:00Z") << "Sa";
        // In New York it is still 10:42 on the 15th; 03:00 UTC was the 14th there.
        QTest::newRow("local day, New York") << "en_US" << QByteArray("America/New_York") << utc("2026-12-15T03:00:00Z") << "Yesterday";
        // New York is five hours behind UTC in December, so 14:00 becomes 9:00.
        QTest::newRow("local time, New York") << "en_US" << QByteArray("America/New_York") << utc("2026-12-15T14:00:00Z") << "9:00\u202FAM";
    }

    void listDate()
    {
        QFETCH(QString, locale);
        QFETCH(QByteArray, zone);
        QFETCH(QDateTime, date);
        QFETCH(QString, text);
        // Has to be a named variable: an unnamed temporary would put the old place back before the
        // formatter runs.
        PinnedPlace place(locale, zone);
        QCOMPARE(Format::listDate(date, utc("2026-12-15T15:42:00Z")), text);
    }

    void day_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::newRow("US") << "en_US" << "Tuesday, December 15";
        QTest::newRow("British") << "en_GB" << "Tuesday, 15 December";
        QTest::newRow("German") << "de_DE" << "Dienstag, 15. Dezember";
    }

    void day()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        PinnedPlace place(locale, "UTC");
        // Half past eleven at night makes the zone matter: anywhere an hour or more east of UTC
        // this would already be 16 December.
        QCOMPARE(Format::day(utc("2026-12-15T23:30:00Z")), text);
    }

    void wholeDays_data()
    {
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<qint64>("days");
        // The counts are cast because QTest checks the type of each value against its column, and
        // a plain 0 is an int.
        QTest::newRow("same moment") << utc("2026-12-15T15:42:00Z") << qint64(0);
        QTest::newRow("a minute short of a day") << utc("2026-12-14T15:43:00Z") << qint64(0);
        QTest::newRow("a day") << utc("2026-12-14T15:42:00Z") << qint64(1);
        QTest::newRow("later today") << utc("2026-12-15T20:00:00Z") << qint64(0);
        // 47 hours and 18 minutes ahead gives -1, not -2: the count is cut towards zero on both
        // sides of now.
        QTest::newRow("two days ahead") << utc("2026-12-17T15:00:00Z") << qint64(-1);
    }

    void wholeDays()
    {
        QFETCH(QDateTime, from);
        QFETCH(qint64, days);
        PinnedPlace place(QStringLiteral("en_US"), "UTC");
        QCOMPARE(Format::wholeDays(from, utc("2026-12-15T15:42:00Z")), days);
    }

    // Units step by 1000, not 1024. Zero has a text of its own, and the number of decimals grows
    // with the unit: none for KB, up to one for MB, up to two for GB.
    void fileSize_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing") << "en_US" << qint64(0) << "Zero KB";
        QTest::newRow("one byte") << "en_US" << qint64(1) << "1 byte";
        QTest::newRow("bytes") << "en_US" << qint64(999) << "999 bytes";
        QTest::newRow("one KB") << "en_US" << qint64(1000) << "1 KB";
        QTest::newRow("KB are whole") << "en_US" << qint64(12'499) << "12 KB";
        // 12.5 goes up to 13; rounding halves to the even number would give 12.
        QTest::newRow("KB round up") << "en_US" << qint64(12'500) << "13 KB";
        // 999.999 KB would round to 1000 KB, so the value moves on to the next unit instead.
        QTest::newRow("just under a MB") << "en_US" << qint64(999'999) << "1 MB";
        QTest::newRow("MB, one decimal") << "en_US" << qint64(1'540'000) << "1.5 MB";
        QTest::newRow("MB, no trailing zero") << "en_US" << qint64(2'000'000) << "2 MB";
        QTest::newRow("GB, two decimals") << "en_US" << qint64(2'254'000'000) << "2.25 GB";
        QTest::newRow("German decimal comma") << "de_DE" << qint64(1'540'000) << "1,5 MB";
    }

    void fileSize()
    {
        QFETCH(QString, locale);
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        PinnedPlace place(locale, "UTC");
        QCOMPARE(Format::fileSize(bytes), text);
    }
};

IVRA_TEST(TestFormat)
#include "tst_format.moc"
