// EventEditor's refresh: shows the draft's fields, repeat rule, reminders, guests and problems in
// the form, without signalling back into the draft.
#include "calendar/EventEditor.h"

#include <QAbstractButton>
#include <QAction>
#include <QBoxLayout>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include "calendar/CalendarText.h"
#include "viewkit/Buttons.h"
#include "viewkit/ErrorText.h"
#include "viewkit/FlowChips.h"
#include "viewkit/Format.h"
#include "viewkit/ProgressSpinner.h"
#include "viewkit/Theme.h"
#include "viewkit/ToggleSwitch.h"

namespace {

// Writes only when the text differs, because QLineEdit::setText moves the cursor to the end and
// clears the undo history. A refresh while the user types would otherwise disturb the field being
// edited.
void setTextQuietly(QLineEdit *edit, const QString &text)
{
    if (edit->text() == text)
        return;
    // Blocks the field's own signals for the rest of the scope, so that showing a draft value
    // isn't taken for an edit.
    const QSignalBlocker quiet(edit);
    edit->setText(text);
}

// The same guard for multi-line fields, where setPlainText also resets the cursor and the undo
// history.
void setTextQuietly(QPlainTextEdit *edit, const QString &text)
{
    if (edit->toPlainText() == text)
        return;
    const QSignalBlocker quiet(edit);
    edit->setPlainText(text);
}

// Returns the singular unit; anything but weekly or monthly, including no frequency, falls through
// to "day". The caller adds the plural "s".
QString unitWord(const std::optional<QString> &frequency)
{
    if (frequency == QStringLiteral("weekly"))
        return QStringLiteral("week");
    if (frequency == QStringLiteral("monthly"))
        return QStringLiteral("month");
    return QStringLiteral("day");
}

} // namespace

// Copies the draft into the form in one direction and can be run repeatedly: the text helpers skip
// equal values, and the reminder and match lists are rebuilt only when their contents change.
void EventEditor::refresh()
{
    setTextQuietly(m_title, m_draft.fields().title);
    refreshTimes();
    refreshRepeats();

    // The call switch may be absent, so it is the one control here tested for null. The guests row
    // and link card below follow the draft's flag instead, and exactly one of them is shown.
    if (m_call) {
        const QSignalBlocker quiet(m_call);
        m_call->setChecked(m_draft.fields().call);
    }
    m_guestsRow->setVisible(m_draft.fields().call);
    setTextQuietly(m_guests, m_draft.fields().guests);

    m_linkCard->setVisible(!m_draft.fields().call);
    setTextQuietly(m_link, m_draft.fields().meetingUrl);
    // The suggestion is worked out afresh from the draft on each refresh, so the button appears
    // and disappears as the fields change. Its label carries only the host, not the whole address.
    const std::optional<QUrl> suggestion = suggestedLink(m_draft.fields());
    m_useLink->setVisible(suggestion.has_value());
    if (suggestion)
        m_useLink->setText(QStringLiteral("Use this link: ") + suggestion->host());

    m_addLocation->setVisible(!m_showLocation);
    m_locationRow->setVisible(m_showLocation);
    setTextQuietly(m_location, m_draft.fields().location);

    refreshReminders();
    for (QAbstractButton *swatch : std::as_const(m_swatches)) {
        // The colour key is the object name after "colour-", so "colour-none" gives "none". A
        // draft without a colour checks that swatch; the object names are therefore part of the
        // logic and must keep this form.
        const QString option = swatch->objectName().mid(QStringLiteral("colour-").size());
        swatch->setChecked(m_draft.fields().color ? option == *m_draft.fields().color : option == QStringLiteral("none"));
    }

    m_addDescription->setVisible(!m_showDescription);
    m_descriptionRow->setVisible(m_showDescription);
    setTextQuietly(m_description, m_draft.fields().description);

    refreshPeople();
    refreshProblem();
    // A running save disables the button even when the draft could be saved, which prevents a
    // second save from being started with it.
    m_primary->setEnabled(!m_busy && m_draft.canSave());
    m_primary->setBusy(m_busy);
}

// The all-day form has no time part. Both the start and end fields take their format from here, so
// they switch together.
QString EventEditor::fieldFormat(bool allDay, const QLocale &locale)
{
    return allDay ? Format::editFormat("yMMMd", locale) : Format::dateTimeEditFormat(locale);
}

