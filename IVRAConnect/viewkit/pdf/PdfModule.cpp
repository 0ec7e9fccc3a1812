// The entry of the module ivra-pdf-view (see viewkit/PdfViews.h).
#include "viewkit/PdfViews.h"
#include "viewkit/pdf/PdfView.h"

extern "C" Q_DECL_EXPORT QWidget *ivraMakePdfView(const QString *path, QWidget *parent)
{
    return PdfView::make(*path, parent);
}

// Checked against the type the program calls through.
[[maybe_unused]] static constexpr PdfViews::Entry pdfEntry = &ivraMakePdfView;
