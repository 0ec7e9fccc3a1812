/*
 * Stacks the people picker above the public link control, with a thin divider between them. Each
 * control gets its starting data from the workbook's meta and a bound store method to save with,
 * so an edit goes from the control straight to the store. Changes come back through metaChanged,
 * which updates the link alone; the picker is filled once, at construction.
 */
#include "sheets/SheetSharePanel.h"

#include <QEvent>
#include <QFrame>
#include <QVBoxLayout>
#include <functional>

#include "sheets/SheetWorkbook.h"
#include "viewkit/AccessSharePicker.h"
#include "viewkit/PublicLinkControl.h"
#include "viewkit/Shade.h"

SheetSharePanel::SheetSharePanel(SheetWorkbook &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("sharePanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    // The bound calls hold a bare pointer to the store, which is why it has to outlive the
    // controls.
    m_picker = new AccessSharePicker(
        QStringLiteral("Only staff in your organization can be added. People you add see this workbook in their list; "
                       "nobody else can open it."),
        entries(m_model.meta()), std::bind_front(&SheetWorkbook::people, &m_model),
        std::bind_front(&SheetWorkbook::saveSharing, &m_model), this);
    m_picker->setObjectName(QStringLiteral("sharePicker"));
    column->addWidget(m_picker);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    Shade::set(divider, Shade::tertiary);
    column->addWidget(divider);

    m_link = new PublicLinkControl(m_model.meta().publicPath, QStringLiteral("workbook"),
                                   std::bind_front(&SheetWorkbook::webURL, &m_model),
                                   std::bind_front(&SheetWorkbook::savePublicLink, &m_model), this);
    m_link->setObjectName(QStringLiteral("publicLink"));
    column->addWidget(m_link);
    column->addStretch(1);

    // Any save answers with the link as it now is, a sharing save included.
    connect(&m_model, &SheetWorkbook::metaChanged, this, [this] { m_link->setPath(m_model.meta().publicPath); });
}

// Copies user id, name and role of each share; no shares give an empty list.
QList<NoteShare> SheetSharePanel::entries(const WorkbookMeta &meta)
{
    QList<NoteShare> list;
    list.reserve(meta.shares.size());
    for (const WorkbookShare &share : meta.shares)
        list.append(NoteShare {share.userId, share.name, share.role});
    return list;
}

// The base class sees the event first, then a palette change has the shades under the panel set
// again.
void SheetSharePanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (Shade::isPaletteChange(event))
        Shade::refresh(this);
}
