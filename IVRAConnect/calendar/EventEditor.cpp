#include "calendar/EventEditor.h"

#include <QAbstractTextDocumentLayout>
#include <QBoxLayout>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <algorithm>

#include "calendar/CalendarColors.h"
#include "calendar/CalendarText.h"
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
constexpr int editorLabelWidth = 96;
constexpr int editorSwatch = 18;
constexpr int editorSwatchPadding = 2;

// One rounded group of the form: a card a little off the window colour, bordered by a hairline.
class EditorCard : public QWidget {
public:
    explicit EditorCard(QWidget *parent) : QWidget(parent), m_column(new QVBoxLayout(this))
    {
        m_column->setContentsMargins(12, 10, 12, 10);
        m_column->setSpacing(8);
    }
    QVBoxLayout *column() const { return m_column; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool dark = Theme::isDark(palette());
        QPainterPath card;
        card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter.fillPath(card, dark ? QColor(255, 255, 255, 14) : QColor(255, 255, 255, 200));
        painter.setPen(QPen(Theme::separator(palette()), 1));
        painter.drawPath(card);
    }

private:
    QVBoxLayout *m_column;
};

// A form row: the title in a column of its own, then the control.
QWidget *editorRow(const QString &title, QWidget *control, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto *label = new QLabel(title, row);
    label->setTextFormat(Qt::PlainText);
    label->setFixedWidth(editorLabelWidth);
    line->addWidget(label, 0, Qt::AlignLeft | Qt::AlignVCenter);
    control->setParent(row);
    line->addWidget(control, 1);
    if (!title.isEmpty()) {
        label->setBuddy(control);
        if (control->accessibleName().isEmpty())
            control->setAccessibleName(title);
    }
    return row;
}

QLabel *editorCaption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(Theme::font(Theme::TextStyle::caption));
    Shade::set(label, Shade::secondary);
    return label;
}

// A text box that shows between `least` and `most` lines, growing with its text.
void fitLines(QPlainTextEdit *edit, int least, int most)
{
    const qreal lines = qBound<qreal>(least, edit->document()->documentLayout()->documentSize().height(), most);
    const QMargins frame = edit->contentsMargins();
    edit->setFixedHeight(int(lines * edit->fontMetrics().lineSpacing()) + 2 * int(edit->document()->documentMargin())
                         + frame.top() + frame.bottom());
}

QPlainTextEdit *growingText(const QString &placeholder, int least, int most, QWidget *parent)
{
    auto *edit = new QPlainTextEdit(parent);
    edit->setPlaceholderText(placeholder);
    edit->setTabChangesFocus(true);
    edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, least, most] { fitLines(edit, least, most); });
    fitLines(edit, least, most);
    return edit;
}

void setTextQuietly(QLineEdit *edit, const QString &text)
{
    if (edit->text() == text)
        return;
    const QSignalBlocker quiet(edit);
    edit->setText(text);
}

void setTextQuietly(QPlainTextEdit *edit, const QString &text)
{
    if (edit->toPlainText() == text)
        return;
    const QSignalBlocker quiet(edit);
    edit->setPlainText(text);
}

// One colour choice: an 18-point circle in the colour, a white check mark on the chosen one, and
// a ring in the colour around the chosen one.
class EventSwatch : public QAbstractButton {
public:
    EventSwatch(std::optional<QString> option, QWidget *parent) : QAbstractButton(parent), m_option(std::move(option))
    {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        const QString name = m_option ? CalendarColors::names().value(*m_option) : QString();
        const QString label = name.isEmpty() ? QStringLiteral("Calendar colour") : name;
        setToolTip(label);
        setAccessibleName(label);
        setObjectName(QStringLiteral("colour-") + m_option.value_or(QStringLiteral("none")));
        setFixedSize(sizeHint());
    }
    QSize sizeHint() const override
    {
        const int side = editorSwatch + 2 * editorSwatchPadding;
        return {side, side};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor colour = CalendarColors::color(m_option, palette());
        const QRectF bounds(rect());
        const QRectF circle = bounds.adjusted(editorSwatchPadding, editorSwatchPadding, -editorSwatchPadding,
                                              -editorSwatchPadding);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(circle);
        if (isChecked()) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(colour, 1.5));
            painter.drawEllipse(bounds.adjusted(0.75, 0.75, -0.75, -0.75));
            const qreal side = 10;
            const QRectF mark(circle.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
            Icons::icon(QStringLiteral("checkmark"), Qt::white).paint(&painter, mark.toAlignedRect());
        }
        if (hasFocus()) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5, Qt::DotLine));
            painter.drawEllipse(bounds.adjusted(0.75, 0.75, -0.75, -0.75));
        }
    }

