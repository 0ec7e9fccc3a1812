// Icons: the one table from system symbol names to the bundled SVG icon set.
#pragma once

#include <QIcon>
#include <QString>

class QAbstractButton;
class QAction;
class QColor;

namespace Icons {

// The icon drawn for a symbol name ("gearshape", "chevron.down"), tinted with the palette's
// text colour and rendered from the SVG at the exact device pixel size it is drawn at.
QIcon icon(const QString &symbol);
// The same icon drawn in one fixed colour, whatever the palette.
QIcon icon(const QString &symbol, const QColor &color);

// Whether the table has the symbol.
bool has(const QString &symbol);

// Sets the icon and records the symbol in the dynamic property "symbol", so tests can read it.
void apply(QAbstractButton *button, const QString &symbol);
void apply(QAction *action, const QString &symbol);

} // namespace Icons
