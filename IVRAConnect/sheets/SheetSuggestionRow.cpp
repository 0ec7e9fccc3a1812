/*
 * Watches the open cell edit and turns the suggestions for its text into a row of buttons. Each
 * change of the edit runs rebuild, which remembers the text, the word's start and the caret, and
 * replaces the buttons only when the names differ. A press goes to choose, which completes the
 * remembered text and sets it as the edit's new text in the store.
 */
#include "sheets/SheetSuggestionRow.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBoundaryFinder>

#include "sheets/SheetSuggest.h"
#include "sheets/SheetWorkbook.h"
#include "viewkit/Theme.h"

namespace {

// Counts in the same unit as SheetSuggest, so that an emoji made of several code units is one
// character.
qint64 characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qint64 count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

} // namespace

SheetSuggestionRow::SheetSuggestionRow(SheetWorkbook &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setAccessibleName(QStringLiteral("Matching functions"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(6);
    // The stretch stays last and keeps the buttons together at the leading edge.
    m_row->addStretch(1);
    connect(&model, &SheetWorkbook::editingChanged, this, &SheetSuggestionRow::rebuild);
    rebuild();
}

QStringList SheetSuggestionRow::names() const
{
    QStringList names;
    for (const QPushButton *button : m_buttons)
        names.append(button->text());
    return names;
}

void SheetSuggestionRow::rebuild()
{
    const std::optional<SheetWorkbook::Editing> &editing = m_model.editing();
    std::optional<SheetSuggest::Suggestions> found;
    if (editing && editing->text.startsWith(u'=')) {
        QStringList catalogue;
        for (const SheetLogic::Function &function : m_model.functions())
            catalogue.append(function.name);
        // The caret is taken to stand at the end of the text, so only the last word of a formula
        // is completed.
        m_caret = characterCount(editing->text);
        found = SheetSuggest::at(editing->text, m_caret, catalogue);
    }
    // Stored before the early return below: going from "=SU" to "=SUM" may leave the same names,
    // and the kept buttons must then complete the newer text.
    if (found) {
        m_text = editing->text;
        m_start = found->start;
    }
    const QStringList items = found ? found->items : QStringList();
    setVisible(!items.isEmpty());
    if (items == names())
        return;
    // A press rebuilds the row from inside the pressed button's signal, so the old ones go later.
    for (QPushButton *button : std::as_const(m_buttons)) {
        m_row->removeWidget(button);
        button->hide();
        button->deleteLater();
    }
    m_buttons.clear();
    for (const QString &name : items) {
        auto *button = new QPushButton(name, this);
        button->setFont(Theme::monospaced(Theme::TextStyle::subheadline));
        // A press must not take the keyboard focus away from the cell edit.
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolTip(tooltip(name));
        connect(button, &QPushButton::clicked, this, [this, name] { choose(name); });
        m_row->insertWidget(m_buttons.size(), button);
        m_buttons.append(button);
    }
}

// Signature and description of the function, or the bare name when the catalogue no longer has it.
QString SheetSuggestionRow::tooltip(const QString &name)
{
    for (const SheetLogic::Function &function : m_model.functions())
        if (function.name == name)
            return function.sig + QStringLiteral(": ") + function.desc;
    return name;
}

void SheetSuggestionRow::choose(const QString &name)
{
    // Works on a copy of the edit, so that everything in it but the text goes back unchanged.
    std::optional<SheetWorkbook::Editing> editing = m_model.editing();
    if (!editing)
        return;
    editing->text = SheetSuggest::complete(m_text, m_caret, m_start, name);
    m_model.setEditing(editing);
}
