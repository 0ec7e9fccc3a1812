#include "sheets/SheetPanelView.h"

#include <QEvent>
#include <QResizeEvent>

#include "sheets/SheetConditionalPanel.h"
#include "sheets/SheetFilesPanel.h"
#include "sheets/SheetFindPanel.h"
#include "sheets/SheetSharePanel.h"
#include "sheets/SheetSortPanel.h"
#include "sheets/SheetValidationPanel.h"
#include "sheets/SheetVersionsPanel.h"
#include "sheets/SheetWorkbook.h"

SheetPanelView::SheetPanelView(SheetPanel panel, SheetWorkbook &model, QWidget *parent)
    : QScrollArea(parent), m_panel(panel), m_model(model)
{
    setObjectName(QStringLiteral("panelView"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Rows wider than the editor scroll rather than being cut off.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The group box around the host shows through.
    viewport()->setAutoFillBackground(false);
    build();
    if (followsSelection(m_panel)) {
        connect(&m_model, &SheetWorkbook::anchorChanged, this, &SheetPanelView::selectionMoved);
        connect(&m_model, &SheetWorkbook::rawActiveChanged, this, &SheetPanelView::selectionMoved);
        connect(&m_model, &SheetWorkbook::activeIdChanged, this, &SheetPanelView::selectionMoved);
        // New merges can grow the selection rectangle.
        connect(&m_model, &SheetWorkbook::metaChanged, this, &SheetPanelView::selectionMoved);
    }
}

SheetPanelView::Identity SheetPanelView::identityOf(const SheetWorkbook &model)
{
    return {model.sheet().id, model.selection()};
}

bool SheetPanelView::followsSelection(SheetPanel panel)
{
    return panel == SheetPanel::sort || panel == SheetPanel::validation || panel == SheetPanel::conditional;
}

void SheetPanelView::build()
{
    m_identity = identityOf(m_model);
    QWidget *panel = make();
    // The old panel may be the sender of the change that rebuilds it.
    if (QWidget *old = takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    setWidget(panel);
    panel->installEventFilter(this);
    // setWidget() fills the panel's background; the box around the host shows through instead.
    panel->setAutoFillBackground(false);
    updateGeometry();
}

bool SheetPanelView::eventFilter(QObject *watched, QEvent *event)
{
    // A panel that grows (a loaded list, another key row) asks the editor for room again.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

QSize SheetPanelView::sizeHint() const
{
    // As tall as the panel wants; the editor caps the height and the rest scrolls.
    const QWidget *panel = widget();
    int height = panel ? panel->sizeHint().height() : 0;
    // Wrapped texts are as tall as the width they get makes them.
    if (panel && panel->hasHeightForWidth() && viewport()->width() > 0)
        height = panel->heightForWidth(viewport()->width());
    return {QScrollArea::sizeHint().width(), height + 2 * frameWidth()};
}

void SheetPanelView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    if (event->size().width() != event->oldSize().width())
        updateGeometry();
}

void SheetPanelView::selectionMoved()
{
    if (identityOf(m_model) != m_identity)
        build();
}

QWidget *SheetPanelView::make()
{
    switch (m_panel) {
    case SheetPanel::share:
        return new SheetSharePanel(m_model);
    case SheetPanel::versions:
        return new SheetVersionsPanel(m_model);
    case SheetPanel::find:
        return new SheetFindPanel(m_model, false);
    case SheetPanel::replace:
        return new SheetFindPanel(m_model, true);
    case SheetPanel::sort:
        return new SheetSortPanel(m_model);
    case SheetPanel::validation:
        return new SheetValidationPanel(m_model);
    case SheetPanel::csv:
        return new SheetFilesPanel(m_model);
    case SheetPanel::conditional:
        return new SheetConditionalPanel(m_model);
    }
    Q_UNREACHABLE();
    return nullptr;
}