// Shows start and end as wall times through the draft's toWall. Locale and format are set first,
// and only when they differ, so an unchanged field isn't reset on each refresh.
void EventEditor::refreshTimes()
{
    const QLocale &locale = m_draft.math().locale();
    const QString format = fieldFormat(m_draft.fields().allDay, locale);
    for (QDateTimeEdit *edit : {m_start, m_end}) {
        const QSignalBlocker quiet(edit);
        // The field reads and parses month names and the day period in the calendar's language.
        if (edit->locale() != locale)
            edit->setLocale(locale);
        if (edit->displayFormat() != format)
            edit->setDisplayFormat(format);
    }
    {
        // The minimum goes in before the value, since Qt clamps a date to the current range. If an
        // event moves from 10 May to 3 May, the old minimum of 10 May would hold the end back. The
        // blocker also covers the change that Qt makes itself when a new minimum lies after the
        // shown end.
        const QSignalBlocker quiet(m_end);
        const QDateTime dayStart = m_draft.math().startOfDay(m_draft.fields().start);
        m_end->setMinimumDateTime(m_draft.toWall(dayStart));
        if (m_end->dateTime() != m_draft.toWall(m_draft.fields().end))
            m_end->setDateTime(m_draft.toWall(m_draft.fields().end));
    }
    {
        const QSignalBlocker quiet(m_start);
        if (m_start->dateTime() != m_draft.toWall(m_draft.fields().start))
            m_start->setDateTime(m_draft.toWall(m_draft.fields().start));
    }
    // Hides the widget two levels above the switch while the call is on. This depends on the
    // nesting of the form, so adding or removing a container around the switch changes what is
    // hidden.
    m_allDay->parentWidget()->parentWidget()->setVisible(!m_draft.fields().call);
    m_allDay->setChecked(m_draft.fields().allDay);
}

void EventEditor::refreshRepeats()
{
    // The start is converted to the calendar's zone before its day is read, because the same
    // instant can fall on another date elsewhere. The monthly label, the until range and the fixed
    // weekday all use this date.
    const QDateTime start = m_draft.fields().start.toTimeZone(m_draft.math().zone());
    // Index 3 must remain the monthly entry; its text is rewritten as the start moves, for example
    // "Monthly on day 14".
    m_repeat->setItemText(3, QStringLiteral("Monthly on day %1").arg(start.date().day()));
    // No frequency is looked up as an empty string, so the entry for not repeating has to carry
    // matching data.
    const int index = m_repeat->findData(m_draft.fields().frequency.value_or(QString()));
    {
        const QSignalBlocker quiet(m_repeat);
        m_repeat->setCurrentIndex(index);
    }
    m_repeatDetails->setVisible(m_draft.fields().frequency.has_value());
    if (!m_draft.fields().frequency)
        return;

    {
        const QSignalBlocker quiet(m_interval);
        // The spin box is given a value from 1 to 12, whatever the draft holds.
        if (m_interval->value() != m_draft.fields().interval)
            m_interval->setValue(int(std::clamp<qint64>(m_draft.fields().interval, 1, 12)));
        // The suffix follows the draft's interval: 1 with weekly gives " week", 2 gives " weeks".
        // The accessible name joins prefix, number and suffix so that it reads as the same phrase.
        const QString unit = unitWord(m_draft.fields().frequency) + (m_draft.fields().interval == 1 ? QString() : QStringLiteral("s"));
        m_interval->setSuffix(QLatin1Char(' ') + unit);
        m_interval->setAccessibleName(m_interval->prefix() + QString::number(m_draft.fields().interval) + m_interval->suffix());
    }
    {
        const QSignalBlocker quiet(m_until);
        // The range is set before the date, or the date would be clamped to the previous start's
        // range. With no end date in the draft the field shows the start day, and the blocker
        // keeps that placeholder from being reported as a choice.
        m_until->setDateRange(start.date(), start.date().addDays(731));
        const QDateTime shown = m_draft.fields().until.value_or(m_draft.fields().start);
        m_until->setDate(shown.toTimeZone(m_draft.math().zone()).date());
    }

    m_weekdayRow->setVisible(m_draft.fields().frequency == QStringLiteral("weekly"));
    // Qt numbers Monday 1 to Sunday 7, while the draft's weekdays use 0 for Sunday: 7 % 7 is 0,
    // and Wednesday stays 3.
    const int startDay = start.date().dayOfWeek() % 7;
    const QColor accent = palette().color(QPalette::Highlight);
    for (QPushButton *day : std::as_const(m_weekdays)) {
        const int weekday = day->objectName().mid(QStringLiteral("weekday").size()).toInt();
        // The start's weekday shows as chosen even if the draft's list lacks it, and its button is
        // disabled so that it can't be switched off.
        const bool on = weekday == startDay || m_draft.fields().weekdays.contains(weekday);
        day->setChecked(on);
        day->setEnabled(weekday != startDay);
        day->setToolTip(weekday == startDay ? QStringLiteral("The first event’s day") : QString());
        // Starting from the editor's palette each time drops the accent from a day that is no
        // longer chosen. The Disabled group is coloured too, because the start day's button is
        // disabled yet must look chosen.
        QPalette colours = palette();
        if (on) {
            for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
                colours.setColor(group, QPalette::Button, accent);
                colours.setColor(group, QPalette::ButtonText, palette().color(QPalette::HighlightedText));
            }
        }
        day->setPalette(colours);
    }
}

