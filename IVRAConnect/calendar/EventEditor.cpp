/*
 * Shows one event as a form over an EventDraft: the controls write to the draft through its
 * setters, and most of them then call refresh(). The constructor builds the whole form before the
 * first refresh(). save() hands a copy of the fields to a coroutine, and finish() takes the
 * outcome, closing the dialog or keeping it open with the error. Dialog and model sheet also end
 * each other: a sheet that goes away closes the dialog, and done() clears the sheet if it still
 * belongs to this editor, which is told by the editing id.
 */
#include "calendar/EventEditor.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <algorithm>

#include "calendar/CalendarColors.h"
#include "calendar/CalendarText.h"
#include "calendar/EventForm.h"
#include "calendar/TrailingIcon.h"
#include "service/Blanks.h"
#include "viewkit/Buttons.h"
#include "viewkit/ErrorText.h"
#include "viewkit/FlowChips.h"
#include "viewkit/Format.h"
#include "viewkit/Icons.h"
#include "viewkit/ProgressSpinner.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"
#include "viewkit/ToggleSwitch.h"

namespace {

constexpr int editorMargin = 20;

// Weekday numbers of the day buttons, Monday first; 0 is Sunday.
constexpr int editorWeekdays[] = {1, 2, 3, 4, 5, 6, 0};

} // namespace

