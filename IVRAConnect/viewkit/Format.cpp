// Format: day and list-date texts; ICU's pattern generator turns skeletons into the locale's
// patterns, which QLocale cannot do.
#include "viewkit/Format.h"

#include <QHash>
#include <QLocale>
#include <QTimeZone>
#include <cmath>
#include <iterator>
#include <memory>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace {

QString formatFromIcu(const icu::UnicodeString &text)
{
    // Both libraries store UTF-16, so the units are copied as they are. The length is passed
    // because ICU's buffer need not end in a zero.
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

icu::UnicodeString formatToIcu(const QString &text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
}

icu::Locale formatLocale(const QLocale &locale)
{
    // Qt's "C" locale has no language and country name to hand on, so ICU's POSIX locale stands
    // for it.
    if (locale.language() == QLocale::C)
        return icu::Locale("en_US_POSIX");
    return icu::Locale(locale.name().toLatin1().constData());
}

// One pattern generator per locale: making one reads the locale's data, which is slow.
icu::DateTimePatternGenerator *generatorFor(const icu::Locale &locale)
{
    // The cache owns the generators; callers get a plain pointer that they must not delete.
    static QHash<QByteArray, std::shared_ptr<icu::DateTimePatternGenerator>> generators;
    const QByteArray key(locale.getName());
    if (const auto found = generators.value(key))
        return found.get();
    UErrorCode status = U_ZERO_ERROR;
    std::shared_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    // A failure is not stored, so the next call tries again.
    if (U_FAILURE(status) || !generator)
        return nullptr;
    generators.insert(key, generator);
    return generator.get();
}

// One formatter per locale, zone and skeleton, built on first use (pattern generation is slow).
icu::SimpleDateFormat *formatterFor(const QLocale &locale, const QByteArray &zone, const char *skeleton)
{
    static QHash<QString, std::shared_ptr<icu::SimpleDateFormat>> formatters;
    // A key looks like "de_DE|Europe/Berlin|jmm". With the zone in it, a change of the system's
    // zone leads to a new formatter rather than to texts in the old zone.
    const QString key = locale.name() + QLatin1Char('|') + QString::fromLatin1(zone) + QLatin1Char('|')
        + QLatin1String(skeleton);
    if (const auto found = formatters.value(key))
        return found.get();

    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale = formatLocale(locale);
    icu::DateTimePatternGenerator *generator = generatorFor(icuLocale);
    if (!generator)
        return nullptr;
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
    // ICU calls do nothing once the status holds an error, so the one check after this line covers
    // the pattern as well.
    auto formatter = std::make_shared<icu::SimpleDateFormat>(pattern, icuLocale, status);
    if (U_FAILURE(status))
        return nullptr;
    // Qt's idea of the local zone decides which day a date lies in; the texts follow it.
    icu::TimeZone *timeZone = icu::TimeZone::createTimeZone(formatToIcu(QString::fromLatin1(zone)));
    // ICU answers an id it does not know with its "unknown" zone, not with null, so that zone is
    // what has to be compared.
    if (*timeZone == icu::TimeZone::getUnknown()) {
        delete timeZone;
        timeZone = icu::TimeZone::createDefault();
    }
    // The formatter takes ownership of the zone here, so it is not deleted afterwards.
    formatter->adoptTimeZone(timeZone);
    formatters.insert(key, formatter);
    return formatter.get();
}

// The locale's best ICU pattern for a skeleton; empty when ICU has none.
QString bestPattern(const char *skeleton, const QLocale &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::DateTimePatternGenerator *generator = generatorFor(formatLocale(locale));
    if (!generator)
        return {};
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
    return U_FAILURE(status) ? QString() : formatFromIcu(pattern);
}

// One pattern letter run of ICU as QDateTimeEdit writes it.
QString editLetters(QChar letter, qsizetype count)
{
    // Letters that mean the same in both, such as d, M, H, h, m and s, fall through to the default
    // and keep their count.
    switch (letter.unicode()) {
    case 'y':
    case 'u':
        // ICU's single "y" is the full year, which Qt writes as four letters.
        return QStringLiteral("yyyy");
    case 'a':
    case 'b':
    case 'B':
        return QStringLiteral("AP");
    case 'L':
        // ICU has a separate letter for a month name standing alone; Qt has just one, so "LLL"
        // becomes "MMM".
        return QString(count, QLatin1Char('M'));
    case 'c':
    case 'e':
    case 'E':
        // Qt writes weekday names with the letter of the day: "EEEE" gives the long name, shorter
        // runs the short one.
        return count >= 4 ? QStringLiteral("dddd") : QStringLiteral("ddd");
    case 'K':
        return QString(count, QLatin1Char('h'));
    case 'k':
        return QString(count, QLatin1Char('H'));
    default:
        return QString(count, letter);
    }
}

} // namespace

