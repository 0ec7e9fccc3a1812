/*
 * Connects the calendar's widgets to its CalendarModel. User actions call the model, the model's
 * change signals call the refresh methods, and these read the model again, so the widgets don't
 * decide the state themselves. The constructor builds the widgets, connects the signals and then
 * runs each refresh once, while loading and the clock tick wait for the first show. The grid and
 * the sheet are replaced as the model's view kind and sheet id change, and both hold a plain
 * pointer to the model, so they must be gone before it is.
 */
#include "calendar/CalendarContent.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "calendar/EventEditor.h"
#include "calendar/Legend.h"
#include "calendar/MonthGrid.h"
#include "calendar/TimeGrid.h"
#include "viewkit/OneLineLabel.h"
#include "viewkit/ModeFrame.h"
#include "viewkit/ModeSegment.h"
#include "service/JSON.h"
#include "viewkit/ErrorText.h"
#include "viewkit/Icons.h"
#include "viewkit/ProgressSpinner.h"
#include "viewkit/Theme.h"

namespace {

constexpr qreal hourHeight = 48;
constexpr qreal gutterWidth = 56;

// A hairline between parts: one pixel of the separator colour.
class Rule : public QWidget {
public:
    Rule(QWidget *parent, Qt::Orientation orientation) : QWidget(parent)
    {
        // A horizontal rule leaves its width to the layout; a vertical one is fixed both ways, 18
        // pixels tall.
        if (orientation == Qt::Horizontal)
            setFixedHeight(1);
        else
            setFixedSize(1, 18);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The colour is taken from the palette at each paint, so the rule follows a theme change
        // without being told.
        painter.fillRect(rect(), Theme::separator(palette()));
    }
};

} // namespace

CalendarContent::CalendarContent(SessionStore *session, const QString &me, EventDetails::Hooks hooks, QWidget *parent)
    : CalendarContent(session, me, std::move(hooks), Environment(), parent)
{
}

// The model is built before any widget, since the grids and sheets are given its pointer. Math and
// clock are moved out of the environment here, so only its tick may still be read in the body.
CalendarContent::CalendarContent(SessionStore *session, const QString &me, EventDetails::Hooks hooks, Environment environment,
                                 QWidget *parent)
    : QWidget(parent),
      m_model(std::make_unique<CalendarModel>(session, me, std::move(environment.math), std::move(environment.clock))),
      m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("calendar"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    auto *divider = new Rule(this, Qt::Horizontal);
    divider->setObjectName(QStringLiteral("divider"));
    column->addWidget(divider);

    m_errorLine = new QWidget(this);
    auto *errorRow = new QVBoxLayout(m_errorLine);
    errorRow->setContentsMargins(16, 8, 16, 0);
    m_error = new ErrorText(QString(), m_errorLine);
    m_error->setObjectName(QStringLiteral("error"));
    errorRow->addWidget(m_error);
    column->addWidget(m_errorLine);

    m_gridArea = new QWidget(this);
    m_gridArea->setObjectName(QStringLiteral("gridArea"));
    auto *gridColumn = new QVBoxLayout(m_gridArea);
    gridColumn->setContentsMargins(12, 12, 12, 12);
    column->addWidget(m_gridArea, 1);

    // The whole calendar stands on the text background.
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    // Must come after buildHeader, which creates the button that is styled here.
    paintParts();

    // Only the interval is set here; showEvent starts the timer.
    m_tick.setInterval(environment.tick);
    connect(&m_tick, &QTimer::timeout, this, [this] { m_model->setNow(m_model->currentTime()); });

    CalendarModel *model = m_model.get();
    connect(model, &CalendarModel::viewChanged, this, [this] {
        refreshHeader();
        refreshGrid();
    });
    connect(model, &CalendarModel::cursorChanged, this, [this] {
        refreshHeader();
        refreshGrid();
    });
    connect(model, &CalendarModel::loadingChanged, this, &CalendarContent::refreshBusy);
    connect(model, &CalendarModel::errorChanged, this, &CalendarContent::refreshError);
    connect(model, &CalendarModel::sheetChanged, this, &CalendarContent::refreshSheet);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            m_model->reload();
    });
    // The signals report changes only, so the model's starting state is put on screen by hand. The
    // refreshes use the header, error line and grid area, which must all exist by now.
    refreshHeader();
    refreshBusy();
    refreshError();
    refreshGrid();
    refreshSheet();
}