// The model may be null: the draft then works with a default CalendarMath, no signals are
// connected, and save() returns at once. Location and description start unfolded only when the
// draft already has text for them, so existing text is not hidden behind an "Add" link.
EventEditor::EventEditor(CalendarModel *model, const CalendarModel::Editing &editing, QWidget *parent)
    : QDialog(parent), m_model(model), m_editing(editing), m_draft(editing.draft, model ? model->math() : CalendarMath()),
      m_showLocation(!editing.draft.location.isEmpty()), m_showDescription(!editing.draft.description.isEmpty())
{
    setObjectName(QStringLiteral("eventEditor"));
    setWindowTitle(editing.label);
    setFixedSize(sheetWidth, sheetHeight);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto *heading = new QLabel(editing.label, this);
    heading->setObjectName(QStringLiteral("heading"));
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(Theme::font(Theme::TextStyle::title3, QFont::DemiBold));
    heading->setContentsMargins(editorMargin, editorMargin, editorMargin, 8);
    stack->addWidget(heading);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("form"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    // The scroll area takes no focus itself, so Tab moves from field to field without a stop on
    // the area around them.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(buildForm());
    stack->addWidget(scroll, 1);

    m_problemText = new ErrorText(QString(), this);
    m_problemText->setObjectName(QStringLiteral("problem"));
    m_problemText->setContentsMargins(editorMargin, 8, editorMargin, 0);
    stack->addWidget(m_problemText);

    auto *bottom = new QHBoxLayout();
    bottom->setContentsMargins(editorMargin, editorMargin, editorMargin, editorMargin);
    bottom->setSpacing(8);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    // Push buttons in a dialog are auto-default, so a focused Cancel would take over Enter.
    // Switching that off here leaves Enter to the primary button.
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_primary = new ProminentButton(editing.event ? QStringLiteral("Save") : QStringLiteral("Create event"), this);
    m_primary->setObjectName(QStringLiteral("save"));
    m_primary->setDefault(true);
    connect(m_primary, &QPushButton::clicked, this, &EventEditor::save);
    // Both buttons share one height, with 28 as the floor: a size hint of 24 gives 28, one of 32
    // stays 32.
    const int height = qMax(m_cancel->sizeHint().height(), 28);
    m_cancel->setFixedHeight(height);
    m_primary->setFixedHeight(height);
    bottom->addStretch(1);
    bottom->addWidget(m_cancel);
    bottom->addWidget(m_primary);
    stack->addLayout(bottom);

    if (m_model) {
        connect(m_model, &CalendarModel::peopleChanged, this, &EventEditor::refreshPeople);
        connect(m_model, &CalendarModel::peopleErrorChanged, this, &EventEditor::refreshPeople);
        // The store closes the sheet when a save succeeds, or shows another one in its place.
        connect(m_model, &CalendarModel::sheetChanged, this, [this] {
            // m_presented remembers that the model has held this editor's sheet at least once.
            // Without it, a change that arrives before the sheet is set would close a dialog that
            // was never presented. The close goes straight to QDialog::done, past the override,
            // because by now the model's sheet is empty or belongs to something else and must not
            // be cleared.
            if (holdsSheet())
                m_presented = true;
            else if (m_presented && isVisible())
                QDialog::done(QDialog::Accepted);
        });
    }
    // Covers a sheet that was set before this dialog was built, for which no further sheetChanged
    // need arrive.
    m_presented = holdsSheet();
    Shade::refresh(this);
    // The build methods put no draft values into the input fields, and the problem text and both
    // buttons are made after the form. The first refresh() therefore has to wait until all of them
    // exist.
    refresh();
    m_title->setFocus();
}

QWidget *EventEditor::buildForm()
{
    auto *form = new QWidget(this);
    // The form takes the sheet's width; nothing inside widens it past the visible area.
    form->setMinimumWidth(1);
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(editorMargin, 8, editorMargin, 8);
    column->setSpacing(12);
    column->addWidget(buildTitle());
    column->addWidget(buildTime());
    column->addWidget(buildRepeats());

    auto *meeting = new EventForm::Card(form);
    meeting->column()->addWidget(buildCall());
    m_linkCard = buildLink();
    meeting->column()->addWidget(m_linkCard);
    column->addWidget(meeting);

    auto *more = new EventForm::Card(form);
    more->column()->addWidget(buildLocation());
    more->column()->addWidget(buildReminders());
    more->column()->addWidget(buildColour());
    more->column()->addWidget(buildDescription());
    column->addWidget(more);

    auto *peopleHeader = new QLabel(QStringLiteral("People"), form);
    peopleHeader->setFont(Theme::font(Theme::TextStyle::subheadline, QFont::DemiBold));
    peopleHeader->setContentsMargins(12, 4, 0, 0);
    Shade::set(peopleHeader, Shade::secondary);
    column->addWidget(peopleHeader);
    column->addSpacing(-6);
    column->addWidget(buildPeople());

    // Decided once, from the event as it was opened: a new event never gets the note, and inviting
    // a second person during this edit does not bring it up.
    if (m_editing.event && m_editing.event->attendees.size() >= 2) {
        auto *note = EventForm::caption(QStringLiteral("Changing the time asks everyone to respond again."), form);
        note->setObjectName(QStringLiteral("timeChangeNote"));
        note->setContentsMargins(12, 0, 12, 0);
        column->addWidget(note);
    }
    column->addStretch(1);
    return form;
}

// Makes the hidden error line of one field and registers it in m_fieldErrors, so that a problem
// can be shown beside the field it concerns. Each build method asks for the line of its own field;
// one field should not be given two lines.
QLabel *EventEditor::fieldErrorLine(CalendarField field, QWidget *parent)
{
    auto *line = new QLabel(parent);
    line->setObjectName(CalendarFields::name(field) + QStringLiteral("Error"));
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    line->setFont(Theme::font(Theme::TextStyle::caption));
    Shade::set(line, Shade::red);
    line->hide();
    m_fieldErrors.insert(field, line);
    return line;
}

QWidget *EventEditor::buildTitle()
{
    auto *card = new EventForm::Card(this);
    m_title = new QLineEdit();
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setPlaceholderText(QStringLiteral("Add title"));
    m_title->setFont(Theme::font(Theme::TextStyle::title3));
    // textChanged also fires when code sets the text, unlike textEdited. Text taken from the draft
    // then only writes the same value back. The draft is updated first, so that refresh() already
    // sees the new title.
    connect(m_title, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_draft.setTitle(text);
        refresh();
    });
    card->column()->addWidget(EventForm::row(QStringLiteral("Title"), m_title, card));
    card->column()->addWidget(fieldErrorLine(CalendarField::title, card));
    return card;
}

