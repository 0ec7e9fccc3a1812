/*
 * Holds the open document as an ordered list of blocks with revision numbers and turns keys,
 * shortcuts and formatting requests into edits of it. Structural and formatting edits build a new
 * block list and pass through apply(), while text typed in a view arrives through typed() and
 * replaces one block in place. Both finish in changed(), which runs the change callback and
 * restarts a delayed word count. Commands act on the last reported selection, so selected() has to
 * run before them. Caret moves are queued and carried out from the event loop, once the target
 * block has a visible view.
 */
#include "writer/WriterEditorModel.h"

#include <QKeyEvent>
#include <QRegularExpression>
#include <QTimer>
#include <utility>

#include "writer/Writer.h"
#include "writer/WriterTextView.h"

namespace {

// Digits of the main row by their X key codes (evdev + 8), so that a layout that prints other
// characters on them still gives the shortcut; synthetic events without a scan code fall back
// to the key.
std::optional<int> editorDigitOf(const QKeyEvent *event)
{
    // A digit key's X code is its evdev code plus 8: the 7 key is 8 in evdev, so 16 here. Any
    // other nonzero scan code yields no digit, even if the key prints one, so keypad digits do not
    // trigger these shortcuts.
    switch (event->nativeScanCode()) {
    case 10: return 1;
    case 11: return 2;
    case 12: return 3;
    case 16: return 7;
    case 17: return 8;
    case 19: return 0;
    case 0: break;
    default: return std::nullopt;
    }
    const int key = event->key();
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return key - Qt::Key_0;
    return std::nullopt;
}

// Keeps the id, so selection and focus still find the block. The runs are an empty list rather
// than unset, because applyMark(), openLink(), softBreak() and relink() refuse a block without
// runs.
WriterBlock emptyParagraphWithId(const QString &id)
{
    WriterBlock block;
    block.id = id;
    block.type = QStringLiteral("paragraph");
    block.runs = QList<WriterRun> {};
    return block;
}

} // namespace

// Without timers from the caller the model creates and owns its own. m_ownTimers must be
// initialised before m_timers, whose initialiser dereferences it.
WriterEditorModel::WriterEditorModel(const QString &title, const QList<WriterBlock> &blocks, Timers *timers,
                                     QObject *parent)
    : QObject(parent)
    , m_title(title)
    , m_ownTimers(timers ? nullptr : std::make_unique<SystemTimers>())
    , m_timers(timers ? *timers : *m_ownTimers)
{
    m_items.reserve(blocks.size());
    for (const WriterBlock &block : blocks)
        m_items.append(WriterItem {block, ++m_revSeq});
    // Counted at once, so the delayed count in changed() has a value to compare with and signals
    // only a real difference.
    m_words = Writer::words(blocks);
}

WriterEditorModel::~WriterEditorModel()
{
    // The pending callback captures this, so it must not fire after the model is gone.
    if (m_wordTask)
        m_timers.cancel(m_wordTask);
}

QList<WriterBlock> WriterEditorModel::blocks() const
{
    QList<WriterBlock> blocks;
    blocks.reserve(m_items.size());
    for (const WriterItem &item : m_items)
        blocks.append(item.b);
    return blocks;
}

void WriterEditorModel::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    Q_EMIT titleChanged();
}

std::optional<WriterTextType> WriterEditorModel::activeType() const
{
    if (!m_activeId)
        return std::nullopt;
    // The active id can outlive its block, since apply() does not reset it; the lookup then fails
    // and no type is reported.
    const qsizetype index = indexOf(*m_activeId);
    if (index < 0)
        return std::nullopt;
    return WriterTextTypes::of(m_items[index].b);
}

void WriterEditorModel::setLink(const std::optional<LinkForm> &link)
{
    if (link == m_link)
        return;
    m_link = link;
    Q_EMIT linkChanged();
}

void WriterEditorModel::setLinkHref(const QString &href)
{
    if (!m_link || m_link->href == href)
        return;
    m_link->href = href;
    Q_EMIT linkChanged();
}

void WriterEditorModel::clearScrollTarget()
{
    // focus() announces a target only when it differs from the current one, so a second scroll to
    // the same block needs this reset in between.
    if (!m_scrollTarget)
        return;
    m_scrollTarget.reset();
    Q_EMIT scrollTargetChanged();
}

