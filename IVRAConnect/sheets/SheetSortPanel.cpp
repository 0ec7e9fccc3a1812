/*
 * Builds the sort form and keeps its keys in m_keys, the one list from which the key rows are
 * drawn. The range is not stored: it is parsed from the text field each time it is needed. Typing
 * a range or adding or removing a key ends in refresh, which throws the rows away and makes new
 * ones, while the boxes in a row write straight into m_keys. Sorting filters the keys by the range
 * and hands both to the store.
 */
#include "sheets/SheetSortPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "sheets/SheetCaption.h"
#include "sheets/SheetNames.h"
#include "sheets/SheetWorkbook.h"
#include "viewkit/ErrorText.h"

SheetSortPanel::SheetSortPanel(SheetWorkbook &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("sortPanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("range"));
    m_text->setFixedWidth(140);
    top->addWidget(SheetCaption::labeled(QStringLiteral("Range"), m_text, this), 0, Qt::AlignBottom);
    m_header = new QCheckBox(QStringLiteral("Data has a header row"), this);
    m_header->setObjectName(QStringLiteral("header"));
    top->addWidget(m_header, 0, Qt::AlignBottom);
    top->addStretch(1);
    column->addLayout(top);

    m_problem = new ErrorText(QStringLiteral("Write the range as A1:D20."), this);
    m_problem->setObjectName(QStringLiteral("problem"));
    column->addWidget(m_problem);
    m_keyRows = new QVBoxLayout;
    m_keyRows->setSpacing(8);
    column->addLayout(m_keyRows);

    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(8);
    m_add = new QPushButton(QStringLiteral("Add another sort column"), this);
    m_add->setObjectName(QStringLiteral("addKey"));
    m_add->setFlat(true);
    m_sort = new QPushButton(QStringLiteral("Sort"), this);
    m_sort->setObjectName(QStringLiteral("sort"));
    for (QPushButton *button : {m_add, m_sort}) {
        button->setAutoDefault(false);
        bottom->addWidget(button, 0, Qt::AlignVCenter);
    }
    bottom->addStretch(1);
    column->addLayout(bottom);
    column->addStretch(1);

    // Connected before propose runs, so that the proposed text already passes through refresh.
    connect(m_text, &QLineEdit::textChanged, this, &SheetSortPanel::refresh);
    connect(m_add, &QPushButton::clicked, this, &SheetSortPanel::addKey);
    connect(m_sort, &QPushButton::clicked, this, &SheetSortPanel::sort);
    propose();
}

// A single selected cell stands for the block of data around it, as the store finds it; a larger
// selection goes through usedSel instead. The one starting key is the first column of that range,
// ascending, and the header box follows the store's guess for the same range.
void SheetSortPanel::propose()
{
    const SheetRange selection = m_model.selection();
    const bool single = selection.r1 == selection.r2 && selection.c1 == selection.c2;
    const SheetRange range = single ? m_model.currentRegion(m_model.active()) : m_model.usedSel();
    m_keys = {SheetLogic::SortKey {range.c1, false}};
    m_header->setChecked(m_model.looksLikeHeader(range));
    // Setting the text draws the key rows.
    m_text->setText(range.text());
    // Called once more because textChanged stays silent when the text equals what the field
    // already holds.
    refresh();
}

std::optional<SheetRange> SheetSortPanel::range() const
{
    return SheetNames::parseRange(m_text->text());
}

bool SheetSortPanel::header() const
{
    return m_header->isChecked();
}

void SheetSortPanel::addKey()
{
    if (m_keys.size() >= keyLimit)
        return;
    // While the range does not read, the new key starts on column index 0. The same column may
    // appear in more than one key.
    const std::optional<SheetRange> read = range();
    m_keys.append(SheetLogic::SortKey {read ? read->c1 : 0, false});
    refresh();
}

// The last key cannot be removed, so the list is never empty once propose has filled it. An index
// outside the list is ignored.
void SheetSortPanel::removeKey(qsizetype index)
{
    if (m_keys.size() < 2 || index < 0 || index >= m_keys.size())
        return;
    m_keys.removeAt(index);
    refresh();
}

void SheetSortPanel::sort()
{
    const std::optional<SheetRange> read = range();
    if (!read)
        return;
    // Keys keep their order, and those outside the range stay in m_keys. With keys on B and F and
    // the range A1:D20, the store gets B alone; widening the range to A1:F20 brings F back.
    QList<SheetLogic::SortKey> kept;
    for (const SheetLogic::SortKey &key : std::as_const(m_keys))
        if (key.col >= read->c1 && key.col <= read->c2)
            kept.append(key);
    m_model.sortRange(*read, kept, header());
}

// The row is bound to its position in m_keys, not to a key, so it is valid only until a key is
// added or removed; refresh then rebuilds all rows.
QWidget *SheetSortPanel::keyRow(qsizetype index, const std::optional<SheetRange> &range)
{
    auto *row = new QWidget(this);
    row->setObjectName(QStringLiteral("key%1").arg(index));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    const SheetLogic::SortKey key = m_keys[index];

    auto *columns = new QComboBox(row);
    columns->setObjectName(QStringLiteral("column"));
    columns->setFixedWidth(130);
    // With an unreadable range the box has no entries, yet the key keeps its column and shows it
    // again once the range reads.
    if (range)
        for (qint64 col = range->c1; col <= range->c2; ++col)
            columns->addItem(QStringLiteral("Column ") + SheetNames::column(col), col);
    // A column outside the range shows no choice.
    columns->setCurrentIndex(columns->findData(key.col));
    const QString caption = index == 0 ? QStringLiteral("Sort by") : QStringLiteral("Then by");
    line->addWidget(SheetCaption::labeled(caption, columns, row), 0, Qt::AlignBottom);

    auto *order = new QComboBox(row);
    order->setObjectName(QStringLiteral("order"));
    order->setFixedWidth(180);
    order->addItems({QStringLiteral("A to Z, smallest first"), QStringLiteral("Z to A, largest first")});
    order->setCurrentIndex(key.desc ? 1 : 0);
    line->addWidget(SheetCaption::labeled(QStringLiteral("Order"), order, row), 0, Qt::AlignBottom);

    // The signal activated fires for the user's choice only, so setting the current index above
    // does not write back. No rebuild follows, which leaves the box alive while its own signal is
    // running.
    connect(columns, &QComboBox::activated, this, [this, index, columns](int chosen) {
        if (index < m_keys.size())
            m_keys[index].col = columns->itemData(chosen).toLongLong();
    });
    connect(order, &QComboBox::activated, this, [this, index](int chosen) {
        if (index < m_keys.size())
            m_keys[index].desc = chosen == 1;
    });
    // A lone key gets no remove button, in line with the limit in removeKey.
    if (m_keys.size() >= 2) {
        auto *remove = new QPushButton(QStringLiteral("Remove"), row);
        remove->setObjectName(QStringLiteral("remove"));
        remove->setFlat(true);
        remove->setAutoDefault(false);
        line->addWidget(remove, 0, Qt::AlignBottom);
        // Queued: the row holding the button is rebuilt by the removal.
        connect(remove, &QPushButton::clicked, this, [this, index] { removeKey(index); }, Qt::QueuedConnection);
    }
    line->addStretch(1);
    return row;
}

void SheetSortPanel::refresh()
{
    const std::optional<SheetRange> read = range();
    m_problem->setVisible(!read);
    m_sort->setEnabled(read.has_value());
    // The button disappears once the fifth key is there.
    m_add->setVisible(m_keys.size() < keyLimit);
    // Nothing of a row is on the stack here: its remove button calls back queued.
    while (QLayoutItem *item = m_keyRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (qsizetype i = 0; i < m_keys.size(); ++i)
        m_keyRows->addWidget(keyRow(i, read));
}
