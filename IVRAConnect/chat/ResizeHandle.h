// ResizeHandle: the hairline between two panes and the strip around it that drags the width of
// the pane before it. Each drag measures from the width it began with and stays within a range.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class ResizeHandle : public QWidget {
    Q_OBJECT

public:
    static constexpr int hitWidth = 9;

    // `width` reads the controlled width, `setWidth` writes it; widths stay within lower..upper.
    ResizeHandle(std::function<double()> width, std::function<void(double)> setWidth, double lower, double upper,
                 QWidget *parent);
    ~ResizeHandle() override;

    // The strip that takes the pointer, centred over the line; a sibling of the handle, laid
    // over its neighbours.
    QWidget *hitArea() const { return m_hit; }
    // The width at the start of the running drag; absent between drags.
    std::optional<double> start() const { return m_start; }

    // A drag of the hit area, in global coordinates; `dragMoved` only acts after a pointer
    // movement of at least 1.
    void dragPressed(const QPointF &global);
    void dragMoved(const QPointF &global);
    void dragReleased();

    QSize sizeHint() const override { return {1, 1}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeHitArea();

    std::function<double()> m_width;
    std::function<void(double)> m_setWidth;
    double m_lower;
    double m_upper;
    QPointer<QWidget> m_hit;
    std::optional<QPointF> m_pressed;
    bool m_dragging = false;
    std::optional<double> m_start;
};
