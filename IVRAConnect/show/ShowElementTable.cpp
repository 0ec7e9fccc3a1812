// ShowElementPanel's table fields: the grid of cells, the row and column buttons, the font size
// and the header row, and the table edits they make.
#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "show/ShowControls.h"
#include "show/ShowEditor.h"
#include "show/ShowElementPanel.h"
#include "show/ShowRules.h"

namespace {

// The width is fixed, so a wide table scrolls instead of squeezing its cells: five columns take 5
// × 84 plus 4 gaps of 4, or 436.
constexpr int cellWidth = 84;
constexpr int cellGap = 4;

// The number of cells of each row.
QList<qsizetype> tableShape(const QList<QStringList> &rows)
{
    // Two rows of three cells give {3, 3}. Adding a column makes it {4, 4}, while changing a
    // cell's text leaves it as it was.
    QList<qsizetype> shape;
    shape.reserve(rows.size());
    for (const QStringList &row : rows)
        shape.append(row.size());
    return shape;
}

} // namespace

qsizetype ShowElementPanel::columns(const ShowElement &table)
{
    return table.rows.isEmpty() ? 1 : table.rows.first().size();
}

ShowElement ShowElementPanel::addRow(const ShowElement &table, qsizetype columns)
{
    ShowElement changed = table;
    // The sized list holds that many empty strings. For a table without rows columns() says 1, so
    // its first row has a single cell.
    changed.rows.append(QStringList(QList<QString>(columns)));
    return changed;
}

ShowElement ShowElementPanel::removeRow(const ShowElement &table)
{
    ShowElement changed = table;
    // An empty table comes back unchanged, as removeLast() needs an entry.
    if (!changed.rows.isEmpty())
        changed.rows.removeLast();
    return changed;
}

ShowElement ShowElementPanel::addColumn(const ShowElement &table)
{
    ShowElement changed = table;
    // Works on the rows there are: a table without rows stays without columns.
    for (QStringList &row : changed.rows)
        row.append(QString());
    return changed;
}

ShowElement ShowElementPanel::removeColumn(const ShowElement &table)
{
    ShowElement changed = table;
    // Rows shorten from their own ends, so lengths 3 and 2 become 2 and 1; an empty row is passed
    // over.
    for (QStringList &row : changed.rows)
        if (!row.isEmpty())
            row.removeLast();
    return changed;
}

std::optional<ShowElement> ShowElementPanel::setCell(const ShowElement &table, qsizetype row, qsizetype column,
                                                     const QString &text)
{
    // A cell's handler keeps the row and column from when the grid was built, and the table may
    // have shrunk since. The row is checked before its length is read.
    if (row < 0 || row >= table.rows.size() || column < 0 || column >= table.rows[row].size())
        return std::nullopt;
    ShowElement changed = table;
    changed.rows[row][column] = ShowRules::cut(text, ShowRules::cellCharacters);
    return changed;
}

void ShowElementPanel::buildTable(QVBoxLayout *column)
{
    auto *scroller = new QScrollArea(this);
    scroller->setObjectName(QStringLiteral("cells"));
    // The cells take the focus; the scroller follows it to the focused one.
    scroller->setFocusPolicy(Qt::NoFocus);
    scroller->setFrameShape(QFrame::NoFrame);
    // The cells' widget grows with the viewport, which gives the centring of the grid room to work
    // when the table is narrow.
    scroller->setWidgetResizable(true);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    m_cellsBox = new QWidget(scroller);
    m_cellsBox->setAutoFillBackground(false);
    m_cells = new QGridLayout(m_cellsBox);
    m_cells->setContentsMargins(0, 0, 0, 0);
    m_cells->setSpacing(cellGap);
    m_cells->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // setWidget() turns the widget's background filling on, so it has to be switched off again
    // after this call, not just before it.
    scroller->setWidget(m_cellsBox);
    // The cells lie on the inspector's plate.
    m_cellsBox->setAutoFillBackground(false);
    scroller->viewport()->setAutoFillBackground(false);
    column->addWidget(scroller);

    auto *actions = new QGridLayout;
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setHorizontalSpacing(6);
    actions->setVerticalSpacing(6);
    m_addRow = button(QStringLiteral("Add row"), QStringLiteral("addRow"), actions, 0, 0);
    m_removeRow = button(QStringLiteral("Remove last row"), QStringLiteral("removeRow"), actions, 0, 1);
    m_addColumn = button(QStringLiteral("Add column"), QStringLiteral("addColumn"), actions, 1, 0);
    m_removeColumn = button(QStringLiteral("Remove last column"), QStringLiteral("removeColumn"), actions, 1, 1);
    // The four edits return changed copies and touch nothing themselves; store() is what brings
    // the result to the editor.
    connect(m_addRow, &QPushButton::clicked, this, [this] { store(addRow(live(), columns(m_el))); });
    connect(m_removeRow, &QPushButton::clicked, this, [this] { store(removeRow(live())); });
    connect(m_addColumn, &QPushButton::clicked, this, [this] { store(addColumn(live())); });
    connect(m_removeColumn, &QPushButton::clicked, this, [this] { store(removeColumn(live())); });
    column->addLayout(actions);

    m_fontSize = new ShowNumberField(QStringLiteral("Font size"), m_el.fontSize, {8, 96}, [this](qint64 size) {
        ShowElement changed = live();
        changed.fontSize = size;
        store(changed);
    }, this);
    m_fontSize->setObjectName(QStringLiteral("fontSize"));
    column->addWidget(m_fontSize);
    m_header = new QCheckBox(QStringLiteral("First row is a header"), this);
    m_header->setObjectName(QStringLiteral("header"));
    connect(m_header, &QCheckBox::clicked, this, [this](bool on) {
        ShowElement changed = live();
        changed.header = on;
        store(changed);
    });
    column->addWidget(m_header);
}

