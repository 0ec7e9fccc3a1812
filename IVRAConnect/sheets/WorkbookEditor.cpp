/*
 * Stacks the parts of the workbook editor in one column and connects them around a shared workbook
 * model and chart store. The panel state goes through setPanel, which stores it, lets showPanel
 * bring the buttons and panel area into line, and then announces it. Requests to the grid from the
 * toolbar and formula bar pass through requestGrid, while the grid calls back into floating for
 * the content it wants to show. Model and store signals refresh the access-dependent widgets and
 * the chart editor beside the grid. The charts are loaded when the editor is first shown.
 */
#include "sheets/WorkbookEditor.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "sheets/SheetBanners.h"
#include "sheets/SheetChartEditor.h"
#include "sheets/SheetChartLayer.h"
#include "sheets/SheetChartStore.h"
#include "sheets/SheetFilterMenu.h"
#include "sheets/SheetFooter.h"
#include "sheets/SheetFormulaBar.h"
#include "sheets/SheetGrid.h"
#include "viewkit/GroupBox.h"
#include "sheets/SheetPanelView.h"
#include "sheets/SheetPopups.h"
#include "sheets/SheetTabs.h"
#include "sheets/SheetToolbar.h"
#include "sheets/SheetWorkbook.h"
#include "sheets/WorkbookHeader.h"
#include "viewkit/Shade.h"

namespace {

// Whether the panel has a button for this access.
bool hasButton(SheetPanel panel, const QString &access)
{
    // Sharing is for the owner and sorting for everyone but viewers. Replace has no button for
    // anyone; it opens through setPanel and appears under the find title.
    switch (panel) {
    case SheetPanel::share:
        return access == QLatin1StringView("owner");
    case SheetPanel::replace:
        return false;
    case SheetPanel::sort:
        return access != QLatin1StringView("view");
    default:
        return true;
    }
}

} // namespace

WorkbookEditor::WorkbookEditor(SheetWorkbook &model, QWidget *parent)
    : WorkbookEditor(model, *new SheetChartStore(model), parent)
{
    // The store created for the delegated constructor is handed to this widget, so Qt deletes it
    // with the editor. A store passed in to the other constructor keeps whatever owner it had.
    m_charts.setParent(this);
}

