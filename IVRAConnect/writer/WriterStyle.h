// WriterStyle: how a text block's runs become styled text in Qt's text system and how styled text
// becomes runs again, with the fonts, colours and spacing of the editor, the read-only view and
// the printout. No state; main thread only.
#pragma once

#include <QFont>
#include <QGuiApplication>
#include <QList>
#include <QPalette>
#include <QString>
#include <QStringList>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextFormat>
#include <QVariant>
#include <optional>

#include "writer/WriterRecords.h"

class QTextBlock;
class QTextCursor;
class QTextDocument;

namespace WriterStyle {

// The character property that holds a run's style key. The editor reads runs back by this
// property alone; font, colour and underline are never read back.
inline constexpr int styleProperty = QTextFormat::UserProperty + 1;

// The marks joined with ",", then "|", then the link (nothing when there is none).
QString key(const QStringList &marks, const std::optional<QString> &href);

struct Decoded {
    QStringList marks;  // known marks only, in their canonical order
    std::optional<QString> href;
    friend bool operator==(const Decoded &, const Decoded &) = default;
};
// The inverse of key(); a value that is not a text, or a text without "|", gives no marks and
// no link. The link is everything after the first "|".
Decoded decode(const QVariant &value);

// The font of a run: code in the fixed font at 14 px, headings semibold at 30/24/19 px by level,
// everything else at 17 px; bold with the "bold" mark; italic with "italic" or in a quote, never
// in code.
QFont font(const QString &type, std::optional<int> level, const QStringList &marks);

// The whole character format of a run in the editor, style key included.
QTextCharFormat charFormat(const QString &type, std::optional<int> level, const QStringList &marks,
                           const std::optional<QString> &href,
                           const QPalette &palette = QGuiApplication::palette());
// Line spacing: 2 px for headings and code, 5 px for everything else.
QTextBlockFormat blockFormat(const QString &type);

// Inserts the runs at the cursor with their formats and gives the blocks they fill the type's
// block format.
void append(QTextCursor &cursor, const QList<WriterRun> &runs, const QString &type, std::optional<int> level,
            const QPalette &palette = QGuiApplication::palette());

// The runs of styled text, cut where the style key changes. Object replacement characters are
// dropped, line and paragraph separators (and block ends inside a range) become "\n", text
// without a key becomes plain runs. The result is not normalised.
QList<WriterRun> runs(const QTextBlock &block);
QList<WriterRun> runs(const QTextDocument &document, int from = 0, int to = -1);

// The runs for read-only display: fonts, underline and strike as in the editor, but a link is an
// anchor (and link-coloured) only when it is an http, https or mailto address. No style key and
// no block format.
void text(QTextCursor &cursor, const QList<WriterRun> &runs, const QString &type, std::optional<int> level,
          const QPalette &palette = QGuiApplication::palette());
// Whether a link may be opened from read-only text.
bool isOpenableLink(const QString &href);

// The extra space above a block, in pixels: 12, 8 or 4 for headings of level 1, 2 or 3, else 0.
int topPadding(const WriterBlock &block);
// The accessible name of a text block; `number` is a numbered item's list number.
QString label(const WriterBlock &block, std::optional<int> number);

} // namespace WriterStyle
