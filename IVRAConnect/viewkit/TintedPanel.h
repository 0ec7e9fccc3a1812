// TintedPanel: a rounded panel faintly filled with a system colour, behind a row that asks for
// attention (a problem, a confirmation).
#pragma once

#include <QWidget>

#include "viewkit/Theme.h"

class TintedPanel : public QWidget {
public:
    // `opacity` of the colour, 0 to 1; corners of 8 px.
    TintedPanel(Theme::SystemColor color, qreal opacity, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const Theme::SystemColor m_color;
    const qreal m_opacity;
};
