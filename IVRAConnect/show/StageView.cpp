/*
 * Turns mouse, keyboard and assistive input on a slide into callbacks, and paints selection and
 * hover marks over it. A press, drag or key works on a copy of an element; moves and resizes run
 * that copy through logic().fit before onChange, and the result shows once the host has called
 * setSlide or setSelected. Selection and hover are kept as ids and looked up in the current slide
 * on use, so an id whose element has gone simply finds nothing. Painting, hit testing and the
 * accessible rectangles share frame(), which keeps them aligned.
 */
#include "show/StageView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "show/ShowLogic.h"
#include "show/ShowRules.h"

namespace {

// Elements of this type have no content editor to open: a double-click on one starts a drag
// instead, and Return on one does nothing.
const QString shapeType = QStringLiteral("shape");

// One element of the canvas for assistive technologies: a button that selects it when pressed.
class StageElementAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    StageElementAccessible(StageView *view, QString id) : m_view(view), m_id(std::move(id)) { }

    // Validity follows the slide: the object may outlive its element, and then reports itself
    // invalid until StageAccessible drops it.
    bool isValid() const override { return element().has_value(); }
    // There is no QObject behind an element, so Qt cannot create or clean up this interface by
    // itself; StageAccessible registers and deletes it.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_view.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessible::Role role() const override { return QAccessible::Button; }

    QString text(QAccessible::Text kind) const override
    {
        const std::optional<ShowElement> found = element();
        return found && kind == QAccessible::Name ? ShowRules::describe(*found) : QString();
    }
    void setText(QAccessible::Text, const QString &) override { }

    QRect rect() const override
    {
        const std::optional<ShowElement> found = element();
        if (!found)
            return {};
        // A value from element() implies a live view, so m_view needs no check here. toAlignedRect
        // rounds outward: a frame from 46.5 to 58.5 becomes 46 to 59, so no part of the hit box is
        // cut off.
        const QRect box = m_view->frame(*found).toAlignedRect();
        return QRect(m_view->mapToGlobal(box.topLeft()), box.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        const std::optional<ShowElement> found = element();
        if (!found) {
            state.invalid = true;
            return state;
        }
        state.selectable = true;
        state.selected = m_view->selected() == m_id;
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // Qt reaches the press action through this cast; without it the element would be announced
        // as a button that cannot be pressed.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }
    void doAction(const QString &name) override
    {
        if (name == pressAction() && m_view && isValid() && m_view->onSelect)
            m_view->onSelect(m_id);
    }

    const QString &id() const { return m_id; }

private:
    // Searches the view's current slide on every call instead of holding a copy, so name, position
    // and state follow edits. The QPointer turns null when the view is destroyed, which ends in
    // nullopt here.
    std::optional<ShowElement> element() const
    {
        if (!m_view || !m_view->slide())
            return std::nullopt;
        for (const ShowElement &element : m_view->slide()->elements)
            if (element.id == m_id)
                return element;
        return std::nullopt;
    }

    QPointer<StageView> m_view;
    const QString m_id;
};

// The canvas: a group whose children are its elements in the slide's order.
class StageAccessible : public QAccessibleWidget {
public:
    explicit StageAccessible(StageView *view) : QAccessibleWidget(view, QAccessible::Grouping) { }
    ~StageAccessible() override
    {
        // Iterating a QHash yields its values, here the ids under which child() registered the
        // interfaces.
        for (const QAccessible::Id id : std::as_const(m_children))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override
    {
        const std::optional<ShowSlide> &slide = stage()->slide();
        return slide ? int(slide->elements.size()) : 0;
    }

    QAccessibleInterface *child(int index) const override
    {
        const std::optional<ShowSlide> &slide = stage()->slide();
        if (!slide || index < 0 || index >= slide->elements.size())
            return nullptr;
        // Gone elements are dropped before the lookup. The cache is keyed by element id, not
        // index, so an element that moves from index 0 to 2 keeps its interface.
        forgetGone(*slide);
        const QString &id = slide->elements[index].id;
        if (const auto held = m_children.constFind(id); held != m_children.cend())
            return QAccessible::accessibleInterface(*held);
        auto *made = new StageElementAccessible(stage(), id);
        // Registration hands `made` to Qt's accessibility cache, so it must be released through
        // deleteAccessibleInterface and not with delete.
        m_children.insert(id, QAccessible::registerAccessibleInterface(made));
        return made;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const std::optional<ShowSlide> &slide = stage()->slide();
        const auto *element = dynamic_cast<const StageElementAccessible *>(child);
        if (!slide || !element)
            return -1;
        // Matches by element id, so the answer is the element's present place in the slide, or -1
        // once it has left.
        const QString &id = element->id();
        for (qsizetype i = 0; i < slide->elements.size(); ++i)
            if (slide->elements[i].id == id)
                return int(i);
        return -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        // Assistive tools pass screen coordinates, while elementAt expects view pixels. A hit also
        // proves that there is a slide, so the dereference below holds.
        const std::optional<ShowElement> hit = stage()->elementAt(QPointF(stage()->mapFromGlobal(QPoint(x, y))));
        if (!hit)
            return nullptr;
        const std::optional<ShowSlide> &slide = stage()->slide();
        for (qsizetype i = 0; i < slide->elements.size(); ++i)
            if (slide->elements[i].id == hit->id)
                return child(int(i));
        return nullptr;
    }

private:
    StageView *stage() const { return static_cast<StageView *>(widget()); }

    // Elements that left the slide lose their interfaces.
    void forgetGone(const ShowSlide &slide) const
    {
        for (auto held = m_children.begin(); held != m_children.end();) {
            const QString &id = held.key();
            const bool there = std::any_of(slide.elements.cbegin(), slide.elements.cend(),
                                           [&id](const ShowElement &element) { return element.id == id; });
            if (there) {
                ++held;
            } else {
                // The interface is deleted before the erase, which invalidates `held`; the
                // iterator that erase returns carries the loop on.
                QAccessible::deleteAccessibleInterface(*held);
                held = m_children.erase(held);
            }
        }
    }

    mutable QHash<QString, QAccessible::Id> m_children;
};

// Qt tries the class names of an object from its own class up through its bases, so subclasses of
// StageView get this interface too. Returning null leaves the object to other factories.
QAccessibleInterface *stageAccessibleFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("StageView") && object && object->isWidgetType())
        return new StageAccessible(static_cast<StageView *>(object));
    return nullptr;
}

QList<QString> elementIds(const ShowSlide &slide)
{
    QList<QString> ids;
    for (const ShowElement &element : slide.elements)
        ids.append(element.id);
    return ids;
}

} // namespace

