/*
 * Builds the settings panel for one chart and keeps it in step with the chart store. A control's
 * change goes through send() to the store; the store's listChanged signal brings the new record
 * back through follow(), which replaces m_chart and has refresh() write it into the controls.
 * m_chart is thus the record shown, not the place where edits are made. Pickers and switches send
 * on user action only, so refresh() can set them without starting another update. Without edit
 * rights the settings are disabled and there is no delete button, while export and the data table
 * stay usable.
 */
#include "sheets/SheetChartEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "sheets/SheetCaption.h"
#include "sheets/SheetChartExport.h"
#include "sheets/SheetChartStore.h"
#include "sheets/SheetChartTable.h"
#include "sheets/SheetChartText.h"
#include "sheets/SheetHex.h"
#include "sheets/SheetWorkbook.h"
#include "viewkit/ColorWell.h"
#include "viewkit/ErrorText.h"
#include "viewkit/Icons.h"
#include "viewkit/Theme.h"

using SheetChartEditing::Patch;

namespace {

// Fixed result for when the workbook is gone or no tick function was given, so that a layout still
// gets ticks. It ignores the range and count asked for.
SheetLogic::Ticks fallbackTicks()
{
    return {0, 1, {0, 1}};
}

// `caption` above `control`, 2 apart, the control across the whole width.
QWidget *captioned(SheetCaption *caption, QWidget *control, QWidget *parent)
{
    auto *box = new QWidget(parent);
    // field() casts this layout back to QVBoxLayout to put an error text under the control, so its
    // type must stay the same.
    auto *stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    caption->setParent(box);
    stack->addWidget(caption);
    control->setParent(box);
    stack->addWidget(control);
    return box;
}

// A wrapping text in the secondary colour; the panel colours it as its palette changes.
QLabel *secondaryText(const QString &text, Theme::TextStyle style, const QString &name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    // Marks the label for recolor(), which finds such labels by this property; without it the text
    // would keep its first colours.
    label->setProperty("secondaryText", true);
    label->setFont(Theme::font(style));
    label->setWordWrap(true);
    // Keeps Qt from guessing the format and reading markup into the text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Compares the members that decide which cells the chart reads and how they split into series.
// follow() reads the data again only when one of these differs, so a new title or colour does not
// cause it.
bool sameSource(const SheetChart &a, const SheetChart &b)
{
    return a.sheetId == b.sheetId && a.range == b.range && a.seriesIn == b.seriesIn && a.seriesNames == b.seriesNames
        && a.categoryLabels == b.categoryLabels;
}

} // namespace

// The returned function can be copied and kept longer than the workbook. The QPointer turns null
// when the workbook is destroyed, and calls after that get the fallback ticks.
SheetChartLayout::Ticks sheetChartTicks(SheetWorkbook &workbook)
{
    return [book = QPointer<SheetWorkbook>(&workbook)](double low, double high, qint64 count) {
        return book ? book->logic().chartTicks(low, high, count) : fallbackTicks();
    };
}

// Keeps a reference to the store, so the store has to outlive the panel. An empty tick function is
// replaced here, which lets the export call m_ticks without checking it.
SheetChartEditor::SheetChartEditor(SheetChartStore &charts, const SheetChart &chart, bool canEdit,
                                   SheetChartData data, SheetChartLayout::Ticks ticks, QWidget *parent)
    : QScrollArea(parent), m_store(charts), m_chart(chart), m_canEdit(canEdit), m_data(std::move(data)),
      m_ticks(ticks ? std::move(ticks) : SheetChartLayout::Ticks([](double, double, qint64) { return fallbackTicks(); }))
{
    setObjectName(QStringLiteral("chartEditor"));
    setFixedWidth(panelWidth);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(12, 12, 12, 12);
    m_column->setSpacing(10);

    // The order of the addWidget calls from here on is the order from top to bottom in the panel.
    m_column->addWidget(header());
    m_storeError = new ErrorText(QString(), content);
    m_storeError->setObjectName(QStringLiteral("storeError"));
    m_column->addWidget(m_storeError);
    if (!m_canEdit)
        m_column->addWidget(secondaryText(QStringLiteral("You can view this chart but not change it."),
                                          Theme::TextStyle::callout, QStringLiteral("viewerNote"), content));
    addSettings(content);
    addActions(content);
    m_column->addStretch(1);
    // Puts content under the panel in the object tree. recolor() searches the panel's children, so
    // running it before this would miss the labels in content.
    setWidget(content);
    recolor();

    connect(&m_store, &SheetChartStore::listChanged, this, &SheetChartEditor::follow);
    connect(&m_store, &SheetChartStore::errorChanged, this, &SheetChartEditor::refresh);
    // The pickers, switches, captions and colour rows have no values until this first call. It
    // touches nearly every widget made above, so it must come after both add functions.
    refresh();
}

// Text fields get their text here, once; refresh() does not write to them, so typed text that is
// not committed survives a store update. Pickers and switches are left unset for refresh() to
// fill.
void SheetChartEditor::addSettings(QWidget *content)
{
    using Pairs = QList<std::pair<QString, QString>>;
    m_type = picker(QStringLiteral("type"), SheetChartText::types(), QStringLiteral("type"));
    m_column->addWidget(captioned(new SheetCaption(QStringLiteral("Type")), m_type, content));
    m_rangeError = new ErrorText(QString());
    m_rangeError->setObjectName(QStringLiteral("rangeError"));
    // Hidden is the state for no error, and rangeError() reads it.
    m_rangeError->hide();
    m_column->addWidget(field(QStringLiteral("Data range"), m_range, QStringLiteral("range"), m_chart.range, m_rangeError));
    m_seriesIn = picker(QStringLiteral("seriesIn"),
                        Pairs {{QStringLiteral("columns"), QStringLiteral("Columns")}, {QStringLiteral("rows"), QStringLiteral("Rows")}},
                        QStringLiteral("seriesIn"));
    m_column->addWidget(captioned(new SheetCaption(QStringLiteral("Series in")), m_seriesIn, content));
    m_seriesNames = toggle(QStringLiteral("seriesNames"), QStringLiteral("seriesNames"));
    m_categoryLabels = toggle(QStringLiteral("categoryLabels"), QStringLiteral("categoryLabels"));
    m_column->addWidget(m_seriesNames);
    m_column->addWidget(m_categoryLabels);
    m_column->addWidget(field(QStringLiteral("Title"), m_title, QStringLiteral("title"), m_chart.title, nullptr));

    // One widget around both axis titles, so that refresh() can hide them together for a pie.
    m_axisTitles = new QWidget(content);
    auto *axes = new QVBoxLayout(m_axisTitles);
    axes->setContentsMargins(0, 0, 0, 0);
    axes->setSpacing(10);
    // The label is empty because it depends on the chart type. refresh() sets it through
    // m_xCaption, along with the field's accessible name.
    axes->addWidget(field(QString(), m_xTitle, QStringLiteral("xAxisTitle"), m_chart.xAxisTitle, nullptr, &m_xCaption));
    axes->addWidget(field(QString(), m_yTitle, QStringLiteral("yAxisTitle"), m_chart.yAxisTitle, nullptr, &m_yCaption));
    m_column->addWidget(m_axisTitles);

    m_legend = picker(QStringLiteral("legend"), SheetChartText::legends(), QStringLiteral("legend"));
    m_column->addWidget(captioned(new SheetCaption(QStringLiteral("Legend")), m_legend, content));
    m_dataLabels = toggle(QStringLiteral("dataLabels"), QStringLiteral("dataLabels"));
    m_dataLabels->setText(QStringLiteral("Show data labels"));
    m_column->addWidget(m_dataLabels);
    m_palette = picker(QStringLiteral("palette"), SheetChartText::palettes(), QStringLiteral("palette"));
    m_column->addWidget(captioned(new SheetCaption(QStringLiteral("Colours")), m_palette, content));
    m_column->addWidget(colorArea());
}

void SheetChartEditor::addActions(QWidget *content)
{
    m_placement = secondaryText(QString(), Theme::TextStyle::caption, QStringLiteral("placement"), content);
    m_column->addWidget(m_placement);
    auto *download = new QPushButton(QStringLiteral("Download PNG…"), content);
    download->setObjectName(QStringLiteral("download"));
    download->setAccessibleName(QStringLiteral("Download as PNG image"));
    // Return commits the text fields, and in a dialog an auto-default button could be pressed by
    // the same key.
    download->setAutoDefault(false);
    m_column->addWidget(download, 0, Qt::AlignLeft);
    m_exportError = new ErrorText(QString(), content);
    m_exportError->setObjectName(QStringLiteral("exportError"));
    m_exportError->hide();
    m_column->addWidget(m_exportError);
    // Connected whether or not the chart can be edited, as the export does not change the chart.
    connect(download, &QPushButton::clicked, this, &SheetChartEditor::exportPNG);
    m_column->addWidget(tableArea());

    // A viewer gets no delete button at all, which is why recolor() checks m_delete before using
    // it.
    if (m_canEdit) {
        m_delete = new QPushButton(QStringLiteral("Delete chart"), content);
        m_delete->setObjectName(QStringLiteral("delete"));
        m_delete->setAutoDefault(false);
        m_column->addWidget(m_delete, 0, Qt::AlignLeft);
        // Asks nothing first; a failure leaves the panel open with the store's error.
        connect(m_delete, &QPushButton::clicked, this, [this] {
            QCoro::Task<> removing = m_store.remove(m_chart.id);
            Q_UNUSED(removing);
        });
    }
}

QWidget *SheetChartEditor::header()
{
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    auto *title = new QLabel(QStringLiteral("Chart"), row);
    title->setFont(Theme::font(Theme::TextStyle::headline));
    line->addWidget(title, 0, Qt::AlignVCenter);
    line->addStretch(1);
    auto *close = new QToolButton(row);
    close->setObjectName(QStringLiteral("close"));
    close->setAutoRaise(true);
    close->setToolTip(QStringLiteral("Close"));
    close->setAccessibleName(QStringLiteral("Close"));
    Icons::apply(close, QStringLiteral("xmark"));
    line->addWidget(close, 0, Qt::AlignVCenter);
    // Clears the store's selection and nothing more; the panel does not close or delete itself.
    connect(close, &QToolButton::clicked, this, [this] { m_store.setSelectedId(std::nullopt); });
    return row;
}

// Hands back two things: the captioned box to put in a layout, and the line edit through the
// reference, which sets the caller's member. An error, when given, goes below the edit in the same
// box, and caption receives the title for callers that change it later.
QWidget *SheetChartEditor::field(const QString &label, QLineEdit *&edit, const QString &name, const QString &text,
                                 ErrorText *error, SheetCaption **caption)
{
    edit = new QLineEdit(text);
    edit->setObjectName(name);
    edit->setEnabled(m_canEdit);
    edit->setAccessibleName(label);
    auto *title = new SheetCaption(label);
    if (caption)
        *caption = title;
    QWidget *box = captioned(title, edit, nullptr);
    if (error)
        static_cast<QVBoxLayout *>(box->layout())->addWidget(error);
    // Only Return commits; what is typed otherwise stays in the field.
    if (name == QLatin1String("range"))
        connect(edit, &QLineEdit::returnPressed, this, &SheetChartEditor::commitRange);
    else
        connect(edit, &QLineEdit::returnPressed, this, [this, name, field = edit] { commitText(name, field); });
    return box;
}

QComboBox *SheetChartEditor::picker(const QString &name, const QList<std::pair<QString, QString>> &options,
                                    const QString &key)
{
    auto *combo = new QComboBox;
    combo->setObjectName(name);
    // The label is what the user reads; the value travels as item data, which is what gets sent
    // and what refresh() searches for.
    for (const auto &[value, label] : options)
        combo->addItem(label, value);
    combo->setEnabled(m_canEdit);
    // activated fires only when the user picks an entry, unlike currentIndexChanged, so setting
    // the index from code sends nothing.
    connect(combo, &QComboBox::activated, this, [this, combo, key](int index) {
        send(SheetChartEditing::text(key, combo->itemData(index).toString()));
    });
    return combo;
}

QCheckBox *SheetChartEditor::toggle(const QString &name, const QString &key)
{
    auto *box = new QCheckBox;
    box->setObjectName(name);
    box->setEnabled(m_canEdit);
    // clicked is not emitted by setChecked(), so refresh() can set the box without sending a
    // patch. toggled would fire there as well.
    connect(box, &QCheckBox::clicked, this, [this, key](bool on) { send(SheetChartEditing::flag(key, on)); });
    return box;
}

QWidget *SheetChartEditor::colorArea()
{
    auto *area = new QWidget;
    auto *stack = new QVBoxLayout(area);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    m_colorsCaption = new SheetCaption(QString(), area);
    m_colorsCaption->setObjectName(QStringLiteral("colorsCaption"));
    stack->addWidget(m_colorsCaption);
    // Starts empty; refreshColors() adds and removes the rows as the number of series changes.
    m_colorRows = new QVBoxLayout;
    m_colorRows->setSpacing(6);
    stack->addLayout(m_colorRows);
    return area;
}

void SheetChartEditor::buildColorRow()
{
    // The row's index for its whole life: the signal handlers below capture it and use it as the
    // position in seriesColors. That holds only while rows are added and removed at the end.
    const qsizetype position = m_colors.size();
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("colorRow%1").arg(position));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto *label = new QLabel(row);
    label->setMinimumWidth(60);
    auto *well = new ColorWell(QString(), Qt::black, row);
    well->setObjectName(QStringLiteral("color%1").arg(position));
    auto *reset = new QPushButton(QStringLiteral("Reset"), row);
    reset->setObjectName(QStringLiteral("reset%1").arg(position));
    reset->setAutoDefault(false);
    line->addWidget(label, 0, Qt::AlignVCenter);
    line->addWidget(well, 0, Qt::AlignVCenter);
    line->addWidget(reset, 0, Qt::AlignVCenter);
    line->addStretch(1);
    row->setEnabled(m_canEdit);
    // A chosen colour is sent as hex text and Reset as no colour, both through setColor().
    connect(well, &ColorWell::colorChosen, this,
            [this, position](const QColor &color) { setColor(position, SheetHex::text(color)); });
    connect(reset, &QPushButton::clicked, this, [this, position] { setColor(position, std::nullopt); });
    m_colorRows->addWidget(row);
    // label, well and reset are children of row, so deleting row is enough to remove all four.
    m_colors.append({row, label, well, reset});
}