QWidget *EventEditor::buildTime()
{
    auto *card = new EventForm::Card(this);
    const auto picker = [](const QString &name) {
        auto *edit = new QDateTimeEdit();
        edit->setObjectName(name);
        edit->setCalendarPopup(true);
        // The pickers show the store's wall clock, whatever the machine's zone.
        edit->setTimeSpec(Qt::UTC);
        return edit;
    };
    m_start = picker(QStringLiteral("start"));
    // A start edit goes through setStart() and a full refresh(), because the draft may move the
    // end along with it. The end picker below needs neither, as its value changes no other field.
    connect(m_start, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime &wall) { setStart(m_draft.fromWall(wall)); });
    m_end = picker(QStringLiteral("end"));
    connect(m_end, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime &wall) {
        // The end follows the picker as chosen, also before the start: only start edits repair it.
        m_draft.setEnd(m_draft.fromWall(wall));
    });
    m_allDay = new ToggleSwitch(QString());
    m_allDay->setObjectName(QStringLiteral("allDay"));
    // The click flips the draft's value instead of reading the switch, which keeps the draft the
    // single source. clicked is not emitted by setChecked(), so showing the draft's state in the
    // switch cannot flip it again.
    connect(m_allDay, &QAbstractButton::clicked, this, [this] {
        m_draft.setAllDay(!m_draft.fields().allDay);
        refresh();
    });
    auto *allDayHolder = new QWidget();
    auto *allDayLine = new QHBoxLayout(allDayHolder);
    allDayLine->setContentsMargins(0, 0, 0, 0);
    allDayLine->addWidget(m_allDay);
    allDayLine->addStretch(1);
    // The switch has no text of its own, since the row carries the label. Holder and switch both
    // get the name so that a screen reader can announce them.
    allDayHolder->setAccessibleName(QStringLiteral("All day"));
    m_allDay->setAccessibleName(QStringLiteral("All day"));

    card->column()->addWidget(EventForm::row(QStringLiteral("Starts"), m_start, card));
    card->column()->addWidget(EventForm::row(QStringLiteral("Ends"), m_end, card));
    QWidget *allDayRow = EventForm::row(QStringLiteral("All day"), allDayHolder, card);
    allDayRow->setObjectName(QStringLiteral("allDayRow"));
    card->column()->addWidget(allDayRow);

    m_zoneNote = EventForm::caption(QString(), card);
    m_zoneNote->setObjectName(QStringLiteral("zoneNote"));
    const std::optional<CalendarEvent> &event = m_editing.event;
    const QString mine = QString::fromUtf8(m_draft.math().zone().id());
    // Zones are compared by id, not by offset: an event planned in Europe/Paris shows the note to
    // a user in Europe/Berlin although both clocks agree. All-day events have no clock time to
    // explain, and a new event has no other zone, so for them the note stays empty and hidden.
    if (event && !event->allDay && event->timeZone != mine)
        m_zoneNote->setText(QStringLiteral("Planned in %1; times here are yours (%2).").arg(event->timeZone, mine));
    m_zoneNote->setVisible(!m_zoneNote->text().isEmpty());
    card->column()->addWidget(m_zoneNote);
    card->column()->addWidget(fieldErrorLine(CalendarField::time, card));
    return card;
}