StageView::StageView(QWidget *parent) : SlideView(parent)
{
    // The static initialiser runs once per process, when the first view is built; later views skip
    // the installation.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(stageAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events arrive only while a button is down, and hoverAt would not see
    // the pointer pass over elements.
    setMouseTracking(true);
    // Qt need not repaint on enter and leave, because hoverAt and leaveEvent request the updates
    // they need.
    setAttribute(Qt::WA_Hover, false);
}

void StageView::setSelected(const std::optional<QString> &id)
{
    if (m_selected == id)
        return;
    m_selected = id;
    update();
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(this, QAccessible::SelectionWithin);
        QAccessible::updateAccessibility(&changed);
    }
}

void StageView::setSlide(const std::optional<ShowSlide> &slide)
{
    // Must be worked out before the base class replaces the old slide. Moving or resizing keeps
    // the list of ids equal, so a drag does not announce a reorder at every step; adding, removing
    // or restacking elements does.
    const bool reordered = !slide || !this->slide() || elementIds(*slide) != elementIds(*this->slide());
    SlideView::setSlide(slide);
    if (reordered && QAccessible::isActive()) {
        QAccessibleEvent changed(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&changed);
    }
}

qreal StageView::scale() const { return width() / slideWidth; }

ShowLogic &StageView::logic() const { return m_logic ? *m_logic : ShowLogic::shared(); }

// Growth is split between both sides to keep the centre. At scale 0.5 an element with x 100 and w
// 10 spans 50 to 55 pixels; it lacks 7, so 3.5 goes on each side, giving 46.5 to 58.5.
QRectF StageView::hitBox(const ShowElement &element, qreal scale)
{
    QRectF box(element.x * scale, element.y * scale, element.w * scale, element.h * scale);
    if (box.width() < smallestBox) {
        const qreal grow = (smallestBox - box.width()) / 2;
        box.adjust(-grow, 0, grow, 0);
    }
    if (box.height() < smallestBox) {
        const qreal grow = (smallestBox - box.height()) / 2;
        box.adjust(0, -grow, 0, grow);
    }
    return box;
}

QRectF StageView::frame(const ShowElement &element) const { return hitBox(element, scale()); }

// Anchored to the widened hit box, not the element's own box. On a 12 pixel frame the 16 pixel
// square covers the whole frame and reaches 4 pixels past its top and left edges.
QRectF StageView::handle(const ShowElement &element) const
{
    const QRectF box = frame(element);
    return QRectF(box.right() - handleSize, box.bottom() - handleSize, handleSize, handleSize);
}

