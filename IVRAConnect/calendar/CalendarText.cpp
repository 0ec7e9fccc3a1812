#include "calendar/CalendarText.h"

// Placeholder bodies; the texts land with their tests.
namespace CalendarText {

const QMap<QString, QString> &responseLabel() { static const QMap<QString, QString> m; return m; }
QString response(const QString &wire) { return responseLabel().value(wire); }
const QMap<int, QString> &reminderLabel() { static const QMap<int, QString> m; return m; }
const QList<int> &reminders() { static const QList<int> l {0, 5, 10, 15, 30, 60, 1440}; return l; }
const QStringList &colors()
{
    static const QStringList l {QStringLiteral("blue"), QStringLiteral("green"), QStringLiteral("amber"),
                                QStringLiteral("red"), QStringLiteral("violet"), QStringLiteral("pink"),
                                QStringLiteral("teal"), QStringLiteral("slate")};
    return l;
}
QString reminder(int minutes) { return QString::number(minutes); }
std::optional<QUrl> httpURL(const QString &) { return std::nullopt; }
std::optional<QUrl> joinURL(const CalendarEvent &) { return std::nullopt; }
bool joinable(const CalendarItem &, const QDateTime &) { return false; }
QString when(const CalendarItem &, const CalendarMath &) { return {}; }
std::optional<QString> zoneTime(const CalendarItem &, const QTimeZone &) { return std::nullopt; }
QString repeats(const CalendarEvent &, const CalendarMath &) { return {}; }
QString details(const CalendarItem &item, const CalendarMath &) { return item.event.title; }
QString date(const QDateTime &date, const QString &, const CalendarMath &) { return date.toString(); }
QString interval(const QDateTime &from, const QDateTime &to, const QString &, const CalendarMath &)
{
    return from.toString() + QStringLiteral(" – ") + to.toString();
}

} // namespace CalendarText