QWidget *SheetChartEditor::tableArea()
{
    auto *area = new QWidget;
    auto *stack = new QVBoxLayout(area);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    m_tableToggle = new QCheckBox(QStringLiteral("Show the data as a table"), area);
    m_tableToggle->setObjectName(QStringLiteral("tableToggle"));
    stack->addWidget(m_tableToggle);
    m_tableScroll = new QScrollArea(area);
    m_tableScroll->setObjectName(QStringLiteral("tableScroll"));
    m_tableScroll->setMaximumHeight(200);
    m_tableScroll->setFrameShape(QFrame::NoFrame);
    m_tableScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_table = new SheetChartTable(m_data);
    m_tableScroll->setWidget(m_table);
    m_tableScroll->setWidgetResizable(true);
    // Matches the unchecked box above. The connection below reacts to changes only, so the
    // starting state has to be set by hand.
    m_tableScroll->hide();
    stack->addWidget(m_tableScroll);
    connect(m_tableToggle, &QCheckBox::toggled, m_tableScroll, &QWidget::setVisible);
    return area;
}

// Runs once from the constructor and again on each palette change of the panel. Both colours are
// derived from the panel's palette, and setting them on a child raises the change event there, not
// here, so this does not call itself again.
void SheetChartEditor::recolor()
{
    for (QLabel *label : findChildren<QLabel *>())
        if (label->property("secondaryText").toBool()) {
            QPalette colors = label->palette();
            colors.setColor(QPalette::WindowText, Theme::secondaryText(palette()));
            label->setPalette(colors);
        }
    if (m_delete) {
        QPalette colors = m_delete->palette();
        colors.setColor(QPalette::ButtonText, Theme::destructiveText(palette()));
        m_delete->setPalette(colors);
    }
}

