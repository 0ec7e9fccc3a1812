/*
 * Builds a dialog with two pages, a form and a confirmation, of which one shows at a time. save()
 * marks the dialog busy and starts saveTask(), which waits for the call store and ends in finish()
 * on success or in fail() otherwise. m_busy and m_error hold the state of the save, and refresh()
 * carries them over to the form's widgets, so code that changes either while the form is showing
 * must call it afterwards. The task holds the dialog by a guarded pointer, because the dialog may
 * be destroyed while the task waits.
 */
#include "calls/ScheduleCall.h"

#include <QAbstractTextDocumentLayout>
#include <QBoxLayout>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "calls/InviteGuests.h"
#include "service/Graphemes.h"
#include "viewkit/SheetLayout.h"
#include "calls/CallStore.h"
#include "service/Blanks.h"
#include "viewkit/Buttons.h"
#include "viewkit/ErrorText.h"
#include "viewkit/ActionOutcome.h"
#include "viewkit/Format.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

namespace {

constexpr int scheduleWidth = 460;
constexpr int scheduleMargin = 20;
// Limits the proposed title only; the title field gets no limit from this code.
constexpr qsizetype scheduleTitleLimit = 200;
// The key under which an APIError carries the message for the title field.
const QString titleField = QStringLiteral("title");

QLabel *wrappingLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Without this QLabel guesses the format, and a message that looks like markup would be
    // rendered instead of shown as written.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

QDateTime ScheduleCall::nextHour(const QDateTime &now)
{
    // The hour is cut on the local clock: where the offset from UTC includes a half hour, a full
    // UTC hour would fall at half past.
    const QDateTime local = now.toLocalTime();
    QDateTime hour(local.date(), QTime(local.time().hour(), 0), Qt::LocalTime);
    // A clock change can skip the top of the current hour; the proposal is then one hour from now,
    // minutes included.
    if (!hour.isValid())
        hour = local;
    return hour.addSecs(3600);
}

QString ScheduleCall::proposedTitle(const QString &name)
{
    return Graphemes::prefix(QStringLiteral("Call: ") + name, scheduleTitleLimit);
}

QList<int> ScheduleCall::lengths()
{
    return {15, 30, 45, 60, 90, 120};
}

QString ScheduleCall::lengthLabel(int minutes)
{
    // 45 gives "45 minutes", 60 "1 hour", 90 "1 hour 30 minutes" and 120 "2 hours". The fixed " 30
    // minutes" relies on lengths() offering no other remainder above an hour, so adding 75 there
    // means changing this too.
    if (minutes < 60)
        return QStringLiteral("%1 minutes").arg(minutes);
    const int hours = minutes / 60;
    QString label = QStringLiteral("%1 hour").arg(hours);
    if (hours > 1)
        label += QLatin1Char('s');
    if (minutes % 60 != 0)
        label += QStringLiteral(" 30 minutes");
    return label;
}

ScheduleCall::ScheduleCall(Conversation conversation, CallStore *calls, QWidget *parent, Clock now)
    : QDialog(parent), m_conversation(std::move(conversation)), m_calls(calls)
{
    setObjectName(QStringLiteral("scheduleCall"));
    setWindowTitle(QStringLiteral("Schedule a call"));
    QVBoxLayout *stack = SheetLayout::stack(this, scheduleWidth, scheduleMargin, 12);
    auto *heading = new QLabel(QStringLiteral("Schedule a call"), this);
    heading->setFont(Theme::font(Theme::TextStyle::headline, QFont::DemiBold));
    stack->addWidget(heading);
    stack->addWidget(buildForm());
    stack->addWidget(buildConfirmation());

    // Setting the title emits textChanged and so runs refresh(), which touches the error labels
    // and the Schedule button; the form must be complete by now.
    m_title->setText(proposedTitle(m_conversation.name));
    m_start->setDateTime(nextHour(now ? now() : QDateTime::currentDateTime()));
    // The combo box rows follow the order of lengths(), so the index of 30 in the list is also its
    // row. If 30 were dropped from the list, the index would be -1 and nothing would be selected.
    m_length->setCurrentIndex(int(lengths().indexOf(30)));
    Shade::refresh(this);
    refresh();
}

QWidget *ScheduleCall::buildForm()
{
    m_form = new QWidget(this);
    m_form->setObjectName(QStringLiteral("form"));
    auto *column = new QVBoxLayout(m_form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *intro = wrappingLabel(QStringLiteral("Everyone in this chat is invited. The call gets its own meeting chat, "
                                          "and reminders come from the calendar."),
                           m_form);
    intro->setFont(Theme::font(Theme::TextStyle::callout));
    Shade::set(intro, Shade::secondary);

    auto *form = new QFormLayout();
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignRight);
    m_title = new QLineEdit(m_form);
    m_title->setObjectName(QStringLiteral("title"));
    connect(m_title, &QLineEdit::textChanged, this, &ScheduleCall::refresh);
    m_titleError = wrappingLabel(QString(), m_form);
    m_titleError->setObjectName(QStringLiteral("titleError"));
    m_titleError->setFont(Theme::font(Theme::TextStyle::caption));
    Shade::set(m_titleError, Shade::red);
    m_start = new QDateTimeEdit(m_form);
    m_start->setObjectName(QStringLiteral("start"));
    m_start->setCalendarPopup(true);
    m_start->setDisplayFormat(Format::dateTimeEditFormat(m_start->locale()));
    m_length = new QComboBox(m_form);
    m_length->setObjectName(QStringLiteral("length"));
    // The minutes travel as item data, so save() reads a number and does not depend on the label's
    // wording.
    for (int minutes : lengths())
        m_length->addItem(lengthLabel(minutes), minutes);
    m_guests = new QPlainTextEdit(m_form);
    m_guests->setObjectName(QStringLiteral("guests"));
    // Tab moves on to the next field instead of typing a tab character among the addresses.
    m_guests->setTabChangesFocus(true);
    m_guests->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    connect(m_guests, &QPlainTextEdit::textChanged, this, &ScheduleCall::fitGuests);
    auto *outside = wrappingLabel(QStringLiteral("People outside IVRA get a personal link and wait until someone lets "
                                            "them in."),
                             m_form);
    outside->setFont(Theme::font(Theme::TextStyle::caption));
    Shade::set(outside, Shade::secondary);

    form->addRow(QStringLiteral("Title"), m_title);
    form->addRow(QString(), m_titleError);
    form->addRow(QStringLiteral("Starts"), m_start);
    form->addRow(QStringLiteral("Length"), m_length);
    form->addRow(QStringLiteral("Guests by email (optional)"), m_guests);
    form->addRow(QString(), outside);
    fitGuests();

    m_generalError = new ErrorText(QString(), m_form);
    m_generalError->setObjectName(QStringLiteral("error"));

    auto *row = new QHBoxLayout();
    row->setSpacing(8);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), m_form);
    cancel->setObjectName(QStringLiteral("cancel"));
    // Push buttons in a dialog are auto-default, so a focused Cancel would take over the Enter
    // key; this leaves Enter with Schedule.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_schedule = new ProminentButton(QStringLiteral("Schedule"), m_form);
    m_schedule->setObjectName(QStringLiteral("schedule"));
    m_schedule->setDefault(true);
    connect(m_schedule, &QPushButton::clicked, this, &ScheduleCall::save);
    // Both buttons get one height, at least 28 pixels, so that the two kinds line up in the row.
    const int height = qMax(cancel->sizeHint().height(), 28);
    cancel->setFixedHeight(height);
    m_schedule->setFixedHeight(height);
    row->addStretch(1);
    row->addWidget(cancel);
    row->addWidget(m_schedule);

    column->addWidget(intro);
    column->addLayout(form);
    column->addWidget(m_generalError);
    column->addLayout(row);
    return m_form;
}