QWidget *EventEditor::buildRepeats()
{
    auto *card = new EventForm::Card(this);
    m_repeat = new QComboBox();
    m_repeat->setObjectName(QStringLiteral("repeat"));
    // The item data is what reaches the draft. The null string of this entry arrives as an empty
    // frequency, which the draft takes as no repetition.
    m_repeat->addItem(QStringLiteral("Does not repeat"), QString());
    m_repeat->addItem(QStringLiteral("Daily"), QStringLiteral("daily"));
    m_repeat->addItem(QStringLiteral("Weekly"), QStringLiteral("weekly"));
    m_repeat->addItem(QString(), QStringLiteral("monthly"));
    // activated fires for a choice by the user, not for setCurrentIndex(), so selecting the
    // draft's frequency from code does not come back here as an edit.
    connect(m_repeat, &QComboBox::activated, this, [this](int index) { setFrequency(m_repeat->itemData(index).toString()); });
    card->column()->addWidget(EventForm::row(QStringLiteral("Repeat"), m_repeat, card));

    m_repeatDetails = new QWidget(card);
    auto *details = new QVBoxLayout(m_repeatDetails);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(8);
    m_interval = new QSpinBox();
    m_interval->setObjectName(QStringLiteral("interval"));
    // Set before the signal is connected: a spin box starts at 0, so this range moves it to 1.
    // With the handler already in place, that step would overwrite the draft's interval and call
    // refreshRepeats() before the rest of this card exists.
    m_interval->setRange(1, 12);
    m_interval->setPrefix(QStringLiteral("Every "));
    connect(m_interval, &QSpinBox::valueChanged, this, [this](int value) {
        m_draft.setInterval(value);
        refreshRepeats();
    });
    details->addWidget(EventForm::row(QString(), m_interval, m_repeatDetails));
    m_until = new QDateEdit();
    m_until->setObjectName(QStringLiteral("until"));
    m_until->setCalendarPopup(true);
    m_until->setToolTip(QStringLiteral("Up to two years"));
    connect(m_until, &QDateEdit::dateChanged, this, [this](QDate date) {
        m_draft.setUntil(date);
    });
    details->addWidget(EventForm::row(QStringLiteral("Until"), m_until, m_repeatDetails));

    m_weekdayRow = new QWidget();
    m_weekdayRow->setObjectName(QStringLiteral("weekdays"));
    auto *days = new QHBoxLayout(m_weekdayRow);
    days->setContentsMargins(0, 0, 0, 0);
    days->setSpacing(4);
    const QLocale &locale = m_draft.math().locale();
    for (int weekday : editorWeekdays) {
        // QLocale numbers the days 1 for Monday to 7 for Sunday, while the draft uses 0 for
        // Sunday. Hence 0 is asked for as 7; dayName(0) would give an empty label. The buttons
        // enter m_weekdays in the order of editorWeekdays, so the one at index 6 stands for
        // weekday 0.
        auto *day = new QPushButton(locale.dayName(weekday == 0 ? 7 : weekday, QLocale::ShortFormat), m_weekdayRow);
        day->setObjectName(QStringLiteral("weekday%1").arg(weekday));
        day->setCheckable(true);
        day->setAutoDefault(false);
        // Seven share the row; the style's least width for text buttons would overflow it.
        day->setMinimumWidth(36);
        day->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        connect(day, &QPushButton::clicked, this, [this, weekday] { toggleWeekday(weekday); });
        days->addWidget(day);
        m_weekdays.append(day);
    }
    details->addWidget(EventForm::row(QString(), m_weekdayRow, m_repeatDetails));
    card->column()->addWidget(m_repeatDetails);

    // Looks at the event as opened, not at the draft: turning a single event into a series shows
    // no warning, as there are no other occurrences to change yet.
    if (m_editing.event && m_editing.event->recurrence) {
        auto *note = EventForm::caption(QStringLiteral("Saving changes every occurrence in this series, past and future."), card);
        note->setObjectName(QStringLiteral("seriesNote"));
        card->column()->addWidget(note);
    }
    card->column()->addWidget(fieldErrorLine(CalendarField::repeats, card));
    return card;
}

QWidget *EventEditor::buildCall()
{
    auto *section = new QWidget(this);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // An event that already has a call conversation gets a plain label in place of the switch, so
    // the call cannot be turned off here. Only one of m_callLabel and m_call is created, so code
    // that touches either has to check that it exists.
    if (m_editing.event && m_editing.event->callConversationId) {
        auto *fixed = new QWidget(section);
        fixed->setObjectName(QStringLiteral("callLabel"));
        auto *line = new QHBoxLayout(fixed);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        auto *symbol = new QLabel(fixed);
        symbol->setProperty("symbol", QStringLiteral("phone"));
        symbol->setPixmap(Icons::icon(QStringLiteral("phone")).pixmap(14, 14));
        m_callLabel = new QLabel(QStringLiteral("A call in IVRA, with its own meeting chat."), fixed);
        m_callLabel->setTextFormat(Qt::PlainText);
        line->addWidget(symbol);
        line->addWidget(m_callLabel, 1);
        column->addWidget(fixed);
    } else {
        m_call = new ToggleSwitch(QStringLiteral("Make it a call in IVRA, with its own meeting chat"), section);
        m_call->setObjectName(QStringLiteral("call"));
        // setCall() also clears all day, in both directions, so this click concerns the time card
        // as well and needs the full refresh().
        connect(m_call, &QAbstractButton::clicked, this, [this] {
            m_draft.setCall(!m_draft.fields().call);
            refresh();
        });
        column->addWidget(m_call, 0, Qt::AlignLeft);
    }
    m_guests = EventForm::growingText(QStringLiteral("Guests from outside, by email (separate with commas)"), 2, 3, nullptr);
    m_guests->setObjectName(QStringLiteral("guests"));
    connect(m_guests, &QPlainTextEdit::textChanged, this, [this] { m_draft.setGuests(m_guests->toPlainText()); });
    m_guestsRow = EventForm::row(QStringLiteral("Guests by email"), m_guests, section);
    column->addWidget(m_guestsRow);
    column->addWidget(fieldErrorLine(CalendarField::call, section));
    return section;
}

