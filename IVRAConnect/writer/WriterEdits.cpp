/*
 * Each edit works on a copy of the block list and returns the new list with the place the caret
 * should take, so the caller's list stays as it was. The key and paste operations first look up a
 * block that holds runs, then cut or join those runs through Writer. Splits and pastes put their
 * blocks back through replace, while dividers and images go in through insertAfter. Identity runs
 * through the block ids: a block that is edited or converted keeps its id, and blocks that are
 * added get fresh ones from Writer::newBlockId.
 */
#include "writer/WriterEdits.h"

#include <utility>

#include "writer/Writer.h"

namespace {

qsizetype indexOfBlock(const QList<WriterBlock> &blocks, const QString &id)
{
    // Stops at the first match, so with duplicate ids the operations that look a block up here
    // touch only the earliest one.
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        if (blocks[i].id == id)
            return i;
    }
    return -1;
}

// The index of the block with the id when it holds runs, else -1.
qsizetype indexOfTextBlock(const QList<WriterBlock> &blocks, const QString &id)
{
    const qsizetype index = indexOfBlock(blocks, id);
    // Blocks without runs, such as the code blocks convert makes, count as not found here, which
    // makes the key operations decline them.
    return index >= 0 && blocks[index].runs ? index : -1;
}

WriterBlock newParagraph()
{
    WriterBlock block;
    block.id = Writer::newBlockId();
    block.type = QStringLiteral("paragraph");
    // An empty list is set rather than leaving runs unset: unset runs would make indexOfTextBlock
    // refuse the paragraph, and Return or paste would not work in it.
    block.runs = QList<WriterRun>();
    return block;
}

// The type of the block that Return or a paste opens behind a block: lists go on.
QString continuationType(const WriterBlock &block)
{
    // A heading or quote is therefore followed by a plain paragraph.
    if (block.type == QLatin1StringView("bullet") || block.type == QLatin1StringView("numbered"))
        return block.type;
    return QStringLiteral("paragraph");
}

WriterBlock newTextBlock(const QString &type, const QList<WriterRun> &runs)
{
    WriterBlock block;
    block.id = Writer::newBlockId();
    block.type = type;
    block.runs = runs;
    return block;
}

bool isDividerOrImage(const WriterBlock &block)
{
    return block.type == QLatin1StringView("divider") || block.type == QLatin1StringView("image");
}

WriterFocus caretAt(const QString &id, qsizetype offset)
{
    return WriterFocus {id, offset, std::nullopt};
}

// A pasted line as runs: none for an empty line.
QList<WriterRun> plainRunOf(const QString &line)
{
    // Keeps runs with empty text out of the block.
    if (line.isEmpty())
        return {};
    return {WriterRun {line, {}, std::nullopt}};
}

} // namespace

