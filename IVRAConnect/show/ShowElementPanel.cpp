/*
 * Builds and refreshes the controls that edit one element, which is found by its id on the
 * editor's current slide. The constructor runs the builder for the element's kind, adds the shared
 * position, order and delete controls, then ties the editor's signals to refresh(). An edit copies
 * the element, changes the copy and hands it whole to the editor; refresh() then brings the stored
 * values back into the controls. Position and size edits pass through the editor's fitting first.
 * The builders must run before the first refresh(), which uses the controls of the panel's kind.
 */
#include "show/ShowElementPanel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "show/ShowControls.h"
#include "show/ShowEditor.h"
#include "show/ShowLogic.h"
#include "show/ShowRules.h"
#include "show/ShowWorkspace.h"
#include "viewkit/ProgressSpinner.h"
#include "viewkit/Theme.h"

namespace {

// The slide space the position and size fields range over.
constexpr qint64 slideWide = 1600;
// The hint in buildCommon() spells out 1600 and 900 as text, so a change to either limit needs one
// there too.
constexpr qint64 slideHigh = 900;
// The smallest box other than a line's.
constexpr qint64 smallestBox = 20;

// A button whose title is in the readable red of destructive actions.
class DeleteButton final : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void changeEvent(QEvent *event) override
    {
        QPushButton::changeEvent(event);
        if (event->type() == QEvent::PaletteChange)
            recolor();
    }
    void showEvent(QShowEvent *event) override
    {
        // Coloured before the base class handles the show, so the button does not first appear in
        // the ordinary text colour.
        recolor();
        QPushButton::showEvent(event);
    }

private:
    void recolor()
    {
        const QColor red = Theme::destructiveText(palette());
        // setPalette() below causes another PaletteChange, which leads back here through
        // changeEvent(). Finding the colour already in place ends that loop.
        if (palette().color(QPalette::ButtonText) == red)
            return;
        // A fresh palette with one colour set overrides that role alone; the other roles keep
        // following the inherited palette.
        QPalette colors;
        colors.setColor(QPalette::ButtonText, red);
        setPalette(colors);
    }
};

} // namespace