std::optional<ShowElement> StageView::elementAt(const QPointF &point) const
{
    if (!slide())
        return std::nullopt;
    // Walks the list from its end, so where hit boxes overlap the later element wins.
    const QList<ShowElement> &elements = slide()->elements;
    for (auto element = elements.crbegin(); element != elements.crend(); ++element)
        if (frame(*element).contains(point))
            return *element;
    return std::nullopt;
}

std::optional<ShowElement> StageView::selectedElement() const
{
    if (!slide() || !m_selected)
        return std::nullopt;
    for (const ShowElement &element : slide()->elements)
        if (element.id == *m_selected)
            return element;
    return std::nullopt;
}

void StageView::select(const std::optional<QString> &id)
{
    if (onSelect)
        onSelect(id);
}

void StageView::change(const ShowElement &element)
{
    if (onChange)
        onChange(element);
}

void StageView::paintEvent(QPaintEvent *event)
{
    // The base class's painter has ended by the time this returns; two painters must not be active
    // on one widget at once.
    SlideView::paintEvent(event);
    if (!slide())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = palette().color(QPalette::Highlight);
    const std::optional<ShowElement> chosen = selectedElement();
    if (m_hover && m_hover != m_selected) {
        for (const ShowElement &element : slide()->elements) {
            if (element.id != *m_hover)
                continue;
            QColor faint = accent;
            faint.setAlphaF(0.6f);
            painter.setPen(QPen(faint, 1));
            painter.setBrush(Qt::NoBrush);
            // The half-pixel inset puts the one-pixel pen just inside the frame.
            painter.drawRect(frame(element).adjusted(0.5, 0.5, -0.5, -0.5));
            break;
        }
    }
    if (chosen) {
        painter.setPen(QPen(accent, 2));
        painter.setBrush(Qt::NoBrush);
        // A two-pixel pen centred 2 pixels out covers 1 to 3 pixels beyond the frame, leaving the
        // element's edge visible. The handle comes last so that it lies over this outline.
        painter.drawRect(frame(*chosen).adjusted(-2, -2, 2, 2));
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(accent);
        painter.drawRoundedRect(handle(*chosen), 2, 2);
    }
}

void StageView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        SlideView::mousePressEvent(event);
        return;
    }
    press(event->position(), 1);
}

void StageView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        SlideView::mouseDoubleClickEvent(event);
        return;
    }
    press(event->position(), 2);
}

// Starts a drag, or selects, clears or opens the editor, depending on what lies under the point. A
// double-click on the handle still begins a resize.
void StageView::press(const QPointF &point, int clicks)
{
    setFocus(Qt::MouseFocusReason);
    // The handle of the selected element wins, even over an element drawn above it.
    if (const std::optional<ShowElement> chosen = selectedElement(); chosen && handle(*chosen).contains(point)) {
        m_dragging = Drag {*chosen, true, point};
        return;
    }
    const std::optional<ShowElement> hit = elementAt(point);
    if (!hit) {
        select(std::nullopt);
        return;
    }
    // Selection is requested first because onEditContent carries no id and refers to the selected
    // element. Opening the editor returns without a drag, so later pointer movement does not shift
    // the element.
    select(hit->id);
    if (clicks == 2 && hit->type != shapeType) {
        if (onEditContent)
            onEditContent();
        return;
    }
    m_dragging = Drag {*hit, false, point};
}

void StageView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging) {
        dragTo(event->position());
        return;
    }
    hoverAt(event->position());
}

// Needs a drag under way; mouseMoveEvent checks that before calling.
void StageView::dragTo(const QPointF &point)
{
    const qreal units = width() > 0 ? slideWidth / width() : 1;
    // Pixels become whole slide units, with halves rounded upwards. In an 800 pixel wide view
    // units is 2, so 3.3 pixels give 6.6 and then 7, while -1.25 pixels give -2.5 and then -2.
    const qint64 dx = qint64(std::floor((point.x() - m_dragging->start.x()) * units + 0.5));
    const qint64 dy = qint64(std::floor((point.y() - m_dragging->start.y()) * units + 0.5));
    const std::optional<ShowElement> shown = selectedElement();
    if (dx == 0 && dy == 0) {
        // Back where the button went down: the element as it was then, not the last step's.
        if (shown && shown->id == m_dragging->el.id && *shown != m_dragging->el)
            change(m_dragging->el);
        return;
    }
    // Totals since the button went down, so rounding never adds up.
    ShowElement moved = m_dragging->el;
    if (m_dragging->resize) {
        moved.w += dx;
        moved.h += dy;
    } else {
        moved.x += dx;
        moved.y += dy;
    }
    const ShowElement fitted = logic().fit(moved, m_dragging->resize ? QStringLiteral("position") : QStringLiteral("size"));
    // Many pointer moves end in the same fitted box; the host is not called again for a box it
    // already shows.
    if (shown && *shown == fitted)
        return;
    change(fitted);
}

