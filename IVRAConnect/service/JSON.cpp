#include "service/JSON.h"

#include <QJsonDocument>

namespace {

// Reads `count` ASCII digits at `pos`; -1 when any is not a digit.
int digits(QStringView text, qsizetype pos, int count)
{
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

} // namespace

QDateTime JSON::parseDate(QStringView text)
{
    // yyyy-MM-ddTHH:mm:ss[.fraction](Z|±hh:mm)
    const int year = digits(text, 0, 4);
    const int month = digits(text, 5, 2);
    const int day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2);
    const int minute = digits(text, 14, 2);
    const int second = digits(text, 17, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0 || !isAt(text, 4, u'-')
        || !isAt(text, 7, u'-') || !isAt(text, 10, u'T') || !isAt(text, 13, u':') || !isAt(text, 16, u':'))
        return {};

    qsizetype pos = 19;
    int millisecond = 0;
    if (isAt(text, pos, u'.')) {
        ++pos;
        const qsizetype start = pos;
        int scale = 100;
        while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
            millisecond += (text[pos].unicode() - u'0') * scale;
            scale /= 10;
            ++pos;
        }
        if (pos == start)
            return {};
    }

    int offsetSeconds = 0;
    if (isAt(text, pos, u'Z')) {
        ++pos;
    } else if (isAt(text, pos, u'+') || isAt(text, pos, u'-')) {
        const int sign = text[pos] == u'+' ? 1 : -1;
        const int offsetHours = digits(text, pos + 1, 2);
        const int offsetMinutes = digits(text, pos + 4, 2);
        if (offsetHours < 0 || offsetMinutes < 0 || !isAt(text, pos + 3, u':') || offsetHours > 23
            || offsetMinutes > 59)
            return {};
        offsetSeconds = sign * (offsetHours * 3600 + offsetMinutes * 60);
        pos += 6;
    } else {
        return {};
    }
    if (pos != text.size())
        return {};

    const QDate date(year, month, day);
    // A leap second is not kept by the formatters either; 60 is out of range here.
    const QTime time(hour, minute, second, millisecond);
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, Qt::UTC).addSecs(-offsetSeconds);
}

QString JSON::writeDate(const QDateTime &date)
{
    return date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

QJsonValue JSON::parse(const QByteArray &json)
{
    qsizetype start = 0;
    while (start < json.size() && (json[start] == ' ' || json[start] == '\t' || json[start] == '\n' || json[start] == '\r'))
        ++start;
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
    return text.mid(1, text.size() - 2);
}

JsonObject::JsonObject(const QJsonValue &value)
{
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
    if (error.kind() == DecodeError::Kind::corrupted)
        throw error;
    throw DecodeError(QStringLiteral("%1 (key \"%2\")").arg(error.description(), key));
}

QDateTime JSON::detail::readDate(const QString &text)
{
    QDateTime date = parseDate(text);
    if (!date.isValid())
        throw DecodeError(QStringLiteral("Invalid date ") + text, DecodeError::Kind::corrupted);
    return date;
}
