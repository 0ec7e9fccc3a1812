/*
 * Edits one column's filter as a draft held in memory and hands the workbook a criterion only on
 * apply. The constructor reads the draft from the given filter, builds the rows of controls, then
 * fetches the column's values and fills the list. From then on the controls change the draft, and
 * the checkboxes are set from the draft's hidden values, so the draft, not the widgets, decides
 * what is written. Apply, Clear filter and the sort buttons call the workbook and then the close
 * callback; Cancel calls the callback alone, which drops the draft.
 */
#include "sheets/SheetFilterMenu.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

#include "sheets/SheetCaption.h"
#include "sheets/SheetConditions.h"
#include "sheets/SheetNames.h"
#include "sheets/SheetWorkbook.h"
#include "viewkit/Buttons.h"
#include "viewkit/Theme.h"

namespace {

// listValues derives the room for a label from this width too.
constexpr int menuWidth = 260;
constexpr int listHeight = 180;
// Caps the checkboxes built at one time. Values past it are reached by narrowing the search.
constexpr qsizetype listLimit = 500;
// The operators a filter offers: the table's rows before the range-wide ones.
constexpr qsizetype filterOperators = 14;

QHBoxLayout *plainRow(QWidget *row)
{
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    return line;
}

QPushButton *plainButton(const QString &title, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setAutoDefault(false);
    return button;
}

QLineEdit *field(const QString &placeholder, QWidget *parent)
{
    auto *made = new QLineEdit(parent);
    made->setPlaceholderText(placeholder);
    made->setAccessibleName(placeholder);
    return made;
}

} // namespace

// Criteria are keyed by the column number as decimal text, so column 3 is looked up under "3". A
// missing operand becomes an empty string here, and criterion() turns it back into a missing one.
SheetFilterMenu::Draft SheetFilterMenu::draftOf(const SheetFilter &filter, qint64 col)
{
    Draft draft;
    const auto found = filter.criteria.constFind(QString::number(col));
    if (found == filter.criteria.constEnd())
        return draft;
    if (found->hidden)
        draft.hidden = QSet<QString>(found->hidden->begin(), found->hidden->end());
    if (const std::optional<SheetConditionSpec> &condition = found->condition) {
        draft.op = condition->op;
        draft.a = condition->a.value_or(QString());
        draft.b = condition->b.value_or(QString());
    }
    return draft;
}

std::optional<SheetCriterion> SheetFilterMenu::criterion(const Draft &draft)
{
    SheetCriterion made;
    if (!draft.hidden.isEmpty()) {
        QStringList hidden(draft.hidden.begin(), draft.hidden.end());
        // A QSet has no fixed order; sorting makes equal drafts write equal lists.
        hidden.sort();
        made.hidden = hidden;
    }
    if (!draft.op.isEmpty()) {
        // An untouched field is written as no operand: a = "5" with b empty gives a condition with
        // "5" and no second operand.
        const auto operand = [](const QString &text) { return text.isEmpty() ? std::nullopt : std::optional(text); };
        made.condition = SheetConditionSpec {draft.op, operand(draft.a), operand(draft.b)};
    }
    if (!made.hidden && !made.condition)
        return std::nullopt;
    return made;
}

QStringList SheetFilterMenu::listed(const QStringList &values, const QString &search)
{
    const QString wanted = search.toLower();
    QStringList shown;
    for (const QString &value : values) {
        // Tested before the value is looked at, so the scan ends once 500 are found. An empty
        // search is contained in every string and lists the first 500 values.
        if (shown.size() == listLimit)
            break;
        if (value.toLower().contains(wanted))
            shown.append(value);
    }
    return shown;
}

// Takes the leading rows of the label table, which must hold at least filterOperators rows. A row
// inserted among them pushes the last one out of the menu unless that count grows too.
QStringList SheetFilterMenu::operators()
{
    QStringList keys;
    for (const auto &[key, label] : SheetConditions::labels().first(filterOperators))
        keys.append(key);
    return keys;
}

