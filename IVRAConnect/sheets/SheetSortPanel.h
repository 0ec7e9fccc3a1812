// SheetSortPanel: sorts the rows of a range of the active sheet by up to five columns. It proposes
// the range and whether it starts with a header from the selection; the store does the sort.
#pragma once

#include <QList>
#include <QWidget>
#include <optional>

#include "sheets/SheetFormat.h"
#include "sheets/SheetLogic.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class ErrorText;
class SheetWorkbook;

class SheetSortPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr qsizetype keyLimit = 5;

    // `model` outlives the panel.
    explicit SheetSortPanel(SheetWorkbook &model, QWidget *parent = nullptr);

    // The range as typed, none when it does not read as one.
    std::optional<SheetRange> range() const;
    bool header() const;
    // The sort keys in priority order.
    const QList<SheetLogic::SortKey> &keys() const { return m_keys; }

    // A key on the range's first column, ascending; none beyond five.
    void addKey();
    void removeKey(qsizetype index);
    // Sorts by the keys whose column lies in the range.
    void sort();

private:
    void propose();
    QWidget *keyRow(qsizetype index, const std::optional<SheetRange> &range);
    // The key rows, the error line and the buttons, after the text or the keys changed.
    void refresh();

    SheetWorkbook &m_model;
    QList<SheetLogic::SortKey> m_keys;

    QLineEdit *m_text;
    QCheckBox *m_header;
    ErrorText *m_problem;
    QVBoxLayout *m_keyRows;
    QPushButton *m_add;
    QPushButton *m_sort;
};