// Replaces the whole list with the result of an edit. No result means the edit did not apply:
// nothing is signalled and the change callback does not run.
void WriterEditorModel::apply(const std::optional<WriterEditResult> &result)
{
    if (!result)
        return;
    // The first item of a repeated id wins, as every lookup does.
    QHash<QString, qsizetype> current;
    current.reserve(m_items.size());
    // Walks backwards so the earliest duplicate is inserted last and overwrites the others: for
    // ids a, b, a the entry for a ends up as 0.
    for (qsizetype i = m_items.size() - 1; i >= 0; --i)
        current.insert(m_items[i].b.id, i);

    QList<WriterItem> items;
    items.reserve(result->blocks.size());
    for (const WriterBlock &block : result->blocks) {
        const auto found = current.constFind(block.id);
        // An unchanged block keeps its item and thus its revision; a changed or new one gets the
        // next number. Changing the type of one block in ten therefore gives one new revision.
        if (found != current.constEnd() && m_items[*found].b == block)
            items.append(m_items[*found]);
        else
            items.append(WriterItem {block, ++m_revSeq});
    }
    m_items = std::move(items);
    Q_EMIT itemsChanged();
    // Focus comes after itemsChanged(), when the list already holds the target block and listeners
    // have heard of it. An edit that creates a block can thus focus it straight away.
    if (result->focus)
        focus(*result->focus);
    changed();
}

// Takes text from a view: runs for formatted text, code for a code block, whichever is set. The
// revision stays as it was and itemTyped() is sent instead of itemsChanged(), so typing does not
// look like a replaced block to a listener comparing revisions.
void WriterEditorModel::typed(const QString &id, const std::optional<QList<WriterRun>> &runs,
                              const std::optional<QString> &code)
{
    const qsizetype index = indexOf(id);
    if (index < 0)
        return;
    WriterBlock block = m_items[index].b;
    if (runs)
        block.runs = *runs;
    if (code)
        block.text = *code;
    // A report that changes nothing must not run the change callback or restart the word count.
    if (block == m_items[index].b)
        return;
    m_items[index].b = std::move(block);
    Q_EMIT itemTyped(id);
    changed();
}

void WriterEditorModel::changed()
{
    m_onChange();
    // Each change restarts the wait, so a burst of typing is counted once, after it pauses.
    if (m_wordTask)
        m_timers.cancel(m_wordTask);
    m_wordTask = m_timers.after(wordDelay, [this] {
        // Cleared first, so neither changed() nor the destructor cancels a task that has already
        // run.
        m_wordTask = 0;
        const qint64 words = Writer::words(blocks());
        if (words == m_words)
            return;
        m_words = words;
        Q_EMIT wordsChanged();
    });
}

// Records the view's selection as the one commands work on, makes its block active and clears any
// hint. The key and shortcut handlers call it first, so that a command never uses an outdated
// range.
void WriterEditorModel::selected(WriterTextView *view)
{
    const Selection selection {view->blockId(), view->selectionStart(), view->selectionEnd()};
    if (selection != m_selection) {
        m_selection = selection;
        Q_EMIT selectionChanged();
    }
    setActiveId(selection.id);
    setHint(std::nullopt);
}

void WriterEditorModel::registerView(const QString &id, WriterTextView *view)
{
    m_views.insert(id, view);
    // Picks up a focus request that was waiting for this block's view to exist.
    if (m_focusNext && m_focusNext->id == id)
        scheduleFocus();
}

void WriterEditorModel::unregisterView(const QString &id, WriterTextView *view)
{
    const auto found = m_views.constFind(id);
    // Another view may have registered under the same id in the meantime; only the view that is
    // leaving may remove its own entry.
    if (found != m_views.constEnd() && found->data() == view)
        m_views.remove(id);
}