QWidget *ScheduleCall::buildConfirmation()
{
    m_confirmed = new QWidget(this);
    m_confirmed->setObjectName(QStringLiteral("confirmed"));
    auto *column = new QVBoxLayout(m_confirmed);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_confirmation = wrappingLabel(QString(), m_confirmed);
    m_confirmation->setObjectName(QStringLiteral("confirmation"));
    auto *row = new QHBoxLayout();
    m_done = new QPushButton(QStringLiteral("Done"), m_confirmed);
    m_done->setObjectName(QStringLiteral("done"));
    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    row->addStretch(1);
    row->addWidget(m_done);
    column->addWidget(m_confirmation);
    column->addLayout(row);
    m_confirmed->hide();
    return m_confirmed;
}

// The guests field shows two lines, and a third once the text needs it.
void ScheduleCall::fitGuests()
{
    // A plain text document reports its height in lines, not pixels, so it can be bounded
    // directly: one line gives 2, five give 3 and the rest scrolls. With a line spacing of 17, a
    // document margin of 4 and a frame of 1 on each side, two lines make 34 + 8 + 2 = 44 pixels.
    const qreal lines = qBound<qreal>(2, m_guests->document()->documentLayout()->documentSize().height(), 3);
    const QMargins frame = m_guests->contentsMargins();
    const int height = int(lines * m_guests->fontMetrics().lineSpacing()) + 2 * int(m_guests->document()->documentMargin())
                       + frame.top() + frame.bottom();
    m_guests->setFixedHeight(height);
}

