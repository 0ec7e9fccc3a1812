// Format: the date texts of day headers and list rows, in the user's locale (QLocale's default)
// and local time zone.
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace Format {

// The wide weekday, the wide month and the day number: "Tuesday, December 15".
QString day(const QDateTime &date);

// A list row's date next to `now`: the short time for today, "Yesterday", the abbreviated
// weekday while fewer than 7 whole days lie between them (a date after now included), else
// the numeric date.
QString listDate(const QDateTime &date, const QDateTime &now);

// Whole days from `from` to `to` on the local calendar, negative when `to` is earlier.
qint64 wholeDays(const QDateTime &from, const QDateTime &to);

// A file's size the way file browsers write it: decimal units (1 KB is 1,000 bytes), whole KB,
// MB to one decimal and larger units to two, trailing zeros dropped: "Zero KB", "1 byte",
// "999 bytes", "12 KB", "1.5 MB", "2.25 GB".
QString fileSize(qint64 bytes);

// A date in the user's locale by an ICU skeleton ("EEEEMMMMd", "yMd", "jmm").
QString skeleton(const QDateTime &date, const char *skeleton);

// The display format of a date or time field (QDateTimeEdit) for an ICU skeleton ("yMd", "jmm")
// in `locale`, so that fields read like the texts around them: the locale's pattern, with the
// year in full (a typed "27" is no year of the 1900s), the day period as "AP", and every kind of
// space as a plain one, so that what the user types with the space bar matches it.
QString editFormat(const char *skeleton, const QLocale &locale);

// The display format of a field with a date and a time: the date as the program writes it
// ("yMMMd") and the hour and minute ("jmm").
QString dateTimeEditFormat(const QLocale &locale);

} // namespace Format
