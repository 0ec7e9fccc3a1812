/*
 * Turns clicks into editor operations and shows the editor's state in return; apart from the
 * layout box, no control changes its own state on a click. Four editor signals lead to refresh,
 * which hands the slides and the position to the rail, enables the buttons by position and count,
 * and lets placeDelete renew the delete button when its question no longer fits. Adding a slide
 * goes through the logic script first and reaches the editor only when the script made one.
 */
#include "show/ShowRailColumn.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "show/ShowEditor.h"
#include "show/ShowLogic.h"
#include "show/ShowRail.h"
#include "show/ShowRules.h"
#include "viewkit/ConfirmingButton.h"
#include "viewkit/Icons.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

namespace {

// The small control size: a smaller text.
QPushButton *railButton(const QString &title, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setObjectName(name);
    button->setFont(Theme::font(Theme::TextStyle::subheadline));
    // An explicit minimum replaces the one the title asks for, so that long titles do not dictate
    // the column's width.
    button->setMinimumWidth(10);
    return button;
}

} // namespace

ShowRailColumn::ShowRailColumn(ShowEditor &editor, ShowImages &images, QWidget *parent)
    : QWidget(parent), m_editor(editor)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    m_rail = new ShowRail(images, this);
    m_rail->setObjectName(QStringLiteral("slideRail"));
    // Picking also clears the editor's selection, even when the picked slide is already the
    // current one.
    connect(m_rail, &ShowRail::picked, this, [this](qsizetype index) {
        m_editor.setCurrent(index);
        m_editor.setSelected(std::nullopt);
    });
    column->addWidget(m_rail, 1);

    // Two columns of equal width. The cell at row 1, column 1 is left free for the delete button,
    // which placeDelete puts there.
    m_actions = new QGridLayout;
    m_actions->setHorizontalSpacing(6);
    m_actions->setVerticalSpacing(6);
    m_actions->setColumnStretch(0, 1);
    m_actions->setColumnStretch(1, 1);
    m_moveUp = railButton(QStringLiteral("Move up"), QStringLiteral("moveUp"), this);
    m_moveDown = railButton(QStringLiteral("Move down"), QStringLiteral("moveDown"), this);
    m_duplicate = railButton(QStringLiteral("Duplicate"), QStringLiteral("duplicateSlide"), this);
    connect(m_moveUp, &QPushButton::clicked, this, [this] { m_editor.moveSlide(-1); });
    connect(m_moveDown, &QPushButton::clicked, this, [this] { m_editor.moveSlide(1); });
    connect(m_duplicate, &QPushButton::clicked, this, [this] { m_editor.duplicateSlide(); });
    m_actions->addWidget(m_moveUp, 0, 0);
    m_actions->addWidget(m_moveDown, 0, 1);
    m_actions->addWidget(m_duplicate, 1, 0);
    column->addLayout(m_actions);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);

    m_layout = new QComboBox(this);
    m_layout->setObjectName(QStringLiteral("newSlideLayout"));
    m_layout->setAccessibleName(QStringLiteral("New slide layout"));
    m_layout->setToolTip(QStringLiteral("New slide layout"));
    m_layout->setFont(Theme::font(Theme::TextStyle::subheadline));
    // The key travels as item data beside the label; the editor is given the key, and refresh
    // finds the item by it.
    for (const QString &key : ShowRules::layouts())
        m_layout->addItem(ShowRules::layoutLabel(key), key);
    // Only a choice by the user sends activated, so setCurrentIndex in refresh does not write back
    // to the editor.
    connect(m_layout, &QComboBox::activated, this,
            [this](int index) { m_editor.setNewLayout(m_layout->itemData(index).toString()); });
    column->addWidget(m_layout);

    m_add = railButton(QStringLiteral("Add slide"), QStringLiteral("addSlide"), this);
    Icons::apply(m_add, QStringLiteral("plus"));
    connect(m_add, &QPushButton::clicked, this, &ShowRailColumn::addSlide);
    column->addWidget(m_add);

    m_limit = new QLabel(QStringLiteral("A presentation can hold ") + QLocale().toString(ShowRules::slidesPerDeck)
                             + QStringLiteral(" slides."),
                         this);
    m_limit->setObjectName(QStringLiteral("slideLimit"));
    m_limit->setFont(Theme::font(Theme::TextStyle::caption));
    m_limit->setWordWrap(true);
    Shade::set(m_limit, Shade::secondary);
    column->addWidget(m_limit);

    connect(&editor, &ShowEditor::deckChanged, this, &ShowRailColumn::refresh);
    connect(&editor, &ShowEditor::selectionChanged, this, &ShowRailColumn::refresh);
    connect(&editor, &ShowEditor::metaChanged, this, &ShowRailColumn::refresh);
    connect(&editor, &ShowEditor::newLayoutChanged, this, &ShowRailColumn::refresh);
    // Must stay after the last control is made, as refresh touches them all; it also makes the
    // first delete button.
    refresh();
}

