// WorkbookEditor: the screen of one open workbook, a column of regions: the header with the name
// and save state, the panel buttons, the banners, the open panel, the formatting toolbar, the
// formula bar, the grid, the selection footer and the sheet tabs. It owns the open panel and the
// one-shot request to the grid, decides what each pop-up the grid asks for shows, and loads the
// workbook's charts when it is first shown.
#pragma once

#include <QWidget>
#include <functional>
#include <optional>

#include "sheets/SheetFloating.h"
#include "sheets/SheetGridRequest.h"
#include "sheets/SheetPanel.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class SheetBanners;
class SheetChartEditor;
class SheetChartStore;
class SheetGrid;
class SheetPanelView;
class SheetTabs;
class SheetToolbar;
class SheetWorkbook;
class WorkbookHeader;

class WorkbookEditor : public QWidget {
    Q_OBJECT

public:
    // `model` and `charts` (the same workbook's charts) outlive the editor.
    WorkbookEditor(SheetWorkbook &model, SheetChartStore &charts, QWidget *parent = nullptr);
    // With a chart store of its own.
    explicit WorkbookEditor(SheetWorkbook &model, QWidget *parent = nullptr);

    SheetWorkbook &model() const { return m_model; }
    SheetChartStore &charts() const { return m_charts; }
    WorkbookHeader *header() const { return m_header; }
    SheetTabs *tabs() const { return m_tabs; }
    SheetToolbar *toolbar() const { return m_toolbar; }

    // The open panel; at most one is open.
    const std::optional<SheetPanel> &panel() const { return m_panel; }
    void setPanel(const std::optional<SheetPanel> &panel);
    // The host of the open panel, null while none is open.
    SheetPanelView *panelView() const { return m_panelView; }
    // A panel button: opens its panel, or closes it when it is the open one.
    void togglePanel(SheetPanel panel);

    // The naming row of the sheet tabs ("add" or "rename"), none while closed.
    const std::optional<QString> &naming() const { return m_naming; }
    void setNaming(const std::optional<QString> &naming);

    // The request waiting for the grid; the grid clears it once served.
    const std::optional<SheetGridRequest> &request() const { return m_request; }
    void requestGrid(SheetGridRequest request);
    void clearRequest();

    // What the grid's pop-up request shows: the content to show next to the cell, or none. A
    // `panel` request opens that panel instead (closes the open one for an unknown name). A
    // filter request shows the column's filter menu only while the active sheet has a filter.
    QWidget *floating(const SheetFloating &floating, std::function<void()> close);

    // The grid's place in the work area, at least 320 high.
    SheetGrid *grid() const { return m_grid; }

Q_SIGNALS:
    void back();
    void panelChanged();
    void requestChanged();

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *panelButtons();
    QWidget *workArea();
    // Shows the chart editor while a chart of the active sheet is selected, fresh for each chart.
    void showChartEditor();
    void showPanel();
    void showAccess();

    SheetWorkbook &m_model;
    SheetChartStore &m_charts;
    bool m_chartsLoaded = false;
    std::optional<SheetPanel> m_panel;
    std::optional<QString> m_naming;
    std::optional<SheetGridRequest> m_request;

    WorkbookHeader *m_header;
    QHBoxLayout *m_buttons = nullptr;
    QList<std::pair<SheetPanel, QPushButton *>> m_panelButtons;
    SheetBanners *m_banners;
    QWidget *m_panelArea = nullptr;
    QLabel *m_panelTitle = nullptr;
    SheetPanelView *m_panelView = nullptr;
    QVBoxLayout *m_toolbarPlace = nullptr;
    SheetGrid *m_grid = nullptr;
    QHBoxLayout *m_workRow = nullptr;
    SheetChartEditor *m_chartEditor = nullptr;
    SheetTabs *m_tabs = nullptr;
    SheetToolbar *m_toolbar = nullptr;
};
