// Hairline: a one-pixel line of the separator colour between the parts of a screen.
#pragma once

#include <QWidget>

class Hairline : public QWidget {
public:
    // Horizontal lines are 1 px high and as wide as their place; vertical ones 1 px wide.
    explicit Hairline(Qt::Orientation orientation, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
