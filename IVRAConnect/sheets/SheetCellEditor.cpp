/*
 * Draws the in-cell edit field and turns the keys that end an edit into one signal, command. Tab
 * is caught in event(), Return and Escape in keyPressEvent(), and other keys go on to QLineEdit.
 * Nothing here commits, moves or hides the field; the receiver of the signal does that.
 */
#include "sheets/SheetCellEditor.h"

#include <QKeyEvent>
#include <QPainter>
#include <algorithm>

SheetCellEditor::SheetCellEditor(QWidget *parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("cellEditor"));
    setFrame(false);
    // The text background under the accent border that paintEvent draws; both follow the palette.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setTextMargins(3, 2, 3, 2);
    hide();
}

int SheetCellEditor::widthFor(int cellWidth, qsizetype characters)
{
    // Computed in 64 bits so a very long text cannot overflow. In a 100-wide cell, 20 characters
    // give 184 and 100 characters stop at 480; a 600-wide cell stays 600.
    const qint64 wanted = std::min<qint64>(8 * qint64(characters) + 24, 480);
    return int(std::max<qint64>(cellWidth, wanted));
}

void SheetCellEditor::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    // The 2-wide pen is centred on its path, so insetting by 1 keeps the whole stroke inside the
    // widget.
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

bool SheetCellEditor::event(QEvent *event)
{
    // Tab ends the edit rather than moving the focus along the window.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            // Shift+Tab may arrive as Backtab or as Tab with Shift held; both mean left.
            const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
            Q_EMIT command(back ? Command::left : Command::right);
            return true;
        }
    }
    return QLineEdit::event(event);
}

void SheetCellEditor::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Alt+Return is another command: it neither commits nor moves.
        if (!(event->modifiers() & Qt::AltModifier))
            Q_EMIT command(event->modifiers() & Qt::ShiftModifier ? Command::up : Command::down);
        event->accept();
        return;
    case Qt::Key_Escape:
        Q_EMIT command(Command::cancel);
        event->accept();
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}
