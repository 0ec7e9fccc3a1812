// SearchField: a search line that reports the Up, Down, Return and Escape keys to its owner,
// reports gaining focus and the end of editing, and takes focus when asked to.
#pragma once

#include <QLineEdit>
#include <functional>

class SearchField : public QLineEdit {
    Q_OBJECT

public:
    enum class Command { up, down, enter, escape };

    // `focus` is the focus request the field starts with; only a later, different value
    // takes focus.
    explicit SearchField(const QString &prompt, int focus = 0, QWidget *parent = nullptr);

    // Called for the four command keys; returning true means the key was handled, false lets
    // the line edit's own handling of the key run.
    void setOnCommand(std::function<bool(Command)> onCommand);

    // Takes keyboard focus, one turn of the event loop later, whenever `focus` differs from
    // the last value seen.
    void setFocusRequest(int focus);
    int focusRequest() const { return m_lastFocus; }

    // Replaces the text only when it differs, so the cursor stays put otherwise.
    void showText(const QString &text);

Q_SIGNALS:
    // true: the field gained focus; false: editing ended. Emitted one turn of the event loop
    // after the change.
    void focusChanged(bool focused);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void reportFocus(bool focused);

    std::function<bool(Command)> m_onCommand;
    int m_lastFocus;
};
