// WriterEdits: the pure edit operations on a document's blocks. Each takes the whole list and
// the caret or selection and gives the new list and where the caret goes next; offsets count
// UTF-16 units of a block's runs' texts joined. Main thread only (runs are normalised by the
// logic script).
#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "writer/WriterRecords.h"

// Where the caret goes after an edit.
struct WriterFocus {
    QString id;
    qsizetype start = 0;
    std::optional<qsizetype> end;  // none for a plain caret

    friend bool operator==(const WriterFocus &, const WriterFocus &) = default;
};

struct WriterEditResult {
    QList<WriterBlock> blocks;
    std::optional<WriterFocus> focus;  // none leaves the caret to the caller

    friend bool operator==(const WriterEditResult &, const WriterEditResult &) = default;
};

namespace WriterEdits {

// The first block with the id replaced by `replacement` (none removes it, several split it);
// one new empty paragraph when nothing would be left.
QList<WriterBlock> replace(const QList<WriterBlock> &blocks, const QString &id, const QList<WriterBlock> &replacement);
// Behind the first block with the id `after`; at the end without one or when no block has it.
QList<WriterBlock> insertAfter(const QList<WriterBlock> &blocks, const std::optional<QString> &after,
                               const QList<WriterBlock> &newBlocks);

// The operations below give none when the id names no block or the block has no runs; the
// caller then leaves the key or the paste to the text view.

// Return: splits the block at the selection's edges, or ends a list at an empty list item.
std::optional<WriterEditResult> enter(const QList<WriterBlock> &blocks, const QString &id, qsizetype start, qsizetype end);
// Backspace at offset 0 without a selection.
std::optional<WriterEditResult> backspaceAtStart(const QList<WriterBlock> &blocks, const QString &id);
// Delete at the end of the block's text without a selection.
std::optional<WriterEditResult> deleteAtEnd(const QList<WriterBlock> &blocks, const QString &id, qsizetype at);
// The block as another text type, same id.
WriterBlock convert(const WriterBlock &block, WriterTextType type);
// Plain text pasted over start..end; several lines become several blocks.
std::optional<WriterEditResult> paste(const QList<WriterBlock> &blocks, const QString &id, qsizetype start,
                                      qsizetype end, const QString &text);
// A divider and an empty paragraph behind it, which takes the caret.
WriterEditResult insertDivider(const QList<WriterBlock> &blocks, const std::optional<QString> &after);
// An image without alternative text and an empty paragraph behind it, which takes the caret.
WriterEditResult insertImage(const QList<WriterBlock> &blocks, const std::optional<QString> &after,
                             const QString &imageId);
// Every block with the id gets the alternative text.
WriterEditResult setAlt(const QList<WriterBlock> &blocks, const QString &id, const QString &alt);

} // namespace WriterEdits