void SheetChartEditor::changeEvent(QEvent *event)
{
    // The base class handles the event first, so recolor() works after Qt's own reaction to the
    // change.
    QScrollArea::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        recolor();
}

// Keeps the two holders of the data equal: m_data, which exportPNG() copies, and the table. The
// table has to exist, so this cannot run before tableArea().
void SheetChartEditor::setData(const SheetChartData &data)
{
    m_data = data;
    m_table->setData(m_data);
}

std::optional<QString> SheetChartEditor::rangeError() const
{
    // Asks isHidden() rather than isVisible(): the latter is also false while the panel itself is
    // not on screen, which would lose an error that is set.
    return m_rangeError->isHidden() ? std::nullopt : std::optional<QString>(m_rangeError->text());
}

// Common way out for the pickers, switches, colours and text commits. m_chart is not touched here;
// the change arrives through follow() when the store reports it.
void SheetChartEditor::send(const Patch &patch)
{
    // The store applies the local change before its request leaves; its outcome shows through
    // the store's list and error.
    QCoro::Task<> updating = m_store.update(m_chart.id, patch.body, patch.local);
    // The task is not awaited. A QCoro task starts at once and carries on after its handle is
    // gone, so leaving this function does not cancel the update.
    Q_UNUSED(updating);
}