QWidget *EventEditor::buildLink()
{
    auto *section = new QWidget(this);
    section->setObjectName(QStringLiteral("linkSection"));
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_link = new QLineEdit();
    m_link->setObjectName(QStringLiteral("meetingUrl"));
    m_link->setPlaceholderText(QStringLiteral("https://…"));
    connect(m_link, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_draft.setMeetingUrl(text);
        refresh();
    });
    column->addWidget(EventForm::row(QStringLiteral("Video call link"), m_link, section));
    m_useLink = new LinkButton(QString(), section);
    m_useLink->setObjectName(QStringLiteral("useLink"));
    connect(m_useLink, &QPushButton::clicked, this, [this] {
        // The link is worked out again at the click, from the draft as it is now, and not kept
        // from when the button was labelled. Once it is stored, the link field is no longer empty
        // and suggestedLink() returns nothing, so a further click has no effect.
        if (const std::optional<QUrl> link = suggestedLink(m_draft.fields())) {
            m_draft.setMeetingUrl(link->toString());
            refresh();
        }
    });
    auto *suggestion = new QHBoxLayout();
    // Indented past the label column, so that the suggestion sits under the link field and not
    // under its label.
    suggestion->setContentsMargins(EventForm::labelWidth + 8, 0, 0, 0);
    suggestion->addWidget(m_useLink);
    suggestion->addStretch(1);
    column->addLayout(suggestion);
    column->addWidget(fieldErrorLine(CalendarField::link, section));
    return section;
}

QWidget *EventEditor::buildLocation()
{
    auto *section = new QWidget(this);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_addLocation = new LinkButton(QStringLiteral("Add location"), section);
    m_addLocation->setObjectName(QStringLiteral("addLocation"));
    // Unfolding lasts: no handler here sets m_showLocation back, so deleting the text later does
    // not undo the choice. refresh() runs before setFocus() so that the form has taken in the new
    // state when the field gets the keyboard.
    connect(m_addLocation, &QPushButton::clicked, this, [this] {
        m_showLocation = true;
        refresh();
        m_location->setFocus();
    });
    column->addWidget(m_addLocation, 0, Qt::AlignLeft);
    m_location = new QLineEdit();
    m_location->setObjectName(QStringLiteral("location"));
    m_location->setPlaceholderText(QStringLiteral("Room or address"));
    // Location text can hold a meeting link that suggestedLink() offers for the link field, so
    // each keystroke here matters beyond this row. The description works the same way.
    connect(m_location, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_draft.setLocation(text);
        refresh();
    });
    m_locationRow = EventForm::row(QStringLiteral("Location"), m_location, section);
    column->addWidget(m_locationRow);
    column->addWidget(fieldErrorLine(CalendarField::location, section));
    return section;
}

QWidget *EventEditor::buildReminders()
{
    auto *section = new QWidget(this);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_reminderRow = new QWidget();
    m_reminderRow->setObjectName(QStringLiteral("reminders"));
    auto *line = new QHBoxLayout(m_reminderRow);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    m_addReminder = new QPushButton(m_reminderRow);
    m_addReminder->setObjectName(QStringLiteral("addReminder"));
    m_addReminder->setAutoDefault(false);
    m_addReminder->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_addReminder->setFont(Theme::font(Theme::TextStyle::subheadline));
    // The menu starts without entries. The button is its parent and deletes it.
    m_reminderMenu = new QMenu(m_addReminder);
    m_addReminder->setMenu(m_reminderMenu);
    line->addWidget(m_addReminder);
    line->addStretch(1);
    // Three long chips may not fit a narrow sheet: they are cut rather than the whole form.
    m_reminderRow->setMinimumWidth(1);
    column->addWidget(EventForm::row(QStringLiteral("Reminders"), m_reminderRow, section));
    column->addWidget(fieldErrorLine(CalendarField::reminders, section));
    return section;
}

QWidget *EventEditor::buildColour()
{
    auto *swatches = new QWidget();
    swatches->setObjectName(QStringLiteral("colours"));
    auto *line = new QHBoxLayout(swatches);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    // The first option is no colour at all, followed by the named ones. m_swatches keeps that
    // order: index 0 is the swatch without a colour, index 1 the first name from
    // CalendarText::colors().
    QList<std::optional<QString>> options {std::nullopt};
    for (const QString &name : CalendarText::colors())
        options.append(name);
    for (const std::optional<QString> &option : options) {
        auto *swatch = new EventForm::Swatch(option, swatches);
        connect(swatch, &QAbstractButton::clicked, this, [this, option] {
            m_draft.setColor(option);
            refresh();
        });
        line->addWidget(swatch);
        m_swatches.append(swatch);
    }
    line->addStretch(1);
    return EventForm::row(QStringLiteral("Colour"), swatches, this);
}