void ShowElementPanel::buildCells()
{
    // Deleting a field also takes it out of the grid layout. This happens when the shape changes
    // and not on plain typing, so the field being typed in survives its own edit.
    for (const QList<QLineEdit *> &row : std::as_const(m_cellFields))
        for (QLineEdit *field : row)
            delete field;
    m_cellFields.clear();
    // Recorded from the same rows the grid is built from, so the next refreshTable() finds them
    // equal and does not build again.
    m_cellShape = tableShape(m_el.rows);
    for (qsizetype r = 0; r < m_el.rows.size(); ++r) {
        QList<QLineEdit *> row;
        for (qsizetype c = 0; c < m_el.rows[r].size(); ++c) {
            auto *field = new QLineEdit(m_cellsBox);
            field->setFixedWidth(cellWidth);
            // Spoken positions count from 1 and object names from 0: the first cell is "Row 1,
            // column 1" and "cell-0-0".
            field->setAccessibleName(QStringLiteral("Row %1, column %2").arg(r + 1).arg(c + 1));
            field->setObjectName(QStringLiteral("cell-%1-%2").arg(r).arg(c));
            // textEdited comes from typing but not from setText(), so the refresh does not feed
            // its own text back as an edit. The row and column are captured by value, since the
            // loop moves on.
            connect(field, &QLineEdit::textEdited, this, [this, r, c](const QString &text) {
                if (const std::optional<ShowElement> changed = setCell(live(), r, c, text))
                    store(*changed);
            });
            m_cells->addWidget(field, int(r), int(c));
            row.append(field);
        }
        m_cellFields.append(row);
    }
    // New cells take their place in the focus chain, row by row, before the buttons below them.
    QWidget *previous = m_cellsBox;
    for (const QList<QLineEdit *> &row : std::as_const(m_cellFields)) {
        for (QLineEdit *field : row) {
            // Puts the field right after `previous`, which must then advance, or the later cells
            // would end up in reverse order.
            setTabOrder(previous, field);
            previous = field;
        }
    }
}

void ShowElementPanel::refreshTable(const ShowElement &now)
{
    // Rebuilding comes first, so that the loop below runs over fields that match the element's
    // rows.
    if (tableShape(m_el.rows) != m_cellShape)
        buildCells();
    for (qsizetype r = 0; r < m_cellFields.size(); ++r) {
        for (qsizetype c = 0; c < m_cellFields[r].size(); ++c) {
            // The grid follows m_el while the text comes from the deck's present element, which
            // may have fewer cells; a missing one shows as empty.
            const QString text = r < now.rows.size() && c < now.rows[r].size() ? now.rows[r][c] : QString();
            QLineEdit *field = m_cellFields[r][c];
            // setText() moves the cursor to the end, so without this test typing in the middle of
            // a cell would throw the cursor off after each letter.
            if (field->text() != text)
                field->setText(text);
        }
    }
    const qsizetype wide = columns(m_el);
    m_addRow->setEnabled(m_el.rows.size() < ShowRules::tableRows);
    // At two rows the button still works and leaves one; at one row it is off, so the buttons
    // cannot empty the table. The columns follow the same rule, judged by the first row.
    m_removeRow->setEnabled(m_el.rows.size() >= 2);
    m_addColumn->setEnabled(wide < ShowRules::tableColumns);
    m_removeColumn->setEnabled(wide >= 2);
    m_fontSize->setValue(m_el.fontSize);
    m_header->setChecked(m_el.header);
}
