/*
 * Lists the conditional formats of the workbook's sheet and offers a form for adding one. The
 * widgets hold the form's state: form() reads it, setForm() writes it, and showForm() works out
 * from it what is visible and whether a rule can be added. Adding, moving and removing each obtain
 * a complete new list and hand it to write(), which passes it to the workbook. The rows are not
 * changed on that path; the workbook's metaChanged signal leads to refresh(), which rebuilds them.
 * Viewers get the rows without buttons and no form.
 */
#include "sheets/SheetConditionalPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "sheets/SheetCaption.h"
#include "sheets/SheetConditions.h"
#include "sheets/SheetNames.h"
#include "sheets/SheetWorkbook.h"
#include "viewkit/ColorWell.h"
#include "viewkit/ErrorText.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

namespace Rules = SheetConditionalRules;

namespace {

// The colour of a rule as a small rounded rectangle; clear when the rule has none.
class RuleSwatch : public QWidget {
public:
    RuleSwatch(std::optional<QColor> color, QWidget *parent) : QWidget(parent), m_color(std::move(color))
    {
        setFixedSize(24, 14);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF shape(rect());
        QPainterPath outline;
        outline.addRoundedRect(shape, 2, 2);
        // Without a colour the outline alone is drawn, so the rule texts still line up from row to
        // row.
        if (m_color)
            painter.fillPath(outline, *m_color);
        QColor edge = palette().color(QPalette::WindowText);
        edge.setAlphaF(0.2f);
        painter.setPen(QPen(edge, 1));
        // The stroke lies inside the edge.
        painter.drawRoundedRect(shape.adjusted(0.5, 0.5, -0.5, -0.5), 1.5, 1.5);
    }

private:
    std::optional<QColor> m_color;
};

// "Preview 123" as a cell rule's style draws it.
class StylePreview : public QWidget {
public:
    explicit StylePreview(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("preview")); }

    // Keeps a copy of the whole form, though only the fill, the text colour and the font switches
    // affect the drawing.
    void setLook(const Rules::Form &form)
    {
        m_form = form;
        // Bold or italic can change the width of the text, so the layout has to ask for the size
        // hint again; a repaint alone would keep the old width.
        updateGeometry();
        update();
    }
    QSize sizeHint() const override
    {
        const QSize measured = QFontMetrics(textFont()).size(Qt::TextSingleLine, text());
        // The 16 and 6 are the margins paintEvent takes off, 8 at the left and right and 3 above
        // and below; change them together.
        return measured + QSize(16, 6);
    }
    // Equal to the size hint, so that a narrow panel does not squeeze the preview below the width
    // of its text.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_form.useFill) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()), 4, 4);
            painter.fillPath(shape, m_form.fill);
        }
        painter.setFont(textFont());
        // With the text colour switched off the palette's colour is used, whatever colour the well
        // still holds.
        painter.setPen(m_form.useColor ? m_form.color : palette().color(QPalette::WindowText));
        painter.drawText(rect().adjusted(8, 3, -8, -3), Qt::AlignCenter, text());
    }

private:
    static QString text() { return QStringLiteral("Preview 123"); }
    QFont textFont() const
    {
        // Starts from the widget's own font, so family and size follow the panel and just the
        // three switches differ. Measuring and painting both use this font, which keeps them in
        // step.
        QFont face = font();
        face.setBold(m_form.bold);
        face.setItalic(m_form.italic);
        face.setStrikeOut(m_form.strike);
        return face;
    }

    Rules::Form m_form;
};

// Serves the range field as well as the two operands.
QLineEdit *operandField(const QString &name, int width, QWidget *parent)
{
    auto *made = new QLineEdit(parent);
    made->setObjectName(name);
    made->setFixedWidth(width);
    return made;
}

// A borderless button as wide as its title.
QToolButton *rowButton(const QString &title, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(title);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return button;
}

QCheckBox *check(const QString &title, const QString &name, QWidget *parent)
{
    auto *box = new QCheckBox(title, parent);
    box->setObjectName(name);
    return box;
}

// A line of controls centred vertically, 12 apart, flush left.
QHBoxLayout *controlLine(QWidget *owner)
{
    // The layout is installed on owner, so this is meant to be called once for each widget, before
    // it has a layout.
    auto *line = new QHBoxLayout(owner);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    return line;
}

// A colour well with its label before it.
QWidget *picker(const QString &label, QWidget *well, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    line->addWidget(new QLabel(label, box));
    // The layout moves the well from its first parent into box, so hiding box hides the label and
    // the well together.
    line->addWidget(well);
    return box;
}

