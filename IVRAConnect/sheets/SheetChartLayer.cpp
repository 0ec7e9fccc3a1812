/*
 * Keeps one child view per chart of the active sheet and converts between cell space, layer
 * coordinates and the anchor stored in a chart. Store signals lead to reload, which matches the
 * views to the records, sets their frames and has changed pictures drawn; arrange then moves the
 * views by the scroll origin and rebuilds the mask. Scrolling through place needs only arrange.
 * The model and the offsets are merely stored when set, so a reload has to follow before the views
 * reflect them.
 */
#include "sheets/SheetChartLayer.h"

#include <QRegion>
#include <QSet>
#include <QtConcurrentRun>
#include <algorithm>
#include <cmath>

#include "sheets/SheetChartStore.h"
#include "sheets/SheetChartView.h"
#include "sheets/SheetGeometry.h"
#include "sheets/SheetNames.h"
#include "sheets/SheetWorkbook.h"

namespace {

// Charts never start further than this from their anchor cell.
constexpr qint64 chartLayerMaxOffset = 2000;

// A missing key gives null, so callers check for presence and value with one pointer test.
const qint64 *chartLayerInteger(const JSONValue::Object &object, const QString &key)
{
    const auto found = object.constFind(key);
    return found == object.cend() ? nullptr : found->get<qint64>();
}

} // namespace

SheetChartLayer::SheetChartLayer(QWidget *home, QWidget *parent) : QWidget(parent), m_home(home)
{
    setObjectName(QStringLiteral("chartLayer"));
    setFocusPolicy(Qt::NoFocus);
    // Nothing to show until the first chart comes.
    hide();
}

SheetChartStore *SheetChartLayer::store() const
{
    return m_store;
}

SheetWorkbook *SheetChartLayer::model() const
{
    return m_model;
}

void SheetChartLayer::setModel(SheetWorkbook *model)
{
    m_model = model;
}

void SheetChartLayer::setStore(SheetChartStore *store)
{
    if (m_store == store)
        return;
    // Without this the former store's signals would go on reloading the layer.
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    if (store) {
        connect(store, &SheetChartStore::listChanged, this, &SheetChartLayer::reload);
        connect(store, &SheetChartStore::selectedIdChanged, this, &SheetChartLayer::reload);
    }
    reload();
}

void SheetChartLayer::setOffsets(const QList<qint64> &co, const QList<qint64> &ro)
{
    m_co = co;
    m_ro = ro;
}

void SheetChartLayer::place(const QRect &area, QPoint origin)
{
    setGeometry(area);
    m_origin = origin;
    arrange();
}

void SheetChartLayer::reload()
{
    // The offset lists start as a single 0, so nothing is built until setOffsets has supplied real
    // lines.
    if (!m_store || !m_model || m_co.size() < 2 || m_ro.size() < 2)
        return;
    const QList<SheetChart> shown = m_store->charts(m_model->sheet().id);
    QSet<QString> ids;
    for (const SheetChart &chart : shown)
        ids.insert(chart.id);
    for (SheetChartView *view : views()) {
        if (ids.contains(view->chart().id))
            continue;
        // Out of the layer at once; deleted once whatever event it may be handling has ended.
        view->hide();
        // Views are looked up among the direct children, so detaching this one keeps arrange and
        // view from finding it before its deletion.
        view->setParent(nullptr);
        view->deleteLater();
    }
    const std::optional<QString> &selected = m_store->selectedId();
    const bool canEdit = !m_model->isViewer();
    // The charts in view that changed are drawn on the thread pool while the next ones' data is
    // worked out; their paint events then show the pictures.
    QList<std::pair<SheetChartView *, QFuture<QImage>>> drawings;
    for (const SheetChart &chart : shown) {
        SheetChartView *view = this->view(chart.id);
        if (!view) {
            view = new SheetChartView(chart, *this);
            view->raise();
            view->show();
        }
        view->setChart(chart);
        view->setData(m_store->data(chart));
        view->setSelected(selected == chart.id);
        view->setCanEdit(canEdit);
        // A drag in progress keeps its own frame until the mouse is released.
        if (!view->isDragging())
            view->setFrame(QRect(origin(chart), QSize(int(chart.width), int(chart.height))));
        // Set here, ahead of arrange, because the visibility test below reads the view's geometry.
        view->setGeometry(view->frame().translated(-m_origin));
        // Charts scrolled out of sight or in a hidden window start no drawing. The task owns the
        // drawing moved into it, so the worker thread does not touch the view.
        if (window()->isVisible() && QRect(QPoint(), size()).intersects(view->geometry())) {
            if (std::optional<SheetChartView::Drawing> drawing = view->drawing())
                drawings.append({view, QtConcurrent::run([drawing = std::move(*drawing)] { return drawing.paint(); })});
        }
        view->update();
    }
    arrange();
    // Waiting comes last, after every task has started, so the drawings overlap. The result call
    // blocks until its picture is ready; the repaints requested by update run later, from the
    // event loop.
    for (auto &[view, picture] : drawings)
        view->setDrawn(picture.result());
}