private:
    std::optional<QString> m_option;
};

QString unitWord(const std::optional<QString> &frequency)
{
    if (frequency == QStringLiteral("weekly"))
        return QStringLiteral("week");
    if (frequency == QStringLiteral("monthly"))
        return QStringLiteral("month");
    return QStringLiteral("day");
}

// Weekday numbers of the day buttons, Monday first; 0 is Sunday.
constexpr int editorWeekdays[] = {1, 2, 3, 4, 5, 6, 0};

} // namespace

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
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_primary = new ProminentButton(editing.event ? QStringLiteral("Save") : QStringLiteral("Create event"), this);
    m_primary->setObjectName(QStringLiteral("save"));
    m_primary->setDefault(true);
    connect(m_primary, &QPushButton::clicked, this, &EventEditor::save);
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
            if (holdsSheet())
                m_presented = true;
            else if (m_presented && isVisible())
                QDialog::done(QDialog::Accepted);
        });
    }
    m_presented = holdsSheet();
    Shade::refresh(this);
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

    auto *meeting = new EditorCard(form);
    meeting->column()->addWidget(buildCall());
    m_linkCard = buildLink();
    meeting->column()->addWidget(m_linkCard);
    column->addWidget(meeting);

    auto *more = new EditorCard(form);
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

    if (m_editing.event && m_editing.event->attendees.size() >= 2) {
        auto *note = editorCaption(QStringLiteral("Changing the time asks everyone to respond again."), form);
        note->setObjectName(QStringLiteral("timeChangeNote"));
        note->setContentsMargins(12, 0, 12, 0);
        column->addWidget(note);
    }
    column->addStretch(1);
    return form;
}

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
    auto *card = new EditorCard(this);
    m_title = new QLineEdit();
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setPlaceholderText(QStringLiteral("Add title"));
    m_title->setFont(Theme::font(Theme::TextStyle::title3));
    connect(m_title, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_draft.setTitle(text);
        refresh();
    });
    card->column()->addWidget(editorRow(QStringLiteral("Title"), m_title, card));
    card->column()->addWidget(fieldErrorLine(CalendarField::title, card));
    return card;
}

QWidget *EventEditor::buildTime()
{
    auto *card = new EditorCard(this);
    const auto picker = [](const QString &name) {
        auto *edit = new QDateTimeEdit();
        edit->setObjectName(name);
        edit->setCalendarPopup(true);
        // The pickers show the store's wall clock, whatever the machine's zone.
        edit->setTimeSpec(Qt::UTC);
        return edit;
    };
    m_start = picker(QStringLiteral("start"));
    connect(m_start, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime &wall) { setStart(m_draft.fromWall(wall)); });
    m_end = picker(QStringLiteral("end"));
    connect(m_end, &QDateTimeEdit::dateTimeChanged, this, [this](const QDateTime &wall) {
        // The end follows the picker as chosen, also before the start: only start edits repair it.
        m_draft.setEnd(m_draft.fromWall(wall));
    });
    m_allDay = new ToggleSwitch(QString());
    m_allDay->setObjectName(QStringLiteral("allDay"));
    connect(m_allDay, &QAbstractButton::clicked, this, [this] {
        m_draft.setAllDay(!m_draft.fields().allDay);
        refresh();
    });
    auto *allDayHolder = new QWidget();
    auto *allDayLine = new QHBoxLayout(allDayHolder);
    allDayLine->setContentsMargins(0, 0, 0, 0);
    allDayLine->addWidget(m_allDay);
    allDayLine->addStretch(1);
    allDayHolder->setAccessibleName(QStringLiteral("All day"));
    m_allDay->setAccessibleName(QStringLiteral("All day"));

    card->column()->addWidget(editorRow(QStringLiteral("Starts"), m_start, card));
    card->column()->addWidget(editorRow(QStringLiteral("Ends"), m_end, card));
    QWidget *allDayRow = editorRow(QStringLiteral("All day"), allDayHolder, card);
    allDayRow->setObjectName(QStringLiteral("allDayRow"));
    card->column()->addWidget(allDayRow);

    m_zoneNote = editorCaption(QString(), card);
    m_zoneNote->setObjectName(QStringLiteral("zoneNote"));
    const std::optional<CalendarEvent> &event = m_editing.event;
    const QString mine = QString::fromUtf8(m_draft.math().zone().id());
    if (event && !event->allDay && event->timeZone != mine)
        m_zoneNote->setText(QStringLiteral("Planned in %1; times here are yours (%2).").arg(event->timeZone, mine));
    m_zoneNote->setVisible(!m_zoneNote->text().isEmpty());
    card->column()->addWidget(m_zoneNote);
    card->column()->addWidget(fieldErrorLine(CalendarField::time, card));
    return card;
}