void selectData(QComboBox *box, const QString &key)
{
    // Looks up the stored key, not the visible label; findData gives -1 when the key is missing.
    int index = box->findData(key);
    // A key the list lacks still shows, under its own text.
    if (index < 0) {
        // The new item stays in the list, so the same key is found next time and not added twice.
        // In a list of three it gets index 3, which is the new count of 4 less 1.
        box->addItem(SheetConditions::label(key), key);
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
}

QString monoHtml(const QString &text)
{
    // The text is escaped because the label shows rich text. Passing both values to one arg call
    // replaces them in a single pass, so a "%1" inside the text is not taken for a marker.
    return QStringLiteral("<span style=\"font-family:'%1'\">%2</span>")
        .arg(Theme::monospaced(Theme::TextStyle::body).family(), text.toHtmlEscaped());
}

} // namespace

SheetConditionalPanel::SheetConditionalPanel(SheetWorkbook &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("conditionalPanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    m_empty = new QLabel(QStringLiteral("No rules on this sheet yet."), this);
    m_empty->setObjectName(QStringLiteral("noRules"));
    column->addWidget(m_empty);
    Shade::set(m_empty, Shade::secondary);
    m_rules = new QWidget(this);
    m_rulesColumn = new QVBoxLayout(m_rules);
    m_rulesColumn->setContentsMargins(0, 0, 0, 0);
    m_rulesColumn->setSpacing(4);
    column->addWidget(m_rules);
    // Creates the fields that setForm, showForm and refresh work on, so it has to come before
    // those calls.
    column->addWidget(formArea());
    column->addStretch(1);

    setForm(Rules::Form::initial());
    // The range is not part of Rules::Form, so setForm leaves it alone and it gets its starting
    // text here.
    m_range->setText(m_model.usedSel().text());
    connect(&m_model, &SheetWorkbook::metaChanged, this, &SheetConditionalPanel::refresh);
    // The signal reports later changes only; this call draws the rules that exist already.
    refresh();
}

QWidget *SheetConditionalPanel::formArea()
{
    // Assigned before the helpers below run, since they use m_form as the parent of their rows.
    m_form = new QWidget(this);
    auto *column = new QVBoxLayout(m_form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(conditionRow());
    column->addWidget(cellControls());
    column->addWidget(scaleControls());
    m_barRow = new QWidget(m_form);
    auto *barLine = controlLine(m_barRow);
    m_bar = well(QStringLiteral("Bar colour"), QStringLiteral("bar"), m_barRow);
    barLine->addWidget(picker(QStringLiteral("Bar colour"), m_bar, m_barRow));
    barLine->addStretch(1);
    column->addWidget(m_barRow);

    m_rangeProblem = new ErrorText(QStringLiteral("Write the range as A1:D20."), m_form);
    m_rangeProblem->setObjectName(QStringLiteral("rangeProblem"));
    column->addWidget(m_rangeProblem);
    m_addButton = new QPushButton(QStringLiteral("Add rule"), m_form);
    m_addButton->setObjectName(QStringLiteral("addRule"));
    // In a dialog an auto-default button can be pressed by Enter in a field; this keeps Enter from
    // adding a rule by accident.
    m_addButton->setAutoDefault(false);
    column->addWidget(m_addButton, 0, Qt::AlignLeft);
    connect(m_addButton, &QPushButton::clicked, this, [this] {
        // Both the range and the list of formats are read at the moment of the click, so the new
        // rule joins the list as it is then.
        if (const std::optional<SheetRange> parsed = range())
            add(*parsed, m_model.sheet().conditionalFormats);
    });
    return m_form;
}

QWidget *SheetConditionalPanel::conditionRow()
{
    auto *row = new QWidget(m_form);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    m_range = operandField(QStringLiteral("range"), 120, row);
    line->addWidget(SheetCaption::labeled(QStringLiteral("Apply to range"), m_range, row), 0, Qt::AlignBottom);
    m_kind = new QComboBox(row);
    m_kind->setObjectName(QStringLiteral("kind"));
    m_kind->setFixedWidth(210);
    // The label is for show; the key goes in as item data, which form() reads and selectData
    // searches.
    for (const Rules::Kind &kind : Rules::kinds())
        m_kind->addItem(kind.label, kind.key);
    line->addWidget(SheetCaption::labeled(QStringLiteral("Format"), m_kind, row), 0, Qt::AlignBottom);
    m_op = new QComboBox(row);
    m_op->setObjectName(QStringLiteral("op"));
    m_op->setFixedWidth(200);
    for (const auto &[key, label] : SheetConditions::labels())
        m_op->addItem(label, key);
    m_opField = SheetCaption::labeled(QStringLiteral("Condition"), m_op, row);
    line->addWidget(m_opField, 0, Qt::AlignBottom);
    m_a = operandField(QStringLiteral("a"), 90, row);
    m_aField = SheetCaption::labeled(QStringLiteral("Value"), m_a, row);
    // Kept because showForm changes this caption with the operator. It relies on labeled placing a
    // SheetCaption inside the field.
    m_aCaption = m_aField->findChild<SheetCaption *>();
    line->addWidget(m_aField, 0, Qt::AlignBottom);
    m_b = operandField(QStringLiteral("b"), 90, row);
    m_bField = SheetCaption::labeled(QStringLiteral("And"), m_b, row);
    line->addWidget(m_bField, 0, Qt::AlignBottom);
    line->addStretch(1);
    // Connected last: a combo box selects its first item while it is being filled, and showForm
    // would then read widgets that do not exist yet. The operand fields need no connection, as
    // their text affects nothing showForm displays.
    connect(m_range, &QLineEdit::textChanged, this, &SheetConditionalPanel::showForm);
    connect(m_kind, &QComboBox::currentIndexChanged, this, &SheetConditionalPanel::showForm);
    connect(m_op, &QComboBox::currentIndexChanged, this, &SheetConditionalPanel::showForm);
    return row;
}

QWidget *SheetConditionalPanel::cellControls()
{
    m_cell = new QWidget(m_form);
    auto *line = controlLine(m_cell);
    m_useFill = check(QStringLiteral("Fill"), QStringLiteral("useFill"), m_cell);
    m_fill = well(QStringLiteral("Fill colour"), QStringLiteral("fill"), m_cell);
    m_fillPicker = picker(QStringLiteral("Fill colour"), m_fill, m_cell);
    m_useColor = check(QStringLiteral("Text colour"), QStringLiteral("useColor"), m_cell);
    // The switch before it names this colour.
    m_color = well(QStringLiteral("Text colour"), QStringLiteral("color"), m_cell);
    m_bold = check(QStringLiteral("Bold"), QStringLiteral("bold"), m_cell);
    m_italic = check(QStringLiteral("Italic"), QStringLiteral("italic"), m_cell);
    m_strike = check(QStringLiteral("Strikethrough"), QStringLiteral("strike"), m_cell);
    m_preview = new StylePreview(m_cell);
    // The order of this list is the order on screen. The fill has its own label inside its picker,
    // while the text colour's well stands bare.
    const QList<QWidget *> items {m_useFill, m_fillPicker, m_useColor, m_color, m_bold, m_italic, m_strike, m_preview};
    for (QWidget *item : items)
        line->addWidget(item, 0, Qt::AlignVCenter);
    line->addStretch(1);
    // Each switch changes the preview, and the first two also show or hide the well that goes with
    // them.
    for (QCheckBox *box : {m_useFill, m_useColor, m_bold, m_italic, m_strike})
        connect(box, &QCheckBox::toggled, this, &SheetConditionalPanel::showForm);
    return m_cell;
}

QWidget *SheetConditionalPanel::scaleControls()
{
    m_scale = new QWidget(m_form);
    auto *line = controlLine(m_scale);
    m_minC = well(QStringLiteral("Lowest value"), QStringLiteral("minC"), m_scale);
    m_useMid = check(QStringLiteral("Middle colour"), QStringLiteral("useMid"), m_scale);
    m_midC = well(QStringLiteral("Middle"), QStringLiteral("midC"), m_scale);
    m_midPicker = picker(QStringLiteral("Middle"), m_midC, m_scale);
    m_maxC = well(QStringLiteral("Highest value"), QStringLiteral("maxC"), m_scale);
    line->addWidget(picker(QStringLiteral("Lowest value"), m_minC, m_scale));
    line->addWidget(m_useMid);
    line->addWidget(m_midPicker);
    line->addWidget(picker(QStringLiteral("Highest value"), m_maxC, m_scale));
    line->addStretch(1);
    connect(m_useMid, &QCheckBox::toggled, this, &SheetConditionalPanel::showForm);
    return m_scale;
}

ColorWell *SheetConditionalPanel::well(const QString &label, const QString &name, QWidget *parent)
{
    // Starts with an invalid colour, which setForm replaces before the panel is first used. A
    // colour picked later runs showForm, which keeps the preview current.
    auto *made = new ColorWell(label, QColor(), parent);
    made->setObjectName(name);
    connect(made, &ColorWell::colorChosen, this, &SheetConditionalPanel::showForm);
    return made;
}

// Reads hidden fields too, so switching the kind back and forth loses nothing already entered. The
// values go out as they stand, with no check of the operands.
Rules::Form SheetConditionalPanel::form() const
{
    Rules::Form form;
    form.kind = m_kind->currentData().toString();
    form.op = m_op->currentData().toString();
    form.a = m_a->text();
    form.b = m_b->text();
    form.fill = m_fill->color();
    form.useFill = m_useFill->isChecked();
    form.color = m_color->color();
    form.useColor = m_useColor->isChecked();
    form.bold = m_bold->isChecked();
    form.italic = m_italic->isChecked();
    form.strike = m_strike->isChecked();
    form.minC = m_minC->color();
    form.midC = m_midC->color();
    form.useMid = m_useMid->isChecked();
    form.maxC = m_maxC->color();
    form.bar = m_bar->color();
    return form;
}

void SheetConditionalPanel::setForm(const Rules::Form &form)
{
    {
        // One redraw of the form at the end rather than one per field.
        const QSignalBlocker kind(m_kind), op(m_op);
        selectData(m_kind, form.kind);
        selectData(m_op, form.op);
    }
    // No blocker is needed for the operands, because their text changes are not connected to
    // showForm.
    m_a->setText(form.a);
    m_b->setText(form.b);
    m_fill->setColor(form.fill);
    m_color->setColor(form.color);
    m_minC->setColor(form.minC);
    m_midC->setColor(form.midC);
    m_maxC->setColor(form.maxC);
    m_bar->setColor(form.bar);
    for (const auto &[box, on] : {std::pair {m_useFill, form.useFill}, std::pair {m_useColor, form.useColor},
                                  std::pair {m_bold, form.bold}, std::pair {m_italic, form.italic},
                                  std::pair {m_strike, form.strike}, std::pair {m_useMid, form.useMid}}) {
        // Holds back this box's toggled signal for one pass of the loop; the box still redraws its
        // own tick.
        const QSignalBlocker quiet(box);
        box->setChecked(on);
    }
    // Brings visibility, captions and preview in line after the signals held back above.
    showForm();
}

// Parses the field anew at each call, so the error text and the Add button judge the same current
// text. Empty when the text is not a range.
std::optional<SheetRange> SheetConditionalPanel::range() const
{
    return SheetNames::parseRange(m_range->text());
}

// Derives what is visible from the fields and changes no field's content, so any change signal may
// call it without setting off another round.
void SheetConditionalPanel::showForm()
{
    const Rules::Form now = form();
    const bool cell = now.kind == QLatin1StringView("cell");
    using SheetConditions::Operands;
    const Operands operands = SheetConditions::operands(now.op);
    m_opField->setVisible(cell);
    // For a cell rule, an operator with two operands shows both fields, one with a single operand
    // shows only this one, and one without operands shows neither. The other kinds hide both,
    // whatever operator is still selected.
    m_aField->setVisible(cell && operands != Operands::none);
    m_bField->setVisible(cell && operands == Operands::two);
    m_aCaption->setText(Rules::operandCaption(now.op));
    m_cell->setVisible(cell);
    // The next two sit inside m_cell, so their own switch is enough here; while m_cell is hidden
    // they do not appear either. The middle picker inside m_scale works the same way.
    m_fillPicker->setVisible(now.useFill);
    m_color->setVisible(now.useColor);
    // The member is declared by a wider type because StylePreview is local to this source. The
    // cast holds as long as cellControls is what assigns it.
    static_cast<StylePreview *>(m_preview)->setLook(now);
    m_scale->setVisible(now.kind == QLatin1StringView("scale"));
    m_midPicker->setVisible(now.useMid);
    m_barRow->setVisible(now.kind == QLatin1StringView("bar"));

    const bool parsed = range().has_value();
    m_rangeProblem->setVisible(!parsed);
    // With one rule fewer than ruleLimit the button still works, and that addition fills the list;
    // at the limit it goes off. The count can change without the form being touched, which is why
    // refresh ends by calling showForm.
    m_addButton->setEnabled(parsed && m_model.sheet().conditionalFormats.size() < Rules::ruleLimit);
}

// The form keeps its values afterwards, so a similar rule can be added with a few changes.
void SheetConditionalPanel::add(const SheetRange &range, const QList<SheetConditionalFormat> &formats)
{
    write(Rules::added(formats, range, form()));
}

// A step of -1 moves the rule up and 1 moves it down. When moved returns no list, nothing is
// written.
void SheetConditionalPanel::move(qsizetype index, int step)
{
    if (const auto formats = Rules::moved(m_model.sheet().conditionalFormats, index, step))
        write(*formats);
}

void SheetConditionalPanel::remove(qsizetype index)
{
    // Works on the list as it is when the queued click arrives, not on the one the row was drawn
    // from.
    if (const auto formats = Rules::removed(m_model.sheet().conditionalFormats, index))
        write(*formats);
}

void SheetConditionalPanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The shade on the empty-list label was set once in the constructor, so a new palette calls
    // for setting it again.
    if (Shade::isPaletteChange(event))
        Shade::refresh(this);
}

// Replaces the sheet's list as a whole, so callers must build theirs from the current one or they
// drop rules. No other field of the patch is filled in here.
void SheetConditionalPanel::write(const QList<SheetConditionalFormat> &formats)
{
    MetaPatch patch;
    patch.conditionalFormats = formats;
    m_model.setSheetMeta(m_model.sheet().id, patch, true);
}

// index is the rule's place in the sheet's list and is what the buttons act on; count serves to
// switch off Down on the last row.
QWidget *SheetConditionalPanel::ruleRow(qsizetype index, qsizetype count, const SheetConditionalFormat &format,
                                        bool editor)
{
    auto *row = new QWidget(m_rules);
    row->setObjectName(QStringLiteral("rule"));
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(new RuleSwatch(Rules::swatch(format.rule), row), 0, Qt::AlignVCenter);
    // The description is escaped here, while monoHtml escapes the range itself; a "<" in the
    // description thus shows as a character and does not start a tag.
    auto *text = new QLabel(monoHtml(format.range.text()) + QStringLiteral(" · ") +
                                Rules::describe(format.rule).toHtmlEscaped(),
                            row);
    text->setObjectName(QStringLiteral("ruleText"));
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    // The stretch gives the text the spare width, which pushes the buttons to the right edge and
    // leaves room for wrapping.
    line->addWidget(text, 1, Qt::AlignVCenter);
    if (!editor)
        return row;
    QToolButton *up = rowButton(QStringLiteral("Up"), QStringLiteral("up"), row);
    QToolButton *down = rowButton(QStringLiteral("Down"), QStringLiteral("down"), row);
    QToolButton *remove = rowButton(QStringLiteral("Remove"), QStringLiteral("remove"), row);
    // Of three rules, index 0 has Up off and index 2 has Down off, as 2 + 1 is not below 3. A lone
    // rule has both off.
    up->setEnabled(index > 0);
    down->setEnabled(index + 1 < count);
    for (QToolButton *button : {up, down, remove})
        line->addWidget(button, 0, Qt::AlignVCenter);
    // Queued: the row goes with the list it redraws.
    connect(up, &QToolButton::clicked, this, [this, index] { move(index, -1); }, Qt::QueuedConnection);
    connect(down, &QToolButton::clicked, this, [this, index] { move(index, 1); }, Qt::QueuedConnection);
    // The this-> is needed because the local button named remove hides the method.
    connect(remove, &QToolButton::clicked, this, [this, index] { this->remove(index); }, Qt::QueuedConnection);
    return row;
}

// Rebuilds the rows alone, so whatever has been entered in the form survives a change made
// elsewhere in the workbook.
void SheetConditionalPanel::refresh()
{
    const QList<SheetConditionalFormat> formats = m_model.sheet().conditionalFormats;
    const bool editor = !m_model.isViewer();
    // takeAt hands over the layout item without deleting it or its widget, so both are deleted
    // here. The row's buttons go at once with it, and a click handler must not still be running
    // inside one of them.
    while (QLayoutItem *item = m_rulesColumn->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (qsizetype i = 0; i < formats.size(); ++i)
        m_rulesColumn->addWidget(ruleRow(i, formats.size(), formats[i], editor));
    m_empty->setVisible(formats.isEmpty());
    m_rules->setVisible(!formats.isEmpty());
    m_form->setVisible(editor);
    // The number of rules may have reached or left the limit, which decides whether Add rule is
    // enabled.
    showForm();
}
