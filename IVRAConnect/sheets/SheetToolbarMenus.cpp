/*
 * Builds the fixed choice lists, the font picker and the drop-down menus that act on a
 * SheetWorkbook. The lists pair a key with a label, and the picker and menus hand the chosen key
 * or count to the model from lambdas that hold the model by reference, so the model must outlive
 * the widgets. The border and merge menus are filled once, while the freeze and row and column
 * menus clear and refill themselves just before they open, so their entries follow the model's
 * state at that moment.
 */
#include "sheets/SheetToolbarMenus.h"

#include <QActionGroup>
#include <QComboBox>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <algorithm>
#include <memory>

#include "sheets/SheetMenus.h"
#include "sheets/SheetNames.h"
#include "sheets/SheetWorkbook.h"

namespace SheetToolbarMenus {

namespace {

// Turns UTF-8 literal pairs into owned strings, keeping their order, which is the order the picker
// and menus show.
QList<Choice> choices(std::initializer_list<std::pair<const char *, const char *>> pairs)
{
    QList<Choice> list;
    for (const auto &[key, label] : pairs)
        list.append({QString::fromUtf8(key), QString::fromUtf8(label)});
    return list;
}

// The counts 0, 1, 2, the current one, and `upTo` when it lies within 3 … `most`; ascending.
QList<qint64> counts(qint64 current, qint64 upTo, qint64 most)
{
    // May hold duplicates at this point: current 2 and upTo 7 with most 50 give 0, 1, 2, 2, 7, and
    // the result is 0, 1, 2, 7.
    QList<qint64> list {0, 1, 2, current};
    if (upTo >= 3 && upTo <= most)
        list.append(upTo);
    std::sort(list.begin(), list.end());
    // std::unique drops only neighbouring equals, so the sort has to come first.
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return list;
}

// What the border commands use next; kept with the menu.
struct BorderPick {
    // These starting values must also occur in lineStyles() and borderColors(), or bordersMenu
    // opens with no entry ticked.
    QString style = QStringLiteral("thin");
    QString color = QStringLiteral("#000000");
};

} // namespace

const QList<Choice> &fonts()
{
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid.
    static const QList<Choice> list = choices({
        {"", "Default"},          {"sans", "Sans serif"},      {"serif", "Serif"},
        {"mono", "Monospace"},    {"rounded", "Rounded"},      {"script", "Handwriting"},
        {"narrow", "Condensed"},  {"humanist", "Humanist"},    {"geometric", "Geometric"},
        {"neogrotesque", "Grotesque"}, {"industrial", "Industrial"}, {"display", "Bold display"},
        {"classic", "Classic serif"}, {"book", "Book"},        {"oldstyle", "Old style"},
        {"slab", "Slab serif"},   {"elegant", "Elegant"},      {"typewriter", "Typewriter"},
        {"code", "Code"},         {"casual", "Casual"},
    });
    return list;
}

const QList<Choice> &borderModes()
{
    static const QList<Choice> list = choices({
        {"all", "All borders"},     {"outer", "Outer borders"},   {"inner", "Inner borders"},
        {"top", "Top border"},      {"bottom", "Bottom border"},  {"left", "Left border"},
        {"right", "Right border"},  {"horizontal", "Inner horizontal"}, {"vertical", "Inner vertical"},
        {"none", "No borders"},
    });
    return list;
}

const QList<Choice> &lineStyles()
{
    static const QList<Choice> list = choices({{"thin", "Thin"}, {"medium", "Medium"}, {"thick", "Thick"},
                                               {"dashed", "Dashed"}, {"dotted", "Dotted"}, {"double", "Double"}});
    return list;
}

// Here the key is the colour's name and the label its hex value, the reverse of the other lists;
// bordersMenu reads them that way round.
const QList<Choice> &borderColors()
{
    static const QList<Choice> list = choices({{"Black", "#000000"}, {"Slate", "#475569"}, {"Blue", "#2563eb"},
                                               {"Red", "#dc2626"}, {"Green", "#16a34a"}});
    return list;
}

QList<Freeze> frozenRows(SheetWorkbook &model)
{
    const qint64 current = model.sheet().frozenRows;
    // The active row is zero-based, so freezing through it takes r + 1 rows: with r = 6 the list
    // offers "Rows up to 7". For n of 1 or 2 the plain "1 row" or "2 rows" is used instead.
    const qint64 n = model.active().r + 1;
    QList<Freeze> list;
    for (const qint64 k : counts(current, n, 50)) {
        QString label = k == 0 ? QStringLiteral("No frozen rows")
            : k == n && k > 2  ? QStringLiteral("Rows up to ") + QString::number(n)
                               : QString::number(k) + (k == 1 ? QStringLiteral(" row") : QStringLiteral(" rows"));
        if (k == current)
            label += QStringLiteral(" ✓");
        list.append({k, label});
    }
    return list;
}

QList<Freeze> frozenCols(SheetWorkbook &model)
{
    const qint64 current = model.sheet().frozenCols;
    const qint64 col = model.active().c;
    const qint64 m = col + 1;
    QList<Freeze> list;
    for (const qint64 k : counts(current, m, 20)) {
        // The label names the column by its letters, from the zero-based col, while the count
        // stored beside it is m, one higher.
        QString label = k == 0 ? QStringLiteral("No frozen columns")
            : k == m && k > 2  ? QStringLiteral("Columns up to ") + SheetNames::column(col)
                               : QString::number(k) + (k == 1 ? QStringLiteral(" column") : QStringLiteral(" columns"));
        if (k == current)
            label += QStringLiteral(" ✓");
        list.append({k, label});
    }
    return list;
}

QComboBox *fontPicker(SheetWorkbook &model, QWidget *parent)
{
    auto *picker = new QComboBox(parent);
    picker->setObjectName(QStringLiteral("fontPicker"));
    picker->setFixedWidth(130);
    picker->setToolTip(QStringLiteral("Font"));
    picker->setAccessibleName(QStringLiteral("Font"));
    for (const Choice &font : fonts())
        picker->addItem(font.label, font.key);
    // Uses activated, which fires on a user's choice and not when code sets the index, so showing
    // another cell's font in the picker does not write a format.
    QObject::connect(picker, &QComboBox::activated, picker, [&model, picker](int index) {
        const QString key = picker->itemData(index).toString();
        const std::optional<QString> value = key.isEmpty() ? std::nullopt : std::optional(key);
        model.setFormat([value](SheetFormat &format) { format.font = value; });
    });
    return picker;
}

QMenu *bordersMenu(SheetWorkbook &model, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    // Shared by the action lambdas, so a style or colour picked in a submenu applies to later
    // border commands for as long as the menu lives. Picking one changes no cell by itself.
    auto pick = std::make_shared<BorderPick>();
    for (const Choice &mode : borderModes()) {
        menu->addAction(mode.label, menu,
                        [&model, pick, key = mode.key] { model.applyBorders(key, pick->style, pick->color); });
    }
    menu->addSeparator();
    QMenu *styles = menu->addMenu(QStringLiteral("Line style"));
    // An action group is exclusive by default, so ticking one style clears the tick on the
    // previous one.
    auto *styleGroup = new QActionGroup(styles);
    for (const Choice &style : lineStyles()) {
        QAction *action = styles->addAction(style.label, styles, [pick, key = style.key] { pick->style = key; });
        action->setCheckable(true);
        action->setChecked(style.key == pick->style);
        styleGroup->addAction(action);
    }
    QMenu *colors = menu->addMenu(QStringLiteral("Colour"));
    auto *colorGroup = new QActionGroup(colors);
    for (const Choice &color : borderColors()) {
        QAction *action = colors->addAction(color.key, colors, [pick, hex = color.label] { pick->color = hex; });
        action->setCheckable(true);
        action->setChecked(color.label == pick->color);
        colorGroup->addAction(action);
    }
    return menu;
}

QMenu *mergeMenu(SheetWorkbook &model, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->addAction(QStringLiteral("Merge all"), menu, [&model] { model.merge(QStringLiteral("all")); });
    // The keys name the direction the other way from the label: horizontally passes "rows",
    // vertically passes "cols".
    menu->addAction(QStringLiteral("Merge horizontally"), menu, [&model] { model.merge(QStringLiteral("rows")); });
    menu->addAction(QStringLiteral("Merge vertically"), menu, [&model] { model.merge(QStringLiteral("cols")); });
    menu->addAction(QStringLiteral("Unmerge"), menu, [&model] { model.unmerge(); });
    return menu;
}

QMenu *freezeMenu(SheetWorkbook &model, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [&model, menu] {
        // Clearing deletes the actions the menu owns, so entries do not pile up from one opening
        // to the next.
        menu->clear();
        for (const Freeze &choice : frozenRows(model))
            menu->addAction(choice.label, menu, [&model, k = choice.count] { model.freeze(k, std::nullopt); });
        menu->addSeparator();
        for (const Freeze &choice : frozenCols(model))
            menu->addAction(choice.label, menu, [&model, k = choice.count] { model.freeze(std::nullopt, k); });
    });
    return menu;
}

QMenu *rowsAndColumnsMenu(SheetWorkbook &model, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [&model, menu] {
        // Entries are picked by their visible label, so rewording a label in SheetMenus can drop
        // it from this menu. The match is not anchored: a label such as "Insert 2 rows above"
        // passes through "Insert .*(row|column)".
        static const QRegularExpression kept(QStringLiteral("Insert .*(row|column)|Delete (row|column)|Hide|Show hidden"));
        menu->clear();
        for (const std::optional<SheetMenus::Item> &item :
             SheetMenus::items(model, SheetMenus::Kind::cell, [](const SheetFloating &) {})) {
            // An empty item carries no entry to test, so it is skipped before its label is read.
            if (!item || !kept.match(item->label).hasMatch())
                continue;
            QAction *action = menu->addAction(item->label, menu, item->run);
            action->setEnabled(!item->disabled);
        }
    });
    return menu;
}

} // namespace SheetToolbarMenus
