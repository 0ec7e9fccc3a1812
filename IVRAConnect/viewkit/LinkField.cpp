/*
 * Keeps the full link in m_link and shows either that or a shortened copy in the line edit,
 * depending on focus and width. Focus changes, resizes and setLink() all go through display(), so
 * the line edit's text may be the shortened form while link() gives the full one. The plate is
 * painted first and the line edit draws over it, which works only while its base colour is
 * transparent.
 */
#include "viewkit/LinkField.h"

#include <QPainter>

#include "viewkit/Shade.h"

LinkField::LinkField(const QString &name, QWidget *parent) : QLineEdit(parent)
{
    setReadOnly(true);
    setFrame(false);
    setTextMargins(3, 3, 3, 3);  // with the line edit's own 2, the plate's padding of 5
    setAccessibleName(name);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    clearBase();
}

void LinkField::setLink(const QString &link)
{
    m_link = link;
    setToolTip(link);
    setAccessibleDescription(link);
    display(hasFocus());
}

void LinkField::paintEvent(QPaintEvent *event)
{
    {
        // The enclosing block ends this painter before the base class opens its own on the same
        // widget; only one may be active at a time.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor plate = palette().color(QPalette::WindowText);
        plate.setAlphaF(0.05);
        painter.setPen(Qt::NoPen);
        painter.setBrush(plate);
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
    }
    QLineEdit::paintEvent(event);
}

void LinkField::focusInEvent(QFocusEvent *event)
{
    // The whole link goes in before the base class handles the focus, so that the select-all on a
    // Tab press covers the full text.
    display(true);
    QLineEdit::focusInEvent(event);
}

void LinkField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    display(false);
}

void LinkField::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    display(hasFocus());
}

void LinkField::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    // clearBase() sets the palette and so raises another palette change; testing for a base that
    // is already transparent ends the recursion.
    if (Shade::isPaletteChange(event) && palette().color(QPalette::Base) != Qt::transparent)
        clearBase();
}

void LinkField::clearBase()
{
    QPalette colors = palette();
    colors.setColor(QPalette::Base, Qt::transparent);
    setPalette(colors);
}

void LinkField::display(bool whole)
{
    // The 4 is the line edit's own 2 px on each side: contents 200 px wide with margins of 3 leave
    // 200 - 3 - 3 - 4 = 190 for the text.
    const int room = contentsRect().width() - textMargins().left() - textMargins().right() - 4;
    const QString text = whole ? m_link : fontMetrics().elidedText(m_link, Qt::ElideMiddle, std::max(room, 0));
    // setText() would drop the selection, so unchanged text is left alone.
    if (QLineEdit::text() != text) {
        setText(text);
        setCursorPosition(0);
    }
}
