// Shade: texts drawn in a shade of the palette (secondary, tertiary, red, green) that follow it when
// the appearance changes. A screen marks its labels once and refreshes them on palette changes.
#pragma once

class QEvent;
class QWidget;

struct Shade {
    enum Kind { secondary, tertiary, red, green };

    // Colours `label`'s text in the shade, now and at every refresh of the screen it is on.
    static void set(QWidget *label, Kind kind);
    // Colours every marked label inside `screen` from the screen's palette.
    static void refresh(QWidget *screen);
    // Whether `event` changes the colours a screen draws with.
    static bool isPaletteChange(const QEvent *event);
};
