// NotificationRow: the row's layout and look, the clamped body text and the age phrase, which
// ICU's relative formatter words in the user's language.
#include "settings/NotificationRow.h"

#include <QBoxLayout>
#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QTextLayout>
#include <memory>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>

#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

namespace {

// Builds one formatter per locale name and keeps it in a static map, whose shared_ptr keeps the
// returned raw pointer valid for later calls. A failed build returns null and is not stored, so
// the next call tries again.
icu::RelativeDateTimeFormatter *relativeFormatter(const QLocale &locale)
{
    static QHash<QString, std::shared_ptr<icu::RelativeDateTimeFormatter>> formatters;
    const QString key = locale.name();
    if (const auto found = formatters.value(key))
        return found.get();
    const icu::Locale icuLocale =
        locale.language() == QLocale::C ? icu::Locale("en_US_POSIX") : icu::Locale(key.toLatin1().constData());
    UErrorCode status = U_ZERO_ERROR;
    auto formatter = std::make_shared<icu::RelativeDateTimeFormatter>(icuLocale, nullptr, UDAT_STYLE_LONG,
                                                                      UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status))
        return nullptr;
    formatters.insert(key, formatter);
    return formatter.get();
}

// The largest whole calendar unit between two local times, `from` not after `to`.
std::pair<qint64, URelativeDateTimeUnit> largestUnit(const QDateTime &from, const QDateTime &to)
{
    // Each unit starts as a plain calendar difference and drops by one if that step would
    // overshoot `to`. From 20 November 2023 to 10 February 2024, years goes from 1 to 0 and months
    // from 3 to 2, which leaves 21 days; the result is 2 months.
    int years = to.date().year() - from.date().year();
    if (years > 0 && from.addYears(years) > to)
        --years;
    const QDateTime afterYears = from.addYears(years);
    int months = (to.date().year() - afterYears.date().year()) * 12 + to.date().month() - afterYears.date().month();
    if (months > 0 && afterYears.addMonths(months) > to)
        --months;
    const QDateTime afterMonths = afterYears.addMonths(months);
    qint64 days = afterMonths.date().daysTo(to.date());
    if (days > 0 && afterMonths.addDays(days) > to)
        --days;
    const qint64 seconds = afterMonths.addDays(days).secsTo(to);
    if (years > 0)
        return {years, UDAT_REL_UNIT_YEAR};
    if (months > 0)
        return {months, UDAT_REL_UNIT_MONTH};
    // Whole weeks only: 17 days give 2 weeks, and the 3 days left over are dropped.
    if (days >= 7)
        return {days / 7, UDAT_REL_UNIT_WEEK};
    if (days > 0)
        return {days, UDAT_REL_UNIT_DAY};
    if (seconds >= 3600)
        return {seconds / 3600, UDAT_REL_UNIT_HOUR};
    if (seconds >= 60)
        return {seconds / 60, UDAT_REL_UNIT_MINUTE};
    return {seconds, UDAT_REL_UNIT_SECOND};
}

} // namespace

// Both times become local first, so that days and months turn at the user's midnight. The earlier
// one is passed first, as largestUnit needs, and the sign carries the direction: 17 days back
// gives -2 weeks, worded "2 weeks ago" in English. Without a formatter, or on an ICU error, the
// short date and time stand in.
QString relativeAge(const QDateTime &date, const QDateTime &now)
{
    const QDateTime from = date.toLocalTime();
    const QDateTime to = now.toLocalTime();
    const bool past = from < to;
    const auto [amount, unit] = past ? largestUnit(from, to) : largestUnit(to, from);
    icu::RelativeDateTimeFormatter *formatter = relativeFormatter(QLocale());
    if (!formatter)
        return QLocale().toString(from, QLocale::ShortFormat);
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString text;
    // formatNumeric keeps the number in the phrase, as in "1 day ago", where format may say
    // "yesterday".
    formatter->formatNumeric(double(past ? -amount : amount), unit, text, status);
    if (U_FAILURE(status))
        return QLocale().toString(from, QLocale::ShortFormat);
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

ClampedText::ClampedText(const QString &text, int maxLines, QWidget *parent)
    : QWidget(parent), m_text(text), m_maxLines(maxLines)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Screen readers get the whole text, even where the drawing is cut.
    setAccessibleName(text);
}

