/*
 * Converts between JSON text and Qt's JSON values and between date texts and QDateTime, and throws
 * the decode errors that the header's templates raise. Dates go through plain day arithmetic:
 * daysFromCivil and civilFromDays undo each other, so a text from writeDate reads back through
 * parseDate to the same millisecond. parse and serialize both wrap a lone top-level value in an
 * array, as QJsonDocument holds only objects and arrays. parseDate answers a bad text with an
 * invalid QDateTime, which readDate turns into an exception. The functions keep no state between
 * calls.
 */
#include "service/JSON.h"

#include <QJsonDocument>
#include <QtNumeric>

namespace {

constexpr qint64 msecsPerDay = 86'400'000;

// Reads `count` ASCII digits at `pos`; -1 when any is not a digit.
int digits(QStringView text, qsizetype pos, int count)
{
    // Checked before any character is read, so callers may probe past the end of a short text and
    // simply get -1.
    if (pos + count > text.size())
        return -1;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[pos + i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

bool isAt(QStringView text, qsizetype pos, char16_t c)
{
    return pos < text.size() && text[pos].unicode() == c;
}

// Days since 1970-01-01 of a proleptic Gregorian date whose year counts 0 as 1 BC, as ISO 8601
// does (the civil-days algorithm of H. Hinnant).
qint64 daysFromCivil(qint64 year, int month, int day)
{
    // The year is counted from March, so that a leap day falls at its end and shifts no later
    // month. January and February belong to the year before: 1970-01-01 is worked out in year
    // 1969.
    year -= month <= 2;
    // Rounds down for negative years too, where plain division would round towards zero: year -1
    // gives (-1 - 399) / 400 = -1, and so yearOfEra 399.
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const qint64 yearOfEra = year - era * 400;
    // The fraction gives the days before each month counted from March: 0 for March, 155 / 5 = 31
    // for April, 308 / 5 = 61 for May.
    const qint64 dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era of 400 years has 146097 days. For 1970-01-01 this is 4 * 146097 + 135080 - 719468 =
    // 0, the epoch.
    return era * 146097 + dayOfEra - 719468;
}

struct Civil {
    qint64 year;
    int month;
    int day;
};

Civil civilFromDays(qint64 days)
{
    days += 719468;
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const qint64 dayOfEra = days - era * 146097;
    // Takes out the leap days before dividing by 365. Day 1460, the leap day ending year 3, gives
    // (1460 - 1) / 365 = 3; without the correction it would fall in year 4.
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months since March, the inverse of the formula in daysFromCivil: day 30 gives 152 / 153 = 0,
    // still March, and day 31 gives 157 / 153 = 1, April.
    const qint64 shifted = (5 * dayOfYear + 2) / 153;
    const int day = int(dayOfYear - (153 * shifted + 2) / 5 + 1);
    const int month = int(shifted < 10 ? shifted + 3 : shifted - 9);
    return {yearOfEra + era * 400 + (month <= 2), month, day};
}

// The month must be 1 to 12, as it indexes the table; parseDate tests the month before it calls
// this.
int daysInMonth(qint64 year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return month == 2 && leap ? 29 : days[month - 1];
}

// The year of a date text and the position after it: four digits, or a sign and six to nine
// digits for years outside 0000 to 9999. Nothing when the text has neither.
std::optional<std::pair<qint64, qsizetype>> readYear(QStringView text)
{
    if (!isAt(text, 0, u'+') && !isAt(text, 0, u'-')) {
        const int year = digits(text, 0, 4);
        if (year < 0)
            return std::nullopt;
        return std::pair {qint64(year), qsizetype(4)};
    }
    qsizetype pos = 1;
    qint64 year = 0;
    // Stops after nine digits, which keeps the sum small; a tenth digit is then found below and
    // refused instead of being taken for the next part of the date.
    while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9' && pos <= 9) {
        year = year * 10 + (text[pos].unicode() - u'0');
        ++pos;
    }
    const qsizetype count = pos - 1;
    if (count < 6 || count > 9 || (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9'))
        return std::nullopt;
    if (text[0] == u'-') {
        if (year == 0)  // "-000000" is no year
            return std::nullopt;
        year = -year;
    }
    return std::pair {year, pos};
}

} // namespace

QDateTime JSON::parseDate(QStringView text)
{
    // yyyy-MM-ddTHH:mm:ss[.fraction](Z|±hh:mm), the year also ±yyyyyy
    const std::optional<std::pair<qint64, qsizetype>> yearAt = readYear(text);
    if (!yearAt)
        return {};
    const auto [year, at] = *yearAt;
    // From here positions count from the dash after the year, so they are the same for a year of
    // any width.
    const QStringView rest = text.sliced(at);
    const int month = digits(rest, 1, 2);
    const int day = digits(rest, 4, 2);
    const int hour = digits(rest, 7, 2);
    const int minute = digits(rest, 10, 2);
    const int second = digits(rest, 13, 2);
    if (month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0 || !isAt(rest, 0, u'-') || !isAt(rest, 3, u'-')
        || !isAt(rest, 6, u'T') || !isAt(rest, 9, u':') || !isAt(rest, 12, u':'))
        return {};
    // A leap second is not kept by the formatters either; 60 is out of range here.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59
        || second > 59)
        return {};

    // The part "-05-01T08:30:05" is 15 units long, so the fraction or the zone begins here.
    qsizetype pos = 15;
    int millisecond = 0;
    if (isAt(rest, pos, u'.')) {
        ++pos;
        const qsizetype start = pos;
        // The weight of the next digit: 100, 10, 1, then 0, so digits past the third are accepted
        // but cut off, not rounded. Both ".25" and ".2509" give 250.
        int scale = 100;
        while (pos < rest.size() && rest[pos] >= u'0' && rest[pos] <= u'9') {
            millisecond += (rest[pos].unicode() - u'0') * scale;
            scale /= 10;
            ++pos;
        }
        if (pos == start)
            return {};
    }

    int offsetSeconds = 0;
    if (isAt(rest, pos, u'Z')) {
        ++pos;
    } else if (isAt(rest, pos, u'+') || isAt(rest, pos, u'-')) {
        const int sign = rest[pos] == u'+' ? 1 : -1;
        const int offsetHours = digits(rest, pos + 1, 2);
        const int offsetMinutes = digits(rest, pos + 4, 2);
        if (offsetHours < 0 || offsetMinutes < 0 || !isAt(rest, pos + 3, u':') || offsetHours > 23
            || offsetMinutes > 59)
            return {};
        // Seconds east of UTC, taken off the local time below: 10:30+02:00 has offset 7200 and
        // becomes 08:30 UTC.
        offsetSeconds = sign * (offsetHours * 3600 + offsetMinutes * 60);
        pos += 6;
    } else {
        return {};
    }
    // Anything left after the zone makes the whole text invalid.
    if (pos != rest.size())
        return {};

    // Milliseconds since the epoch; a text beyond what QDateTime holds is no date. Before the
    // epoch the day is counted from its end, so that the earliest instant does not overflow.
    qint64 days = daysFromCivil(year, month, day);
    qint64 timeOfDay = ((hour * 60 + minute) * 60 + second - qint64(offsetSeconds)) * 1000 + millisecond;
    if (days < 0) {
        ++days;
        timeOfDay -= msecsPerDay;
    }
    qint64 msecs = 0;
    // A nine-digit year can lie beyond 64-bit milliseconds: year 999999999 is about 365 billion
    // days away, and only about 107 billion fit.
    if (qMulOverflow(days, msecsPerDay, &msecs) || qAddOverflow(msecs, timeOfDay, &msecs))
        return {};
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

QString JSON::writeDate(const QDateTime &date)
{
    if (!date.isValid())
        throw JSONValue::EncodeError("an invalid date cannot be written as JSON");
    const qint64 msecs = date.toMSecsSinceEpoch();
    qint64 days = msecs / msecsPerDay;
    qint64 timeOfDay = msecs % msecsPerDay;
    // Division rounds towards zero, so an instant before the epoch leaves a negative rest. For -1
    // ms, day 0 and rest -1 become day -1 and 86399999, which is 1969-12-31T23:59:59.999Z.
    if (timeOfDay < 0) {
        timeOfDay += msecsPerDay;
        --days;
    }
    const Civil civil = civilFromDays(days);
    const int millisecond = int(timeOfDay % 1000);
    const int second = int(timeOfDay / 1000 % 60);
    const int minute = int(timeOfDay / 60'000 % 60);
    const int hour = int(timeOfDay / 3'600'000);
    char text[48];
    // The two forms readYear accepts: 2024 is written "2024", 10000 as "+010000" and -1 as
    // "-000001". Year 0 takes the short form, so the refused "-000000" is never written.
    const char *yearForm = civil.year >= 0 && civil.year <= 9999 ? "%04lld" : "%+07lld";
    int length = std::snprintf(text, sizeof text, yearForm, static_cast<long long>(civil.year));
    length += std::snprintf(text + length, sizeof text - length, "-%02d-%02dT%02d:%02d:%02d.%03dZ", civil.month,
                            civil.day, hour, minute, second, millisecond);
    return QString::fromLatin1(text, length);
}

QJsonValue JSON::parse(const QByteArray &json)
{
    qsizetype start = 0;
    while (start < json.size() && (json[start] == ' ' || json[start] == '\t' || json[start] == '\n' || json[start] == '\r'))
        ++start;
    // Leading white space must be skipped first, or an indented object would be wrapped and come
    // back inside an array.
    const bool container = start < json.size() && (json[start] == '{' || json[start] == '[');
    QJsonParseError error;
    // Qt reads only objects and arrays at the top; any other value is read as the one element of an array.
    const QJsonDocument document = QJsonDocument::fromJson(container ? json : '[' + json + ']', &error);
    if (error.error != QJsonParseError::NoError)
        throw DecodeError(QStringLiteral("The data is not JSON: %1").arg(error.errorString()));
    if (document.isObject())
        return document.object();
    const QJsonArray array = document.array();
    if (container)
        return array;
    // Wrapping lets through texts that are not one value: empty input becomes "[]" and "1,2"
    // becomes "[1,2]", so the count is checked here.
    if (array.size() != 1)
        throw DecodeError(array.isEmpty() ? QStringLiteral("The data is not JSON: no value")
                                          : QStringLiteral("The data is not JSON: more than one value"));
    return array.first();
}

QByteArray JSON::serialize(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    QByteArray text = QJsonDocument(QJsonArray {value}).toJson(QJsonDocument::Compact);
    // Drops the brackets of the wrapping array: "[5]" becomes "5".
    return text.mid(1, text.size() - 2);
}

void JSON::appendString(QByteArray &out, QStringView text)
{
    static constexpr char hex[] = "0123456789abcdef";
    // Room for the worst case, six bytes per unit; cut back to what was written at the end.
    const qsizetype start = out.size();
    out.resize(start + 6 * text.size() + 2);
    char *to = out.data() + start;
    *to++ = '"';
    const char16_t *from = text.utf16();
    const char16_t *const end = from + text.size();
    while (from != end) {
        const char16_t unit = *from++;
        if (unit >= 0x20 && unit < 0x80 && unit != u'"' && unit != u'\\') {
            *to++ = char(unit);
        } else if (unit < 0x80) {
            *to++ = '\\';
            switch (unit) {
            case u'"': *to++ = '"'; break;
            case u'\\': *to++ = '\\'; break;
            case u'\b': *to++ = 'b'; break;
            case u'\f': *to++ = 'f'; break;
            case u'\n': *to++ = 'n'; break;
            case u'\r': *to++ = 'r'; break;
            case u'\t': *to++ = 't'; break;
            default:
                *to++ = 'u';
                *to++ = '0';
                *to++ = '0';
                *to++ = hex[unit >> 4];
                *to++ = hex[unit & 0xf];
            }
        } else if (unit < 0x800) {
            *to++ = char(0xc0 | (unit >> 6));
            *to++ = char(0x80 | (unit & 0x3f));
        } else if (QChar::isHighSurrogate(unit) && from != end && QChar::isLowSurrogate(*from)) {
            // Takes the second unit of the pair as well, and the two become one four-byte
            // sequence: d83d de00 is U+1F600, written f0 9f 98 80.
            const char32_t point = QChar::surrogateToUcs4(unit, *from++);
            *to++ = char(0xf0 | (point >> 18));
            *to++ = char(0x80 | ((point >> 12) & 0x3f));
            *to++ = char(0x80 | ((point >> 6) & 0x3f));
            *to++ = char(0x80 | (point & 0x3f));
        } else if (QChar::isSurrogate(unit)) {
            *to++ = '\\';
            *to++ = 'u';
            for (const int shift : {12, 8, 4, 0})
                *to++ = hex[(unit >> shift) & 0xf];
        } else {
            *to++ = char(0xe0 | (unit >> 12));
            *to++ = char(0x80 | ((unit >> 6) & 0x3f));
            *to++ = char(0x80 | (unit & 0x3f));
        }
    }
    *to++ = '"';
    out.resize(to - out.constData());
}

JsonObject::JsonObject(const QJsonValue &value)
{
    // toObject() would turn any other type into an empty object, and the error would then wrongly
    // speak of a missing key.
    if (!value.isObject())
        JSON::detail::typeMismatch("an object", value.type());
    m_object = value.toObject();
}

JsonObject::JsonObject(const QJsonValueConstRef &value)
{
    if (!value.isObject())
        JSON::detail::typeMismatch("an object", value.type());
    m_object = value.toObject();
}

void JSON::detail::typeMismatch(const char *expected, QJsonValue::Type found)
{
    // In the order of QJsonValue::Type, whose values index it. Undefined lies outside the table
    // and reads as "nothing".
    static const char *const names[] = {"null", "a boolean", "a number", "a string", "an array", "an object"};
    const int type = found;
    const char *name = type >= 0 && type < 6 ? names[type] : "nothing";
    throw DecodeError(QStringLiteral("Type mismatch: expected %1, found %2")
                          .arg(QLatin1StringView(expected), QLatin1StringView(name)));
}

void JSON::detail::missingKey(QLatin1StringView key)
{
    throw DecodeError(QStringLiteral("Missing key \"%1\"").arg(key));
}

void JSON::detail::nullValue(QLatin1StringView key)
{
    throw DecodeError(QStringLiteral("Null value for key \"%1\"").arg(key));
}

void JSON::detail::outOfRange(const char *expected, const QString &found)
{
    QString description = QStringLiteral("Out of range: expected ") + QLatin1StringView(expected);
    if (!found.isEmpty())
        description += QStringLiteral(", found ") + found;
    throw DecodeError(description);
}

void JSON::detail::rethrowUnder(const DecodeError &error, QLatin1StringView key)
{
    // Corrupted data leaves unchanged at every level; the error thrown below is of the shape kind
    // again, so each enclosing key is added in turn, the innermost first.
    if (error.kind() == DecodeError::Kind::corrupted)
        throw error;
    // Both places are filled in one call, so a "%2" inside the description, which may quote
    // received text, is not replaced.
    throw DecodeError(QStringLiteral("%1 (key \"%2\")").arg(error.description(), key));
}

QDateTime JSON::detail::readDate(const QString &text)
{
    QDateTime date = parseDate(text);
    // Marked as corrupted, so that rethrowUnder adds no keys to the description.
    if (!date.isValid())
        throw DecodeError(QStringLiteral("Invalid date ") + text, DecodeError::Kind::corrupted);
    return date;
}