// The patch replaces the whole colour list, so it starts from the colours in m_chart. A stale
// m_chart here would undo colours set since.
void SheetChartEditor::setColor(qsizetype position, const std::optional<QString> &color)
{
    send(SheetChartEditing::colors(SheetChartEditing::colorsWith(m_chart.seriesColors, position, color)));
}

void SheetChartEditor::commitRange()
{
    const SheetChartEditing::RangeCommit commit = SheetChartEditing::commitRange(m_chart, m_range->text());
    if (commit.kind == SheetChartEditing::RangeCommit::Kind::unchanged)
        return;
    // The text is the same in both remaining cases; visibility alone tells whether there is an
    // error. An accepted range therefore hides the message of an earlier attempt.
    m_rangeError->setText(SheetChartEditing::rangeProblem);
    m_rangeError->setVisible(commit.kind == SheetChartEditing::RangeCommit::Kind::invalid);
    // What goes out is the normalised range, so typing "C10:A1" sends "A1:C10".
    if (commit.patch)
        send(*commit.patch);
}

void SheetChartEditor::commitText(const QString &key, QLineEdit *field)
{
    // Compares with the record last followed, so pressing Return again once the change is in sends
    // nothing.
    if (const std::optional<Patch> patch = SheetChartEditing::commitText(m_chart, key, field->text()))
        send(*patch);
}

