/*
 * Turns calendar records into the text the user reads, and finds the link for joining a meeting.
 * Dates go through ICU: a skeleton names the wanted fields, and the locale decides their order and
 * punctuation. The formatters are cached per thread. Where ICU fails, the helpers fall back to
 * Qt's formatting or the zone's id, so a text still comes out. The public functions take locale
 * and zone from CalendarMath, except zoneTime(), which shows the event's own zone.
 */
#include "calendar/CalendarText.h"

#include "viewkit/ExternalLinks.h"

#include <QHash>
#include <QRegularExpression>
#include <memory>
#include <unicode/dtfmtsym.h>
#include <unicode/dtitvfmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/simpletz.h>
#include <unicode/timezone.h>
#include <unicode/tznames.h>

// Helpers inside the namespace, so that unity batches keep them apart from other files' helpers.
namespace CalendarText {
namespace {

QString fromIcu(const icu::UnicodeString &text)
{
    // Both libraries store UTF-16, so the units are copied as they are. The length is passed
    // because ICU's buffer need not end in a null.
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

icu::UnicodeString toIcu(const QString &text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
}

// The locale's ICU twin, always on the Gregorian calendar.
icu::Locale icuLocale(const QLocale &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale icu = locale.language() == QLocale::C
        ? icu::Locale("en_US_POSIX")
        : icu::Locale::forLanguageTag(locale.bcp47Name().toStdString(), status);
    if (U_FAILURE(status))
        icu = icu::Locale("en_US_POSIX");
    // ICU calls do nothing when handed a failed status, so it must be reset or the calendar
    // keyword would not be set.
    status = U_ZERO_ERROR;
    // Without this a Thai locale would count Buddhist years and show 2024 as 2567.
    icu.setKeywordValue("calendar", "gregorian", status);
    return icu;
}

// The zone by its id; one that ICU does not know keeps its present offset.
std::unique_ptr<icu::TimeZone> icuZone(const QTimeZone &zone)
{
    const icu::UnicodeString id = toIcu(QString::fromUtf8(zone.id()));
    std::unique_ptr<icu::TimeZone> found(icu::TimeZone::createTimeZone(id));
    // For an id it does not know, ICU returns its unknown zone, not null. The substitute takes
    // Qt's offset in seconds and ICU wants milliseconds: two hours are 7200 * 1000. It has no
    // daylight-saving rules.
    if (*found == icu::TimeZone::getUnknown())
        found = std::make_unique<icu::SimpleTimeZone>(zone.offsetFromUtc(QDateTime::currentDateTimeUtc()) * 1000, id);
    return found;
}

QString keyOf(const QLocale &locale, const QTimeZone &zone, const QString &skeleton)
{
    // These three values determine a formatter completely, so a change of locale or zone simply
    // leads to a new entry.
    return locale.bcp47Name() + QLatin1Char('|') + QString::fromUtf8(zone.id()) + QLatin1Char('|') + skeleton;
}

// "EEE d MMM" and "EEEdMMM" are the same skeleton.
QString bare(QString skeleton)
{
    skeleton.remove(QLatin1Char(' '));
    return skeleton;
}

// Formatters are slow to build: one per locale, zone and skeleton, kept for the thread's life.
const icu::SimpleDateFormat *dateFormat(const QLocale &locale, const QTimeZone &zone, const QString &skeleton)
{
    // ICU formatters must not be used by several threads at once, so each thread has its own.
    // Entries are never removed, which keeps the returned raw pointer valid until the thread ends.
    thread_local QHash<QString, std::shared_ptr<icu::SimpleDateFormat>> formats;
    const QString key = keyOf(locale, zone, skeleton);
    if (const auto found = formats.value(key))
        return found.get();
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icu = icuLocale(locale);
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(icu, status));
    // A failure is not cached, so the next call tries again.
    if (U_FAILURE(status))
        return nullptr;
    // Puts the skeleton's fields in the locale's order: dMMMy reads "5 May 2024" in British
    // English and "May 5, 2024" in American.
    const icu::UnicodeString pattern = generator->getBestPattern(toIcu(skeleton), status);
    auto format = std::make_shared<icu::SimpleDateFormat>(pattern, icu, status);
    if (U_FAILURE(status))
        return nullptr;
    // The format takes ownership of the zone, hence the release.
    format->adoptTimeZone(icuZone(zone).release());
    formats.insert(key, format);
    return format.get();
}

const icu::DateIntervalFormat *intervalFormat(const QLocale &locale, const QTimeZone &zone, const QString &skeleton)
{
    thread_local QHash<QString, std::shared_ptr<icu::DateIntervalFormat>> formats;
    const QString key = keyOf(locale, zone, skeleton);
    if (const auto found = formats.value(key))
        return found.get();
    UErrorCode status = U_ZERO_ERROR;
    std::shared_ptr<icu::DateIntervalFormat> format(
        icu::DateIntervalFormat::createInstance(toIcu(skeleton), icuLocale(locale), status));
    if (U_FAILURE(status) || !format)
        return nullptr;
    format->adoptTimeZone(icuZone(zone).release());
    formats.insert(key, format);
    return format.get();
}

QString formatDate(const QDateTime &date, const QString &skeleton, const QLocale &locale, const QTimeZone &zone)
{
    const icu::SimpleDateFormat *format = dateFormat(locale, zone, bare(skeleton));
    if (!format)
        return locale.toString(date.toTimeZone(zone), QLocale::ShortFormat);
    icu::UnicodeString text;
    format->format(UDate(date.toMSecsSinceEpoch()), text);
    return fromIcu(text);
}

QString formatInterval(const QDateTime &from, const QDateTime &to, const QString &skeleton, const QLocale &locale,
                       const QTimeZone &zone)
{
    // ICU's interval format writes shared fields once, as in "29 Apr – 5 May 2024". The fallbacks
    // below write both dates in full.
    const icu::DateIntervalFormat *format = intervalFormat(locale, zone, bare(skeleton));
    if (!format)
        return formatDate(from, skeleton, locale, zone) + QStringLiteral(" – ") + formatDate(to, skeleton, locale, zone);
    const icu::DateInterval span(UDate(from.toMSecsSinceEpoch()), UDate(to.toMSecsSinceEpoch()));
    icu::UnicodeString text;
    icu::FieldPosition position(icu::FieldPosition::DONT_CARE);
    UErrorCode status = U_ZERO_ERROR;
    format->format(&span, text, position, status);
    if (U_FAILURE(status))
        return formatDate(from, skeleton, locale, zone) + QStringLiteral(" – ") + formatDate(to, skeleton, locale, zone);
    return fromIcu(text);
}

// The zone's long standard or daylight-saving name, the id when the locale has none.
QString zoneName(const QTimeZone &zone, const QDateTime &at, const QLocale &locale)
{
    const QString id = QString::fromUtf8(zone.id());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::TimeZoneNames> names(icu::TimeZoneNames::createInstance(icuLocale(locale), status));
    if (U_FAILURE(status) || !names)
        return id;
    icu::UnicodeString canonical;
    // ICU files zone names under canonical ids, so an alias has to be resolved before the lookup.
    icu::TimeZone::getCanonicalID(toIcu(id), canonical, status);
    if (U_FAILURE(status))
        return id;
    // Decided at the item's own time, not today, so a July meeting viewed in January gets the
    // summer name.
    const UTimeZoneNameType type = zone.isDaylightTime(at) ? UTZNM_LONG_DAYLIGHT : UTZNM_LONG_STANDARD;
    icu::UnicodeString name;
    names->getDisplayName(canonical, type, UDate(at.toMSecsSinceEpoch()), name);
    return name.isBogus() || name.isEmpty() ? id : fromIcu(name);
}

// The first http or https link in free text, without the sentence's closing punctuation.
std::optional<QUrl> linkIn(const QString &text)
{
    // Stops at spaces, quotes, angle brackets and parentheses, so a link inside parentheses ends
    // before the closing one.
    static const QRegularExpression link(QStringLiteral(R"(https?://[^\s<>"'()]+)"),
                                         QRegularExpression::CaseInsensitiveOption
                                             | QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = link.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    QString found = match.captured();
    // Full stops and commas are legal within a link, so the pattern takes them and only those at
    // the end are cut, however many there are.
    while (!found.isEmpty() && QStringLiteral(".,;:!?").contains(found.back()))
        found.chop(1);
    return ExternalLinks::httpURL(found);
}

} // namespace

const QMap<QString, QString> &responseLabel()
{
    static const QMap<QString, QString> labels {
        {QStringLiteral("accepted"), QStringLiteral("Going")},
        {QStringLiteral("tentative"), QStringLiteral("Maybe")},
        {QStringLiteral("needs_action"), QStringLiteral("No reply")},
        {QStringLiteral("declined"), QStringLiteral("Declined")},
    };
    return labels;
}

QString response(const QString &wire)
{
    // An unknown wire value gives an empty string.
    return responseLabel().value(wire);
}

const QMap<int, QString> &reminderLabel()
{
    static const QMap<int, QString> labels {
        {0, QStringLiteral("When it starts")},
        {5, QStringLiteral("5 minutes before")},
        {10, QStringLiteral("10 minutes before")},
        {15, QStringLiteral("15 minutes before")},
        {30, QStringLiteral("30 minutes before")},
        {60, QStringLiteral("1 hour before")},
        {1440, QStringLiteral("1 day before")},
    };
    return labels;
}

const QList<int> &reminders()
{
    // The same minutes as the keys of reminderLabel(); keep the two in step so that each preset
    // has its own wording.
    static const QList<int> presets {0, 5, 10, 15, 30, 60, 1440};
    return presets;
}

const QStringList &colors()
{
    static const QStringList names {QStringLiteral("blue"), QStringLiteral("green"), QStringLiteral("amber"),
                                    QStringLiteral("red"),  QStringLiteral("violet"), QStringLiteral("pink"),
                                    QStringLiteral("teal"), QStringLiteral("slate")};
    return names;
}

QString reminder(int minutes)
{
    const auto found = reminderLabel().constFind(minutes);
    if (found != reminderLabel().cend())
        return *found;
    // A value without a preset is still readable: 45 gives "45 minutes before".
    return QString::number(minutes) + QStringLiteral(" minutes before");
}

// The event's meeting link comes first, then the first link in the description, then one in the
// location. A field without a usable link passes the search on.
std::optional<QUrl> joinURL(const CalendarEvent &event)
{
    if (auto url = ExternalLinks::httpURL(event.meetingUrl))
        return url;
    if (auto url = linkIn(event.description))
        return url;
    return linkIn(event.location);
}

bool joinable(const CalendarItem &item, const QDateTime &now)
{
    if (!item.event.callConversationId && !joinURL(item.event))
        return false;
    // Open from ten minutes before the start until just before the end: a 10:00 to 10:30 item can
    // be joined from 9:50, but no longer at 10:30.
    return now >= item.start.addSecs(-600) && now < item.end;
}

QString when(const CalendarItem &item, const CalendarMath &math)
{
    if (item.event.allDay) {
        // An all-day item ends at the midnight after its last day, so one day is taken off: 5 May
        // to 6 May shows only 5 May. Counting days in the local zone keeps midnight across a clock
        // change.
        const QDateTime last = item.end.toTimeZone(math.zone()).addDays(-1);
        return interval(item.start, last, QStringLiteral("EEEdMMM"), math) + QStringLiteral(", all day");
    }
    return interval(item.start, item.end, QStringLiteral("EEEdMMMjmm"), math);
}

std::optional<QString> zoneTime(const CalendarItem &item, const QTimeZone &viewer)
{
    // Ids are compared, not offsets, so two zones that show the same time still give a line.
    if (item.event.allDay || item.event.timeZone == QString::fromUtf8(viewer.id()))
        return std::nullopt;
    const QTimeZone zone(item.event.timeZone.toUtf8());
    // An id that Qt does not know gives no line at all.
    if (!zone.isValid())
        return std::nullopt;
    const QLocale locale;
    return formatInterval(item.start, item.end, QStringLiteral("jmm"), locale, zone) + QLatin1Char(' ')
        + zoneName(zone, item.start, locale);
}

// Builds the sentence from the rule: weekly, interval 2, weekdays 1 and 3 gives "Every 2 weeks on
// Mon, Wed until" and the end date in English.
QString repeats(const CalendarEvent &event, const CalendarMath &math)
{
    if (!event.recurrence)
        return {};
    const CalendarRecurrence &rule = *event.recurrence;
    static const QHash<QString, QString> words {{QStringLiteral("daily"), QStringLiteral("day")},
                                                {QStringLiteral("weekly"), QStringLiteral("week")},
                                                {QStringLiteral("monthly"), QStringLiteral("month")}};
    // A frequency outside the table is shown as the server sent it.
    const QString word = words.value(rule.frequency, rule.frequency);
    const QString period =
        rule.interval == 1 ? word : QString::number(rule.interval) + QLatin1Char(' ') + word + QLatin1Char('s');

    QString days;
    // A single weekday is not listed; days are named only when there are two or more.
    if (rule.frequency == QLatin1String("weekly") && rule.weekdays.size() >= 2) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::DateFormatSymbols symbols(icuLocale(math.locale()), status);
        int32_t count = 0;
        const icu::UnicodeString *names =
            U_SUCCESS(status)
            ? symbols.getWeekdays(count, icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::ABBREVIATED)
            : nullptr;
        QStringList listed;
        // Monday first, Sunday last; ICU counts weekdays from 1 = Sunday.
        for (const int day : {1, 2, 3, 4, 5, 6, 0}) {
            if (!rule.weekdays.contains(day))
                continue;
            // The rule counts from 0 = Sunday. ICU needs one more, so Sunday is 1 and Saturday 7,
            // while Qt has Monday as 1 and Sunday as 7, so only 0 changes. Qt's names serve when
            // ICU gives none.
            listed.append(names && day + 1 < count ? fromIcu(names[day + 1])
                                                   : math.locale().dayName(day == 0 ? 7 : day, QLocale::ShortFormat));
        }
        if (!listed.isEmpty())
            days = QStringLiteral(" on ") + listed.join(QStringLiteral(", "));
    }
    const QString until = date(math.untilOf(event, rule), QStringLiteral("dMMMy"), math);
    return QStringLiteral("Every ") + period + days + QStringLiteral(" until ") + until;
}

// Joins the parts with line breaks, and a part that does not apply leaves no blank line.
QString details(const CalendarItem &item, const CalendarMath &math)
{
    QStringList lines {item.event.title, when(item, math)};
    if (const auto zone = zoneTime(item, math.zone()))
        lines.append(*zone);
    if (item.event.recurrence)
        lines.append(repeats(item.event, math));
    if (!item.event.location.isEmpty())
        lines.append(QStringLiteral("Location: ") + item.event.location);
    // The address is printed as stored, but only if it parses as a web link.
    if (ExternalLinks::httpURL(item.event.meetingUrl))
        lines.append(QStringLiteral("Video call: ") + item.event.meetingUrl);
    return lines.join(QLatin1Char('\n'));
}

QString date(const QDateTime &date, const QString &skeleton, const CalendarMath &math)
{
    return formatDate(date, skeleton, math.locale(), math.zone());
}

QString interval(const QDateTime &from, const QDateTime &to, const QString &skeleton, const CalendarMath &math)
{
    return formatInterval(from, to, skeleton, math.locale(), math.zone());
}

} // namespace CalendarText