QWidget *EventEditor::buildRepeats()
{
    auto *card = new EditorCard(this);
    m_repeat = new QComboBox();
    m_repeat->setObjectName(QStringLiteral("repeat"));
    m_repeat->addItem(QStringLiteral("Does not repeat"), QString());
    m_repeat->addItem(QStringLiteral("Daily"), QStringLiteral("daily"));
    m_repeat->addItem(QStringLiteral("Weekly"), QStringLiteral("weekly"));
    m_repeat->addItem(QString(), QStringLiteral("monthly"));
    connect(m_repeat, &QComboBox::activated, this, [this](int index) { setFrequency(m_repeat->itemData(index).toString()); });
    card->column()->addWidget(editorRow(QStringLiteral("Repeat"), m_repeat, card));

    m_repeatDetails = new QWidget(card);
    auto *details = new QVBoxLayout(m_repeatDetails);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(8);
    m_interval = new QSpinBox();
    m_interval->setObjectName(QStringLiteral("interval"));
    m_interval->setRange(1, 12);
    m_interval->setPrefix(QStringLiteral("Every "));
    connect(m_interval, &QSpinBox::valueChanged, this, [this](int value) {
        m_draft.setInterval(value);
        refreshRepeats();
    });
    details->addWidget(editorRow(QString(), m_interval, m_repeatDetails));
    m_until = new QDateEdit();
    m_until->setObjectName(QStringLiteral("until"));
    m_until->setCalendarPopup(true);
    m_until->setToolTip(QStringLiteral("Up to two years"));
    connect(m_until, &QDateEdit::dateChanged, this, [this](QDate date) {
        m_draft.setUntil(date);
    });
    details->addWidget(editorRow(QStringLiteral("Until"), m_until, m_repeatDetails));

    m_weekdayRow = new QWidget();
    m_weekdayRow->setObjectName(QStringLiteral("weekdays"));
    auto *days = new QHBoxLayout(m_weekdayRow);
    days->setContentsMargins(0, 0, 0, 0);
    days->setSpacing(4);
    const QLocale &locale = m_draft.math().locale();
    for (int weekday : editorWeekdays) {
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
    details->addWidget(editorRow(QString(), m_weekdayRow, m_repeatDetails));
    card->column()->addWidget(m_repeatDetails);

    if (m_editing.event && m_editing.event->recurrence) {
        auto *note = editorCaption(QStringLiteral("Saving changes every occurrence in this series, past and future."), card);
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
        connect(m_call, &QAbstractButton::clicked, this, [this] {
            m_draft.setCall(!m_draft.fields().call);
            refresh();
        });
        column->addWidget(m_call, 0, Qt::AlignLeft);
    }
    m_guests = growingText(QStringLiteral("Guests from outside, by email (separate with commas)"), 2, 3, nullptr);
    m_guests->setObjectName(QStringLiteral("guests"));
    connect(m_guests, &QPlainTextEdit::textChanged, this, [this] { m_draft.setGuests(m_guests->toPlainText()); });
    m_guestsRow = editorRow(QStringLiteral("Guests by email"), m_guests, section);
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
    column->addWidget(editorRow(QStringLiteral("Video call link"), m_link, section));
    m_useLink = new LinkButton(QString(), section);
    m_useLink->setObjectName(QStringLiteral("useLink"));
    connect(m_useLink, &QPushButton::clicked, this, [this] {
        if (const std::optional<QUrl> link = suggestedLink(m_draft.fields())) {
            m_draft.setMeetingUrl(link->toString());
            refresh();
        }
    });
    auto *suggestion = new QHBoxLayout();
    suggestion->setContentsMargins(editorLabelWidth + 8, 0, 0, 0);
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
    connect(m_addLocation, &QPushButton::clicked, this, [this] {
        m_showLocation = true;
        refresh();
        m_location->setFocus();
    });
    column->addWidget(m_addLocation, 0, Qt::AlignLeft);
    m_location = new QLineEdit();
    m_location->setObjectName(QStringLiteral("location"));
    m_location->setPlaceholderText(QStringLiteral("Room or address"));
    connect(m_location, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_draft.setLocation(text);
        refresh();
    });
    m_locationRow = editorRow(QStringLiteral("Location"), m_location, section);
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
    m_reminderMenu = new QMenu(m_addReminder);
    m_addReminder->setMenu(m_reminderMenu);
    line->addWidget(m_addReminder);
    line->addStretch(1);
    // Three long chips may not fit a narrow sheet: they are cut rather than the whole form.
    m_reminderRow->setMinimumWidth(1);
    column->addWidget(editorRow(QStringLiteral("Reminders"), m_reminderRow, section));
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
    QList<std::optional<QString>> options {std::nullopt};
    for (const QString &name : CalendarText::colors())
        options.append(name);
    for (const std::optional<QString> &option : options) {
        auto *swatch = new EventSwatch(option, swatches);
        connect(swatch, &QAbstractButton::clicked, this, [this, option] {
            m_draft.setColor(option);
            refresh();
        });
        line->addWidget(swatch);
        m_swatches.append(swatch);
    }
    line->addStretch(1);
    return editorRow(QStringLiteral("Colour"), swatches, this);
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
    m_description = growingText(QStringLiteral("Agenda, notes or joining details"), 3, 8, nullptr);
    m_description->setObjectName(QStringLiteral("description"));
    connect(m_description, &QPlainTextEdit::textChanged, this, [this] {
        m_draft.setDescription(m_description->toPlainText());
        refresh();
    });
    m_descriptionRow = editorRow(QStringLiteral("Description"), m_description, section);
    column->addWidget(m_descriptionRow);
    column->addWidget(fieldErrorLine(CalendarField::description, section));
    return section;
}

