// TrailingIcon: a label drawn text first and its symbol after it, 4 points apart and centred on
// one line, the symbol as large as an 8-point bold face; the reminder buttons of the event editor
// are small bordered buttons in this style.
#pragma once

#include <QFont>
#include <QPushButton>
#include <QRectF>
#include <QSizeF>

namespace TrailingIcon {

constexpr qreal spacing = 4;

// The symbol's face: the system font at 8 points of a 13-point body, bold.
QFont iconFont();
// The side of the square the symbol is drawn in.
qreal iconSide();

struct Geometry {
    QRectF title;
    QRectF icon;
    QSizeF size;  // of title and icon together
};
// Where the title and the symbol go, from the top left of the label.
Geometry layout(const QString &title, const QFont &font);

} // namespace TrailingIcon

// A small bordered button with a trailing-icon label. The symbol is set with Icons::apply.
class TrailingIconButton : public QPushButton {
    Q_OBJECT

public:
    TrailingIconButton(const QString &title, const QString &symbol, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int insetX = 8;
    static constexpr int insetY = 3;

protected:
    void paintEvent(QPaintEvent *event) override;
};
