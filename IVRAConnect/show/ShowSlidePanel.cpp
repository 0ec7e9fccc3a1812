/*
 * Binds a small form to the editor's current slide in both directions. A choice or a keystroke
 * goes through setBackground or setNotes into the editor's deck, and the editor's deck and
 * selection signals bring refresh, which reads the slide again and fills the controls. The panel
 * keeps no copy of the slide, so the deck stays the single source of what is shown. An empty deck
 * disables the controls and blocks both setters.
 */
#include "show/ShowSlidePanel.h"

#include <QLabel>
#include <QVBoxLayout>

#include "show/ShowControls.h"
#include "show/ShowEditor.h"
#include "show/ShowRules.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

ShowSlidePanel::ShowSlidePanel(ShowEditor &editor, QWidget *parent) : QWidget(parent), m_editor(editor)
{
    setObjectName(QStringLiteral("slidePanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    m_layout = new QLabel(this);
    m_layout->setObjectName(QStringLiteral("layout"));
    m_layout->setTextFormat(Qt::PlainText);
    m_layout->setWordWrap(true);
    m_layout->setFont(Theme::font(Theme::TextStyle::callout));
    Shade::set(m_layout, Shade::secondary);
    column->addWidget(m_layout);

    m_background = new ShowPicker(QStringLiteral("Background"),
                                  ShowPicker::entries(ShowRules::backgrounds(), &ShowRules::roleLabel), QString(),
                                  [this](const QString &role) { setBackground(role); }, this);
    m_background->setObjectName(QStringLiteral("background"));
    column->addWidget(m_background);

    column->addWidget(ShowControls::heading(QStringLiteral("Speaker notes"), this));
    m_notes = new ShowTextArea(QStringLiteral("Speaker notes"), 120, this);
    m_notes->setObjectName(QStringLiteral("notes"));
    connect(m_notes, &ShowTextArea::edited, this, &ShowSlidePanel::setNotes);
    column->addWidget(m_notes);
    column->addWidget(new Hint(QStringLiteral("Shown to you while presenting, not on the slide."), this));

    connect(&m_editor, &ShowEditor::deckChanged, this, &ShowSlidePanel::refresh);
    connect(&m_editor, &ShowEditor::selectionChanged, this, &ShowSlidePanel::refresh);
    // Neither signal has come yet, so the first fill is done by hand, once the controls that
    // refresh writes to exist.
    refresh();
}

QString ShowSlidePanel::layoutLine(const ShowSlide &slide)
{
    return QStringLiteral("Layout: ") + ShowRules::layoutLabel(slide.layout)
        + QStringLiteral(". Select an element on the slide to change it.");
}

void ShowSlidePanel::refresh()
{
    const QList<ShowSlide> &slides = m_editor.deck().slides;
    // The editor keeps a slide; a deck that came without one has nothing to edit here.
    const bool any = !slides.isEmpty();
    m_background->setEnabled(any);
    m_notes->setEnabled(any);
    // This must return before the slide is looked up, since an empty list has no element at any
    // position. The controls are emptied too, so that nothing of an earlier slide stays readable.
    if (!any) {
        m_layout->clear();
        m_background->setValue(QString());
        m_notes->setText(QString());
        return;
    }
    const ShowSlide &slide = slides[m_editor.at()];
    m_layout->setText(layoutLine(slide));
    m_background->setValue(slide.background);
    m_notes->setText(slide.notes);
}

void ShowSlidePanel::setBackground(const QString &role)
{
    if (m_editor.deck().slides.isEmpty())
        return;
    // The position is read once, before the edit, so the change goes to the slide that was current
    // when the user chose. The role is captured by reference and has to outlive the lambda's run.
    const qsizetype at = m_editor.at();
    m_editor.editDeck([at, &role](ShowEditor::Deck &deck) { deck.slides[at].background = role; });
}

void ShowSlidePanel::setNotes(const QString &notes)
{
    if (m_editor.deck().slides.isEmpty())
        return;
    const qsizetype at = m_editor.at();
    // The limit is applied before the deck is touched, so the deck never receives more from here
    // than the cut allows. The text area itself is not shortened here; it takes the deck's text
    // when refresh runs.
    const QString kept = ShowRules::cut(notes, ShowRules::notesCharacters);
    // Every keystroke counts, even one past the limit that changes nothing.
    m_editor.editDeck([at, &kept](ShowEditor::Deck &deck) { deck.slides[at].notes = kept; });
}