void ShowRailColumn::refresh()
{
    const ShowEditor::Deck &deck = m_editor.deck();
    const qsizetype count = deck.slides.size();
    const qsizetype at = m_editor.at();
    // Slides go before the position: the rail scrolls only to a row it already has.
    m_rail->setSlides(m_editor.meta().id, deck.theme, deck.slides);
    m_rail->setCurrent(at);
    // With three slides and the last one current, at is 2: up is enabled, and down is not, as 2 <
    // 2 fails. A single slide disables both.
    m_moveUp->setEnabled(at > 0);
    m_moveDown->setEnabled(at < count - 1);
    m_duplicate->setEnabled(count < ShowRules::slidesPerDeck);
    m_add->setEnabled(count < ShowRules::slidesPerDeck);
    m_limit->setVisible(count >= ShowRules::slidesPerDeck);
    // A layout that is not in the list gives -1, and the box keeps what it showed.
    const int chosen = m_layout->findData(m_editor.newLayout());
    if (chosen >= 0)
        m_layout->setCurrentIndex(chosen);
    placeDelete();
}

// The question's text is fixed when the button is made, so a new current slide needs a new button:
// at 2 it asks "Delete slide 3?". The disabled form names no slide and stays whatever the
// position.
void ShowRailColumn::placeDelete()
{
    const bool usable = m_editor.deck().slides.size() >= 2;
    const qsizetype at = m_editor.at();
    if (m_delete && usable == m_deleteUsable && (!usable || at == m_deleteAt))
        return;
    // The old item may be the one whose confirmation is answering now: it goes once that is done.
    if (m_delete) {
        m_actions->removeWidget(m_delete);
        // Out of the layout it is still a child of the column and would go on showing at its old
        // place until deleted.
        m_delete->hide();
        // Until then two delete buttons exist; without its name the old one cannot be found in
        // place of the new.
        m_delete->setObjectName(QString());
        m_delete->deleteLater();
    }
    m_deleteUsable = usable;
    m_deleteAt = at;
    if (usable) {
        // The callback carries no slide number: deleteCurrent removes whichever slide is current
        // when it runs. The question stays true only because the button is renewed when the
        // current slide changes.
        m_delete = new ConfirmingButton(
            QStringLiteral("Delete"), QStringLiteral("Delete slide ") + QLocale().toString(at + 1) + QStringLiteral("?"),
            QStringLiteral("The slide and everything on it are removed for everyone who opens this presentation."),
            QStringLiteral("Delete slide"), [this] { return deleteCurrent(); }, this);
    } else {
        m_delete = new QPushButton(QStringLiteral("Delete"), this);
        m_delete->setEnabled(false);
        m_delete->setToolTip(QStringLiteral("A presentation keeps at least one slide"));
    }
    m_delete->setObjectName(QStringLiteral("deleteSlide"));
    m_delete->setFont(Theme::font(Theme::TextStyle::subheadline));
    m_delete->setMinimumWidth(10);
    m_actions->addWidget(m_delete, 1, 1);
    // A button made this late would come at the end of the tab order, after "Add slide"; this puts
    // it behind its neighbour.
    setTabOrder(m_duplicate, m_delete);
}

// A coroutine only in form, to suit the confirming button; nothing is awaited. The deletion can
// lead through refresh to the replacement of the very button that called, so nothing follows it
// here.
QCoro::Task<> ShowRailColumn::deleteCurrent()
{
    m_editor.deleteSlide();
    co_return;
}

void ShowRailColumn::addSlide()
{
    // The same limit that disables the button, checked before the script is asked and ids are used
    // up.
    if (m_editor.deck().slides.size() >= ShowRules::slidesPerDeck)
        return;
    ShowEditor *editor = &m_editor;
    // A layout the script cannot make adds nothing.
    if (const std::optional<ShowSlide> slide =
            editor->logic().layoutSlide(editor->newLayout(), [editor] { return editor->newId(); }))
        editor->insert(*slide);
}
