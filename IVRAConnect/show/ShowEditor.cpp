/*
 * Applies edits to one open deck and keeps track of what is current and selected in it. An editing
 * method checks its limits, alters m_deck and calls changed, which counts the edit, tells the
 * listeners and schedules a save. The current slide or the selection is updated after that, so its
 * listeners find a deck that already has the new content. The current slide is stored as a raw
 * index and read through at, while the selected element is stored by id and looked up on the
 * current slide.
 */
#include "show/ShowEditor.h"

#include <QUuid>

#include "show/ShowLogic.h"
#include "show/ShowRules.h"

namespace {

// The slide space that copies must stay inside.
constexpr qint64 slideWidth = 1600;
constexpr qint64 slideHeight = 900;
// How far a copy of an element moves down and right.
constexpr qint64 copyOffset = 40;
// A brand colour reads on a background from this contrast ratio on.
constexpr double readableContrast = 3.0;

} // namespace

// m_ownTimers must stay declared before m_timers in the class: members are initialised in
// declaration order, and m_timers refers to the owned object when no timers are passed in. An
// outside logic or timers object must outlive the editor.
ShowEditor::ShowEditor(APIClient &api, const ShowPresentation &presentation, std::chrono::milliseconds delay,
                       IdMaker newId, ShowLogic *logic, Timers *timers, QObject *parent)
    : QObject(parent),
      m_api(api),
      m_logic(logic ? *logic : ShowLogic::shared()),
      m_ownTimers(timers ? nullptr : std::make_unique<SystemTimers>()),
      m_timers(timers ? *timers : *m_ownTimers),
      m_delay(delay),
      m_newId(newId ? std::move(newId) : IdMaker(&ShowEditor::makeId)),
      m_meta(presentation),
      m_deck {presentation.title, presentation.theme, presentation.slides},
      m_savedAt(presentation.updatedAt),
      m_revision(presentation.revision)
{
}

ShowEditor::~ShowEditor()
{
    // The waiting save is cancelled first so that its timer cannot fire into a destroyed editor.
    // m_alive turns false before saveEnded, so callers woken by the signal can see that the editor
    // is gone; they share the flag, which outlives it.
    stop();
    *m_alive = false;
    Q_EMIT saveEnded();
}

// Removing the four hyphens leaves 32 digits, of which the first 16 are kept.
QString ShowEditor::makeId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).remove(QLatin1Char('-')).toLower().left(16);
}

// Leaves the deck, its revision and the change count alone, so new metadata neither loses edits
// nor causes a save.
void ShowEditor::setMeta(const ShowPresentation &meta)
{
    m_meta = meta;
    Q_EMIT metaChanged();
}

// Stores the index unclamped and keeps the selected id. If that element is not on the new slide,
// selectedIndex gives -1 and nothing counts as selected.
void ShowEditor::setCurrent(qsizetype index)
{
    if (m_current == index)
        return;
    m_current = index;
    Q_EMIT selectionChanged();
}

void ShowEditor::setSelected(const std::optional<QString> &id)
{
    if (m_selected == id)
        return;
    m_selected = id;
    Q_EMIT selectionChanged();
}

void ShowEditor::setTab(const QString &tab)
{
    if (m_tab == tab)
        return;
    m_tab = tab;
    Q_EMIT tabChanged();
}

void ShowEditor::setNewLayout(const QString &layout)
{
    if (m_newLayout == layout)
        return;
    m_newLayout = layout;
    Q_EMIT newLayoutChanged();
}

void ShowEditor::requestEditContent()
{
    setTab(QStringLiteral("edit"));
    // A counter and not a flag, so that a repeated request is still a new value. The tab is
    // switched first, so its listeners have run before the request is announced.
    ++m_editContent;
    Q_EMIT editContentChanged();
}

qsizetype ShowEditor::at() const
{
    // With three slides and m_current 7 this gives 2. An empty deck gives min(m_current, -1),
    // raised to 0, which is no valid index there: check for slides before indexing with it.
    return std::max<qsizetype>(0, std::min(m_current, m_deck.slides.size() - 1));
}

qsizetype ShowEditor::selectedIndex() const
{
    if (!m_selected || m_deck.slides.isEmpty())
        return -1;
    const QList<ShowElement> &elements = m_deck.slides[at()].elements;
    for (qsizetype i = 0; i < elements.size(); ++i)
        if (elements[i].id == *m_selected)
            return i;
    return -1;
}

std::optional<ShowElement> ShowEditor::element() const
{
    const qsizetype index = selectedIndex();
    if (index < 0)
        return std::nullopt;
    return m_deck.slides[at()].elements[index];
}

bool ShowEditor::full() const
{
    return !m_deck.slides.isEmpty() && m_deck.slides[at()].elements.size() >= ShowRules::elementsPerSlide;
}

void ShowEditor::changed()
{
    // Counted even during a conflict, so the edit is known to be unsaved, but then the status
    // stays and no save is scheduled.
    ++m_changes;
    Q_EMIT deckChanged();
    if (m_conflicted)
        return;  // counted; keepMine sends it or reload drops it
    setStatus(Status::pending);
    schedule();
}

