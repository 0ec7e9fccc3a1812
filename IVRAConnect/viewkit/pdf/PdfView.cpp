#include "viewkit/pdf/PdfView.h"

#include <QPdfDocument>
#include <QPdfView>

QWidget *PdfView::make(const QString &path, QWidget *parent)
{
    // The document belongs to the parent, not to the view: the view's slots must not hear it
    // close while the view is being destroyed.
    auto *document = new QPdfDocument(parent);
    if (document->load(path) != QPdfDocument::Error::None || document->pageCount() < 1) {
        delete document;
        return nullptr;
    }
    auto *view = new QPdfView(parent);
    view->setDocument(document);
    view->setPageMode(QPdfView::PageMode::MultiPage);
    view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    view->setFrameShape(QFrame::NoFrame);
    view->setDocumentMargins(QMargins(12, 12, 12, 12));
    view->setPageSpacing(12);
    return view;
}