// Construction order matters at the end: showAccess needs the panel buttons and the toolbar, and
// showPanel needs the panel area, so both run after all of these exist.
WorkbookEditor::WorkbookEditor(SheetWorkbook &model, SheetChartStore &charts, QWidget *parent)
    : QWidget(parent), m_model(model), m_charts(charts)
{
    setObjectName(QStringLiteral("workbookEditor"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    m_header = new WorkbookHeader(m_model, this);
    connect(m_header, &WorkbookHeader::back, this, &WorkbookEditor::back);
    column->addWidget(m_header);
    column->addWidget(panelButtons());
    m_banners = new SheetBanners(m_model, this);
    m_banners->setCharts(&m_charts);
    column->addWidget(m_banners);

    m_panelArea = new GroupBox(QString(), 0, 4, this);
    m_panelArea->setObjectName(QStringLiteral("panelArea"));
    m_panelArea->setMaximumHeight(340);
    m_panelTitle = static_cast<GroupBox *>(m_panelArea)->title();
    column->addWidget(m_panelArea);

    // The formatting toolbar, for everyone but viewers.
    m_toolbarPlace = new QVBoxLayout;
    m_toolbarPlace->setContentsMargins(0, 0, 0, 0);
    m_toolbar = new SheetToolbar(m_model, this);
    m_toolbar->setCharts(&m_charts);
    connect(m_toolbar, &SheetToolbar::panelRequested, this, [this](SheetPanel panel) { setPanel(panel); });
    connect(m_toolbar, &SheetToolbar::gridRequested, this, &WorkbookEditor::requestGrid);
    m_toolbarPlace->addWidget(m_toolbar);
    column->addLayout(m_toolbarPlace);
    auto *formulaBar = new SheetFormulaBar(m_model, this);
    connect(formulaBar, &SheetFormulaBar::gridRequested, this, &WorkbookEditor::requestGrid);
    column->addWidget(formulaBar);
    // The work area alone has a stretch factor, so it takes the spare height of the window.
    column->addWidget(workArea(), 1);
    column->addWidget(new SheetFooter(m_model, this));
    m_tabs = new SheetTabs(m_model, this);
    // The tabs hold the naming state; m_naming is a copy refreshed here, also when the change
    // began in setNaming.
    connect(m_tabs, &SheetTabs::namingChanged, this, [this](const std::optional<QString> &naming) {
        m_naming = naming;
        m_banners->setNaming(naming.has_value());
    });
    column->addWidget(m_tabs);

    connect(&m_model, &SheetWorkbook::metaChanged, this, &WorkbookEditor::showAccess);
    showAccess();
    showPanel();
}

QWidget *WorkbookEditor::panelButtons()
{
    auto *row = new QWidget(this);
    row->setObjectName(QStringLiteral("panelButtons"));
    m_buttons = new QHBoxLayout(row);
    m_buttons->setContentsMargins(0, 0, 0, 0);
    m_buttons->setSpacing(6);
    for (SheetPanel panel : SheetPanels::all()) {
        if (panel == SheetPanel::replace)
            continue;
        auto *button = new QPushButton(SheetPanels::title(panel), row);
        button->setObjectName(QStringLiteral("panel-") + SheetPanels::raw(panel));
        button->setCheckable(true);
        // The check state follows `panel`, not the click.
        connect(button, &QPushButton::clicked, this, [this, button, panel] {
            // A checkable button flips itself before `clicked` arrives, so the flip is taken back
            // first. With the panel closed, a click checks the button, this line unchecks it, and
            // togglePanel checks it again through showPanel.
            button->setChecked(m_panel == panel);
            togglePanel(panel);
        });
        m_buttons->addWidget(button);
        m_panelButtons.append({panel, button});
    }
    m_buttons->addStretch(1);
    return row;
}

// Builds the row of grid and chart editor. The row must be stored in m_workRow before
// showChartEditor runs, since that method appends the editor to it.
QWidget *WorkbookEditor::workArea()
{
    auto *area = new QWidget(this);
    auto *row = new QHBoxLayout(area);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_grid = new SheetGrid(m_model, area);
    m_grid->setObjectName(QStringLiteral("grid"));
    m_grid->setMinimumHeight(320);
    m_grid->setMakeFloating([this](const SheetFloating &floating, std::function<void()> close) {
        return this->floating(floating, std::move(close));
    });
    m_grid->chartLayer()->setStore(&m_charts);
    row->addWidget(m_grid, 1);
    m_workRow = row;
    for (const auto changed : {&SheetChartStore::selectedIdChanged, &SheetChartStore::listChanged})
        connect(&m_charts, changed, this, &WorkbookEditor::showChartEditor);
    for (const auto changed : {&SheetWorkbook::activeIdChanged, &SheetWorkbook::metaChanged})
        connect(&m_model, changed, this, &WorkbookEditor::showChartEditor);
    // New cell values change what the open chart editor shows.
    connect(&m_model, &SheetWorkbook::versionChanged, this, [this] {
        if (m_chartEditor)
            m_chartEditor->setData(m_charts.data(m_chartEditor->chart()));
    });
    showChartEditor();
    return area;
}

// Brings the chart editor in line with the selected chart, the active sheet and the user's access.
// It runs on every signal that can change one of these, so it must be cheap and harmless when
// nothing relevant changed.
void WorkbookEditor::showChartEditor()
{
    const SheetChart *chart = nullptr;
    if (const std::optional<QString> &selected = m_charts.selectedId()) {
        // A selected chart counts only while its own sheet is active; on another sheet the editor
        // closes although the selection remains.
        for (const SheetChart &candidate : m_charts.list())
            if (candidate.id == *selected && candidate.sheetId == m_model.sheet().id) {
                chart = &candidate;
                break;
            }
    }
    const bool canEdit = !m_model.isViewer();
    // The same chart with the same right to edit keeps its editor, so unrelated metadata changes
    // do not rebuild it under the user's hands.
    if (m_chartEditor && chart && m_chartEditor->chart().id == chart->id && m_chartEditor->canEdit() == canEdit)
        return;
    if (m_chartEditor) {
        // The old editor may be the sender of the change that replaces it.
        m_chartEditor->hide();
        m_chartEditor->deleteLater();
        // Cleared at once, because deletion waits for the event loop and a versionChanged arriving
        // before then must not reach the old editor.
        m_chartEditor = nullptr;
    }
    if (!chart)
        return;
    m_chartEditor = new SheetChartEditor(m_charts, *chart, canEdit, m_charts.data(*chart), sheetChartTicks(m_model), this);
    m_chartEditor->setObjectName(QStringLiteral("chartEditor"));
    m_workRow->addWidget(m_chartEditor);
}

// The single way to change m_panel. The early return keeps panelChanged from firing without a
// change, and m_panel is set first because showPanel reads it.
void WorkbookEditor::setPanel(const std::optional<SheetPanel> &panel)
{
    if (m_panel == panel)
        return;
    m_panel = panel;
    showPanel();
    Q_EMIT panelChanged();
}

void WorkbookEditor::togglePanel(SheetPanel panel)
{
    // With find open, asking for find closes it and asking for sort switches to sort. With replace
    // open, the find button switches to find, as the two are separate values.
    setPanel(m_panel == panel ? std::nullopt : std::optional<SheetPanel>(panel));
}

void WorkbookEditor::setNaming(const std::optional<QString> &naming)
{
    // The tabs own the row and report it back through namingChanged.
    m_tabs->setNaming(naming);
}

void WorkbookEditor::requestGrid(SheetGridRequest request)
{
    m_request = request;
    Q_EMIT requestChanged();
    // The request is stored and announced before the grid serves it, so listeners to
    // requestChanged can already read it.
    m_grid->serve(request);
    // Served once; cleared a turn of the event loop later, never while it is being served.
    QMetaObject::invokeMethod(this, &WorkbookEditor::clearRequest, Qt::QueuedConnection);
}

void WorkbookEditor::clearRequest()
{
    // Two requests in one turn of the event loop queue two clears; the first empties m_request and
    // the second ends here without a needless signal.
    if (!m_request)
        return;
    m_request.reset();
    Q_EMIT requestChanged();
}

// Makes the content for something the grid wants to float, or returns null when there is nothing
// to float. A panel request opens the panel in the editor instead and leaves `close` unused.
QWidget *WorkbookEditor::floating(const SheetFloating &floating, std::function<void()> close)
{
    if (const auto *panel = std::get_if<SheetFloating::Panel>(&floating.request)) {
        setPanel(SheetPanels::fromRaw(panel->name));
        return nullptr;
    }
    if (const auto *filter = std::get_if<SheetFloating::Filter>(&floating.request)) {
        // The filter is read afresh from the model, as it may have been removed; then there is no
        // menu to show.
        const std::optional<SheetFilter> current = m_model.sheet().filter;
        return current ? new SheetFilterMenu(m_model, *current, filter->col, std::move(close)) : nullptr;
    }
    return SheetPopups::content(m_model, floating, std::move(close));
}

// Makes buttons, title and panel view follow m_panel, and can be called repeatedly: a view that
// already shows the right panel is kept with its state.
void WorkbookEditor::showPanel()
{
    for (const auto &[panel, button] : std::as_const(m_panelButtons)) {
        const bool open = m_panel == panel;
        button->setChecked(open);
        button->setAccessibleDescription(open ? QStringLiteral("selected") : QString());
        // The open panel's button is tinted with the accent colour.
        QPalette colors = palette();
        if (open) {
            colors.setColor(QPalette::Button, colors.color(QPalette::Highlight));
            colors.setColor(QPalette::ButtonText, colors.color(QPalette::HighlightedText));
        }
        button->setPalette(colors);
    }
    m_panelArea->setVisible(m_panel.has_value());
    if (m_panel)
        m_panelTitle->setText(SheetPanels::title(*m_panel == SheetPanel::replace ? SheetPanel::find : *m_panel));
    // Another case is another panel, built afresh; closing drops it with its state.
    if (m_panelView && (!m_panel || m_panelView->panel() != *m_panel)) {
        m_panelView->hide();
        m_panelView->deleteLater();
        m_panelView = nullptr;
    }
    // After a switch from find to sort the block above has dropped the old view, so this one
    // builds the new; after closing, m_panel is empty and nothing is built.
    if (m_panel && !m_panelView) {
        m_panelView = new SheetPanelView(*m_panel, m_model, m_panelArea);
        static_cast<GroupBox *>(m_panelArea)->content()->addWidget(m_panelView);
    }
}

// Runs at construction and on each metaChanged, so a change of access shows or hides the buttons
// and toolbar while the editor is open.
void WorkbookEditor::showAccess()
{
    const QString &access = m_model.meta().access;
    for (const auto &[panel, button] : std::as_const(m_panelButtons))
        button->setVisible(hasButton(panel, access));
    m_toolbar->setVisible(!m_model.isViewer());
}

void WorkbookEditor::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_chartsLoaded)
        return;
    // Set before loading starts, so hiding and showing the editor again does not begin a second
    // load, even while the first is still running.
    m_chartsLoaded = true;
    // Started and left running; a failure shows in the chart error banner.
    QCoro::Task<> loading = m_charts.load();
    Q_UNUSED(loading);
}

void WorkbookEditor::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Other change events end with the base class; only a palette change calls for a refresh of
    // the shades.
    if (Shade::isPaletteChange(event))
        Shade::refresh(this);
}
