// SheetWorkbook: who the workbook is shared with and its public link. These requests go straight
// out, outside the operation chain: they change no cells.
#include <QPointer>

#include "service/APIClient.h"
#include "service/Endpoint.h"
#include "service/SheetsRequests.h"
#include "sheets/SheetWorkbook.h"

QCoro::Task<QList<SuitePerson>> SheetWorkbook::people()
{
    co_return co_await call<QList<SuitePerson>>(m_api, SheetsRequests::people());
}

QCoro::Task<> SheetWorkbook::saveSharing(QList<std::pair<QString, QString>> shares)
{
    const QPointer<SheetWorkbook> self(this);
    const WorkbookMeta answer = co_await call<WorkbookMeta>(m_api, SheetsRequests::setSharing(m_id, shares));
    if (self)
        adoptSharing(answer);
}

QCoro::Task<> SheetWorkbook::savePublicLink(bool enabled, bool regenerate)
{
    const QPointer<SheetWorkbook> self(this);
    const WorkbookMeta answer = co_await call<WorkbookMeta>(m_api, SheetsRequests::setPublicLink(m_id, enabled, regenerate));
    if (self)
        adoptSharing(answer);
}

QUrl SheetWorkbook::webURL(const QString &path) const
{
    return m_api.url(path);
}

void SheetWorkbook::adoptSharing(const WorkbookMeta &answer)
{
    // Both fields always come from the answer: a sharing save also tells whether the link is on.
    WorkbookMeta next = m_meta;
    next.shares = answer.shares;
    setMeta(next);
    next = m_meta;
    next.publicPath = answer.publicPath;
    setMeta(next);
}