// Returns true when the key was consumed; false leaves it to the caller, as for a Backspace in the
// middle of a text.
bool WriterEditorModel::handleKey(WriterTextView *view, const QKeyEvent *event)
{
    // During text composition, Enter, Backspace and the arrows belong to the input method.
    if (view->hasMarkedText())
        return false;
    const QString id = view->blockId();
    const qsizetype index = indexOf(id);
    if (index < 0)
        return false;
    selected(view);
    const qsizetype start = view->selectionStart();
    const qsizetype end = view->selectionEnd();
    const qsizetype length = view->textLength();
    const bool code = view->isCode();
    const bool shift = event->modifiers() & Qt::ShiftModifier;

    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (code)
            return false;
        if (shift)
            softBreak(id, start, end);
        else
            apply(WriterEdits::enter(blocks(), id, start, end));
        return true;
    case Qt::Key_Backspace:
        // Backspace edits a code block as usual until it is empty; then the block becomes an empty
        // paragraph under the same id, with the caret at 0.
        if (code) {
            if (length > 0)
                return false;
            apply(WriterEditResult {WriterEdits::replace(blocks(), id, {emptyParagraphWithId(id)}),
                                    WriterFocus {id, 0, std::nullopt}});
            return true;
        }
        if (start != end || start != 0)
            return false;
        // The key counts as consumed whatever the edit returns, whereas Delete below is passed on
        // when there is nothing to join.
        apply(WriterEdits::backspaceAtStart(blocks(), id));
        return true;
    case Qt::Key_Delete: {
        if (code || start != end || start != length)
            return false;
        const auto result = WriterEdits::deleteAtEnd(blocks(), id, start);
        if (!result)
            return false;
        apply(result);
        return true;
    }
    case Qt::Key_Down:
        if (shift)
            return false;
        // Down leaves a block only from the very end: in a paragraph of 12 characters the caret
        // must be at 12, with nothing selected. In code a selection reaching the end also counts.
        // Up mirrors this at offset 0.
        if ((!code && start == end && end == length) || (code && end == length))
            return focusBlock(index, 1);
        return false;
    case Qt::Key_Up:
        if (shift || start != 0)
            return false;
        if (code || start == end)
            return focusBlock(index, -1);
        return false;
    default:
        return false;
    }
}

// Decides without changing any state, so acceptsShortcut() and handleShortcut() give the same
// answer for the same event.
std::optional<WriterEditorModel::Shortcut> WriterEditorModel::shortcutFor(const WriterTextView *view,
                                                                          const QKeyEvent *event) const
{
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (!(modifiers & Qt::ControlModifier) || view->hasMarkedText())
        return std::nullopt;
    const bool code = view->isCode();
    const bool alt = modifiers & Qt::AltModifier;
    const bool shift = modifiers & Qt::ShiftModifier;
    const std::optional<int> digit = editorDigitOf(event);

    if (alt) {
        // An absent digit does not compare equal to 0, so other keys do not match here. This is
        // the one digit shortcut that also works in code, giving a way back to a paragraph.
        if (digit == 0)
            return Shortcut::paragraph;
        if (!code && digit == 1)
            return Shortcut::h1;
        if (!code && digit == 2)
            return Shortcut::h2;
        if (!code && digit == 3)
            return Shortcut::h3;
        // With Shift also held, control goes on to the list shortcuts, so Ctrl+Alt+Shift+7 works
        // like Ctrl+Shift+7. Strike excludes Alt explicitly.
        if (!shift)
            return std::nullopt;
    }
    if (shift) {
        if (!code && digit == 7)
            return Shortcut::numbered;
        if (!code && digit == 8)
            return Shortcut::bullet;
        if (!alt && !code && event->key() == Qt::Key_X)
            return Shortcut::strike;
        return std::nullopt;
    }
    switch (event->key()) {
    case Qt::Key_S: return Shortcut::save;
    case Qt::Key_B: return code ? std::nullopt : std::optional(Shortcut::bold);
    case Qt::Key_I: return code ? std::nullopt : std::optional(Shortcut::italic);
    case Qt::Key_U: return code ? std::nullopt : std::optional(Shortcut::underline);
    case Qt::Key_K: return code ? std::nullopt : std::optional(Shortcut::link);
    default: return std::nullopt;
    }
}

bool WriterEditorModel::acceptsShortcut(const WriterTextView *view, const QKeyEvent *event) const
{
    return shortcutFor(view, event).has_value();
}

bool WriterEditorModel::handleShortcut(WriterTextView *view, const QKeyEvent *event)
{
    const std::optional<Shortcut> shortcut = shortcutFor(view, event);
    if (!shortcut)
        return false;
    // The actions below read m_selection, so it has to match this view before they run.
    selected(view);
    switch (*shortcut) {
    case Shortcut::bold: applyMark(QStringLiteral("bold")); break;
    case Shortcut::italic: applyMark(QStringLiteral("italic")); break;
    case Shortcut::underline: applyMark(QStringLiteral("underline")); break;
    case Shortcut::strike: applyMark(QStringLiteral("strike")); break;
    case Shortcut::link: openLink(); break;
    case Shortcut::save: m_onSaveNow(); break;
    case Shortcut::paragraph: setType(WriterTextType::paragraph); break;
    case Shortcut::h1: setType(WriterTextType::h1); break;
    case Shortcut::h2: setType(WriterTextType::h2); break;
    case Shortcut::h3: setType(WriterTextType::h3); break;
    case Shortcut::numbered: setType(WriterTextType::numbered); break;
    case Shortcut::bullet: setType(WriterTextType::bullet); break;
    }
    return true;
}

