// ShowElementPanel: the inspector's controls for the selected element: those of its kind (text
// box, image, shape or table), then its position and size, stacking, duplication and deletion.
// It holds no copy of the deck: every change is a whole new element handed to the editor, and
// positions and sizes are fitted into the slide first.
#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <optional>

#include "show/ShowRecords.h"

class Hint;
class ProgressSpinner;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class RolePicker;
class ShowEditor;
class ShowNumberField;
class ShowPicker;
class ShowTextArea;

class ShowElementPanel : public QWidget {
    Q_OBJECT

public:
    enum class Kind { text, image, shape, table };

    // `el` is the selected element; the panel belongs to its id.
    ShowElementPanel(ShowEditor &editor, const ShowElement &el, QWidget *parent = nullptr);

    const ShowElement &el() const { return m_el; }
    // The element as the editor holds it now on the current slide; `el` when the slide has none
    // of its id.
    ShowElement live() const;

    // By `type`: "text", "image", "shape", and a table for anything else.
    static Kind kindOf(const ShowElement &element);
    static bool isLine(const ShowElement &element);

    // The table edits, each on a copy. The number of columns is that of the first row (1 for a
    // table without rows); a new row gets `columns` empty cells.
    static qsizetype columns(const ShowElement &table);
    static ShowElement addRow(const ShowElement &table, qsizetype columns);
    static ShowElement removeRow(const ShowElement &table);
    static ShowElement addColumn(const ShowElement &table);
    static ShowElement removeColumn(const ShowElement &table);
    // The cell with the first 500 characters of `text`; none when the table has no such cell.
    static std::optional<ShowElement> setCell(const ShowElement &table, qsizetype row, qsizetype column,
                                              const QString &text);

    // The editors that the canvas's request to edit the content focuses (null for other kinds).
    ShowTextArea *contentEditor() const;

private:
    void buildText(QVBoxLayout *column);
    void buildImage(QVBoxLayout *column);
    void buildShape(QVBoxLayout *column);
    void buildTable(QVBoxLayout *column);
    void buildCells();
    void buildCommon(QVBoxLayout *column);
    QPushButton *button(const QString &title, const QString &name, QGridLayout *grid, int row, int column);

    void refresh();
    void refreshText(const ShowElement &live);
    void refreshTable(const ShowElement &live);
    // Hands a changed element to the editor.
    void store(const ShowElement &element);
    // A moved or resized copy of `el`, fitted into the slide keeping "size" or "position".
    void place(const ShowElement &changed, const QString &keep);
    void focusContent();

    ShowEditor &m_editor;
    ShowElement m_el;
    const Kind m_kind;

    // text
    ShowTextArea *m_text = nullptr;
    Hint *m_emptyHint = nullptr;
    QList<QCheckBox *> m_marks;
    QCheckBox *m_bullet = nullptr;
    ShowNumberField *m_fontSize = nullptr;
    ShowPicker *m_font = nullptr;
    ShowPicker *m_align = nullptr;
    ShowPicker *m_valign = nullptr;
    RolePicker *m_color = nullptr;
    // image
    QPushButton *m_choose = nullptr;
    ProgressSpinner *m_uploading = nullptr;
    ShowTextArea *m_alt = nullptr;
    ShowPicker *m_fit = nullptr;
    // shape
    ShowPicker *m_shape = nullptr;
    RolePicker *m_fill = nullptr;
    RolePicker *m_stroke = nullptr;
    ShowNumberField *m_strokeWidth = nullptr;
    QCheckBox *m_flip = nullptr;
    // table
    QWidget *m_cellsBox = nullptr;
    QGridLayout *m_cells = nullptr;
    QList<QList<QLineEdit *>> m_cellFields;
    QList<qsizetype> m_cellShape;  // the cells per row that the grid was built for
    QPushButton *m_addRow = nullptr;
    QPushButton *m_removeRow = nullptr;
    QPushButton *m_addColumn = nullptr;
    QPushButton *m_removeColumn = nullptr;
    QCheckBox *m_header = nullptr;
    // common
    ShowNumberField *m_x = nullptr;
    ShowNumberField *m_y = nullptr;
    ShowNumberField *m_w = nullptr;
    ShowNumberField *m_h = nullptr;
    QPushButton *m_forward = nullptr;
    QPushButton *m_backward = nullptr;
    QPushButton *m_duplicate = nullptr;
    QPushButton *m_delete = nullptr;
    Hint *m_fullHint = nullptr;
};
