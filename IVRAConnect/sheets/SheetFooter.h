// SheetFooter: the status line under the grid: the active cell's name, the text it shows and its
// note on the left; the engine's totals of a selection of several cells on the right.
#pragma once

#include <QWidget>
#include <optional>

class QLabel;
class OneLineLabel;
class SheetWorkbook;

class SheetFooter : public QWidget {
    Q_OBJECT

public:
    // The largest selection that gets totals.
    static constexpr qint64 totalsLimit = 20000;

    explicit SheetFooter(SheetWorkbook &model, QWidget *parent = nullptr);

    // "C7, 42 · Note: …": the name, the shown text ("empty" for none), the note when there is one.
    static QString cellText(SheetWorkbook &model);
    // The engine's words on the selection; none for a single cell, more than `totalsLimit`
    // cells, or no answer. Kept by the store until its version changes.
    static std::optional<QString> totalsText(SheetWorkbook &model);

    QString shownCell() const;
    QString shownTotals() const;

private:
    void refresh();

    SheetWorkbook &m_model;
    OneLineLabel *m_cell;
    QLabel *m_totals;
};