// Rebuilds the chips and the menu only when the list differs from the one last shown.
// m_shownReminders starts without a value, which differs even from an empty list, so the first
// call always builds.
void EventEditor::refreshReminders()
{
    if (m_shownReminders == m_draft.fields().reminders)
        return;
    m_shownReminders = m_draft.fields().reminders;
    for (QAbstractButton *chip : std::as_const(m_reminderChips)) {
        chip->hide();
        // Deletion waits for the event loop, so a chip stays valid if the rebuild happens inside
        // its own click handler. It is hidden at once because it would otherwise remain visible
        // until then.
        chip->deleteLater();
    }
    m_reminderChips.clear();
    auto *line = static_cast<QHBoxLayout *>(m_reminderRow->layout());
    int at = 0;
    for (int minutes : std::as_const(m_draft.fields().reminders)) {
        const QString label = CalendarText::reminder(minutes);
        auto *chip = new TrailingIconButton(label, QStringLiteral("xmark"), m_reminderRow);
        chip->setObjectName(QStringLiteral("reminder%1").arg(minutes));
        chip->setAccessibleName(QStringLiteral("Remove reminder ") + label);
        chip->setFont(Theme::font(Theme::TextStyle::subheadline));
        connect(chip, &QPushButton::clicked, this, [this, minutes] { removeReminder(minutes); });
        // Inserting from position 0 upwards keeps the draft's order and places the chips ahead of
        // whatever the row already holds, such as old chips awaiting deletion.
        line->insertWidget(at++, chip);
        chip->show();
        m_reminderChips.append(chip);
    }
    // The button goes away at three reminders, which caps what can be added here.
    m_addReminder->setVisible(m_draft.fields().reminders.size() <= 2);
    m_addReminder->setText(m_draft.fields().reminders.isEmpty() ? QStringLiteral("Add a reminder") : QStringLiteral("Add another"));
    m_reminderMenu->clear();
    for (int minutes : CalendarText::reminders()) {
        // Times already chosen are left out, so the menu can't offer a duplicate.
        if (m_draft.fields().reminders.contains(minutes))
            continue;
        QAction *item = m_reminderMenu->addAction(CalendarText::reminder(minutes));
        item->setData(minutes);
        connect(item, &QAction::triggered, this, [this, minutes] { addReminder(minutes); });
    }
    // New chips join the tab order after the location field, before the menu button.
    QWidget *previous = m_location;
    for (QAbstractButton *chip : std::as_const(m_reminderChips)) {
        // Each call links one pair, so two chips give location, first chip, second chip, button;
        // with no chips the button follows the location directly.
        setTabOrder(previous, chip);
        previous = chip;
    }
    setTabOrder(previous, m_addReminder);
}

