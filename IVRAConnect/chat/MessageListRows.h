// The message list's own rows and overlay: the top row (the button that loads earlier messages,
// its progress, or the note that the conversation starts here), the day separators, the system
// notes, the "New messages" button that floats over the list's end, and the list's scroll bar.
#pragma once

#include <QAbstractButton>
#include <QDateTime>
#include <QScrollBar>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "service/ChatRecords.h"

class QLabel;
class QPushButton;
class ProgressSpinner;

// The first row of the list.
class ListTopRow : public QWidget {
    Q_OBJECT

public:
    struct State {
        bool hasOlder = false;  // older messages wait on the server
        bool loading = false;   // a page of them is being fetched
        bool empty = false;     // the list holds no messages
        QString title;          // the conversation's title
        friend bool operator==(const State &, const State &) = default;
    };

    explicit ListTopRow(std::function<void()> loadOlder, QWidget *parent = nullptr);
    void setState(const State &state);
    const State &state() const { return m_state; }
    // "This is the start of your conversation with <title>."
    static QString startNote(const QString &title);

private:
    std::function<void()> m_loadOlder;
    State m_state;
    QWidget *m_olderLine;
    QPushButton *m_loadButton;
    ProgressSpinner *m_spinner;
    QLabel *m_note;
};

// A line, the day's date, and a line.
class DaySeparator : public QWidget {
    Q_OBJECT

public:
    explicit DaySeparator(const QDateTime &date, QWidget *parent = nullptr);
    const QString &text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};

// A system message: its text, " · " and its time, centred.
class SystemNoteRow : public QWidget {
    Q_OBJECT

public:
    explicit SystemNoteRow(const Message &message, QWidget *parent = nullptr);
    static QString text(const Message &message);
    QString shownText() const;

private:
    QLabel *m_label;
};

// The capsule that offers to go down to messages that arrived below.
class NewMessagesButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit NewMessagesButton(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The list's scroll bar, repainted only when it would look different: a list shown at its end
// grows its range with every arrival while the handle stays where it is. The look is compared once
// the range and the value have both settled, on the next turn.
class ListScrollBar : public QScrollBar {
    Q_OBJECT

public:
    explicit ListScrollBar(QWidget *parent = nullptr);

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct Look {
        QRect handle;
        bool atStart = false;
        bool atEnd = false;
        bool enabled = false;
        friend bool operator==(const Look &, const Look &) = default;
    };
    Look look() const;
    void refresh();

    std::optional<Look> m_painted;
    bool m_refreshPosted = false;
};
