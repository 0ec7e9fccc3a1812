// SearchField: key reports, focus reports and focus requests.
#include "viewkit/SearchField.h"

#include <QAction>
#include <QKeyEvent>
#include <QTimer>
#include <optional>

#include "viewkit/Icons.h"

SearchField::SearchField(const QString &prompt, int focus, QWidget *parent) : QLineEdit(parent), m_lastFocus(focus)
{
    setPlaceholderText(prompt);
    setAccessibleName(prompt);
    setClearButtonEnabled(true);
    auto *glass = new QAction(this);
    Icons::apply(glass, QStringLiteral("magnifyingglass"));
    addAction(glass, QLineEdit::LeadingPosition);
}

void SearchField::setOnCommand(std::function<bool(Command)> onCommand)
{
    m_onCommand = std::move(onCommand);
}

void SearchField::setFocusRequest(int focus)
{
    if (focus == m_lastFocus)
        return;
    m_lastFocus = focus;
    // Visibility is tested when the timer fires, so a window shown in the meantime still gets the
    // focus. If it is hidden even then, the request is used up, because m_lastFocus has already
    // moved on.
    QTimer::singleShot(0, this, [this] {
        if (window()->isVisible())
            setFocus(Qt::OtherFocusReason);
    });
}

void SearchField::showText(const QString &text)
{
    // setText() also drops the selection and the undo history, which an owner passing back the
    // text just typed must not cause.
    if (this->text() != text)
        setText(text);
}

void SearchField::keyPressEvent(QKeyEvent *event)
{
    std::optional<Command> command;
    // The keypad's Enter carries this modifier, and so do the arrow keys on macOS; left in, it
    // would fail the test for no modifiers. Keys with Shift, Ctrl or another modifier go straight
    // to the line edit.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Up: command = Command::up; break;
        case Qt::Key_Down: command = Command::down; break;
        case Qt::Key_Return:
        case Qt::Key_Enter: command = Command::enter; break;
        case Qt::Key_Escape: command = Command::escape; break;
        default: break;
        }
    }
    // With no callback set, or when it returns false, the key falls through to the line edit, so
    // Return can still emit returnPressed().
    if (command && m_onCommand && m_onCommand(*command)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void SearchField::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    // Coming back from a menu or another window continues the same editing.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        reportFocus(true);
}

void SearchField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // A menu or another window on top does not end the editing.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        reportFocus(false);
}

// The delay lets Qt finish moving the focus before a receiver runs, so the receiver can move it
// again. With this field as the timer's context, a report still pending when the field is
// destroyed is dropped.
void SearchField::reportFocus(bool focused)
{
    QTimer::singleShot(0, this, [this, focused] { Q_EMIT focusChanged(focused); });
}
