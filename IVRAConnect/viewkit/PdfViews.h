// PdfViews: the PDF view of a file, from the shared module ivra-pdf-view (Qt PDF), opened the
// first time a PDF is shown.
#pragma once

#include <QString>

class QWidget;

namespace PdfViews {
// The module's entry.
using Entry = QWidget *(*)(const QString *path, QWidget *parent);
// The pages of the file; null when it is no readable PDF or the module is missing.
QWidget *make(const QString &path, QWidget *parent);
} // namespace PdfViews