SheetFilterMenu::SheetFilterMenu(SheetWorkbook &model, const SheetFilter &filter, qint64 col,
                                 std::function<void()> close, QWidget *parent)
    : QWidget(parent), m_model(&model), m_filter(filter), m_col(col), m_close(std::move(close)),
      m_draft(draftOf(filter, col))
{
    setObjectName(QStringLiteral("filterMenu"));
    setFixedWidth(menuWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto *title = new QLabel(QStringLiteral("Column ") + SheetNames::column(col), this);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(Theme::font(Theme::TextStyle::headline));
    column->addWidget(title);
    column->addWidget(sortRow());
    column->addWidget(conditionPart());
    column->addWidget(valuesPart());
    column->addWidget(buttonRow());

    // The order matters: listValues needs m_values and the scroll area built by valuesPart, and
    // showOperands needs the fields built by conditionPart.
    m_values = model.logic().filterValues(model.sheet().id, m_filter, m_col);
    listValues();
    showOperands();
}

QWidget *SheetFilterMenu::sortRow()
{
    auto *row = new QWidget(this);
    auto *line = plainRow(row);
    auto *up = plainButton(QStringLiteral("Sort A to Z"), row);
    auto *down = plainButton(QStringLiteral("Sort Z to A"), row);
    line->addWidget(up);
    line->addWidget(down);
    line->addStretch(1);
    // Lambdas fix the direction. Connected directly, sort would receive the button's checked state
    // as its argument.
    connect(up, &QPushButton::clicked, this, [this] { sort(false); });
    connect(down, &QPushButton::clicked, this, [this] { sort(true); });
    return row;
}

QWidget *SheetFilterMenu::conditionPart()
{
    auto *part = new QWidget(this);
    auto *column = new QVBoxLayout(part);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_op = new QComboBox(part);
    m_op->setObjectName(QStringLiteral("op"));
    m_op->setAccessibleName(QStringLiteral("Filter by condition"));
    m_op->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_op->addItem(QStringLiteral("None"), QString());
    for (const QString &key : operators())
        m_op->addItem(SheetConditions::label(key), key);
    // A condition written elsewhere with another operator still shows, and is kept.
    if (m_op->findData(m_draft.op) < 0)
        m_op->addItem(SheetConditions::label(m_draft.op), m_draft.op);
    // Finds an entry in each case: an empty operator matches "None", and one outside the offered
    // list was appended just above. It runs before the signal is connected, because setOp would
    // reach showOperands while m_operands is still null.
    m_op->setCurrentIndex(m_op->findData(m_draft.op));
    auto *picker = SheetCaption::labeled(QStringLiteral("Filter by condition"), m_op, part);
    // With an alignment set, a layout keeps a widget at its size hint; clearing it lets the combo
    // box fill the width.
    picker->layout()->setAlignment(m_op, {});
    column->addWidget(picker);

    m_operands = new QWidget(part);
    auto *line = plainRow(m_operands);
    m_a = field(QStringLiteral("Value"), m_operands);
    m_a->setObjectName(QStringLiteral("a"));
    m_a->setText(m_draft.a);
    m_b = field(QStringLiteral("And"), m_operands);
    m_b->setObjectName(QStringLiteral("b"));
    m_b->setText(m_draft.b);
    line->addWidget(m_a, 1, Qt::AlignVCenter);
    line->addWidget(m_b, 1, Qt::AlignVCenter);
    column->addWidget(m_operands);

    connect(m_op, &QComboBox::currentIndexChanged, this, [this] { setOp(m_op->currentData().toString()); });
    // textEdited fires for the user's typing only, so setText does not write back into the draft.
    connect(m_a, &QLineEdit::textEdited, this, [this](const QString &text) { m_draft.a = text; });
    connect(m_b, &QLineEdit::textEdited, this, [this](const QString &text) { m_draft.b = text; });
    return part;
}

QWidget *SheetFilterMenu::valuesPart()
{
    auto *part = new QWidget(this);
    auto *column = new QVBoxLayout(part);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(new SheetCaption(QStringLiteral("Filter by values"), part));
    auto *search = field(QStringLiteral("Search"), part);
    search->setObjectName(QStringLiteral("search"));
    search->setClearButtonEnabled(true);
    column->addWidget(search);

    auto *links = new QWidget(part);
    auto *line = plainRow(links);
    line->setSpacing(12);
    auto *all = new LinkButton(QStringLiteral("Select all"), links);
    auto *none = new LinkButton(QStringLiteral("Clear"), links);
    line->addWidget(all);
    line->addWidget(none);
    line->addStretch(1);
    column->addWidget(links);

    m_list = new QScrollArea(part);
    m_list->setObjectName(QStringLiteral("values"));
    m_list->setAccessibleName(QStringLiteral("Values"));
    m_list->setFixedHeight(listHeight);
    m_list->setWidgetResizable(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Kept on so that the width listValues subtracts for the bar is right for short lists as well.
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A list box: the values lie on the base colour, whatever they are.
    m_list->viewport()->setBackgroundRole(QPalette::Base);
    auto *content = new QWidget(m_list);
    content->setBackgroundRole(QPalette::Base);
    content->setAutoFillBackground(true);
    m_listColumn = new QVBoxLayout(content);
    m_listColumn->setContentsMargins(6, 4, 6, 4);
    m_listColumn->setSpacing(2);
    m_list->setWidget(content);
    column->addWidget(m_list);

    connect(search, &QLineEdit::textChanged, this, &SheetFilterMenu::setSearch);
    connect(all, &QPushButton::clicked, this, &SheetFilterMenu::selectAll);
    connect(none, &QPushButton::clicked, this, &SheetFilterMenu::clearValues);
    return part;
}

QWidget *SheetFilterMenu::buttonRow()
{
    auto *row = new QWidget(this);
    auto *line = plainRow(row);
    auto *applyButton = plainButton(QStringLiteral("Apply"), row);
    applyButton->setDefault(true);
    auto *clear = plainButton(QStringLiteral("Clear filter"), row);
    auto *cancel = plainButton(QStringLiteral("Cancel"), row);
    line->addWidget(applyButton);
    line->addWidget(clear);
    line->addWidget(cancel);
    line->addStretch(1);
    // Outside a dialog a default button needs its own keys.
    for (const QKeyCombination keys : {QKeyCombination(Qt::Key_Return), QKeyCombination(Qt::Key_Enter)}) {
        // Return and the keypad's Enter are separate keys, so each gets a shortcut. The context
        // limits them to times when the focus is inside this menu.
        auto *shortcut = new QShortcut(QKeySequence(keys), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, &SheetFilterMenu::apply);
    }
    connect(applyButton, &QPushButton::clicked, this, &SheetFilterMenu::apply);
    connect(clear, &QPushButton::clicked, this, &SheetFilterMenu::clearFilter);
    connect(cancel, &QPushButton::clicked, this, &SheetFilterMenu::finish);
    return row;
}

void SheetFilterMenu::setOp(const QString &op)
{
    m_draft.op = op;
    showOperands();
}

// Hides the whole row for "None" and for operators without an operand, and the second field unless
// the operator takes two. The fields keep their text while hidden, so switching back to an
// operator brings it back.
void SheetFilterMenu::showOperands()
{
    const QString &op = m_draft.op;
    const bool any = !op.isEmpty() && !SheetConditions::noOperand().contains(op);
    m_operands->setVisible(any);
    m_b->setVisible(SheetConditions::twoOperands().contains(op));
    // A pop-up window keeps its size unless asked again, and the layouts on the way up learn
    // of the change only a few turns of the event loop later: each is worked out now, inner first.
    QWidget *top = window();
    // During construction the menu may have no parent or sit in a window not yet shown; there is
    // no size on screen to correct then.
    if (top == this || !top->isVisible())
        return;
    // Climbs from the condition part to the window. An outer layout takes its size from the inner
    // ones, so adjustSize at the end sees the new height only if each level below has been worked
    // out first.
    for (QWidget *widget = m_operands->parentWidget(); widget; widget = widget->parentWidget()) {
        if (QLayout *inside = widget->layout()) {
            inside->invalidate();
            inside->activate();
        }
        if (widget == top)
            break;
    }
    top->adjustSize();
}

void SheetFilterMenu::setSearch(const QString &search)
{
    // Spares a rebuild of up to 500 checkboxes when the text has not changed.
    if (m_search == search)
        return;
    m_search = search;
    listValues();
}

void SheetFilterMenu::listValues()
{
    // The list holds plain pointers to the checkboxes deleted next, so it is emptied first.
    m_switches.clear();
    while (QLayoutItem *item = m_listColumn->takeAt(0)) {
        // A layout item does not own its widget, so both are deleted. The trailing stretch has no
        // widget, and deleting null does nothing.
        delete item->widget();
        delete item;
    }
    QWidget *content = m_list->widget();
    const QStringList shown = listed(m_values, m_search);
    if (shown.isEmpty()) {
        auto *empty = new SheetCaption(QStringLiteral("No values found."), content);
        empty->setObjectName(QStringLiteral("noValues"));
        empty->setFont(Theme::font(Theme::TextStyle::body));
        m_listColumn->addWidget(empty);
    }
    // What is left for a label beside the scroll bar, the column's side margins of 6 each, the
    // check indicator and 16 spare pixels. With a bar of 14 and an indicator of 13 that is 260 -
    // 14 - 12 - 13 - 16 = 205.
    const int room = menuWidth - m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 2 * 6
                     - m_list->style()->pixelMetric(QStyle::PM_IndicatorWidth) - 16;
    for (const QString &value : shown) {
        const QString label = value.isEmpty() ? QStringLiteral("(Blanks)") : value;
        // The label is drawn as it stands: an ampersand is not a shortcut mark.
        const QString drawn = content->fontMetrics().elidedText(label, Qt::ElideRight, room);
        // Doubled after eliding, so the width is measured on the text as drawn: "R&D" is measured
        // as it is, passed as "R&&D" and shown as "R&D".
        auto *box = new QCheckBox(QString(drawn).replace(u'&', QStringLiteral("&&")), content);
        box->setAccessibleName(label);
        if (drawn != label)
            box->setToolTip(label);
        m_listColumn->addWidget(box);
        m_switches.append({value, box});
        // Captures the value itself rather than the label, since a blank value is labelled
        // "(Blanks)" but is hidden as an empty string.
        connect(box, &QCheckBox::toggled, this, [this, value](bool on) { setValueShown(value, on); });
    }
    m_listColumn->addStretch(1);
    // New checkboxes start unticked; this gives them their state from the draft, so hidden values
    // survive a change of search.
    showHidden();
}

void SheetFilterMenu::showHidden()
{
    for (const auto &[value, box] : std::as_const(m_switches)) {
        // Without the blocker, setChecked would emit toggled, which calls setValueShown and comes
        // back into this loop.
        const QSignalBlocker quiet(box);
        box->setChecked(!m_draft.hidden.contains(value));
    }
}

void SheetFilterMenu::setValueShown(const QString &value, bool shown)
{
    if (shown)
        m_draft.hidden.remove(value);
    else
        m_draft.hidden.insert(value);
    // Updates the existing checkboxes. Rebuilding with listValues here would delete the one whose
    // signal is still being handled.
    showHidden();
}

void SheetFilterMenu::selectAll()
{
    m_draft.hidden.clear();
    showHidden();
}

void SheetFilterMenu::clearValues()
{
    // Takes m_values, not the listed ones, so values outside the search or past the limit are
    // hidden too.
    m_draft.hidden = QSet<QString>(m_values.begin(), m_values.end());
    showHidden();
}

void SheetFilterMenu::apply()
{
    // A draft that hides nothing and has no condition yields no criterion, which makes this the
    // same call as clearFilter's.
    if (m_model)
        m_model->setCriterion(m_col, criterion(m_draft));
    finish();
}

void SheetFilterMenu::clearFilter()
{
    if (m_model)
        m_model->setCriterion(m_col, std::nullopt);
    finish();
}

// Sorts at once and closes; changes made to the draft are not written.
void SheetFilterMenu::sort(bool desc)
{
    if (m_model)
        m_model->quickSort(desc, m_col);
    finish();
}

void SheetFilterMenu::finish()
{
    // Calling an empty std::function throws, so a menu made without a callback just stays open.
    if (m_close)
        m_close();
}