// The kind is settled here once, and so is the choice between line and box controls. A panel
// therefore cannot follow an element that changes its type; that takes a new panel.
ShowElementPanel::ShowElementPanel(ShowEditor &editor, const ShowElement &el, QWidget *parent)
    : QWidget(parent), m_editor(editor), m_el(el), m_kind(kindOf(el))
{
    setObjectName(QStringLiteral("elementPanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    switch (m_kind) {
    case Kind::text:
        buildText(column);
        break;
    case Kind::image:
        buildImage(column);
        break;
    case Kind::shape:
        buildShape(column);
        break;
    case Kind::table:
        buildTable(column);
        break;
    }
    buildCommon(column);

    // Connected after the builders because refresh() uses their controls without testing most of
    // them for null.
    connect(&m_editor, &ShowEditor::deckChanged, this, &ShowElementPanel::refresh);
    connect(&m_editor, &ShowEditor::selectionChanged, this, &ShowElementPanel::refresh);
    connect(&m_editor, &ShowEditor::uploadChanged, this, &ShowElementPanel::refresh);
    connect(&m_editor, &ShowEditor::editContentChanged, this, &ShowElementPanel::focusContent);
    // The first fill: the builders leave the text areas and the image button without their text,
    // which is set in refresh().
    refresh();
}

// Reads the deck itself, while m_el changes only when the selected element has this panel's id.
// Edits that start from here build on the deck's present values even if the selection has moved
// on.
ShowElement ShowElementPanel::live() const
{
    const QList<ShowSlide> &slides = m_editor.deck().slides;
    // Checked first because indexing an empty list is invalid.
    if (slides.isEmpty())
        return m_el;
    for (const ShowElement &element : slides[m_editor.at()].elements)
        if (element.id == m_el.id)
            return element;
    return m_el;
}

ShowElementPanel::Kind ShowElementPanel::kindOf(const ShowElement &element)
{
    if (element.type == u"text")
        return Kind::text;
    if (element.type == u"image")
        return Kind::image;
    if (element.type == u"shape")
        return Kind::shape;
    return Kind::table;
}

// Lines are shapes with rules of their own: buildShape() gives them a slope box in place of the
// shape and fill pickers, and buildCommon() lets their width or height be 0, as a level or upright
// line needs.
bool ShowElementPanel::isLine(const ShowElement &element)
{
    return element.type == u"shape" && element.shape == u"line";
}

ShowTextArea *ShowElementPanel::contentEditor() const
{
    return m_kind == Kind::text ? m_text : m_kind == Kind::image ? m_alt : nullptr;
}

// ---- Text ----

void ShowElementPanel::buildText(QVBoxLayout *column)
{
    column->addWidget(ShowControls::heading(QStringLiteral("Text"), this));
    m_text = new ShowTextArea(QStringLiteral("Text"), 90, this);
    m_text->setObjectName(QStringLiteral("text"));
    m_text->setPlaceholder(m_el.placeholder);
    // The text is cut to the limit before it is turned into the element's paragraphs, so an
    // overlong paste loses its end rather than being refused.
    connect(m_text, &ShowTextArea::edited, this, [this](const QString &text) {
        store(ShowRules::setText(live(), ShowRules::cut(text, ShowRules::textCharacters)));
    });
    column->addWidget(m_text);
    column->addWidget(new Hint(QStringLiteral("Each line is a paragraph."), this));

    column->addWidget(ShowControls::heading(QStringLiteral("Formatting"), this));
    m_emptyHint = new Hint(QStringLiteral("Type some text first, then format it."), this);
    m_emptyHint->setObjectName(QStringLiteral("emptyHint"));
    column->addWidget(m_emptyHint);
    auto *marks = new QGridLayout;
    marks->setContentsMargins(0, 0, 0, 0);
    marks->setHorizontalSpacing(12);
    marks->setVerticalSpacing(6);
    for (const QString &mark : ShowRules::marks()) {
        auto *box = new QCheckBox(ShowRules::markLabel(mark), this);
        // refreshText() gets the mark back from this name by dropping the first five characters,
        // so the prefix and that number must change together.
        box->setObjectName(QStringLiteral("mark-") + mark);
        // clicked comes from the user, not from setChecked(), so refreshing the boxes does not
        // write back to the deck. The other check boxes rely on this as well.
        connect(box, &QCheckBox::clicked, this, [this, mark](bool on) { store(ShowRules::toggle(m_el, mark, on)); });
        // The list's size before the append is the new box's index, giving two boxes a row: index
        // 2 lands in row 1, column 0. Appending first would shift them all by one.
        marks->addWidget(box, int(m_marks.size() / 2), int(m_marks.size() % 2));
        m_marks.append(box);
    }
    column->addLayout(marks);
    m_bullet = new QCheckBox(QStringLiteral("Bulleted list"), this);
    m_bullet->setObjectName(QStringLiteral("bullet"));
    // The setting goes to all paragraphs, so a list with mixed bullets becomes uniform at the
    // first click.
    connect(m_bullet, &QCheckBox::clicked, this, [this](bool on) {
        ShowElement changed = live();
        for (ShowParagraph &paragraph : changed.paragraphs)
            paragraph.bullet = on;
        store(changed);
    });
    column->addWidget(m_bullet);

    // The text kind allows sizes from 8 to 240; buildTable() uses the same member with a top of
    // 96.
    m_fontSize = new ShowNumberField(QStringLiteral("Font size"), m_el.fontSize, {8, 240}, [this](qint64 size) {
        ShowElement changed = live();
        changed.fontSize = size;
        store(changed);
    }, this);
    m_fontSize->setObjectName(QStringLiteral("fontSize"));
    // One maker serves the three pickers: the member pointer tells the callback which string field
    // to write. It is captured by value because the callback runs long after this method has
    // returned.
    const auto picker = [this](const QString &label, const QString &name, const ShowPicker::Entries &entries,
                               const QString &value, QString ShowElement::*field) {
        auto *made = new ShowPicker(label, entries, value, [this, field](const QString &key) {
            ShowElement changed = live();
            changed.*field = key;
            store(changed);
        }, this);
        made->setObjectName(name);
        return made;
    };
    m_font = picker(QStringLiteral("Font"), QStringLiteral("font"),
                    {{QStringLiteral("heading"), QStringLiteral("Heading")}, {QStringLiteral("body"), QStringLiteral("Body")}},
                    m_el.font, &ShowElement::font);
    m_align = picker(QStringLiteral("Align"), QStringLiteral("align"),
                     {{QStringLiteral("left"), QStringLiteral("Left")},
                      {QStringLiteral("center"), QStringLiteral("Centre")},
                      {QStringLiteral("right"), QStringLiteral("Right")}},
                     m_el.align, &ShowElement::align);
    m_valign = picker(QStringLiteral("Vertical"), QStringLiteral("valign"),
                      {{QStringLiteral("top"), QStringLiteral("Top")},
                       {QStringLiteral("middle"), QStringLiteral("Middle")},
                       {QStringLiteral("bottom"), QStringLiteral("Bottom")}},
                      m_el.valign, &ShowElement::valign);
    m_color = new RolePicker(QStringLiteral("Colour"), m_el.color, false, [this](const QString &role) {
        ShowElement changed = live();
        changed.color = role;
        store(changed);
    }, this);
    m_color->setObjectName(QStringLiteral("color"));
    // This order is the order on screen, and the labels are then aligned as one group.
    for (QWidget *control : std::initializer_list<QWidget *> {m_fontSize, m_font, m_align, m_valign, m_color})
        column->addWidget(control);
    ShowControls::alignLabels({m_fontSize->label(), m_font->label(), m_align->label(), m_valign->label(), m_color->label()});
}

void ShowElementPanel::refreshText(const ShowElement &now)
{
    // The words come from the deck's present element, while the formatting below comes from m_el.
    m_text->setText(ShowRules::text(now));
    // Without text there is nothing to mark, so the hint appears and the mark boxes are disabled
    // together.
    const bool empty = ShowRules::text(m_el).isEmpty();
    m_emptyHint->setVisible(empty);
    const QStringList marks = ShowRules::marks(m_el);
    for (QCheckBox *box : std::as_const(m_marks)) {
        // "mark-" is five characters long, so what follows is the mark as ShowRules names it.
        box->setChecked(marks.contains(box->objectName().mid(5)));
        box->setEnabled(!empty);
    }
    // The first paragraph stands for the whole list; with no paragraphs the box is unticked.
    m_bullet->setChecked(!m_el.paragraphs.isEmpty() && m_el.paragraphs.first().bullet);
    m_fontSize->setValue(m_el.fontSize);
    m_font->setValue(m_el.font);
    m_align->setValue(m_el.align);
    m_valign->setValue(m_el.valign);
    m_color->setValue(m_el.color);
}

// ---- Image ----

void ShowElementPanel::buildImage(QVBoxLayout *column)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_choose = new QPushButton(this);
    m_choose->setObjectName(QStringLiteral("chooseImage"));
    // Inside a dialog, a push button is otherwise auto-default and could be pressed by Enter typed
    // in another field.
    m_choose->setAutoDefault(false);
    // The element's id goes along so that the upload has a target. refresh() compares that target
    // with this panel's id to decide on the spinner.
    connect(m_choose, &QPushButton::clicked, this, [this] {
        // Runs on by itself; the upload's state and errors are the editor's.
        QCoro::Task<> picking = ShowWorkspace::pickImage(m_editor, m_el.id, window());
        Q_UNUSED(picking);
    });
    m_uploading = new ProgressSpinner(ProgressSpinner::Size::small, this);
    m_uploading->setObjectName(QStringLiteral("uploading"));
    row->addWidget(m_choose);
    row->addWidget(m_uploading);
    row->addStretch(1);
    column->addLayout(row);

    column->addWidget(ShowControls::heading(QStringLiteral("Alternative text"), this));
    m_alt = new ShowTextArea(QStringLiteral("Alternative text"), 44, this);
    m_alt->setObjectName(QStringLiteral("alt"));
    // Cut to its own limit, then written to a copy of the deck's element so the other fields stay
    // as they are.
    connect(m_alt, &ShowTextArea::edited, this, [this](const QString &text) {
        ShowElement changed = live();
        changed.alt = ShowRules::cut(text, ShowRules::altCharacters);
        store(changed);
    });
    column->addWidget(m_alt);
    column->addWidget(new Hint(
        QStringLiteral("Describe the image for people who cannot see it. Leave empty only if it is decorative."), this));
    m_fit = new ShowPicker(QStringLiteral("Fit"),
                           {{QStringLiteral("contain"), QStringLiteral("Show the whole image")},
                            {QStringLiteral("cover"), QStringLiteral("Fill the box (crops edges)")}},
                           m_el.fit, [this](const QString &fit) {
                               ShowElement changed = live();
                               changed.fit = fit;
                               store(changed);
                           }, this);
    m_fit->setObjectName(QStringLiteral("fit"));
    column->addWidget(m_fit);
}

