// The pieces of a message row: the quote of the answered message, the inline editor, the
// "Join call" button and the notice of a failed send.
#pragma once

#include <QAbstractButton>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <functional>

class QTextEdit;

// A bar and one line naming the answered message's sender and what it said.
class ReplyQuote : public QAbstractButton {
    Q_OBJECT

public:
    explicit ReplyQuote(QWidget *parent = nullptr);
    // `name` empty: the answered message is not loaded.
    void setContent(const QString &name, const QString &summary, const QFont &font);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static constexpr int barWidth = 3;
    static constexpr int gap = 6;
    QString m_name;
    QString m_summary;
};

// The field (Return saves, Escape cancels, Shift+Return breaks the line; one to eight lines
// high), "Save" (off while only white space is written), "Cancel" and the hint.
class EditBox : public QWidget {
    Q_OBJECT

public:
    EditBox(const QString &draft, const QFont &font, QWidget *parent = nullptr);
    QTextEdit *field() const { return m_field; }
    QString draft() const;

    std::function<void(const QString &draft)> onDraft;
    std::function<void()> onSave;
    std::function<void()> onCancel;

private:
    QTextEdit *m_field;
};

// "Join call": a small green capsule with a white symbol and text.
class CallButton : public QPushButton {
    Q_OBJECT

public:
    explicit CallButton(QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// "Not sent." with "Retry" and "Delete".
class FailedNotice : public QWidget {
    Q_OBJECT

public:
    FailedNotice(std::function<void()> retry, std::function<void()> discard, QWidget *parent = nullptr);
};