CalendarContent::~CalendarContent()
{
    // The sheet and the grids read the model: they go first.
    m_sheet.clear();
    // Members are destroyed before the QWidget base class, so children left to Qt's own cleanup
    // would outlive m_model. With m_sheet already cleared, a finished signal from the dialog
    // during this step returns early and leaves the model alone.
    qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
}

QWidget *CalendarContent::buildHeader()
{
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("header"));
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(8);

    auto *title = new QLabel(QStringLiteral("Calendar"), m_header);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(Theme::font(Theme::TextStyle::title3, QFont::DemiBold));
    row->addWidget(title);

    row->addSpacing(4);
    auto *separator = new Rule(m_header, Qt::Vertical);
    separator->setObjectName(QStringLiteral("separator"));
    row->addWidget(separator);
    row->addSpacing(4);

    addStepButtons(row);

    m_title = new OneLineLabel(QString(), m_header);
    m_title->setObjectName(QStringLiteral("rangeTitle"));
    m_title->setFont(Theme::font(Theme::TextStyle::headline));
    m_title->setContentsMargins(4, 0, 0, 0);
    row->addWidget(m_title);

    m_busy = new ProgressSpinner(ProgressSpinner::Size::small, m_header);
    m_busy->setObjectName(QStringLiteral("loading"));
    m_busy->setAccessibleName(QStringLiteral("Loading events"));
    row->addWidget(m_busy);

    row->addStretch(1);

    m_legend = new Legend(m_header);
    m_legend->setObjectName(QStringLiteral("legend"));
    // The filter goes on only after m_legend is set, because a resize leads to fitHeader, which
    // uses the legend.
    m_header->installEventFilter(this);
    row->addWidget(m_legend);

    row->addWidget(buildViewSwitch());

    m_newEvent = new QPushButton(QStringLiteral("New event"), m_header);
    m_newEvent->setObjectName(QStringLiteral("newEvent"));
    m_newEvent->setProperty("symbol", QStringLiteral("plus"));
    m_newEvent->setAutoDefault(false);
    m_newEvent->setCursor(Qt::PointingHandCursor);
    // A button's shortcut is live while the button is on screen, anywhere in its window.
    m_newEvent->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    connect(m_newEvent, &QPushButton::clicked, this, [this] { m_model->newEvent(); });
    row->addWidget(m_newEvent);
    return m_header;
}

// Previous, Today and Next: the range shown steps back, to today, or on.
void CalendarContent::addStepButtons(QHBoxLayout *row)
{
    m_previous = new QPushButton(m_header);
    m_previous->setObjectName(QStringLiteral("previous"));
    Icons::apply(m_previous, QStringLiteral("chevron.left"));
    connect(m_previous, &QPushButton::clicked, this, [this] { m_model->move(-1); });
    m_today = new QPushButton(QStringLiteral("Today"), m_header);
    m_today->setObjectName(QStringLiteral("today"));
    connect(m_today, &QPushButton::clicked, this, &CalendarContent::goToday);
    m_next = new QPushButton(m_header);
    m_next->setObjectName(QStringLiteral("next"));
    Icons::apply(m_next, QStringLiteral("chevron.right"));
    connect(m_next, &QPushButton::clicked, this, [this] { m_model->move(1); });
    for (QPushButton *button : {m_previous, m_today, m_next}) {
        // Without this, a push button inside a dialog could be triggered by the Enter key.
        button->setAutoDefault(false);
        row->addWidget(button);
    }
}

// Day, Week and Month as one segmented control.
QWidget *CalendarContent::buildViewSwitch()
{
    auto *views = new ModeFrame(m_header);
    views->setObjectName(QStringLiteral("viewSwitch"));
    views->setAccessibleName(QStringLiteral("View"));
    views->setFixedWidth(190);
    auto *segments = new QHBoxLayout(views);
    segments->setContentsMargins(1, 1, 1, 1);
    segments->setSpacing(0);
    auto *group = new QButtonGroup(views);
    for (CalendarViewKind kind : {CalendarViewKind::day, CalendarViewKind::week, CalendarViewKind::month}) {
        // The label is the wire name with its first letter raised, which needs a name that isn't
        // empty; the object name keeps the wire form.
        QString label = toWire(kind);
        label[0] = label[0].toUpper();
        auto *segment = new ModeSegment(label, views);
        segment->setObjectName(toWire(kind));
        // The button id is the enum value itself, so the click handler can cast it back to a view
        // kind.
        group->addButton(segment, int(kind));
        segments->addWidget(segment);
        m_segments.append({kind, segment});
    }
    // idClicked follows clicks and not setChecked, so refreshHeader can check a segment without
    // starting another view change.
    connect(group, &QButtonGroup::idClicked, this, [this](int id) { choose(CalendarViewKind(id)); });
    return views;
}

