/*
 * Lets the user choose the presentation's theme and brand colour, with the editor's deck as the
 * state that counts. Each action hands its choice to the editor, which stores what it accepts and
 * emits deckChanged; refresh then rewrites the controls from the deck, so edits made elsewhere
 * show up here too. The panel itself keeps the picked draft and the notice from the last theme
 * choice. The editor reports no refusal of a colour, so the panel measures the contrast again for
 * its own message.
 */
#include "show/ShowDesignPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "show/ShowControls.h"
#include "show/ShowEditor.h"
#include "show/ShowLogic.h"
#include "show/ShowRules.h"
#include "viewkit/Buttons.h"
#include "viewkit/ColorWell.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

namespace {

// The themes with their names as the logic script gives them; a theme without a name (the script
// failed) is shown by its id rather than as an empty entry.
ShowPicker::Entries themeEntries(ShowLogic &logic)
{
    ShowPicker::Entries entries;
    for (const QString &id : ShowRules::themeIds()) {
        // Asked without a brand colour, since only the theme's own name is wanted.
        const QString name = logic.colors(ShowTheme {id, std::nullopt}).name;
        entries.append({id, name.isEmpty() ? id : name});
    }
    return entries;
}

} // namespace

// Builds the controls once, top to bottom; their changing contents are left to refresh. The editor
// is held by reference and must outlive the panel.
ShowDesignPanel::ShowDesignPanel(ShowEditor &editor, QWidget *parent) : QWidget(parent), m_editor(editor)
{
    setObjectName(QStringLiteral("designPanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    m_theme = new ShowPicker(QStringLiteral("Theme"), themeEntries(m_editor.logic()), m_editor.deck().theme.id,
                             [this](const QString &id) { chooseTheme(id); }, this);
    m_theme->setObjectName(QStringLiteral("theme"));
    column->addWidget(m_theme);

    m_noteText = new QLabel(this);
    m_noteText->setObjectName(QStringLiteral("note"));
    m_noteText->setTextFormat(Qt::PlainText);
    m_noteText->setWordWrap(true);
    m_noteText->setFont(Theme::font(Theme::TextStyle::callout));
    Shade::set(m_noteText, Shade::secondary);
    column->addWidget(m_noteText);

    column->addWidget(ShowControls::heading(QStringLiteral("Brand colour"), this));
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_well = new ColorWell(QStringLiteral("Brand colour"), QColor(candidate()), this);
    m_well->setObjectName(QStringLiteral("brandWell"));
    connect(m_well, &ColorWell::colorChosen, this, &ShowDesignPanel::pick);
    m_candidate = new QLabel(this);
    m_candidate->setObjectName(QStringLiteral("candidate"));
    m_candidate->setTextFormat(Qt::PlainText);
    QFont mono = Theme::monospaced(Theme::TextStyle::callout);
    m_candidate->setFont(mono);
    m_candidate->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_useAccent = new LinkButton(QStringLiteral("Use the theme’s accent"), this);
    m_useAccent->setObjectName(QStringLiteral("useAccent"));
    connect(m_useAccent, &QPushButton::clicked, this, &ShowDesignPanel::useAccent);
    row->addWidget(m_well, 0, Qt::AlignVCenter);
    row->addWidget(m_candidate, 0, Qt::AlignVCenter);
    row->addWidget(m_useAccent, 0, Qt::AlignVCenter);
    row->addStretch(1);
    column->addLayout(row);

    m_contrast = new QLabel(this);
    m_contrast->setObjectName(QStringLiteral("contrast"));
    m_contrast->setTextFormat(Qt::PlainText);
    m_contrast->setWordWrap(true);
    column->addWidget(m_contrast);

    // Connected after the widgets exist, because refresh writes to all of them without null
    // checks. The call that follows fills them for the first time.
    connect(&m_editor, &ShowEditor::deckChanged, this, &ShowDesignPanel::refresh);
    refresh();
}

// The draft comes first so that a refused colour stays visible although the deck never received
// it. The accent is asked for without a brand colour, so the answer is the theme's own.
QString ShowDesignPanel::candidate() const
{
    if (m_draft)
        return *m_draft;
    const ShowTheme &theme = m_editor.deck().theme;
    if (theme.brandColor)
        return *theme.brandColor;
    return m_editor.logic().colors(ShowTheme {theme.id, std::nullopt}).accent;
}

// An unmeasured contrast becomes 1.0, which lies below readableRatio, so refresh shows it in the
// warning style.
double ShowDesignPanel::ratio() const
{
    const QString background = m_editor.logic().colors(ShowTheme {m_editor.deck().theme.id, std::nullopt}).background;
    return m_editor.logic().contrast(candidate(), background).value_or(1.0);
}

// The text is chosen by the unrounded ratio and shows one decimal: 4.52 gives "Replaces the
// accent" with 4.5:1, 2.14 gives "Not used" with 2.1:1. Exactly 3.0 counts as readable.
QString ShowDesignPanel::contrastLine(double ratio)
{
    const QString shown = QString::asprintf("%.1f", ratio);
    if (ratio >= readableRatio)
        return QStringLiteral("Replaces the accent. Contrast with the background: ") + shown + QStringLiteral(":1.");
    return QStringLiteral("Not used: ") + shown
        + QStringLiteral(":1 contrast with the background is too low. Pick one with at least 3:1.");
}

void ShowDesignPanel::chooseTheme(const QString &id)
{
    m_note = m_editor.chooseTheme(id);
    // With no brand colour left in the deck, a draft judged against the former theme would hide
    // the new theme's accent, so it goes. When the brand colour was kept, the draft stays.
    if (!m_editor.deck().theme.brandColor)
        m_draft.reset();
    // The editor emitted deckChanged before it returned the notice, so the refresh that ran then
    // still showed the previous one.
    refresh();
}

void ShowDesignPanel::pick(const QColor &color)
{
    const QString hex = color.name(QColor::HexRgb).toLower();
    // Set before the editor is called, because an accepted colour triggers refresh from inside
    // pickBrand, and that refresh reads the draft.
    m_draft = hex;
    // Stored only when it reads on the background; the draft shows it either way.
    m_editor.pickBrand(hex);
    // A refused colour emits nothing, so without this call the well, the code and the contrast
    // line would not follow the pick.
    refresh();
}

void ShowDesignPanel::useAccent()
{
    // Dropped before the edit, as candidate would otherwise go on returning the draft instead of
    // the accent.
    m_draft.reset();
    m_editor.editDeck([](ShowEditor::Deck &deck) { deck.theme.brandColor.reset(); });
    refresh();
}

void ShowDesignPanel::refresh()
{
    const ShowTheme &theme = m_editor.deck().theme;
    m_theme->setValue(theme.id);
    m_noteText->setText(m_note.value_or(QString()));
    m_noteText->setVisible(m_note.has_value());
    const QString shown = candidate();
    m_well->setColor(QColor(shown));
    m_candidate->setText(shown);
    // Follows the deck and not the draft: a refused pick on a theme without a brand colour leaves
    // nothing to take back.
    m_useAccent->setVisible(theme.brandColor.has_value());

    const double measured = ratio();
    // The same 3.0 limit as the editor's readableContrast. Change both together, or this line
    // would contradict what pickBrand stores.
    const bool readable = measured >= readableRatio;
    m_contrast->setText(contrastLine(measured));
    m_contrast->setFont(Theme::font(Theme::TextStyle::caption, readable ? QFont::Normal : QFont::Medium));
    Shade::set(m_contrast, readable ? Shade::secondary : Shade::red);
}
