// Writer: the word processor's document helpers, without state: cutting and joining runs, new
// block ids, marks and links over a selection, pasted lines, list numbers, export file names,
// excerpts, access ranks, and the four operations asked of the logic script. Main thread only.
//
// Offsets count UTF-16 units of the runs' texts joined.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

#include "writer/WriterRecords.h"

class Logic;

namespace Writer {

// The marks the program knows, in the order in which rebuilt marks are listed.
const QStringList &marks();

// "view" 1, "comment" 2, "edit" 3, "owner" 4; none for another value.
std::optional<int> accessRank(QStringView access);
// "Can view", "Can comment", "Can edit", "Owner"; none for another value.
std::optional<QString> accessText(QStringView access);

// The runs joined into fewer, without empty ones, the same text in the same order. Without the
// script: the runs without empty ones, nothing else changed.
QList<WriterRun> normalize(const QList<WriterRun> &runs);
QList<WriterRun> normalize(const QList<WriterRun> &runs, Logic &logic);
// The document's word count; 0 when the script cannot count.
qint64 words(const QList<WriterBlock> &blocks);
qint64 words(const QList<WriterBlock> &blocks, Logic &logic);
// The document as Markdown and as plain text; none when the script cannot write it, so that no
// caller mistakes a failure for an empty document.
std::optional<QString> markdown(const QString &title, const QList<WriterBlock> &blocks);
std::optional<QString> markdown(const QString &title, const QList<WriterBlock> &blocks, Logic &logic);
std::optional<QString> plainText(const QString &title, const QList<WriterBlock> &blocks);
std::optional<QString> plainText(const QString &title, const QList<WriterBlock> &blocks, Logic &logic);

// The runs before and after an offset, each normalised; a run across it is cut in two with the
// same marks and link.
std::pair<QList<WriterRun>, QList<WriterRun>> splitRuns(const QList<WriterRun> &runs, qsizetype offset);
QString runsText(const QList<WriterRun> &runs);
// 12 characters of the URL-safe base64 alphabet from 9 secure random bytes.
QString newBlockId();
// `mark` (one of marks()) added over start..end, or removed when every selected run has it.
// The selected runs' known marks come out in the order of marks(); other names stay behind them.
QList<WriterRun> toggleMark(const QList<WriterRun> &runs, qsizetype start, qsizetype end, const QString &mark);
// The link of the first character of the selection, or of the character behind a caret.
std::optional<QString> linkAt(const QList<WriterRun> &runs, qsizetype start, qsizetype end);
// Pasted text as lines: CR LF and CR count as LF, a tab becomes four spaces, empty lines stay.
QStringList pastedLines(const QString &text);
// Each numbered block's number within its run of consecutive numbered blocks.
QHash<QString, int> listNumbers(const QList<WriterBlock> &blocks);
// The export file name of a title, without extension: at most 100 UTF-16 units, never cut
// inside a character; "document" when nothing is left.
QString fileName(const QString &title);
// The short text the comments panel shows for a block; none without a block.
std::optional<QString> excerpt(const std::optional<WriterBlock> &block);

} // namespace Writer