// The icon and the style sheet hold fixed colours, so changeEvent runs this again when the palette
// changes.
void CalendarContent::paintParts()
{
    // The bordered prominent look: the accent fill with white text and symbol.
    const QColor accent = palette().color(QPalette::Active, QPalette::Highlight);
    m_newEvent->setIcon(Icons::icon(QStringLiteral("plus"), Qt::white));
    // The focus rule's 2px border and 2px 8px padding add up to the usual 4px 10px, so the button
    // keeps its size when it gains focus.
    m_newEvent->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 5px;"
                       " padding: 4px 10px; font-weight: 600; }"
                       "QPushButton:hover { background: %2; }"
                       "QPushButton:pressed { background: %3; }"
                       "QPushButton:focus { border: 2px solid %4; padding: 2px 8px; }")
            .arg(accent.name(), accent.lighter(108).name(), accent.darker(118).name(),
                 accent.lighter(150).name()));
}

void CalendarContent::refreshHeader()
{
    const QString kind = toWire(m_model->view());
    const QString previous = QStringLiteral("Previous ") + kind;
    const QString next = QStringLiteral("Next ") + kind;
    m_previous->setToolTip(previous);
    m_previous->setAccessibleName(previous);
    m_next->setToolTip(next);
    m_next->setAccessibleName(next);
    m_title->setText(m_model->title());
    // The checked segment comes from the model and not from the click, so it is also right when
    // the view changes by another route.
    for (const auto &[segmentKind, segment] : std::as_const(m_segments))
        segment->setChecked(segmentKind == m_model->view());
    // A new title changes the room the header needs.
    fitHeader();
}

// In a narrow window the legend gives way before the range title is shortened.
void CalendarContent::fitHeader()
{
    // The header's size hint counts the legend only while it is shown, so its share is taken off
    // only then. With a legend of 200 and spacing of 8, a hint of 900 with the legend or 692
    // without it both give a rest of 692. The legend therefore shows from a width of 900 in either
    // state and doesn't flicker at the limit. isVisibleTo is used because isVisible is false until
    // the window itself is on screen.
    const int legend = m_legend->sizeHint().width() + m_header->layout()->spacing();
    const int rest = m_header->sizeHint().width() - (m_legend->isVisibleTo(m_header) ? legend : 0);
    m_legend->setVisible(m_header->width() >= rest + legend);
}

bool CalendarContent::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_header && event->type() == QEvent::Resize)
        fitHeader();
    // The event is only observed; the base class result lets the header go on to handle its own
    // resize.
    return QWidget::eventFilter(watched, event);
}

void CalendarContent::refreshBusy()
{
    m_busy->setVisible(m_model->loading());
    // The spinner takes room in the header row, so the legend may have to go or may fit again.
    fitHeader();
}

void CalendarContent::refreshError()
{
    const std::optional<QString> &error = m_model->error();
    m_error->setText(error.value_or(QString()));
    // The whole row is hidden, not just the text, so that its 8 pixel top margin takes no space
    // when there is no error.
    m_errorLine->setVisible(error.has_value());
}

// Steps by calendar date in the model's zone, not by 24 hours, so each entry is the start of a day
// even across a daylight-saving change. A week starting on Monday the 3rd gives the 3rd to the
// 9th. Other kinds give one day, and refreshGrid doesn't ask for days in the month view.
QList<QDateTime> CalendarContent::days(const CalendarModel &model)
{
    const QTimeZone &zone = model.math().zone();
    const QDate first = model.range().first.toTimeZone(zone).date();
    const int count = model.view() == CalendarViewKind::week ? 7 : 1;
    QList<QDateTime> days;
    for (int i = 0; i < count; ++i)
        days.append(model.math().startOfDay(first.addDays(i).startOfDay(zone)));
    return days;
}