// The store's signal covers its whole list, so this looks up its own chart by id and stops when
// the record equals the one shown. Changes to other charts cost no refresh.
void SheetChartEditor::follow()
{
    const std::optional<SheetChart> now = m_store.chart(m_chart.id);
    // A chart that has gone keeps its last record until the host takes the panel away.
    if (!now || *now == m_chart)
        return;
    // Has to be worked out before m_chart is overwritten, or the comparison would be of the record
    // with itself.
    const bool sourceChanged = !sameSource(*now, m_chart);
    m_chart = *now;
    if (sourceChanged)
        setData(m_store.data(m_chart));
    refresh();
}

// Writes m_chart and the store's error into the widgets. It also runs when only the error changed,
// so it has to give the same result when repeated on the same record.
void SheetChartEditor::refresh()
{
    const std::optional<QString> &error = m_store.error();
    m_storeError->setText(error.value_or(QString()));
    m_storeError->setVisible(error.has_value());
    const auto choose = [](QComboBox *combo, const QString &key) {
        // The blocker lasts for this one call. A key that is not among the entries gives index -1,
        // which leaves the picker with nothing selected.
        const QSignalBlocker quiet(combo);
        combo->setCurrentIndex(combo->findData(key));
    };
    choose(m_type, m_chart.type);
    choose(m_seriesIn, m_chart.seriesIn);
    choose(m_legend, m_chart.legend);
    choose(m_palette, m_chart.palette);
    m_seriesNames->setText(SheetChartEditing::seriesNamesLabel(m_chart));
    m_seriesNames->setChecked(m_chart.seriesNames);
    m_categoryLabels->setText(SheetChartEditing::categoryLabelsLabel(m_chart));
    m_categoryLabels->setChecked(m_chart.categoryLabels);
    m_dataLabels->setChecked(m_chart.dataLabels);
    const bool pie = SheetChartEditing::isPie(m_chart);
    // A pie has no axes, so both title fields go out of sight; their text stays and shows again
    // when the type changes back.
    m_axisTitles->setVisible(!pie);
    m_xCaption->setText(SheetChartEditing::xTitleLabel(m_chart));
    // The accessible name follows the caption, as a bar chart swaps which of the two is called
    // horizontal.
    m_xTitle->setAccessibleName(m_xCaption->text());
    m_yCaption->setText(SheetChartEditing::yTitleLabel(m_chart));
    m_yTitle->setAccessibleName(m_yCaption->text());
    m_colorsCaption->setText(pie ? QStringLiteral("Slice colours") : QStringLiteral("Series colours"));
    // Relies on m_chart already being the new record, since the number of rows, their names and
    // their colours are all read from it.
    refreshColors();
    m_placement->setText(SheetChartEditing::placement(m_chart));
}

