// SheetFormulaBar: the row above the grid with the name of the selection and the field that
// shows and edits the active cell's input, sharing the store's one open edit with the in-cell
// editor, and the function suggestions under the field.
#pragma once

#include <QWidget>

#include "sheets/SheetGridRequest.h"

class QLabel;
class QLineEdit;
class SheetSuggestionRow;
class SheetWorkbook;

class SheetFormulaBar : public QWidget {
    Q_OBJECT

public:
    explicit SheetFormulaBar(SheetWorkbook &model, QWidget *parent = nullptr);

    QLabel *nameBox() const { return m_nameBox; }
    QLineEdit *field() const { return m_field; }
    SheetSuggestionRow *suggestions() const { return m_suggestions; }

Q_SIGNALS:
    // The field gave up the keyboard after Return or Escape: the grid takes it (`focus`).
    void gridRequested(SheetGridRequest request);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void typed(const QString &text);
    void focused();
    void unfocused();
    void submitted();
    void escaped();
    // Leaves the field and hands the keyboard to the grid.
    void toGrid();

    SheetWorkbook &m_model;
    QLabel *m_nameBox;
    QLineEdit *m_field;
    SheetSuggestionRow *m_suggestions;
};