void WriterEditorModel::setType(WriterTextType type)
{
    // The last selection decides; the active block is used only when no selection was ever
    // recorded.
    const std::optional<QString> id = m_selection ? std::optional(m_selection->id) : m_activeId;
    const qsizetype index = id ? indexOf(*id) : -1;
    const std::optional<WriterTextType> current = index >= 0 ? WriterTextTypes::of(m_items[index].b) : std::nullopt;
    if (!current) {
        setHint(clickIntoParagraphHint());
        return;
    }
    const WriterFocus target = m_selection && m_selection->id == *id
        ? WriterFocus {*id, m_selection->start, m_selection->end}
        : WriterFocus {*id, 0, std::nullopt};
    // Choosing the type a block already has turns it back into a paragraph: h2 on an h2 gives a
    // paragraph, h2 on a bullet gives an h2.
    const WriterBlock converted = WriterEdits::convert(m_items[index].b, type == *current ? WriterTextType::paragraph : type);
    apply(WriterEditResult {WriterEdits::replace(blocks(), *id, {converted}), target});
}

void WriterEditorModel::applyMark(const QString &mark)
{
    if (!m_selection || m_selection->start == m_selection->end) {
        setHint(selectTextHint());
        return;
    }
    const Selection selection = *m_selection;
    const qsizetype index = indexOf(selection.id);
    if (index < 0 || !m_items[index].b.runs)
        return;
    // Work on a copy: apply() compares against the stored item, so a change made in place would
    // look like no change and keep the old revision.
    WriterBlock block = m_items[index].b;
    block.runs = Writer::toggleMark(*block.runs, selection.start, selection.end, mark);
    apply(WriterEditResult {WriterEdits::replace(blocks(), selection.id, {block}),
                            WriterFocus {selection.id, selection.start, selection.end}});
}

void WriterEditorModel::openLink()
{
    if (!m_selection || m_selection->start == m_selection->end) {
        setHint(selectLinkTextHint());
        return;
    }
    const qsizetype index = indexOf(m_selection->id);
    if (index < 0 || !m_items[index].b.runs)
        return;
    setLinkError(std::nullopt);
    const std::optional<QString> href = Writer::linkAt(*m_items[index].b.runs, m_selection->start, m_selection->end);
    // The form stores the block id and range itself, so the link still lands on the right text if
    // the selection moves while the address is being edited. An existing link is offered for
    // editing, otherwise a bare prefix.
    setLink(LinkForm {m_selection->id, m_selection->start, m_selection->end, href.value_or(QStringLiteral("https://"))});
}

void WriterEditorModel::applyLink()
{
    if (!m_link)
        return;
    static const QRegularExpression allowed(QStringLiteral("^(https?://[^\\s]+|mailto:[^\\s]+)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QString href = m_link->href.trimmed();
    if (href.size() > linkLimit || !allowed.isValid() || !allowed.match(href).hasMatch()) {
        // The form stays open with the entered address, so it can be corrected.
        setLinkError(linkRefusedMessage());
        return;
    }
    // relink() reads the range from m_link, so the form may be closed only afterwards.
    relink(href);
    setLink(std::nullopt);
}

void WriterEditorModel::removeLink()
{
    if (!m_link)
        return;
    relink(std::nullopt);
    setLink(std::nullopt);
}

// Sets or, without href, removes the link on the form's range. m_link must be set; both callers
// check it.
void WriterEditorModel::relink(const std::optional<QString> &href)
{
    const LinkForm form = *m_link;
    const qsizetype index = indexOf(form.id);
    if (index < 0 || !m_items[index].b.runs)
        return;
    auto [before, rest] = Writer::splitRuns(*m_items[index].b.runs, form.start);
    // The second offset counts from the start of rest: for a range 4 to 9 the first split is at 4
    // and this one at 5, leaving the five selected characters in middle.
    auto [middle, after] = Writer::splitRuns(rest, form.end - form.start);
    for (WriterRun &run : middle)
        run.href = href;
    WriterBlock block = m_items[index].b;
    block.runs = Writer::normalize(before + middle + after);
    apply(WriterEditResult {WriterEdits::replace(blocks(), form.id, {block}), WriterFocus {form.id, form.start, form.end}});
}

// Replaces the selection with a line break inside the same block. With start 3 and end 5, two
// characters are dropped and the caret lands at 4, just after the break.
void WriterEditorModel::softBreak(const QString &id, qsizetype start, qsizetype end)
{
    const qsizetype index = indexOf(id);
    if (index < 0 || !m_items[index].b.runs)
        return;
    const auto [before, rest] = Writer::splitRuns(*m_items[index].b.runs, start);
    const auto after = Writer::splitRuns(rest, end - start).second;
    // The break takes the look of the text before it, else of the text after it.
    WriterRun lineBreak {QStringLiteral("\n"), {}, std::nullopt};
    if (!before.isEmpty()) {
        lineBreak.marks = before.last().marks;
        lineBreak.href = before.last().href;
    } else if (!after.isEmpty()) {
        lineBreak.marks = after.first().marks;
        lineBreak.href = after.first().href;
    }
    WriterBlock block = m_items[index].b;
    block.runs = Writer::normalize(before + QList<WriterRun> {lineBreak} + after);
    apply(WriterEditResult {WriterEdits::replace(blocks(), id, {block}), WriterFocus {id, start + 1, std::nullopt}});
}

// Returns the first block with this id, or -1, which callers must check because ids kept in the
// selection or link form may be gone.
qsizetype WriterEditorModel::indexOf(const QString &id) const
{
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items[i].b.id == id)
            return i;
    }
    return -1;
}