// Frames stay in cell space and only the geometry moves: a frame at x 500 with the origin at x 300
// sits at 200 in the layer.
void SheetChartLayer::arrange()
{
    QRegion covered;
    for (SheetChartView *view : views()) {
        const QRect shown = view->frame().translated(-m_origin);
        view->setGeometry(shown);
        covered += shown;
    }
    // An empty mask would mean no mask: the layer would cover the whole grid.
    if (covered.isEmpty()) {
        hide();
        return;
    }
    setMask(covered);
    show();
}

void SheetChartLayer::deselect()
{
    if (m_store)
        m_store->setSelectedId(std::nullopt);
}

QList<SheetChartView *> SheetChartLayer::views() const
{
    return findChildren<SheetChartView *>(Qt::FindDirectChildrenOnly);
}

SheetChartView *SheetChartLayer::view(const QString &id) const
{
    for (SheetChartView *view : views())
        if (view->chart().id == id)
            return view;
    return nullptr;
}

// The clamp needs non-empty lists. With column offsets 0, 100, 180, an anchor at column 5 falls
// back to the last entry, so a chart with offsetX 10 starts at 190.
QPoint SheetChartLayer::origin(const SheetChart &chart) const
{
    // Negative anchors are not charts the server makes; they stay at the first line.
    const qint64 col = std::clamp<qint64>(chart.anchor.col, 0, m_co.size() - 1);
    const qint64 row = std::clamp<qint64>(chart.anchor.row, 0, m_ro.size() - 1);
    return {int(m_co[col] + chart.offsetX), int(m_ro[row] + chart.offsetY)};
}

// Points left of or above the grid count as 0. A point at x 130.4 rounds to 130; if it falls in a
// column starting at 100, the patch holds offsetX 30. Far beyond the last line the offset stops at
// chartLayerMaxOffset, so the chart lands short of the point.
JSONValue SheetChartLayer::anchor(QPointF at) const
{
    // std::llround rounds halves away from zero.
    const qint64 px = std::max<qint64>(0, std::llround(at.x()));
    const qint64 py = std::max<qint64>(0, std::llround(at.y()));
    const qint64 col = std::min<qint64>(SheetGeometry::index(m_co, px), SheetNames::columnCount - 1);
    const qint64 row = std::min<qint64>(SheetGeometry::index(m_ro, py), SheetNames::rowCount - 1);
    const qint64 offsetX = std::min(px - m_co.value(col), chartLayerMaxOffset);
    const qint64 offsetY = std::min(py - m_ro.value(row), chartLayerMaxOffset);
    return JSONValue::Object {
        {QStringLiteral("anchor"), JSONValue::Object {{QStringLiteral("row"), row}, {QStringLiteral("col"), col}}},
        {QStringLiteral("offsetX"), offsetX},
        {QStringLiteral("offsetY"), offsetY},
    };
}

void SheetChartLayer::applyAnchor(const JSONValue &patch, SheetChart &chart)
{
    const JSONValue::Object *object = patch.get<JSONValue::Object>();
    if (!object)
        return;
    const auto anchor = object->constFind(QStringLiteral("anchor"));
    const JSONValue::Object *cell = anchor == object->cend() ? nullptr : anchor->get<JSONValue::Object>();
    if (!cell)
        return;
    const qint64 *row = chartLayerInteger(*cell, QStringLiteral("row"));
    const qint64 *col = chartLayerInteger(*cell, QStringLiteral("col"));
    const qint64 *offsetX = chartLayerInteger(*object, QStringLiteral("offsetX"));
    const qint64 *offsetY = chartLayerInteger(*object, QStringLiteral("offsetY"));
    // All four values are checked before the first write, so an incomplete patch cannot leave the
    // chart half moved.
    if (!row || !col || !offsetX || !offsetY)
        return;
    chart.anchor = {*row, *col};
    chart.offsetX = *offsetX;
    chart.offsetY = *offsetY;
}
