// Unavailable: the activation failed; says that the service cannot be reached, shows the reason,
// and offers to try again or to sign out.
#pragma once

#include <QCoroTask>
#include <QWidget>

class LinkButton;
class ProminentButton;
class QLabel;
class SessionStore;

class Unavailable : public QWidget {
    Q_OBJECT

public:
    Unavailable(SessionStore *session, const QString &message, QWidget *parent = nullptr);

    QString message() const;
    // A new reason for the same screen.
    void setMessage(const QString &message);
    bool trying() const { return m_trying; }

protected:
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> tryAgain();
    void paintSymbol();

    SessionStore *const m_session;
    bool m_trying = false;
    QLabel *m_symbol;
    QLabel *m_message;
    ProminentButton *m_tryAgain;
};