namespace WriterEdits {

QList<WriterBlock> replace(const QList<WriterBlock> &blocks, const QString &id, const QList<WriterBlock> &replacement)
{
    const qsizetype index = indexOfBlock(blocks, id);
    // An unknown id gives the list back unchanged, even an empty one; the fallback paragraph below
    // is added only after a real replacement.
    if (index < 0)
        return blocks;
    // For blocks a, b, c, replacing b (index 1) with b, x joins [a], [b, x] and [c]. An empty
    // replacement simply drops b.
    QList<WriterBlock> result = blocks.mid(0, index) + replacement + blocks.mid(index + 1);
    if (result.isEmpty())
        result.append(newParagraph());
    return result;
}

QList<WriterBlock> insertAfter(const QList<WriterBlock> &blocks, const std::optional<QString> &after,
                               const QList<WriterBlock> &newBlocks)
{
    const qsizetype index = after ? indexOfBlock(blocks, *after) : -1;
    // No id and an unknown id both end up as -1, so the new blocks are appended instead of being
    // lost.
    if (index < 0)
        return blocks + newBlocks;
    return blocks.mid(0, index + 1) + newBlocks + blocks.mid(index + 1);
}

std::optional<WriterEditResult> enter(const QList<WriterBlock> &blocks, const QString &id, qsizetype start, qsizetype end)
{
    // A selection made backwards would otherwise copy its text into both halves.
    if (end < start)
        std::swap(start, end);
    const qsizetype index = indexOfTextBlock(blocks, id);
    if (index < 0)
        return std::nullopt;
    WriterBlock block = blocks[index];
    // Return in an empty list item ends the list: the item becomes a paragraph in place, with the
    // same id, and no block is added.
    if ((block.type == QLatin1StringView("bullet") || block.type == QLatin1StringView("numbered"))
        && Writer::runsText(*block.runs).isEmpty()) {
        block.type = QStringLiteral("paragraph");
        return WriterEditResult {replace(blocks, id, {block}), caretAt(id, 0)};
    }
    const QList<WriterRun> runs = *block.runs;
    // With "Hello world" and the selection 5..6, the block keeps "Hello" and the next one gets
    // "world"; the selected space falls into neither half. Both cuts are made from the saved runs,
    // because block.runs is overwritten here.
    block.runs = Writer::splitRuns(runs, start).first;
    const WriterBlock next = newTextBlock(continuationType(block), Writer::splitRuns(runs, end).second);
    return WriterEditResult {replace(blocks, id, {block, next}), caretAt(next.id, 0)};
}

std::optional<WriterEditResult> backspaceAtStart(const QList<WriterBlock> &blocks, const QString &id)
{
    const qsizetype index = indexOfTextBlock(blocks, id);
    if (index < 0)
        return std::nullopt;
    const WriterBlock &block = blocks[index];
    if (block.type != QLatin1StringView("paragraph")) {
        // The first Backspace in a heading, quote or list item only removes its type. The block is
        // built afresh so that nothing but id and text carries over, such as a heading's level;
        // joining with the block before takes another press.
        WriterBlock plain;
        plain.id = block.id;
        plain.type = QStringLiteral("paragraph");
        plain.runs = block.runs;
        return WriterEditResult {replace(blocks, id, {plain}), caretAt(id, 0)};
    }
    // Unlike none, this result counts as handled: the list is unchanged, the caret is not moved,
    // and the key does not go on to the text view.
    if (index == 0)
        return WriterEditResult {blocks, std::nullopt};

    WriterBlock previous = blocks[index - 1];
    QList<WriterBlock> result = blocks;
    // A divider or image has no text to join, so it is removed and the caret stays where it was.
    if (isDividerOrImage(previous)) {
        result.removeAt(index - 1);
        return WriterEditResult {result, caretAt(id, 0)};
    }
    if (!previous.runs) {
        // A code block that keeps its text in `text` takes nothing in; only an empty block goes.
        if (Writer::runsText(*block.runs).isEmpty())
            result.removeAt(index);
        // The caret moves to the end of the code block's text even when the current block has text
        // and therefore stays.
        return WriterEditResult {result, caretAt(previous.id, previous.plainText().size())};
    }
    // Measured before the merge, since this is where the two texts meet: "abc" joined with "def"
    // puts the caret at 3. The earlier block survives with its id and type, so a paragraph joined
    // to a heading becomes heading text.
    const qsizetype joint = Writer::runsText(*previous.runs).size();
    previous.runs = Writer::normalize(*previous.runs + *block.runs);
    result[index - 1] = previous;
    result.removeAt(index);
    return WriterEditResult {result, caretAt(previous.id, joint)};
}

std::optional<WriterEditResult> deleteAtEnd(const QList<WriterBlock> &blocks, const QString &id, qsizetype at)
{
    const qsizetype index = indexOfTextBlock(blocks, id);
    // At the last block there is nothing to pull in, and none leaves the key to the text view.
    if (index < 0 || index == blocks.size() - 1)
        return std::nullopt;
    // Refers into the input list, not the copy, so removing blocks from result does not disturb
    // it.
    const WriterBlock &next = blocks[index + 1];
    QList<WriterBlock> result = blocks;
    if (isDividerOrImage(next)) {
        result.removeAt(index + 1);
        return WriterEditResult {result, caretAt(id, at)};
    }
    // The next block keeps its text outside runs and cannot be joined; returning the unchanged
    // list still uses up the key.
    if (!next.runs)
        return WriterEditResult {blocks, std::nullopt};
    // The next block's text is added behind the caret, so the offset `at` still marks the joint.
    // This block's id and type win.
    result[index].runs = Writer::normalize(*blocks[index].runs + *next.runs);
    result.removeAt(index + 1);
    return WriterEditResult {result, caretAt(id, at)};
}

WriterBlock convert(const WriterBlock &block, WriterTextType type)
{
    const QString text = block.plainText();
    QList<WriterRun> source;
    // Runs keep their marks and links. Text held outside runs becomes a single unmarked run, and
    // an empty block ends up with an empty run list.
    if (block.runs)
        source = *block.runs;
    else if (!text.isEmpty())
        source = {WriterRun {text, {}, std::nullopt}};

    // Starting from a fresh block keeps fields of the old type, such as a heading's level or a
    // code block's text, from lingering.
    WriterBlock result;
    result.id = block.id;
    switch (type) {
    case WriterTextType::h1:
    case WriterTextType::h2:
    case WriterTextType::h3:
        result.type = QStringLiteral("heading");
        result.level = type == WriterTextType::h1 ? 1 : type == WriterTextType::h2 ? 2 : 3;
        result.runs = source;
        break;
    case WriterTextType::code:
        result.type = QStringLiteral("code");
        // Only the bare text is stored, so marks and links are lost here and converting back does
        // not restore them. Runs stay unset, which is how other operations recognise such a block.
        result.text = text;
        break;
    case WriterTextType::paragraph:
    case WriterTextType::bullet:
    case WriterTextType::numbered:
    case WriterTextType::quote:
        result.type = WriterTextTypes::text(type);
        result.runs = source;
        break;
    }
    return result;
}

std::optional<WriterEditResult> paste(const QList<WriterBlock> &blocks, const QString &id, qsizetype start,
                                      qsizetype end, const QString &text)
{
    // A backwards selection is put in order first; otherwise head and tail would overlap and the
    // selected text would appear twice.
    if (end < start)
        std::swap(start, end);
    const qsizetype index = indexOfTextBlock(blocks, id);
    if (index < 0)
        return std::nullopt;
    WriterBlock block = blocks[index];
    const QStringList lines = Writer::pastedLines(text);
    const QList<WriterRun> head = Writer::splitRuns(*block.runs, start).first;
    const QList<WriterRun> tail = Writer::splitRuns(*block.runs, end).second;

    if (lines.size() == 1) {
        // One line takes on the marks and link of the text it joins.
        WriterRun run {lines.first(), {}, std::nullopt};
        // The text before the caret decides the style, and the text after it only when there is
        // none before. In an empty block the line stays unstyled.
        const WriterRun *style = !head.isEmpty() ? &head.last() : !tail.isEmpty() ? &tail.first() : nullptr;
        if (style) {
            run.marks = style->marks;
            run.href = style->href;
        }
        block.runs = Writer::normalize(head + QList<WriterRun> {run} + tail);
        // The caret lands behind the pasted text: "abc" pasted at 2 puts it at 5.
        return WriterEditResult {replace(blocks, id, {block}), caretAt(id, start + lines.first().size())};
    }

    const QString type = continuationType(block);
    // Several lines come in unmarked, unlike a single one. Pasting x, y, z between the letters of
    // "AB" gives "Ax", "y" and "zB"; the first block keeps its id and type.
    block.runs = Writer::normalize(head + plainRunOf(lines.first()));
    QList<WriterBlock> replacement {block};
    // Covers only the lines between first and last, so two pasted lines skip it. An empty line
    // becomes an empty block.
    for (qsizetype i = 1; i < lines.size() - 1; ++i)
        replacement.append(newTextBlock(type, plainRunOf(lines[i])));
    const WriterBlock last = newTextBlock(type, Writer::normalize(plainRunOf(lines.last()) + tail));
    replacement.append(last);
    // The last line's length is the offset just before the old tail, here 1, between "z" and "B".
    return WriterEditResult {replace(blocks, id, replacement), caretAt(last.id, lines.last().size())};
}

WriterEditResult insertDivider(const QList<WriterBlock> &blocks, const std::optional<QString> &after)
{
    // The divider has no runs to type into, so the caret needs this paragraph; its id is fixed
    // before the insertion because the result names it.
    const WriterBlock paragraph = newParagraph();
    WriterBlock divider;
    divider.id = Writer::newBlockId();
    divider.type = QStringLiteral("divider");
    return WriterEditResult {insertAfter(blocks, after, {divider, paragraph}), caretAt(paragraph.id, 0)};
}

WriterEditResult insertImage(const QList<WriterBlock> &blocks, const std::optional<QString> &after,
                             const QString &imageId)
{
    const WriterBlock paragraph = newParagraph();
    WriterBlock image;
    image.id = Writer::newBlockId();
    image.type = QStringLiteral("image");
    image.imageId = imageId;
    image.alt = QString();
    // The image block carries only the id of the image, and as with the divider the caret goes to
    // the paragraph behind it.
    return WriterEditResult {insertAfter(blocks, after, {image, paragraph}), caretAt(paragraph.id, 0)};
}

WriterEditResult setAlt(const QList<WriterBlock> &blocks, const QString &id, const QString &alt)
{
    QList<WriterBlock> result = blocks;
    // Goes through the whole list without stopping at a match, unlike the lookup by index.
    for (WriterBlock &block : result) {
        if (block.id == id)
            block.alt = alt;
    }
    return WriterEditResult {result, std::nullopt};
}

} // namespace WriterEdits