// Also runs on each change of the title, so it must stay cheap and repeatable. It does not clear
// m_error, so a message stays visible while the user edits.
void ScheduleCall::refresh()
{
    m_schedule->setEnabled(!m_busy && !Blanks::trimmed(m_title->text()).isEmpty());
    m_schedule->setBusy(m_busy);
    const QString fieldError = m_error ? m_error->fieldErrors.value(titleField) : QString();
    m_titleError->setText(fieldError);
    m_titleError->setVisible(!fieldError.isEmpty());
    // The general message shows only for an error without field errors, so a title error is not
    // reported twice.
    const bool general = m_error && m_error->fieldErrors.isEmpty();
    m_generalError->setText(general ? m_error->message : QString());
    m_generalError->setVisible(general);
}

void ScheduleCall::save()
{
    // The last test blocks a second event after a successful save. It asks isHidden() because
    // isVisible() would also be false whenever the dialog itself is not on screen. Trimming serves
    // the blank test only; the title is passed on as typed.
    if (m_busy || Blanks::trimmed(m_title->text()).isEmpty() || !m_confirmed->isHidden())
        return;
    // An earlier error stays until this save ends.
    m_busy = true;
    // The busy flag is set before the task starts, because without a call store the task fails at
    // once, inside the call below, and fail() must be the last to write the flag.
    refresh();
    saveTask(this, m_calls, m_conversation, m_title->text(), m_start->dateTime(), m_length->currentData().toInt(),
             InviteGuests::split(m_guests->toPlainText()));
}

// A static coroutine with parameters taken by value: they live in its frame across the wait,
// whereas references to the dialog's fields could dangle.
QCoro::Task<> ScheduleCall::saveTask(QPointer<ScheduleCall> self, QPointer<CallStore> calls, Conversation conversation,
                                     QString title, QDateTime start, int minutes, QStringList guests)
{
    if (!calls) {
        if (self)
            self->fail(APIError::client(APIError::genericMessage));
        co_return;
    }
    const ActionResult<QDateTime> scheduled =
        co_await resultOf(calls, &CallStore::schedule, conversation, title, start, minutes, guests);
    // The dialog may have gone during the wait; self must be tested again before any use.
    if (!self)
        co_return;
    if (scheduled.value) {
        self->finish(*scheduled.value);
        co_return;
    }
    // A cancelled save is never shown: the sheet only becomes editable again.
    std::optional<APIError> failure = scheduled.error;
    // The error with its field messages takes precedence; a bare failure text is wrapped as a
    // client error. With neither, failure stays empty, which fail() takes as a cancelled save.
    if (!failure && scheduled.failure)
        failure = APIError::client(*scheduled.failure);
    self->fail(failure);
}

void ScheduleCall::finish(const QDateTime &start)
{
    m_busy = false;
    m_confirmation->setText(QStringLiteral("Scheduled for ") + Format::skeleton(start, "yMMMdjmm")
                            + QStringLiteral(". Everyone here is invited and it is in the calendar."));
    m_form->hide();
    m_confirmed->show();
    // Enter should now close the dialog through Done, so the default moves away from the hidden
    // Schedule button.
    m_schedule->setDefault(false);
    m_done->setDefault(true);
    m_done->setFocus();
}

void ScheduleCall::fail(const std::optional<APIError> &error)
{
    // An empty error leaves m_error as it was, so a message from an earlier save survives a
    // cancelled one.
    if (error)
        m_error = error;
    m_busy = false;
    refresh();
}

void ScheduleCall::changeEvent(QEvent *event)
{
    // The base class handles the event first; the shades are then refreshed for the new palette,
    // as the constructor did for the first one.
    QDialog::changeEvent(event);
    if (Shade::isPaletteChange(event))
        Shade::refresh(this);
}