// ---- Shape ----

void ShowElementPanel::buildShape(QVBoxLayout *column)
{
    // Makes a colour picker bound to one string field of the element; `none` is handed on to the
    // picker and is false for a line's colour, true for a fill or outline.
    const auto role = [this](const QString &label, const QString &name, bool none, const QString &value,
                             QString ShowElement::*field) {
        auto *made = new RolePicker(label, value, none, [this, field](const QString &key) {
            ShowElement changed = live();
            changed.*field = key;
            store(changed);
        }, this);
        made->setObjectName(name);
        return made;
    };
    // Shared by both branches below: a line's thickness and a box's outline width are the same
    // field, with different ranges.
    const auto width = [this](qint64 value) {
        ShowElement changed = live();
        changed.strokeWidth = value;
        store(changed);
    };
    QList<QLabel *> labels;
    if (isLine(m_el)) {
        m_stroke = role(QStringLiteral("Line colour"), QStringLiteral("stroke"), false, m_el.stroke, &ShowElement::stroke);
        // A line starts at 1, since at 0 nothing of it would be left to see; an outline may go
        // down to 0.
        m_strokeWidth = new ShowNumberField(QStringLiteral("Thickness"), m_el.strokeWidth, {1, 40}, width, this);
        m_flip = new QCheckBox(QStringLiteral("Slope upwards (bottom left to top right)"), this);
        m_flip->setObjectName(QStringLiteral("flip"));
        connect(m_flip, &QCheckBox::clicked, this, [this](bool on) {
            ShowElement changed = live();
            changed.flip = on;
            store(changed);
        });
        column->addWidget(m_stroke);
        // The trailing null holds the place of the width field's label. It must be replaced before
        // alignLabels() gets the list, which happens once the branches join.
        labels = {m_stroke->label(), nullptr};
    } else {
        m_shape = new ShowPicker(QStringLiteral("Shape"),
                                 {{QStringLiteral("rect"), QStringLiteral("Rectangle")},
                                  {QStringLiteral("ellipse"), QStringLiteral("Ellipse")}},
                                 m_el.shape, [this](const QString &shape) {
                                     ShowElement changed = live();
                                     changed.shape = shape;
                                     store(changed);
                                 }, this);
        m_shape->setObjectName(QStringLiteral("shape"));
        m_fill = role(QStringLiteral("Fill"), QStringLiteral("fill"), true, m_el.fill, &ShowElement::fill);
        m_stroke = role(QStringLiteral("Outline"), QStringLiteral("stroke"), true, m_el.stroke, &ShowElement::stroke);
        m_strokeWidth = new ShowNumberField(QStringLiteral("Outline width"), m_el.strokeWidth, {0, 40}, width, this);
        column->addWidget(m_shape);
        column->addWidget(m_fill);
        column->addWidget(m_stroke);
        labels = {m_shape->label(), m_fill->label(), m_stroke->label(), nullptr};
    }
    m_strokeWidth->setObjectName(QStringLiteral("strokeWidth"));
    // The width field exists in both branches, so its label can be filled in here for either list.
    labels.last() = m_strokeWidth->label();
    column->addWidget(m_strokeWidth);
    // Made for lines alone and added last, so it stands below the thickness.
    if (m_flip)
        column->addWidget(m_flip);
    ShowControls::alignLabels(labels);
}

