// ModeSegment: one choice of a segmented picker; the chosen one is filled with the accent colour.
// The segments sit side by side on a ModeFrame.
#pragma once

#include <QAbstractButton>

class ModeSegment : public QAbstractButton {
    Q_OBJECT

public:
    ModeSegment(const QString &title, QWidget *parent);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
