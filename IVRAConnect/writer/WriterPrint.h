// WriterPrint: prints a text document's title and blocks with the editor's styles, through the
// print dialog (whose "Print to File (PDF)" saves a PDF) or straight onto a printer.
#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <memory>

#include "writer/WriterRecords.h"

class QPrintDialog;
class QPrinter;
class QTextDocument;
class QWidget;

namespace WriterPrint {

// Pictures are never enlarged, never wider than the printable width nor taller than this.
inline constexpr qreal maxPictureHeight = 500;

// The size a picture of `picture` points prints at within `width` points.
QSizeF pictureSize(QSizeF picture, qreal width);

// The printout as a text document `width` points wide (one unit is one point): the title, then
// every block in the editor's fonts and light colours, list markers, quote and code boxes,
// dividers and the pictures of `images` (by image id; a missing one prints as "[Image]").
std::unique_ptr<QTextDocument> document(const QString &title, const QList<WriterBlock> &blocks,
                                        const QHash<QString, QImage> &images, qreal width);

// Lays the printout out on the printer's printable area, one point to a point, and prints every
// page the printer asks for under the title as the job's name. False when the printer cannot be
// painted on (a PDF file that cannot be written, a printer that went away).
bool print(const QString &title, const QList<WriterBlock> &blocks, const QHash<QString, QImage> &images,
           QPrinter &printer);

// Opens the print dialog, window-modal on `parent`, and prints once it is accepted; cancelling
// prints nothing. A print that fails shows an alert. The dialog deletes itself when it closes.
// The caller loads the pictures first and hands over the ones it has.
QPrintDialog *run(const QString &title, const QList<WriterBlock> &blocks, const QHash<QString, QImage> &images,
                  QWidget *parent);

} // namespace WriterPrint
