/*
 * Draws a named icon as the label's pixmap, coloured from the widget's own palette at construction
 * and again on each palette change.
 */
#include "vault/VaultSymbol.h"

#include <QEvent>

#include "viewkit/Icons.h"
#include "viewkit/Theme.h"

VaultSymbol::VaultSymbol(const QString &symbol, int size, Shade shade, QWidget *parent)
    : QLabel(parent), m_size(size), m_shade(shade)
{
    setProperty("symbol", symbol);
    setAlignment(Qt::AlignCenter);
    paint();
}

void VaultSymbol::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        paint();
}

void VaultSymbol::paint()
{
    const QColor ink = m_shade == Shade::secondary ? Theme::secondaryText(palette()) : Theme::tertiaryText(palette());
    // The pixmap holds fixed colours, so a new palette shows only after another paint().
    setPixmap(Icons::icon(property("symbol").toString(), ink).pixmap(m_size, m_size));
}