// Shows the invited people and one of four states: error, loading, nobody to invite, or search. An
// error takes precedence over the rest, and an unset people list means loading while an empty one
// means nobody.
void EventEditor::refreshPeople()
{
    if (!m_invited)
        return;
    // Names from the event's attendees go in first and the people list overwrites them, so the
    // latter wins for the same id. An id found in neither is shown as "Former member" and stays
    // invited.
    QHash<QString, QString> names;
    if (m_editing.event)
        for (const CalendarAttendee &attendee : m_editing.event->attendees)
            names.insert(attendee.userId, attendee.name);
    const std::optional<QList<CalendarPerson>> people = m_model ? m_model->people() : std::nullopt;
    if (people)
        for (const CalendarPerson &person : *people)
            names.insert(person.userId, person.name);
    QList<FlowChips::Item> chips;
    for (const QString &id : std::as_const(m_draft.fields().attendeeUserIds))
        chips.append({id, names.value(id, QStringLiteral("Former member"))});
    if (chips != m_invited->items())
        m_invited->setItems(chips);
    m_invited->setVisible(!chips.isEmpty());

    const std::optional<QString> failure = m_model ? m_model->peopleError() : std::nullopt;
    m_peopleError->setVisible(failure.has_value());
    if (failure)
        m_peopleError->setText(*failure);
    m_peopleLoading->setVisible(!failure && !people);
    m_nobody->setVisible(!failure && people && people->isEmpty());
    m_search->setVisible(!failure && people && !people->isEmpty());

    // At 50 invited the search field is disabled. The placeholder spells the number out, so it has
    // to change along with maxPeople.
    const bool full = m_draft.fields().attendeeUserIds.size() >= maxPeople;
    m_queryField->setEnabled(!full);
    m_queryField->setPlaceholderText(full ? QStringLiteral("Up to 50 people") : QStringLiteral("Add people by name"));
    refreshMatches();
}

// Matches the trimmed query anywhere in a name, ignoring case, and skips people already invited. A
// blank query finds nobody and shows no "no match" note either.
void EventEditor::refreshMatches()
{
    const QString search = trimBlanks(m_query).toLower();
    QList<CalendarPerson> found;
    if (!search.isEmpty() && m_model && m_model->people())
        for (const CalendarPerson &person : *m_model->people())
            if (!m_draft.fields().attendeeUserIds.contains(person.userId) && person.name.toLower().contains(search))
                found.append(person);
    m_noMatch->setVisible(!search.isEmpty() && found.isEmpty());
    m_matches->setVisible(!found.isEmpty());

    if (found.size() > maxPeople)
        found.resize(maxPeople);
    QStringList ids;
    for (const CalendarPerson &person : std::as_const(found))
        ids.append(person.userId);
    // Comparing ids in order leaves the existing buttons, and any focus on them, alone when a
    // keystroke doesn't change the result.
    if (ids == m_shownMatches)
        return;
    m_shownMatches = ids;
    // takeAt hands over the layout item but not its widget, so the two are freed separately. The
    // widget is deleted later, since a match's click may be what led here.
    while (QLayoutItem *item = m_matchList->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    QWidget *previous = m_queryField;
    for (const CalendarPerson &person : std::as_const(found)) {
        auto *match = new LinkButton(person.name, m_matches);
        match->setObjectName(QStringLiteral("match"));
        match->setProperty("userId", person.userId);
        // The id is captured by value because the list of found people ends with this function.
        connect(match, &QPushButton::clicked, this, [this, id = person.userId] { invite(id); });
        m_matchList->addWidget(match, 0, Qt::AlignLeft);
        match->show();
        setTabOrder(previous, match);
        previous = match;
    }
}

// Spreads the current problem over the field lines and the general text. With no problem, every
// line is emptied and hidden, so old errors don't linger.
void EventEditor::refreshProblem()
{
    for (auto line = m_fieldErrors.cbegin(); line != m_fieldErrors.cend(); ++line) {
        const std::optional<QString> text = CalendarFields::error(line.key(), m_problem);
        line.value()->setText(text.value_or(QString()));
        line.value()->setVisible(text.has_value());
    }
    // A failure made only of field errors shows them alone.
    const bool general = m_problem && (m_problem->fieldErrors.isEmpty() || !m_problem->message.isEmpty());
    // A problem with both field errors and a message appears in both places. The message is read
    // only when general is true, which implies that a problem is set.
    m_problemText->setText(general ? m_problem->message : QString());
    m_problemText->setVisible(general);
}
