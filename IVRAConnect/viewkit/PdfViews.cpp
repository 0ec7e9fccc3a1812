/*
 * Resolves the view's entry point by name at each call and hands it the path's address.
 */
#include "viewkit/PdfViews.h"

#include "service/LazyModule.h"

QWidget *PdfViews::make(const QString &path, QWidget *parent)
{
    const auto entry = reinterpret_cast<Entry>(LazyModule::resolve(QStringLiteral("ivra-pdf-view"), "ivraMakePdfView"));
    return entry ? entry(&path, parent) : nullptr;
}