namespace Format {

// Walks the ICU pattern once, taking a quoted literal, a run of one letter or a single other
// character at each step. "MMM d, y" becomes "MMM d, yyyy". An empty pattern gives an empty
// format.
QString editFormat(const char *skeleton, const QLocale &locale)
{
    const QString pattern = bestPattern(skeleton, locale);
    QString format;
    for (qsizetype at = 0; at < pattern.size();) {
        const QChar c = pattern.at(at);
        if (c == QLatin1Char('\'')) {
            // A quoted literal passes as it is, quotes included: both write them the same way.
            const qsizetype end = pattern.indexOf(QLatin1Char('\''), at + 1);
            // A quote that is never closed takes the rest of the pattern, so the loop always moves
            // on.
            const qsizetype stop = end < 0 ? pattern.size() : end + 1;
            format += pattern.mid(at, stop - at);
            at = stop;
        } else if (c.isLetter() && c.unicode() < 128) {
            // The whole run is measured first, because its length decides between forms such as a
            // number and a name.
            qsizetype run = 1;
            while (at + run < pattern.size() && pattern.at(at + run) == c)
                ++run;
            format += editLetters(c, run);
            at += run;
        } else {
            // Locales may put a no-break or narrow space before the AM/PM mark; it becomes an
            // ordinary space, which is easier to type.
            format += c.isSpace() || c.category() == QChar::Separator_Space ? QChar(QLatin1Char(' ')) : c;
            ++at;
        }
    }
    return format;
}

QString skeleton(const QDateTime &date, const char *skeleton)
{
    // Read on each call, so the formatter is picked for the zone in force now.
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    icu::SimpleDateFormat *formatter = formatterFor(QLocale(), zone, skeleton);
    // Without ICU data the text is still readable, in Qt's short date and time format.
    if (!formatter)
        return QLocale().toString(date.toLocalTime(), QLocale::ShortFormat);
    icu::UnicodeString text;
    // ICU's UDate counts milliseconds since 1970 in UTC, just as Qt's value does; the formatter's
    // zone turns it into local time.
    formatter->format(UDate(date.toMSecsSinceEpoch()), text);
    return formatFromIcu(text);
}

QString day(const QDateTime &date)
{
    // A skeleton names only the fields wanted, here weekday, month name and day without the year;
    // the locale settles their order and punctuation.
    return skeleton(date, "EEEEMMMMd");
}

// Starts from the calendar days and takes one back if the last is not full. Monday 18:00 to
// Wednesday 09:00 is 2 dates apart, but Monday plus 2 days is Wednesday 18:00, which is past the
// end, so the result is 1. The reverse gives -1 in the same way.
qint64 wholeDays(const QDateTime &from, const QDateTime &to)
{
    const QDateTime start = from.toLocalTime();
    const QDateTime end = to.toLocalTime();
    qint64 days = start.date().daysTo(end.date());
    // A day counts only once the clock time has come round again.
    if (days > 0 && start.addDays(days) > end)
        --days;
    else if (days < 0 && start.addDays(days) < end)
        ++days;
    return days;
}

QString listDate(const QDateTime &date, const QDateTime &now)
{
    const QDate day = date.toLocalTime().date();
    const QDate today = now.toLocalTime().date();
    // "j" stands for the hour in the locale's own 12 or 24 hour style.
    if (day == today)
        return skeleton(date, "jmm");
    // Goes by the calendar, not by 24 hours: ten to midnight seen at ten past is already
    // yesterday.
    if (day == today.addDays(-1))
        return QStringLiteral("Yesterday");
    // Counts full days: last Wednesday 18:00, seen this Wednesday at 09:00, is 6 days old and
    // still shows its weekday.
    if (wholeDays(date, now) < 7)
        return skeleton(date, "EEE");
    return skeleton(date, "yMd");
}

QString fileSize(qint64 bytes)
{
    const QLocale locale;
    if (bytes == 0)
        return QStringLiteral("Zero KB");
    if (bytes < 0)
        bytes = 0;
    if (bytes == 1)
        return QStringLiteral("1 byte");
    if (bytes < 1000)
        return locale.toString(bytes) + QStringLiteral(" bytes");
    // Larger units get more decimals, since one step of them stands for many more bytes.
    static const struct {
        const char *name;
        int decimals;
    } units[] = {{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2}};
    double value = double(bytes);
    for (const auto &unit : units) {
        // Each round divides by 1000 once more: 1,234,567 bytes are 1,235 KB after rounding, which
        // is too many, then 1.2 MB.
        value /= 1000;
        const double scale = std::pow(10.0, unit.decimals);
        const double rounded = std::round(value * scale) / scale;
        // 999,999 bytes round to 1,000 KB, which reads better as 1 MB.
        if (rounded < 1000 || &unit == &units[std::size(units) - 1]) {
            QString number = locale.toString(rounded, 'f', unit.decimals);
            // Units without decimals are skipped, or "100" KB would lose its zeros. Otherwise
            // "2.0" is cut to "2." and then to "2", and "1.50" becomes "1.5".
            if (unit.decimals > 0) {
                while (number.endsWith(QLatin1Char('0')))
                    number.chop(1);
                if (number.endsWith(locale.decimalPoint()))
                    number.chop(locale.decimalPoint().size());
            }
            return number + QLatin1Char(' ') + QLatin1String(unit.name);
        }
    }
    return {};
}

QString dateTimeEditFormat(const QLocale &locale)
{
    // Date and time are looked up apart and joined by one space, so the date comes first in every
    // locale.
    return editFormat("yMMMd", locale) + QLatin1Char(' ') + editFormat("jmm", locale);
}

} // namespace Format
