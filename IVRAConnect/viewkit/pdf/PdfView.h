// PdfView: the PDF pages of a file over Qt PDF, in the module ivra-pdf-view (see
// viewkit/PdfViews.h).
#pragma once

#include <QString>

class QWidget;

namespace PdfView {
// The pages of the file, one under another and fitted to the width; null when it is no readable
// PDF with a page.
QWidget *make(const QString &path, QWidget *parent);
} // namespace PdfView
