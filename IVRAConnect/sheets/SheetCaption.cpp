/*
 * Draws a small label in the secondary text colour, worked out at paint time, and can stack one
 * above a control in a new container widget.
 */
#include "sheets/SheetCaption.h"

#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

#include "viewkit/Theme.h"

SheetCaption::SheetCaption(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setFont(Theme::font(Theme::TextStyle::caption));
}

QWidget *SheetCaption::labeled(const QString &caption, QWidget *control, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *stack = new QVBoxLayout(box);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    stack->addWidget(new SheetCaption(caption, box), 0, Qt::AlignLeft);
    // The layout makes the control a child of the box, so deleting the box deletes the control
    // too.
    stack->addWidget(control, 0, Qt::AlignLeft);
    return box;
}

void SheetCaption::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    // Drawn here rather than through a fixed palette, so that a change of scheme reaches it.
    QPalette colours = palette();
    // Only the role that the drawing call below names is replaced, in a local copy of the palette.
    colours.setColor(QPalette::WindowText, Theme::secondaryText(colours));
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), int(alignment()), colours, isEnabled(), text(),
                          QPalette::WindowText);
}
