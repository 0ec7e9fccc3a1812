/*
 * Lists the sheet's validation rules and gives editors a form that sets a rule on the selected
 * cells. The constructor builds the widgets, fills the form once from the stored rules and
 * connects two model signals to refresh, which rebuilds the list but leaves typed values alone.
 * Saving reads the form, has it checked and writes only a valid rule. Saving and both ways of
 * removing compute a complete new list and pass it through writeRules, so the model stays the one
 * source of the rules.
 */
#include "sheets/SheetValidationPanel.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "sheets/SheetCaption.h"
#include "sheets/SheetConditions.h"
#include "sheets/SheetWorkbook.h"
#include "viewkit/ErrorText.h"
#include "viewkit/Theme.h"

namespace Rules = SheetValidationRules;

namespace {

QLineEdit *ruleField(const QString &name, int width, QWidget *parent)
{
    auto *made = new QLineEdit(parent);
    made->setObjectName(name);
    made->setFixedWidth(width);
    return made;
}

QPushButton *ruleButton(const QString &title, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setObjectName(name);
    button->setFlat(true);
    // Without this, Enter in a surrounding dialog could press the button, since push buttons there
    // are auto-default.
    button->setAutoDefault(false);
    return button;
}

// Escapes the text, so a character such as < shows as itself in a rich-text label. Both arguments
// go into one arg call, which replaces them in a single pass, so a %1 inside the text is left as
// it is.
QString monoHtml(const QString &text)
{
    return QStringLiteral("<span style=\"font-family:'%1'\">%2</span>")
        .arg(Theme::monospaced(Theme::TextStyle::body).family(), text.toHtmlEscaped());
}

} // namespace

