// AppStyle: the Fusion style with our own drawing of the standard icons that the main window
// shows from its start (the search field's clear button, the menu bar's overflow arrows), so
// that they cost no icon theme lookup and no image file reading; and text and number fields
// outlined so that they show on the dark appearance's base colour too.
#pragma once

#include <QProxyStyle>

class AppStyle final : public QProxyStyle {
    Q_OBJECT

public:
    AppStyle();

    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;

    // Whether `style` is this one over Fusion.
    static bool isCurrent(const QStyle *style);
};