QWidget *EventEditor::buildDescription()
{
    auto *section = new QWidget(this);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_addDescription = new LinkButton(QStringLiteral("Add description"), section);
    m_addDescription->setObjectName(QStringLiteral("addDescription"));
    connect(m_addDescription, &QPushButton::clicked, this, [this] {
        m_showDescription = true;
        refresh();
        m_description->setFocus();
    });
    column->addWidget(m_addDescription, 0, Qt::AlignLeft);
    m_description = EventForm::growingText(QStringLiteral("Agenda, notes or joining details"), 3, 8, nullptr);
    m_description->setObjectName(QStringLiteral("description"));
    connect(m_description, &QPlainTextEdit::textChanged, this, [this] {
        m_draft.setDescription(m_description->toPlainText());
        refresh();
    });
    m_descriptionRow = EventForm::row(QStringLiteral("Description"), m_description, section);
    column->addWidget(m_descriptionRow);
    column->addWidget(fieldErrorLine(CalendarField::description, section));
    return section;
}

// Creates the parts for every state of the list at once: invited chips, error, spinner, the
// caption for an empty organization, and the search. Chips and matches start empty. A chip reports
// the id of the person to take out, which leads to uninvite().
QWidget *EventEditor::buildPeople()
{
    auto *card = new EventForm::Card(this);
    card->setObjectName(QStringLiteral("people"));
    m_invited = new FlowChips({}, [this](const QString &id) { uninvite(id); }, card);
    m_invited->setObjectName(QStringLiteral("invited"));
    card->column()->addWidget(m_invited);

    m_peopleError = new ErrorText(QString(), card);
    m_peopleError->setObjectName(QStringLiteral("peopleError"));
    card->column()->addWidget(m_peopleError);
    m_peopleLoading = new ProgressSpinner(ProgressSpinner::Size::small, card);
    m_peopleLoading->setObjectName(QStringLiteral("peopleLoading"));
    m_peopleLoading->setAccessibleName(QStringLiteral("Loading people"));
    card->column()->addWidget(m_peopleLoading, 0, Qt::AlignLeft);
    m_nobody = EventForm::caption(QStringLiteral("Nobody else is in this organization yet."), card);
    m_nobody->setObjectName(QStringLiteral("nobody"));
    card->column()->addWidget(m_nobody);

    m_search = new QWidget(card);
    auto *search = new QVBoxLayout(m_search);
    search->setContentsMargins(0, 0, 0, 0);
    search->setSpacing(6);
    m_queryField = new QLineEdit();
    m_queryField->setObjectName(QStringLiteral("peopleSearch"));
    // A search changes nothing in the draft, so only the matches are rebuilt and not the whole
    // form.
    connect(m_queryField, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_query = text;
        refreshMatches();
    });
    search->addWidget(EventForm::row(QStringLiteral("Add people"), m_queryField, m_search));
    m_noMatch = EventForm::caption(QStringLiteral("Nobody matches."), m_search);
    m_noMatch->setObjectName(QStringLiteral("noMatch"));
    m_noMatch->setContentsMargins(EventForm::labelWidth + 8, 0, 0, 0);
    search->addWidget(m_noMatch);
    m_matches = new QWidget(m_search);
    m_matches->setObjectName(QStringLiteral("matches"));
    m_matchList = new QVBoxLayout(m_matches);
    m_matchList->setContentsMargins(EventForm::labelWidth + 8, 0, 0, 0);
    m_matchList->setSpacing(2);
    search->addWidget(m_matches);
    card->column()->addWidget(m_search);
    card->column()->addWidget(fieldErrorLine(CalendarField::people, card));
    return card;
}

QString EventEditor::trimBlanks(const QString &text)
{
    return Blanks::trimmedUnicodeSpaces(text);
}

std::optional<QUrl> EventEditor::suggestedLink(const CalendarDraft &draft)
{
    // Any text in the link field ends the suggestion, even a single blank or half an address, so a
    // link the user is typing is not competed with.
    if (!draft.meetingUrl.isEmpty())
        return std::nullopt;
    // The meeting-link rule of the details, without a link field: the description, then the location.
    CalendarEvent source;
    source.description = draft.description;
    source.location = draft.location;
    return CalendarText::joinURL(source);
}