// Asks for the caret in a block and names the block as scroll target, so that a listener can bring
// it into view before the caret is placed.
void WriterEditorModel::focus(const WriterFocus &target)
{
    m_focusNext = target;
    if (m_scrollTarget != target.id) {
        m_scrollTarget = target.id;
        Q_EMIT scrollTargetChanged();
    }
    scheduleFocus();
}

void WriterEditorModel::scheduleFocus()
{
    // Several requests in one turn share a single timer; applyFocus() reads the latest target, so
    // the last one wins.
    if (m_focusScheduled)
        return;
    m_focusScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_focusScheduled = false;
        applyFocus();
    });
}

void WriterEditorModel::applyFocus()
{
    if (!m_focusNext)
        return;
    WriterTextView *view = m_views.value(m_focusNext->id);
    // A view that is not on screen yet takes the caret when it registers.
    if (!view || !view->isVisible())
        return;
    // Taken out of m_focusNext before the caret is placed, so one request places it once.
    const WriterFocus target = *std::exchange(m_focusNext, std::nullopt);
    const qsizetype length = view->textLength();
    const qsizetype start = std::min(length, target.start);
    // Keeps the range inside the text and in order: with length 5, a target of 3 to 9 becomes 3 to
    // 5, and 3 to 1 becomes a caret at 3.
    const qsizetype end = target.end ? std::min(std::max(*target.end, start), length) : start;
    view->placeCaret(start, end);
}

// Moves the caret to the nearest block in the direction of step, passing over dividers and images.
// From index 2 in paragraph, image, paragraph, step -1 reaches index 0. False at either end of the
// document leaves the arrow key to the view.
bool WriterEditorModel::focusBlock(qsizetype index, int step)
{
    qsizetype at = index + step;
    while (at >= 0 && at < m_items.size()
           && (m_items[at].b.type == QLatin1StringView("divider") || m_items[at].b.type == QLatin1StringView("image")))
        at += step;
    if (at < 0 || at >= m_items.size())
        return false;
    const WriterBlock &block = m_items[at].b;
    // Going up enters at the end of the text, going down at its start, so the caret continues from
    // the side it came from.
    focus(WriterFocus {block.id, step < 0 ? block.plainText().size() : 0, std::nullopt});
    return true;
}

void WriterEditorModel::setHint(const std::optional<QString> &hint)
{
    if (hint == m_hint)
        return;
    m_hint = hint;
    Q_EMIT hintChanged();
}

void WriterEditorModel::setLinkError(const std::optional<QString> &error)
{
    if (error == m_linkError)
        return;
    m_linkError = error;
    Q_EMIT linkErrorChanged();
}

void WriterEditorModel::setActiveId(const QString &id)
{
    if (m_activeId == id)
        return;
    m_activeId = id;
    Q_EMIT activeIdChanged();
}

QString WriterEditorModel::clickIntoParagraphHint()
{
    return QStringLiteral("Click into a paragraph first.");
}

QString WriterEditorModel::selectTextHint()
{
    return QStringLiteral("Select some text first.");
}

QString WriterEditorModel::selectLinkTextHint()
{
    return QStringLiteral("Select the text you want to link first.");
}

QString WriterEditorModel::linkRefusedMessage()
{
    return QStringLiteral("Use a link that starts with https://, http:// or mailto:");
}