// ---- Common ----

QPushButton *ShowElementPanel::button(const QString &title, const QString &name, QGridLayout *grid, int row, int column)
{
    // The object name does more than identify the button: "delete" selects the red one.
    // buildTable() makes its buttons here too.
    QPushButton *made = name == u"delete" ? new DeleteButton(title, this) : new QPushButton(title, this);
    made->setObjectName(name);
    made->setAutoDefault(false);
    // Expanding sideways lets the buttons fill the width of their grid cells.
    made->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The small control size.
    made->setFont(Theme::font(Theme::TextStyle::subheadline));
    grid->addWidget(made, row, column);
    return made;
}

void ShowElementPanel::buildCommon(QVBoxLayout *column)
{
    column->addWidget(ShowControls::heading(QStringLiteral("Position and size"), this));
    const bool line = isLine(m_el);
    // Makes the callback for Left and Top. The size is kept, so the position gives way: a box 300
    // wide moved to 1500 would end at 1800, beyond 1600, and has to come back to 1300 or less.
    const auto move = [this](qint64 ShowElement::*field) {
        return [this, field](qint64 value) {
            ShowElement changed = m_el;
            changed.*field = value;
            place(changed, QStringLiteral("size"));
        };
    };
    // The counterpart for Width and Height, which keeps the position. A box at 1500 that is given
    // a width of 300 has only 100 left before the edge, so the width gives way.
    const auto resize = [this](qint64 ShowElement::*field) {
        return [this, field](qint64 value) {
            ShowElement changed = m_el;
            changed.*field = value;
            place(changed, QStringLiteral("position"));
        };
    };
    const qint64 least = line ? 0 : smallestBox;
    // These ranges limit each number by itself. That left plus width stays inside the slide is a
    // matter for place(), which every callback here goes through.
    m_x = new ShowNumberField(QStringLiteral("Left"), m_el.x, {0, slideWide}, move(&ShowElement::x), this);
    m_y = new ShowNumberField(QStringLiteral("Top"), m_el.y, {0, slideHigh}, move(&ShowElement::y), this);
    m_w = new ShowNumberField(QStringLiteral("Width"), m_el.w, {least, slideWide}, resize(&ShowElement::w), this);
    m_h = new ShowNumberField(QStringLiteral("Height"), m_el.h, {least, slideHigh}, resize(&ShowElement::h), this);
    auto *box = new QGridLayout;
    box->setContentsMargins(0, 0, 0, 0);
    box->setHorizontalSpacing(12);
    box->setVerticalSpacing(6);
    // The order sets the grid places, two to a row: x and y above, w and h below. The strings
    // become the object names.
    const QList<std::pair<ShowNumberField *, QString>> fields {{m_x, QStringLiteral("x")}, {m_y, QStringLiteral("y")},
                                                              {m_w, QStringLiteral("w")}, {m_h, QStringLiteral("h")}};
    for (int i = 0; i < fields.size(); ++i) {
        fields[i].first->setObjectName(fields[i].second);
        box->addWidget(fields[i].first, i / 2, i % 2);
    }
    // The empty third column takes the spare width, so the fields stay together on the left.
    box->setColumnStretch(2, 1);
    // Aligned in pairs that stand one above the other: Left with Width, Top with Height.
    ShowControls::alignLabels({m_x->label(), m_w->label()});
    ShowControls::alignLabels({m_y->label(), m_h->label()});
    column->addLayout(box);
    column->addWidget(new Hint(QStringLiteral("The slide is 1600 wide and 900 high."), this));

    auto *actions = new QGridLayout;
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setHorizontalSpacing(6);
    actions->setVerticalSpacing(6);
    m_forward = button(QStringLiteral("Bring forward"), QStringLiteral("forward"), actions, 0, 0);
    m_backward = button(QStringLiteral("Send backward"), QStringLiteral("backward"), actions, 0, 1);
    m_duplicate = button(QStringLiteral("Duplicate"), QStringLiteral("duplicate"), actions, 1, 0);
    m_delete = button(QStringLiteral("Delete"), QStringLiteral("delete"), actions, 1, 1);
    // Moving and duplicating take no id and so act on the editor's own selection, while deleting
    // names this panel's element. The steps 1 and -1 are the ones refresh() asks canMoveElement()
    // about.
    connect(m_forward, &QPushButton::clicked, this, [this] { m_editor.moveElement(1); });
    connect(m_backward, &QPushButton::clicked, this, [this] { m_editor.moveElement(-1); });
    connect(m_duplicate, &QPushButton::clicked, this, [this] { m_editor.duplicateElement(); });
    // The inspector replaces this panel once the selection is gone.
    connect(m_delete, &QPushButton::clicked, this, [this] { m_editor.remove(m_el.id); });
    column->addLayout(actions);

    // Shown by refresh() under the same condition that disables Duplicate, so the user can read
    // why the button is off.
    m_fullHint = new Hint(QStringLiteral("This slide holds ") + QString::number(ShowRules::elementsPerSlide)
                              + QStringLiteral(" elements, the most it can. Delete one to duplicate this."),
                          this);
    m_fullHint->setObjectName(QStringLiteral("fullHint"));
    column->addWidget(m_fullHint);
}