void CalendarContent::refreshGrid()
{
    const CalendarViewKind kind = m_model->view();
    // A move from week to day is a change of kind, so it builds a new TimeGrid although the class
    // is the same. On the first call m_grid is null, which also leads to a build.
    if (m_grid && m_gridKind == kind) {
        // Within the week or day view the grid stays, with its scroll position.
        if (auto *time = qobject_cast<TimeGrid *>(m_grid.data())) {
            QList<QDateTime> shown = days(*m_model);
            // Setting days only when they differ spares the grid needless work when a signal
            // leaves the range as it was.
            if (time->days() != shown)
                time->setDays(std::move(shown));
        }
        return;
    }
    // Deleting the old grid also takes it out of the layout, and the QPointer turns null by
    // itself; on the first call there is nothing to delete.
    delete m_grid;
    if (kind == CalendarViewKind::month)
        m_grid = new MonthGrid(m_model.get(), m_gridArea);
    else
        m_grid = new TimeGrid(m_model.get(), days(*m_model), hourHeight, gutterWidth, m_gridArea);
    m_grid->setObjectName(QStringLiteral("grid"));
    m_gridKind = kind;
    m_gridArea->layout()->addWidget(m_grid);
}

// Brings the dialog in line with the model's sheet: no sheet closes it, the same id leaves it
// alone, and another id closes it and opens a new one.
void CalendarContent::refreshSheet()
{
    const std::optional<CalendarModel::Sheet> &sheet = m_model->sheet();
    if (!sheet) {
        closeSheet();
        return;
    }
    const QString id = sheet->id();
    // The same sheet follows the model itself; a new id is a new sheet.
    if (m_sheet && m_sheetId == id)
        return;
    closeSheet();
    QDialog *dialog = nullptr;
    // A sheet holds either details or an editor; without details the editor is dereferenced
    // unchecked.
    if (const CalendarItem *item = sheet->details())
        dialog = new EventDetails(m_model.get(), *item, m_hooks, this);
    else
        dialog = new EventEditor(m_model.get(), *sheet->editor(), this);
    dialog->setObjectName(sheet->details() ? QStringLiteral("details") : QStringLiteral("editor"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    m_sheet = dialog;
    m_sheetId = id;
    // Dismissed by the user: the model's sheet goes too, unless it already moved on.
    connect(dialog, &QDialog::finished, this, [this, dialog, id] {
        // Deletion is put off because the dialog is still emitting this signal.
        dialog->deleteLater();
        // A dialog that has already been replaced must not clear the state of its successor.
        if (m_sheet != dialog)
            return;
        // Cleared before the model is told, since setSheet can lead straight back into
        // refreshSheet, which must then find no dialog to close.
        m_sheet.clear();
        m_sheetId.clear();
        if (m_model->sheet() && m_model->sheet()->id() == id)
            m_model->setSheet(std::nullopt);
    });
    // open() returns at once, so the outcome arrives through the finished handler connected above.
    dialog->open();
}

// Closes the dialog on the model's behalf. The members are cleared and the signals cut before it
// is hidden, so the old dialog can't reset the model's sheet, which may already be the next one.
// deleteLater lets a dialog whose own handler led here finish that handler first.
void CalendarContent::closeSheet()
{
    QDialog *dialog = m_sheet;
    m_sheet.clear();
    m_sheetId.clear();
    if (!dialog)
        return;
    dialog->disconnect(this);
    dialog->hide();
    dialog->deleteLater();
}

// The timer is bound to this widget, so a choice still waiting when the calendar is destroyed is
// dropped.
void CalendarContent::choose(CalendarViewKind kind)
{
    // On a later turn of the event loop, as a picker's choice is applied after its own event.
    QTimer::singleShot(0, this, [this, kind] { m_model->go(kind); });
}

// Passes no view kind, only the start of today in the calendar's zone. The time can be about one
// tick old, 30 seconds by default.
void CalendarContent::goToday()
{
    // The model's `now`, as the last tick left it.
    m_model->go(std::nullopt, m_model->math().startOfDay(m_model->now()));
}

void CalendarContent::showLink(const QString &eventId, std::optional<QDateTime> at)
{
    m_model->show(eventId, std::move(at));
}

void CalendarContent::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events come again each time the widget is hidden and shown, but the first load and the
    // timer start must happen once.
    if (m_appeared)
        return;
    m_appeared = true;
    m_model->reload();
    m_tick.start();
}

void CalendarContent::changeEvent(QEvent *event)
{
    // A palette change can arrive while the constructor is still running, before the button
    // exists.
    if (event->type() == QEvent::PaletteChange && m_newEvent)
        paintParts();
    QWidget::changeEvent(event);
}
