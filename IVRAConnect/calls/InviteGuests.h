// InviteGuests: the call window's sheet that invites people from outside by e-mail into the
// running call and tells how many invitations went out.
#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <optional>

class CallStore;
class ErrorText;
class QLabel;
class QLineEdit;
class QPushButton;

class InviteGuests : public QDialog {
    Q_OBJECT

public:
    explicit InviteGuests(CallStore *calls, QWidget *parent = nullptr);

    // The addresses of a typed or pasted text: it breaks at every run of spaces, commas,
    // semicolons and line ends (LF, CR, CRLF), whole characters at a time; empty pieces are
    // dropped and nothing else changes (tabs stay, repeats stay, order stays).
    static QStringList split(const QString &text);
    // Whether the text is empty once spaces and tabs are trimmed from both ends.
    static bool blank(const QString &text);

    // The confirmation of n invitations.
    static QString sentText(qint64 count);

    void send();

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    static QCoro::Task<> sendTask(QPointer<InviteGuests> self, QPointer<CallStore> calls, QStringList emails);

    QPointer<CallStore> m_calls;
    QLineEdit *m_emails;
    QLabel *m_sent;
    ErrorText *m_error;
    QPushButton *m_send;
    bool m_busy = false;
};