SheetValidationPanel::SheetValidationPanel(SheetWorkbook &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("validationPanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_rules = new QWidget(this);
    m_rulesColumn = new QVBoxLayout(m_rules);
    m_rulesColumn->setContentsMargins(0, 0, 0, 0);
    m_rulesColumn->setSpacing(4);
    column->addWidget(m_rules);
    column->addWidget(formArea());
    column->addStretch(1);

    // Must follow formArea(), which creates the fields written here. Since refresh does not call
    // fill, a model change never overwrites a half-typed rule.
    fill(Rules::formFor(m_model.sheet().validations, range()));
    setProblem(std::nullopt);
    connect(&m_model, &SheetWorkbook::metaChanged, this, &SheetValidationPanel::refresh);
    // Whole rows and columns are cut to the used cells, which edits move.
    connect(&m_model, &SheetWorkbook::versionChanged, this, &SheetValidationPanel::refresh);
    refresh();
}

QWidget *SheetValidationPanel::formArea()
{
    // Created before the rest because conditionRow() and the captions below use it as their
    // parent.
    m_form = new QWidget(this);
    auto *column = new QVBoxLayout(m_form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_rangeLine = new QLabel(m_form);
    m_rangeLine->setObjectName(QStringLiteral("rangeLine"));
    m_rangeLine->setTextFormat(Qt::RichText);
    m_rangeLine->setWordWrap(true);
    column->addWidget(m_rangeLine);
    column->addWidget(conditionRow());

    auto *choice = new QWidget(m_form);
    auto *choiceRow = new QHBoxLayout(choice);
    choiceRow->setContentsMargins(0, 0, 0, 0);
    choiceRow->setSpacing(12);
    m_refuse = new QRadioButton(QStringLiteral("Refuse it"), choice);
    m_refuse->setObjectName(QStringLiteral("refuse"));
    m_warn = new QRadioButton(QStringLiteral("Keep it and warn"), choice);
    m_warn->setObjectName(QStringLiteral("warn"));
    auto *group = new QButtonGroup(choice);
    group->addButton(m_refuse);
    group->addButton(m_warn);
    choiceRow->addWidget(m_refuse);
    choiceRow->addWidget(m_warn);
    choiceRow->addStretch(1);
    column->addWidget(SheetCaption::labeled(QStringLiteral("When a value breaks the rule"), choice, m_form));

    m_message = new QLineEdit(m_form);
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setMaximumWidth(360);
    m_message->setMinimumWidth(260);
    column->addWidget(SheetCaption::labeled(QStringLiteral("Message shown (optional)"), m_message, m_form));
    m_problemText = new ErrorText(QString(), m_form);
    m_problemText->setObjectName(QStringLiteral("problem"));
    column->addWidget(m_problemText);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto *saveButton = new QPushButton(QStringLiteral("Save rule"), m_form);
    saveButton->setObjectName(QStringLiteral("saveRule"));
    saveButton->setAutoDefault(false);
    m_removeSelected = ruleButton(QStringLiteral("Remove rules from the selection"), QStringLiteral("removeSelected"), m_form);
    buttons->addWidget(saveButton);
    buttons->addWidget(m_removeSelected);
    buttons->addStretch(1);
    column->addLayout(buttons);

    // The range is read at the click, not when the form was built, so the rule goes to the cells
    // selected at that moment.
    connect(saveButton, &QPushButton::clicked, this, [this] { save(range()); });
    connect(m_removeSelected, &QPushButton::clicked, this, &SheetValidationPanel::removeFromSelection);
    return m_form;
}

// Creates the fields of every kind at once; showKind later hides those the chosen kind does not
// use. Hiding keeps their text, so switching kind and back loses nothing typed.
QWidget *SheetValidationPanel::conditionRow()
{
    auto *row = new QWidget(m_form);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    m_kind = new QComboBox(row);
    m_kind->setObjectName(QStringLiteral("kind"));
    m_kind->setFixedWidth(200);
    for (const SheetValidationRules::Kind &kind : SheetValidationRules::kinds())
        m_kind->addItem(kind.label, kind.key);
    line->addWidget(SheetCaption::labeled(QStringLiteral("Allow"), m_kind, row), 0, Qt::AlignBottom);
    m_items = ruleField(QStringLiteral("items"), 260, row);
    m_itemsField = SheetCaption::labeled(QStringLiteral("Items, separated by commas"), m_items, row);
    line->addWidget(m_itemsField, 0, Qt::AlignBottom);
    m_source = ruleField(QStringLiteral("source"), 160, row);
    m_source->setPlaceholderText(QStringLiteral("A1:A9"));
    m_sourceField = SheetCaption::labeled(QStringLiteral("Cells holding the list"), m_source, row);
    line->addWidget(m_sourceField, 0, Qt::AlignBottom);
    m_op = new QComboBox(row);
    m_op->setObjectName(QStringLiteral("op"));
    m_op->setFixedWidth(190);
    for (const QString &op : Rules::numberOps())
        m_op->addItem(SheetConditions::label(op), op);
    m_opField = SheetCaption::labeled(QStringLiteral("Condition"), m_op, row);
    line->addWidget(m_opField, 0, Qt::AlignBottom);
    m_a = ruleField(QStringLiteral("a"), 110, row);
    m_aField = SheetCaption::labeled(QStringLiteral("From"), m_a, row);
    // Kept so that showKind can rename the first operand; it relies on labeled() placing a
    // SheetCaption inside the returned widget.
    m_aCaption = m_aField->findChild<SheetCaption *>();
    line->addWidget(m_aField, 0, Qt::AlignBottom);
    m_b = ruleField(QStringLiteral("b"), 110, row);
    m_bField = SheetCaption::labeled(QStringLiteral("To"), m_b, row);
    line->addWidget(m_bField, 0, Qt::AlignBottom);
    line->addStretch(1);
    // Connected last on purpose: adding the first item to a combo box already changes its current
    // index, and showKind would then run before the fields it touches exist.
    connect(m_kind, &QComboBox::currentIndexChanged, this, &SheetValidationPanel::showKind);
    connect(m_op, &QComboBox::currentIndexChanged, this, &SheetValidationPanel::showKind);
    return row;
}

// Puts a stored or default form into the widgets. A kind or condition missing from the combo boxes
// is added first, so that form() reads back the same key and saving does not silently turn it into
// another one.
void SheetValidationPanel::fill(const Rules::Form &form)
{
    int kind = m_kind->findData(form.kind);
    // A kind this version does not offer still shows, under its own key.
    if (kind < 0) {
        m_kind->addItem(form.kind, form.kind);
        kind = m_kind->count() - 1;
    }
    m_kind->setCurrentIndex(kind);
    int op = m_op->findData(form.op);
    // findData returns -1 for an unknown key; the appended entry is the last one, so its index is
    // count - 1.
    if (op < 0) {
        m_op->addItem(SheetConditions::label(form.op), form.op);
        op = m_op->count() - 1;
    }
    m_op->setCurrentIndex(op);
    m_items->setText(form.items);
    m_source->setText(form.source);
    m_a->setText(form.a);
    m_b->setText(form.b);
    (form.reject ? m_refuse : m_warn)->setChecked(true);
    m_message->setText(form.message);
    // Called directly because setCurrentIndex emits nothing when the index stays the same, and the
    // visible fields must be right in that case too.
    showKind();
}

// Reads every field, hidden ones included, as typed and untrimmed; save leaves the judging to
// Rules::check.
Rules::Form SheetValidationPanel::form() const
{
    Rules::Form form;
    form.kind = m_kind->currentData().toString();
    form.items = m_items->text();
    form.source = m_source->text();
    form.op = m_op->currentData().toString();
    form.a = m_a->text();
    form.b = m_b->text();
    form.reject = m_refuse->isChecked();
    form.message = m_message->text();
    return form;
}

// The single source of the target range for the form's text, saving and removing, so that all of
// them cut whole rows and columns in the same way.
SheetRange SheetValidationPanel::range()
{
    return m_model.usedSel();
}

// Shows the fields for the chosen kind. "list" shows only the items and "listRange" only the
// source; other kinds show the condition and its first operand, plus the second when the condition
// takes two. So "date" with a two-operand condition shows "From" and "To", both hinting
// YYYY-MM-DD, while a one-operand condition shows a single "Value".
void SheetValidationPanel::showKind()
{
    const QString kind = m_kind->currentData().toString();
    const bool list = kind == QLatin1StringView("list");
    const bool listRange = kind == QLatin1StringView("listRange");
    const bool two = SheetConditions::twoOperands().contains(m_op->currentData().toString());
    m_itemsField->setVisible(list);
    m_sourceField->setVisible(listRange);
    m_opField->setVisible(!list && !listRange);
    m_aField->setVisible(!list && !listRange);
    m_bField->setVisible(!list && !listRange && two);
    m_aCaption->setText(two ? QStringLiteral("From") : QStringLiteral("Value"));
    const QString placeholder = kind == QLatin1StringView("date") ? QStringLiteral("YYYY-MM-DD") : QString();
    m_a->setPlaceholderText(placeholder);
    m_b->setPlaceholderText(placeholder);
}

// std::nullopt clears the text and hides the line, so no empty error takes up space in the form.
void SheetValidationPanel::setProblem(const std::optional<QString> &problem)
{
    m_problem = problem;
    m_problemText->setText(problem.value_or(QString()));
    m_problemText->setVisible(problem.has_value());
}

// Nothing is written unless the check yields a rule; on failure the problem is shown and the typed
// values stay for correction.
void SheetValidationPanel::save(const SheetRange &range)
{
    const Rules::Form typed = form();
    const Rules::Checked checked = Rules::check(typed);
    if (!checked.rule) {
        setProblem(checked.problem);
        return;
    }
    setProblem(std::nullopt);
    // A message that is empty after trimming is stored as std::nullopt, which keeps "no message"
    // distinct from an empty text.
    const QString message = Rules::trimmed(typed.message);
    const SheetValidation added {range, *checked.rule, typed.reject,
                                 message.isEmpty() ? std::nullopt : std::optional<QString>(message)};
    writeRules(Rules::replaced(m_model.sheet().validations, added));
}

// Sets only the validations of the patch and hands over the complete list, so callers must pass
// the rules to keep as well as the changed ones.
void SheetValidationPanel::writeRules(const QList<SheetValidation> &validations)
{
    MetaPatch patch;
    patch.validations = validations;
    m_model.setSheetMeta(m_model.sheet().id, patch, true);
}

void SheetValidationPanel::removeAt(qsizetype index)
{
    QList<SheetValidation> validations = m_model.sheet().validations;
    // The click arrives queued, so the list may have become shorter since the row was drawn: index
    // 1 with one rule left does nothing.
    if (index < 0 || index >= validations.size())
        return;
    validations.removeAt(index);
    writeRules(validations);
}

// Drops a rule whole as soon as it overlaps the selection, without trimming its range: selecting
// A3 removes a rule on A1:A9 entirely.
void SheetValidationPanel::removeFromSelection()
{
    const SheetRange selected = range();
    QList<SheetValidation> kept;
    for (const SheetValidation &validation : m_model.sheet().validations)
        if (!Rules::overlaps(validation.range, selected))
            kept.append(validation);
    writeRules(kept);
}

// Builds one line of the list. The index is the rule's position in the list refresh is drawing,
// and the Remove button captures it by value for removeAt.
QWidget *SheetValidationPanel::ruleRow(qsizetype index, const SheetValidation &validation, bool editor)
{
    auto *row = new QWidget(m_rules);
    row->setObjectName(QStringLiteral("rule"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    // The label is rich text, so the rule's description, which can contain what users typed, is
    // escaped before it is joined in.
    auto *text = new QLabel(monoHtml(validation.range.text()) + QStringLiteral(" · ") +
                                describeRule(validation).toHtmlEscaped() + QStringLiteral(" · ") +
                                (validation.reject ? QStringLiteral("Refuses other values") : QStringLiteral("Warns")),
                            row);
    text->setObjectName(QStringLiteral("ruleText"));
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    line->addWidget(text, 1);
    if (editor) {
        QPushButton *remove = ruleButton(QStringLiteral("Remove"), QStringLiteral("remove"), row);
        line->addWidget(remove);
        // Queued: the row goes with the list it redraws.
        connect(remove, &QPushButton::clicked, this, [this, index] { removeAt(index); }, Qt::QueuedConnection);
    }
    return row;
}

void SheetValidationPanel::refresh()
{
    // One copy serves the whole redraw, so the row indexes, the rules and the overlap test below
    // agree with each other.
    const SheetMeta sheet = m_model.sheet();
    const bool editor = !m_model.isViewer();
    // takeAt passes the layout item to the caller but does not touch its widget, so both are
    // deleted. The loop ends when it returns null for an empty layout.
    while (QLayoutItem *item = m_rulesColumn->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (qsizetype i = 0; i < sheet.validations.size(); ++i)
        m_rulesColumn->addWidget(ruleRow(i, sheet.validations[i], editor));
    // A hidden container takes no room, so a sheet without rules leaves no gap above the form.
    m_rules->setVisible(!sheet.validations.isEmpty());

    // Viewers still see the list, but neither this form nor the Remove buttons.
    m_form->setVisible(editor);
    const SheetRange selected = range();
    m_rangeLine->setText(QStringLiteral("Rule for ") + monoHtml(selected.text()) +
                         QStringLiteral(" (select other cells to change where it applies). It replaces rules that "
                                        "overlap the selection."));
    // The same overlap test as in removeFromSelection, so the button shows only if pressing it
    // would remove at least one rule.
    const bool covered = std::any_of(sheet.validations.cbegin(), sheet.validations.cend(),
                                     [&selected](const SheetValidation &rule) { return Rules::overlaps(rule.range, selected); });
    m_removeSelected->setVisible(covered);
}
