// ShowFonts: the faces that slides are set in, compiled into the program (Geist for body text,
// Unbounded for headings), registered once per process, and the font of a text style.
#pragma once

#include <QFont>

namespace ShowFonts {

// Registers the compiled-in Geist and Unbounded files once; later calls do nothing. Main thread.
void registerFonts();

// The font of a text style at `size` slide units (pixels of the slide space) and `weight` on the
// 100-900 scale. Headings of a serif theme use the system serif face (regular, semibold or black);
// other headings Unbounded at its nearest weight; body text Geist regular, semibold (600-699) or
// bold (700 up). Italic is Geist's or Unbounded's upright face slanted. A face that is missing
// gives the application font at regular or semibold weight.
QFont font(bool heading, bool serif, qreal size, int weight, bool italic);

// The body face at regular or semibold weight, as labels and table cells use it.
QFont body(qreal size, bool semibold = false);

} // namespace ShowFonts