// Breaks the text afresh on each call with the current font. paintEvent and heightForWidth both
// use it, so the measured height matches what is drawn. A width of zero or less, or an empty text,
// gives no lines.
QStringList ClampedText::lines(int width) const
{
    QStringList result;
    if (width <= 0 || m_text.isEmpty())
        return result;
    QTextLayout layout(m_text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width has to be set before textLength() is read, as it decides how much text the
        // line holds.
        line.setLineWidth(width);
        // With three lines allowed this is true when two are stored, so a five-line text ends as
        // two whole lines and one elided from all that is left.
        if (result.size() == m_maxLines - 1) {
            // The last line allowed takes the rest, elided when it does not fit.
            const QString rest = m_text.mid(line.textStart()).simplified();
            result << fontMetrics().elidedText(rest, Qt::ElideRight, width);
            break;
        }
        result << m_text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return result;
}

int ClampedText::heightForWidth(int width) const
{
    // An empty text still takes the height of one line.
    return qMax(1, int(lines(width).size())) * fontMetrics().lineSpacing();
}

QSize ClampedText::sizeHint() const
{
    const int width = qMin(fontMetrics().horizontalAdvance(m_text), 300);
    return {width, heightForWidth(width)};
}

QSize ClampedText::minimumSizeHint() const
{
    return {40, fontMetrics().lineSpacing()};
}

void ClampedText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    const QFontMetrics metrics = fontMetrics();
    // drawText places the baseline at y, so the first line starts one ascent down.
    int y = metrics.ascent();
    for (const QString &line : lines(width())) {
        painter.drawText(0, y, line);
        y += metrics.lineSpacing();
    }
}

// Lays out the row from its own copy of the item. Title weight, accessible name and age are set
// here once; a changed item needs a new row, which the panel makes in rebuildRows().
NotificationRow::NotificationRow(const NotificationItem &item, const QDateTime &now, QWidget *parent)
    : QAbstractButton(parent), m_item(item)
{
    setObjectName(QStringLiteral("notification"));
    setProperty("notificationId", item.id);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    // Its height comes from its width (wrapped title, clamped body); a floor at the size hint,
    // worked out for a guessed width, would pad the list below its last row.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setAccessibleName(unread() ? item.title + QStringLiteral(", unread") : item.title);

    auto *line = new QHBoxLayout(this);
    // The texts start 30 pixels in: margin 12, mark 8 and spacing 10.
    line->setContentsMargins(12, 8, 12, 8);
    line->setSpacing(10);

    // The unread mark: drawn by paintEvent in this column's place (a spacing item gets no
    // spacing of the layout after it).
    line->addSpacing(dotSize + line->spacing());

    auto *texts = new QVBoxLayout();
    texts->setSpacing(2);
    QFont titleFont = font();
    titleFont.setPixelSize(13);
    titleFont.setWeight(unread() ? QFont::DemiBold : QFont::Normal);
    auto *title = new QLabel(item.title, this);
    title->setObjectName(QStringLiteral("title"));
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    title->setFont(titleFont);
    texts->addWidget(title);
    if (!item.body.isEmpty()) {
        auto *body = new ClampedText(item.body, 3, this);
        body->setObjectName(QStringLiteral("body"));
        body->setFont(Theme::font(Theme::TextStyle::callout));
        Shade::set(body, Shade::secondary);
        texts->addWidget(body);
    }
    auto *age = new QLabel(relativeAge(item.createdAt, now), this);
    age->setObjectName(QStringLiteral("age"));
    age->setTextFormat(Qt::PlainText);
    age->setFont(Theme::font(Theme::TextStyle::caption));
    Shade::set(age, Shade::tertiary);
    texts->addWidget(age);
    line->addLayout(texts, 1);

    // The children let the mouse through, so that hover and clicks reach the button as one area.
    // The loop finds just the children that exist by now, so it has to follow the last one.
    for (QWidget *child : findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    Shade::refresh(this);
}

void NotificationRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || isDown() || hasFocus()) {
        QColor fill = palette().color(QPalette::WindowText);
        // Pressed beats focused, and focused beats mere hover. Tinting with the text colour suits
        // light and dark palettes alike.
        fill.setAlphaF(isDown() ? 0.12 : hasFocus() ? 0.10 : 0.05);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(4, 0, -4, 0), 6, 6);
    }
    if (unread()) {
        // Level with the title's first line: 5 points below the row's top edge.
        const QMargins margins = layout()->contentsMargins();
        // With margins of 12 and 8 the mark covers x 12 to 20 and y 13 to 21. Naming the active
        // group keeps its colour the same in an inactive window.
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::Active, QPalette::Highlight));
        painter.drawEllipse(QRectF(margins.left(), margins.top() + 5, dotSize, dotSize));
    }
}



void NotificationRow::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (Shade::isPaletteChange(event))
        Shade::refresh(this);
}