// ---- Reading and writing ----

void ShowElementPanel::refresh()
{
    // The editor's element of this id is the panel's `el` from now on.
    if (const std::optional<ShowElement> selected = m_editor.element(); selected && selected->id == m_el.id)
        m_el = *selected;
    // Used for what the user types, namely text, alternative text and table cells. The remaining
    // controls follow m_el.
    const ShowElement now = live();
    switch (m_kind) {
    case Kind::text:
        refreshText(now);
        break;
    case Kind::image:
        m_choose->setText(m_el.imageId ? QStringLiteral("Replace image") : QStringLiteral("Choose image"));
        // An upload for another element must not show here, so the target has to match as well.
        m_uploading->setVisible(m_editor.uploading() && m_editor.uploadTarget() == m_el.id);
        m_alt->setText(now.alt);
        m_fit->setValue(m_el.fit);
        break;
    case Kind::shape:
        // Null for a line. The shape and fill pickers are made together, so one test covers both.
        if (m_shape) {
            m_shape->setValue(m_el.shape);
            m_fill->setValue(m_el.fill);
        }
        m_stroke->setValue(m_el.stroke);
        m_strokeWidth->setValue(m_el.strokeWidth);
        if (m_flip)
            m_flip->setChecked(m_el.flip);
        break;
    case Kind::table:
        refreshTable(now);
        break;
    }
    // A typed position or size that place() had to adjust is replaced here by the fitted value.
    m_x->setValue(m_el.x);
    m_y->setValue(m_el.y);
    m_w->setValue(m_el.w);
    m_h->setValue(m_el.h);
    m_forward->setEnabled(m_editor.canMoveElement(1));
    m_backward->setEnabled(m_editor.canMoveElement(-1));
    m_duplicate->setEnabled(!m_editor.full());
    m_fullHint->setVisible(m_editor.full());
}

// m_el is left alone here; it catches up in refresh() when the editor reports the change.
void ShowElementPanel::store(const ShowElement &element)
{
    m_editor.setElement(element);
}

// `keep` names what must not give way: "size" after a move, "position" after a resize.
void ShowElementPanel::place(const ShowElement &changed, const QString &keep)
{
    store(m_editor.logic().fit(changed, keep));
}

void ShowElementPanel::focusContent()
{
    // Shapes and tables have no content editor, so the request does nothing for them.
    if (ShowTextArea *area = contentEditor())
        area->editor()->setFocus(Qt::OtherFocusReason);
}
