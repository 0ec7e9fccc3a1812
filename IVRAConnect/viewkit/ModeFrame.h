// ModeFrame: the rounded frame that the segments of a picker sit on.
#pragma once

#include <QWidget>

class ModeFrame : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
};
