// SheetCellEditor: the one-line field laid over the cell being edited in the grid. It only
// mirrors the store's open edit; the keys that end the edit come out as commands for the grid.
#pragma once

#include <QLineEdit>

class SheetCellEditor : public QLineEdit {
    Q_OBJECT

public:
    // The keys that end an edit: Return (Shift: up), Tab, Shift+Tab and Escape.
    enum class Command { down, up, right, left, cancel };
    Q_ENUM(Command)

    explicit SheetCellEditor(QWidget *parent = nullptr);

    // The field's width over a cell: the cell's width, widened with a long text up to 480.
    static int widthFor(int cellWidth, qsizetype characters);

Q_SIGNALS:
    void command(SheetCellEditor::Command command);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