QWidget *EventEditor::buildPeople()
{
    auto *card = new EditorCard(this);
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
    m_nobody = editorCaption(QStringLiteral("Nobody else is in this organization yet."), card);
    m_nobody->setObjectName(QStringLiteral("nobody"));
    card->column()->addWidget(m_nobody);

    m_search = new QWidget(card);
    auto *search = new QVBoxLayout(m_search);
    search->setContentsMargins(0, 0, 0, 0);
    search->setSpacing(6);
    m_queryField = new QLineEdit();
    m_queryField->setObjectName(QStringLiteral("peopleSearch"));
    connect(m_queryField, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_query = text;
        refreshMatches();
    });
    search->addWidget(editorRow(QStringLiteral("Add people"), m_queryField, m_search));
    m_noMatch = editorCaption(QStringLiteral("Nobody matches."), m_search);
    m_noMatch->setObjectName(QStringLiteral("noMatch"));
    m_noMatch->setContentsMargins(editorLabelWidth + 8, 0, 0, 0);
    search->addWidget(m_noMatch);
    m_matches = new QWidget(m_search);
    m_matches->setObjectName(QStringLiteral("matches"));
    m_matchList = new QVBoxLayout(m_matches);
    m_matchList->setContentsMargins(editorLabelWidth + 8, 0, 0, 0);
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
    if (!draft.meetingUrl.isEmpty())
        return std::nullopt;
    // The meeting-link rule of the details, without a link field: the description, then the location.
    CalendarEvent source;
    source.description = draft.description;
    source.location = draft.location;
    return CalendarText::joinURL(source);
}

