// SheetGrid: the spreadsheet grid of an open workbook, one scroll area that paints the visible
// part of a 10,000-row, 200-column sheet straight onto its viewport in view space (the headers,
// then the sheet), with frozen panes pinned to the top-left corner. It follows every change of
// the store, scrolls the active cell into view, serves the editor's one-shot requests, shows the
// grid's pop-ups and keeps the store's `visible` in step with its window.
#pragma once

#include <QAbstractScrollArea>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <optional>

#include "sheets/SheetCellEditor.h"
#include "sheets/SheetFloating.h"
#include "sheets/SheetGridColors.h"
#include "sheets/SheetGridDrag.h"
#include "sheets/SheetGridLayout.h"
#include "sheets/SheetGridRequest.h"
#include "sheets/SheetMenus.h"
#include "sheets/SheetTextCache.h"
#include "sheets/SheetViewBlocks.h"
#include "sheets/SheetWorkbook.h"

class QFrame;
class SheetChartLayer;

class SheetGrid : public QAbstractScrollArea {
    Q_OBJECT

public:
    // Builds a pop-up's content for a request; `close` closes the pop-up and gives the keyboard
    // back to the grid. Null: nothing to show.
    using MakeFloating = std::function<QWidget *(const SheetFloating &floating, std::function<void()> close)>;

    // Installs the store's text measurer, then lays out the active sheet and shows its top-left
    // corner.
    SheetGrid(SheetWorkbook &model, QWidget *parent = nullptr);

    void setMakeFloating(MakeFloating make) { m_makeFloating = std::move(make); }
    // Serves one request of the editor: the active cell's note or list pop-up, or the keyboard focus.
    void serve(SheetGridRequest request);
    // Shows the pop-up for a request next to its cell, closing the one shown before.
    void showFloating(const SheetFloating &floating);
    QWidget *floatingWidget() const { return m_popup; }

    // ---- Geometry, in view space (the viewport's coordinates plus the visible origin) ----
    QRect visibleRect() const;
    QRect cellRect(qint64 row, qint64 col, const std::optional<SheetRange> &merge = std::nullopt) const;
    SheetHit locate(QPoint viewPoint) const;
    const SheetGridLayout &gridLayout() const { return m_layout; }

    // Lays out again when the sheet's shape changed, drops the cached cell views when the
    // workbook or its rules changed, and redraws.
    void refresh();
    // Scrolls so that the active cell (its merge) is visible.
    void reveal();

    // The drag in progress; the mouse sets it, the layout and the painter show it.
    const std::optional<SheetGridDrag> &drag() const { return m_drag; }
    void setDrag(const std::optional<SheetGridDrag> &drag);

    SheetViewBlocks &blocks() { return m_blocks; }
    SheetCellEditor *cellEditor() const { return m_editor; }
    // The charts of the active sheet, over the cells and under the cell editor.
    SheetChartLayer *chartLayer() const { return m_chartLayer; }

    // ---- Keyboard (SheetGridKeys.cpp) ----
    // Runs the Ctrl shortcut of a lower-case key; false when the key is not one (or not for a viewer).
    bool shortcut(const QString &key, bool shift);
    // The edit actions: the selection as tab-separated text on the clipboard, and back.
    void copy();
    void cut();
    void paste();
    void selectAll();
    void undo();
    void redo();
    // "B3, 42", "A1, empty", with ", note: …" when the cell has one.
    QString accessibleValue();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // ---- The in-cell editor (SheetGridEdit.cpp) ----
    // Shows the field over the cell of an open edit in the grid, else hides it.
    void placeEditor();
    void editorTyped(const QString &text);
    void editorCommand(SheetCellEditor::Command command);
    // ---- Keyboard (SheetGridKeys.cpp) ----
    // The keys of the table: movement, Escape and the menu key; false for the others.
    bool navigate(QKeyEvent *event);
    // Keys without Ctrl: starting an edit, the note, clearing.
    bool editKey(QKeyEvent *event);
    void move(qint64 dr, qint64 dc, bool extend);
    void goTo(SheetPos target, bool extend);

    // ---- Mouse (SheetGridMouse.cpp) ----
    struct Edge {
        SheetWorkbook::Axis axis;
        qint64 index;
    };
    void press(QPoint point, Qt::KeyboardModifiers mods, bool twice);
    // The cell part of a press: fill handle, filter and list buttons, edit, select.
    void pressCell(QPoint point, qint64 row, qint64 col, bool shift, bool twice);
    void rightPress(QPoint point);
    // The header edge within 4 points of the point, none for a viewer.
    std::optional<Edge> headerEdge(QPoint point) const;
    // Shows the hidden lines left of (above) a header clicked near its edge; false when none.
    bool unhide(QPoint point, const SheetHit &hit);
    void dragTo(QPoint point);
    // Shows the context menu of `m_menuKind` at a point of view space; back to "cell" after.
    void contextMenu(QPoint point);
    void commitOpenEdit();

    // Every change of the store: refresh, scroll to a new active cell or sheet, take the focus.
    void follow();
    // Shows the active cell when it or the sheet changed: another sheet from its top-left corner.
    void scrollForActive();
    void takeFreeFocus();
    void scrolled();
    // Frames the chart layer over the visible cell area, scrolled with the cells.
    void placeCharts();
    // Fetches one block of the viewport ahead in the direction of the last scroll, between
    // frames, so that the frame that reaches it does not wait for the engine.
    void prefetch();
    void updateRanges();
    void scrollTo(QPoint origin);
    bool toolTip(QEvent *event);
    QRect anchorOf(const SheetFloating &floating) const;
    // Closes the pop-up when it still shows the content of that number.
    bool closeFloating(quint64 number);

    SheetWorkbook &m_model;
    SheetCellEditor *m_editor = nullptr;
    SheetChartLayer *m_chartLayer = nullptr;
    MakeFloating m_makeFloating;
    SheetGridLayout m_layout;
    SheetViewBlocks m_blocks;
    SheetTextCache m_texts;
    SheetGridColors m_colors;
    std::optional<SheetGridDrag> m_drag;
    QPointer<QFrame> m_popup;
    quint64 m_floatings = 0;  // contents made so far
    quint64 m_floating = 0;   // the number of the content shown
    // The active cell and sheet the grid last scrolled for.
    std::optional<SheetPos> m_lastActive;
    std::optional<QString> m_lastSheet;
    bool m_shown = false;
    QPoint m_heading;  // the direction of the last scroll, -1, 0 or 1 on each axis
    std::optional<QPoint> m_preparedAhead;  // the origin of the area whose texts were laid out last
    QTimer m_prefetch;
    SheetMenus::Kind m_menuKind = SheetMenus::Kind::cell;
};