void EventEditor::setStart(const QDateTime &start)
{
    m_draft.setStart(start);
    refresh();
}

void EventEditor::setFrequency(const QString &frequency)
{
    // The string becomes an optional that holds a value even when it is empty; the draft checks
    // for both cases and resets the frequency.
    m_draft.setFrequency(frequency);
    refresh();
}

void EventEditor::toggleWeekday(int weekday)
{
    m_draft.toggleWeekday(weekday);
    refresh();
}

void EventEditor::addReminder(int minutes)
{
    m_draft.addReminder(minutes);
    refresh();
}

void EventEditor::removeReminder(int minutes)
{
    m_draft.removeReminder(minutes);
    refresh();
}

void EventEditor::invite(const QString &userId)
{
    m_draft.invite(userId);
    // The person is in the draft before the field is cleared, because clearing a non-empty field
    // runs refreshMatches() at once through textChanged, and that should already see the new
    // invitation.
    m_queryField->clear();
    refresh();
}

void EventEditor::uninvite(const QString &userId)
{
    m_draft.uninvite(userId);
    refresh();
}

// Does nothing while a save is running, so a second click or Enter cannot create the event twice,
// nor when the title is blank or there is no model. The fields are passed by value: typing during
// the request does not change what is sent.
void EventEditor::save()
{
    if (m_busy || !m_draft.canSave() || !m_model)
        return;
    // The last failure stays on show until this save ends.
    m_busy = true;
    refresh();
    saveTask(this, m_model, m_draft.fields(), m_editing.event);
}

// Static, with its arguments by value, so they live in the coroutine's frame and no hidden this is
// carried over the wait. If the dialog is deleted while the request runs, self becomes null and
// the result is dropped.
QCoro::Task<> EventEditor::saveTask(QPointer<EventEditor> self, QPointer<CalendarModel> model, CalendarDraft draft,
                                    std::optional<CalendarEvent> event)
{
    std::optional<APIError> result = co_await model->save(std::move(draft), std::move(event));
    if (self)
        self->finish(std::move(result));
}

// An empty result means success. It also wipes the message of an earlier failed attempt, while a
// new failure leaves the dialog open with everything typed. The visibility check matters because
// the sheetChanged handler may already have closed the dialog during the save.
void EventEditor::finish(std::optional<APIError> result)
{
    m_problem = std::move(result);
    m_busy = false;
    refresh();
    // The store has closed its sheet; a sheet it never held closes itself.
    if (!m_problem && isVisible())
        QDialog::done(QDialog::Accepted);
}

// Compares ids and not just the presence of an editor: a sheet of another kind, or an editor
// opened for something else, does not count as this one.
bool EventEditor::holdsSheet() const
{
    if (!m_model || !m_model->sheet())
        return false;
    const CalendarModel::Editing *editing = m_model->sheet()->editor();
    return editing && editing->id == m_editing.id;
}

// Cancel and Escape come through here by way of reject(). The dialog is hidden before the sheet is
// cleared, so a sheetChanged that follows finds it invisible and does not close it a second time.
void EventEditor::done(int result)
{
    const QPointer<CalendarModel> model = m_model;
    const QUuid id = m_editing.id;
    QDialog::done(result);
    // Cancel and Escape dismiss the store's sheet with the dialog, which its owner may have
    // deleted by now: only the copies above are used.
    const CalendarModel::Editing *shown = model && model->sheet() ? model->sheet()->editor() : nullptr;
    // A sheet that has meanwhile been replaced by another is left alone.
    if (shown && shown->id == id)
        model->setSheet(std::nullopt);
}

void EventEditor::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The line limits repeat those given to growingText() in buildCall() and buildDescription();
    // change them in pairs.
    EventForm::fitLines(m_guests, 2, 3);
    EventForm::fitLines(m_description, 3, 8);
    // People are asked for on the first show only; hiding and showing the dialog again sends no
    // new request.
    if (!m_peopleAsked && m_model) {
        m_peopleAsked = true;
        m_model->loadPeople();
    }
}

void EventEditor::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (Shade::isPaletteChange(event)) {
        Shade::refresh(this);
        // A change event can reach the dialog before buildRepeats() has made the combo box, hence
        // the check.
        if (m_repeat)
            refreshRepeats();
    }
}