void EventEditor::refresh()
{
    setTextQuietly(m_title, m_draft.fields().title);
    refreshTimes();
    refreshRepeats();

    if (m_call) {
        const QSignalBlocker quiet(m_call);
        m_call->setChecked(m_draft.fields().call);
    }
    m_guestsRow->setVisible(m_draft.fields().call);
    setTextQuietly(m_guests, m_draft.fields().guests);

    m_linkCard->setVisible(!m_draft.fields().call);
    setTextQuietly(m_link, m_draft.fields().meetingUrl);
    const std::optional<QUrl> suggestion = suggestedLink(m_draft.fields());
    m_useLink->setVisible(suggestion.has_value());
    if (suggestion)
        m_useLink->setText(QStringLiteral("Use this link: ") + suggestion->host());

    m_addLocation->setVisible(!m_showLocation);
    m_locationRow->setVisible(m_showLocation);
    setTextQuietly(m_location, m_draft.fields().location);

    refreshReminders();
    for (QAbstractButton *swatch : std::as_const(m_swatches)) {
        const QString option = swatch->objectName().mid(QStringLiteral("colour-").size());
        swatch->setChecked(m_draft.fields().color ? option == *m_draft.fields().color : option == QStringLiteral("none"));
    }

    m_addDescription->setVisible(!m_showDescription);
    m_descriptionRow->setVisible(m_showDescription);
    setTextQuietly(m_description, m_draft.fields().description);

    refreshPeople();
    refreshProblem();
    m_primary->setEnabled(!m_busy && m_draft.canSave());
    m_primary->setBusy(m_busy);
}

QString EventEditor::fieldFormat(bool allDay, const QLocale &locale)
{
    const QString date = Format::editFormat("yMMMd", locale);
    return allDay ? date : date + QLatin1Char(' ') + Format::editFormat("jmm", locale);
}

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
    m_allDay->parentWidget()->parentWidget()->setVisible(!m_draft.fields().call);
    m_allDay->setChecked(m_draft.fields().allDay);
}

void EventEditor::refreshRepeats()
{
    const QDateTime start = m_draft.fields().start.toTimeZone(m_draft.math().zone());
    m_repeat->setItemText(3, QStringLiteral("Monthly on day %1").arg(start.date().day()));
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
        if (m_interval->value() != m_draft.fields().interval)
            m_interval->setValue(int(std::clamp<qint64>(m_draft.fields().interval, 1, 12)));
        const QString unit = unitWord(m_draft.fields().frequency) + (m_draft.fields().interval == 1 ? QString() : QStringLiteral("s"));
        m_interval->setSuffix(QLatin1Char(' ') + unit);
        m_interval->setAccessibleName(m_interval->prefix() + QString::number(m_draft.fields().interval) + m_interval->suffix());
    }
    {
        const QSignalBlocker quiet(m_until);
        m_until->setDateRange(start.date(), start.date().addDays(731));
        const QDateTime shown = m_draft.fields().until.value_or(m_draft.fields().start);
        m_until->setDate(shown.toTimeZone(m_draft.math().zone()).date());
    }

    m_weekdayRow->setVisible(m_draft.fields().frequency == QStringLiteral("weekly"));
    const int startDay = start.date().dayOfWeek() % 7;
    const QColor accent = palette().color(QPalette::Highlight);
    for (QPushButton *day : std::as_const(m_weekdays)) {
        const int weekday = day->objectName().mid(QStringLiteral("weekday").size()).toInt();
        const bool on = weekday == startDay || m_draft.fields().weekdays.contains(weekday);
        day->setChecked(on);
        day->setEnabled(weekday != startDay);
        day->setToolTip(weekday == startDay ? QStringLiteral("The first event’s day") : QString());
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

void EventEditor::refreshReminders()
{
    if (m_shownReminders == m_draft.fields().reminders)
        return;
    m_shownReminders = m_draft.fields().reminders;
    for (QAbstractButton *chip : std::as_const(m_reminderChips)) {
        chip->hide();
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
        line->insertWidget(at++, chip);
        chip->show();
        m_reminderChips.append(chip);
    }
    m_addReminder->setVisible(m_draft.fields().reminders.size() <= 2);
    m_addReminder->setText(m_draft.fields().reminders.isEmpty() ? QStringLiteral("Add a reminder") : QStringLiteral("Add another"));
    m_reminderMenu->clear();
    for (int minutes : CalendarText::reminders()) {
        if (m_draft.fields().reminders.contains(minutes))
            continue;
        QAction *item = m_reminderMenu->addAction(CalendarText::reminder(minutes));
        item->setData(minutes);
        connect(item, &QAction::triggered, this, [this, minutes] { addReminder(minutes); });
    }
    // New chips join the tab order after the location field, before the menu button.
    QWidget *previous = m_location;
    for (QAbstractButton *chip : std::as_const(m_reminderChips)) {
        setTabOrder(previous, chip);
        previous = chip;
    }
    setTabOrder(previous, m_addReminder);
}

void EventEditor::refreshPeople()
{
    if (!m_invited)
        return;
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

    const bool full = m_draft.fields().attendeeUserIds.size() >= maxPeople;
    m_queryField->setEnabled(!full);
    m_queryField->setPlaceholderText(full ? QStringLiteral("Up to 50 people") : QStringLiteral("Add people by name"));
    refreshMatches();
}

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
    if (ids == m_shownMatches)
        return;
    m_shownMatches = ids;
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
        connect(match, &QPushButton::clicked, this, [this, id = person.userId] { invite(id); });
        m_matchList->addWidget(match, 0, Qt::AlignLeft);
        match->show();
        setTabOrder(previous, match);
        previous = match;
    }
}