void SheetChartEditor::refreshColors()
{
    // Between 1 and 20, so at least one row stays even for a range that does not read.
    const qsizetype count = SheetChartEditing::colorRows(m_chart);
    // Rows are added and taken at the end only, so a well whose dialog is open stays.
    while (m_colors.size() < count)
        buildColorRow();
    // Deleting a widget also takes it out of its layout, so m_colorRows needs no separate step.
    while (m_colors.size() > count)
        delete m_colors.takeLast().row;
    const bool pie = SheetChartEditing::isPie(m_chart);
    const QColor indigo = Theme::color(Theme::SystemColor::indigo, palette());
    for (qsizetype n = 0; n < count; ++n) {
        const ColorRow &row = m_colors[n];
        const QString name = (pie ? QStringLiteral("Slice %1") : QStringLiteral("Series %1")).arg(n + 1);
        row.label->setText(name);
        row.well->setAccessibleName(name);
        // seriesColors can be shorter than the number of rows, as absent entries at its end are
        // dropped; the size check must come before the index. With one stored colour and three
        // rows, rows 2 and 3 show palette colours.
        const bool own = n < m_chart.seriesColors.size() && m_chart.seriesColors[n].has_value();
        // The light colour even in the dark appearance: what the export and the light chart show.
        const QString text = own ? *m_chart.seriesColors[n] : SheetChartText::color(m_chart, n, false);
        // Indigo stands in for text that does not read as a colour, so the well has something to
        // show.
        row.well->setColor(SheetHex::color(text).value_or(indigo));
        // Shown only where the chart has a colour of its own, as there is otherwise nothing to go
        // back from.
        row.reset->setVisible(own);
        row.reset->setAccessibleName(QStringLiteral("Use the palette colour for %1 %2")
                                         .arg(pie ? u"slice" : u"series")
                                         .arg(n + 1));
    }
}

void SheetChartEditor::exportPNG()
{
    // Clears the message of an earlier export before the dialog opens, so an old failure is not
    // taken for the new outcome.
    m_exportError->hide();
    // The dialog runs its own event loop, in which the host may take the panel away: the export
    // works on copies, and the panel is checked before it shows the outcome.
    const SheetChart chart = m_chart;
    const SheetChartData data = m_data;
    const SheetChartLayout::Ticks ticks = m_ticks;
    // Becomes null if the panel is destroyed while the dialog is open; touching any member after
    // that would use freed memory.
    const QPointer<SheetChartEditor> self(this);
    const ActionOutcome outcome = SheetChartExport::save(chart, data, ticks, window());
    if (!self)
        return;
    // Only a failure is shown; any other outcome leaves the panel as it is.
    if (outcome.failure) {
        m_exportError->setText(*outcome.failure);
        m_exportError->show();
    }
}
