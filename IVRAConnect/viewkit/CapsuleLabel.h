// CapsuleLabel: a caption on a capsule filled with a palette colour at a low opacity (a tag, a
// badge beside a heading).
#pragma once

#include <QLabel>
#include <QMargins>
#include <QPalette>

class CapsuleLabel : public QLabel {
public:
    // `margins` around the text; `opacity` of the `fill` colour, 0 to 1.
    CapsuleLabel(const QString &text, QPalette::ColorRole fill, qreal opacity, const QMargins &margins,
                 QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const QPalette::ColorRole m_fill;
    const qreal m_opacity;
};