void EventEditor::refreshProblem()
{
    for (auto line = m_fieldErrors.cbegin(); line != m_fieldErrors.cend(); ++line) {
        const std::optional<QString> text = CalendarFields::error(line.key(), m_problem);
        line.value()->setText(text.value_or(QString()));
        line.value()->setVisible(text.has_value());
    }
    // A failure made only of field errors shows them alone.
    const bool general = m_problem && (m_problem->fieldErrors.isEmpty() || !m_problem->message.isEmpty());
    m_problemText->setText(general ? m_problem->message : QString());
    m_problemText->setVisible(general);
}

void EventEditor::setStart(const QDateTime &start)
{
    m_draft.setStart(start);
    refresh();
}

void EventEditor::setFrequency(const QString &frequency)
{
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
    m_queryField->clear();
    refresh();
}

void EventEditor::uninvite(const QString &userId)
{
    m_draft.uninvite(userId);
    refresh();
}

void EventEditor::save()
{
    if (m_busy || !m_draft.canSave() || !m_model)
        return;
    // The last failure stays on show until this save ends.
    m_busy = true;
    refresh();
    saveTask(this, m_model, m_draft.fields(), m_editing.event);
}

QCoro::Task<> EventEditor::saveTask(QPointer<EventEditor> self, QPointer<CalendarModel> model, CalendarDraft draft,
                                    std::optional<CalendarEvent> event)
{
    std::optional<APIError> result = co_await model->save(std::move(draft), std::move(event));
    if (self)
        self->finish(std::move(result));
}

void EventEditor::finish(std::optional<APIError> result)
{
    m_problem = std::move(result);
    m_busy = false;
    refresh();
    // The store has closed its sheet; a sheet it never held closes itself.
    if (!m_problem && isVisible())
        QDialog::done(QDialog::Accepted);
}

bool EventEditor::holdsSheet() const
{
    if (!m_model || !m_model->sheet())
        return false;
    const CalendarModel::Editing *editing = m_model->sheet()->editor();
    return editing && editing->id == m_editing.id;
}

void EventEditor::done(int result)
{
    const QPointer<CalendarModel> model = m_model;
    const QUuid id = m_editing.id;
    QDialog::done(result);
    // Cancel and Escape dismiss the store's sheet with the dialog, which its owner may have
    // deleted by now: only the copies above are used.
    const CalendarModel::Editing *shown = model && model->sheet() ? model->sheet()->editor() : nullptr;
    if (shown && shown->id == id)
        model->setSheet(std::nullopt);
}

void EventEditor::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    fitLines(m_guests, 2, 3);
    fitLines(m_description, 3, 8);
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
        if (m_repeat)
            refreshRepeats();
    }
}