void ShowEditor::editDeck(const std::function<void(Deck &)> &edit)
{
    edit(m_deck);
    changed();
}

void ShowEditor::setElement(const ShowElement &element)
{
    if (m_deck.slides.isEmpty())
        return;
    for (ShowElement &held : slideAt().elements) {
        if (held.id == element.id) {
            held = element;
            break;
        }
    }
    changed();
}

void ShowEditor::add(const ShowElement &element)
{
    if (m_deck.slides.isEmpty())
        return;
    // The element is in the deck before its id is selected, so listeners of selectionChanged can
    // find it.
    slideAt().elements.append(element);
    changed();
    setSelected(element.id);
    setTab(QStringLiteral("edit"));
}

void ShowEditor::remove(const QString &elementId)
{
    if (m_deck.slides.isEmpty())
        return;
    slideAt().elements.removeIf([&elementId](const ShowElement &element) { return element.id == elementId; });
    changed();
    // Clears the selection whichever element was removed.
    setSelected(std::nullopt);
}

bool ShowEditor::canMoveElement(qsizetype step) const
{
    const qsizetype index = selectedIndex();
    if (index < 0)
        return false;
    // A positive step goes towards the top of the stack, a negative one towards the bottom.
    const qsizetype target = index + step;
    return target >= 0 && target < m_deck.slides[at()].elements.size();
}

void ShowEditor::moveElement(qsizetype step)
{
    if (!canMoveElement(step))
        return;
    const qsizetype index = selectedIndex();
    slideAt().elements.swapItemsAt(index, index + step);
    changed();
}

void ShowEditor::duplicateElement()
{
    const std::optional<ShowElement> original = element();
    if (full() || !original)
        return;
    ShowElement copy = *original;
    copy.id = m_newId();
    // Each axis is judged alone. With x 700 and w 800, 700 + 40 + 800 = 1540 fits and x becomes
    // 740; with y 500 and h 380, 920 exceeds 900 and y stays.
    if (copy.x + copyOffset + copy.w <= slideWidth)
        copy.x += copyOffset;
    if (copy.y + copyOffset + copy.h <= slideHeight)
        copy.y += copyOffset;
    add(copy);
}

void ShowEditor::moveSlide(qsizetype step)
{
    const qsizetype from = at();
    const qsizetype target = from + step;
    if (target < 0 || target >= m_deck.slides.size())
        return;
    m_deck.slides.swapItemsAt(from, target);
    changed();
    // Keeps the moved slide current; the index alone would now point at the slide it changed
    // places with.
    setCurrent(target);
}

void ShowEditor::insert(const ShowSlide &slide)
{
    if (m_deck.slides.size() >= ShowRules::slidesPerDeck)
        return;
    const qsizetype index = m_deck.slides.isEmpty() ? 0 : at() + 1;
    m_deck.slides.insert(index, slide);
    changed();
    setCurrent(index);
    setSelected(std::nullopt);
}

void ShowEditor::duplicateSlide()
{
    if (m_deck.slides.isEmpty())
        return;
    // The copy gets its ids from m_newId. No copy means no change, and insert applies the slide
    // limit.
    if (const std::optional<ShowSlide> copy = m_logic.copySlide(m_deck.slides[at()], m_newId))
        insert(*copy);
}

void ShowEditor::deleteSlide()
{
    if (m_deck.slides.size() <= 1)
        return;
    const qsizetype index = at();
    m_deck.slides.removeAt(index);
    changed();
    // Goes to the slide before the deleted one: deleting index 3 makes 2 current, deleting 0 stays
    // at 0.
    setCurrent(std::max<qsizetype>(0, index - 1));
    setSelected(std::nullopt);
}

std::optional<QString> ShowEditor::chooseTheme(const QString &id)
{
    const std::optional<QString> brand = m_deck.theme.brandColor;
    bool keep = false;
    if (brand) {
        const QString background = m_logic.colors(ShowTheme {id, std::nullopt}).background;
        // A contrast the script cannot measure says nothing against the colour: it stays.
        const std::optional<double> contrast = m_logic.contrast(*brand, background);
        // A ratio of exactly 3.0 keeps the colour.
        keep = !contrast || *contrast >= readableContrast;
    }
    m_deck.theme = ShowTheme {id, keep ? brand : std::nullopt};
    changed();
    if (brand && !keep)
        return QStringLiteral("Your brand colour does not read on this theme’s background, so the theme’s accent is used instead.");
    return std::nullopt;
}

void ShowEditor::pickBrand(const QString &color)
{
    const QString lower = color.toLower();
    const QString background = m_logic.colors(ShowTheme {m_deck.theme.id, std::nullopt}).background;
    const std::optional<double> contrast = m_logic.contrast(lower, background);
    // Stricter than chooseTheme: a new colour whose contrast cannot be measured is refused. A
    // refusal changes, counts and emits nothing.
    if (!contrast || *contrast < readableContrast)
        return;
    m_deck.theme.brandColor = lower;
    changed();
}
