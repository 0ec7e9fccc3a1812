// StageView: the editing canvas. It shows the current slide like any slide view and adds the
// selection, the hover outline and the resize handle over it, selects, moves and resizes elements
// with the mouse and a few keys, and gives assistive technologies one button per element. It never
// changes the slide itself: every edit leaves through a callback, and the new slide comes back
// from its host.
#pragma once

#include <QPointF>
#include <QRectF>
#include <functional>
#include <optional>

#include "show/SlideView.h"

class ShowLogic;

class StageView : public SlideView {
    Q_OBJECT

public:
    // A mouse drag under way: the element as it was when the button went down, whether the drag
    // resizes it, and where the button went down.
    struct Drag {
        ShowElement el;
        bool resize = false;
        QPointF start;
    };

    // The slide's width in slide units; the view scales it to its own width.
    static constexpr qreal slideWidth = 1600;
    // Hit boxes are never narrower or lower than this, in view pixels.
    static constexpr qreal smallestBox = 12;
    // The side of the resize handle, in view pixels.
    static constexpr qreal handleSize = 16;
    // How far one arrow press moves or resizes, and with Alt.
    static constexpr qint64 step = 10;
    static constexpr qint64 smallStep = 1;

    explicit StageView(QWidget *parent = nullptr);

    // The id of the selected element, as the host gives it. Repaints.
    const std::optional<QString> &selected() const { return m_selected; }
    void setSelected(const std::optional<QString> &id);
    void setSlide(const std::optional<ShowSlide> &slide) override;

    // Asks the host to select an element, or to clear the selection.
    std::function<void(const std::optional<QString> &)> onSelect;
    // Hands the host a changed element (same id).
    std::function<void(const ShowElement &)> onChange;
    // Asks the host to delete an element.
    std::function<void(const QString &)> onRemove;
    // Asks the host to open the content editor of the selected element.
    std::function<void()> onEditContent;

    // The box fitting that moves and resizes pass through; the shared one unless set.
    void setLogic(ShowLogic *logic) { m_logic = logic; }

    const std::optional<Drag> &dragging() const { return m_dragging; }
    const std::optional<QString> &hover() const { return m_hover; }

    // The hit box of an element in a view `scale` pixels per slide unit: its box, widened or
    // heightened about its centre to at least smallestBox.
    static QRectF hitBox(const ShowElement &element, qreal scale);
    // The hit box in this view.
    QRectF frame(const ShowElement &element) const;
    // The resize handle: the handleSize square in the bottom-right corner of the hit box.
    QRectF handle(const ShowElement &element) const;
    // The topmost element whose hit box holds `point`.
    std::optional<ShowElement> elementAt(const QPointF &point) const;
    // The selected element when it is on the slide.
    std::optional<ShowElement> selectedElement() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Tab and Shift+Tab walk through the elements before focus leaves the canvas.
    bool focusNextPrevChild(bool next) override;

private:
    qreal scale() const;
    ShowLogic &logic() const;
    void press(const QPointF &point, int clicks);
    void dragTo(const QPointF &point);
    void hoverAt(const QPointF &point);
    // Whether the key acts on the canvas (an arrow, Return, Delete, Escape with an element selected).
    bool takesKey(const QKeyEvent *event) const;
    void select(const std::optional<QString> &id);
    void change(const ShowElement &element);

    std::optional<QString> m_selected;
    std::optional<Drag> m_dragging;
    std::optional<QString> m_hover;
    ShowLogic *m_logic = nullptr;
};
