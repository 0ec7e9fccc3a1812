// ToggleSwitch: an on/off switch with its label before it. It shows the state its owner sets:
// a click only reports the wish (clicked()), the owner decides whether the switch moves.
#pragma once

#include <QAbstractButton>

class ToggleSwitch : public QAbstractButton {
    Q_OBJECT

public:
    explicit ToggleSwitch(const QString &label, QWidget *parent = nullptr);

    // Where the parts lie in a switch of `size`: the label on the left, then the track with its knob.
    struct Geometry {
        QRectF label;
        QRectF track;
        QRectF knob;
    };
    static constexpr qreal trackWidth = 30;
    static constexpr qreal trackHeight = 18;
    static constexpr qreal gap = 8;     // between the label and the track
    static constexpr qreal margin = 2;  // room for the focus ring
    static Geometry geometry(const QSize &size, qreal labelWidth, bool on);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override;  // a click changes nothing by itself
    bool hitButton(const QPoint &pos) const override;

private:
    qreal labelWidth() const;
};