void StageView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging.reset();
    SlideView::mouseReleaseEvent(event);
}

// Not called during a drag, so the outline and cursor stay as they were at the press. The order of
// the cursor tests matches press(): the handle first, then the topmost element.
void StageView::hoverAt(const QPointF &point)
{
    const std::optional<ShowElement> hit = elementAt(point);
    const std::optional<QString> id = hit ? std::optional<QString>(hit->id) : std::nullopt;
    if (id != m_hover) {
        m_hover = id;
        update();
    }
    const std::optional<ShowElement> chosen = selectedElement();
    if (chosen && handle(*chosen).contains(point))
        setCursor(Qt::CrossCursor);
    else if (chosen && hit && hit->id == chosen->id)
        setCursor(Qt::OpenHandCursor);
    else
        setCursor(Qt::ArrowCursor);
}

void StageView::leaveEvent(QEvent *event)
{
    SlideView::leaveEvent(event);
    m_hover.reset();
    update();
    setCursor(Qt::ArrowCursor);
}

// Shared by event() and keyPressEvent, so the keys claimed from shortcuts are the ones handled.
// Ctrl+Left is refused, whereas the keypad flag is let through because keypad Enter, and arrows on
// macOS, carry it.
bool StageView::takesKey(const QKeyEvent *event) const
{
    if (!selectedElement())
        return false;
    if (event->modifiers() & ~(Qt::ShiftModifier | Qt::AltModifier | Qt::KeypadModifier))
        return false;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Escape:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        return true;
    default:
        return false;
    }
}

bool StageView::event(QEvent *event)
{
    // The canvas's keys win over shortcuts of the same keys elsewhere in the window.
    if (event->type() == QEvent::ShortcutOverride && takesKey(static_cast<QKeyEvent *>(event))) {
        // Accepting the override makes Qt deliver the key as an ordinary key press instead of
        // triggering the shortcut.
        event->accept();
        return true;
    }
    return SlideView::event(event);
}

void StageView::keyPressEvent(QKeyEvent *event)
{
    if (!takesKey(event)) {
        SlideView::keyPressEvent(event);
        return;
    }
    // takesKey has just confirmed that the selected element is on the slide, so the dereference is
    // valid.
    const ShowElement chosen = *selectedElement();
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const qint64 amount = event->modifiers() & Qt::AltModifier ? smallStep : step;
    qint64 dx = 0;
    qint64 dy = 0;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (chosen.type != shapeType && onEditContent)
            onEditContent();
        return;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        if (onRemove)
            onRemove(chosen.id);
        return;
    case Qt::Key_Escape:
        select(std::nullopt);
        return;
    case Qt::Key_Left:
        dx = -amount;
        break;
    case Qt::Key_Right:
        dx = amount;
        break;
    case Qt::Key_Up:
        dy = -amount;
        break;
    default:  // Key_Down
        dy = amount;
        break;
    }
    ShowElement moved = chosen;
    // Shift turns the arrows into resizing from the right and bottom edges: Shift+Left takes 10
    // off the width, and Shift+Alt+Left takes 1.
    if (shift) {
        moved.w += dx;
        moved.h += dy;
    } else {
        moved.x += dx;
        moved.y += dy;
    }
    // Every press is sent, also where the fitted box stays where it was.
    change(logic().fit(moved, shift ? QStringLiteral("position") : QStringLiteral("size")));
}

bool StageView::focusNextPrevChild(bool next)
{
    if (!slide())
        return SlideView::focusNextPrevChild(next);
    const QList<QString> ids = elementIds(*slide());
    // No selection, or one that is not on the slide, gives -1, and the walk enters at the first
    // element, or at the last when going backwards. With three elements, Tab from index 2 gives
    // target 3 and leaves; on an empty slide both directions leave at once.
    const qsizetype index = m_selected ? ids.indexOf(*m_selected) : -1;
    const qsizetype target = index < 0 ? (next ? 0 : ids.size() - 1) : index + (next ? 1 : -1);
    if (target >= 0 && target < ids.size()) {
        select(ids[target]);
        return true;
    }
    // Past either end: nothing selected, and the focus moves on.
    select(std::nullopt);
    return SlideView::focusNextPrevChild(next);
}
