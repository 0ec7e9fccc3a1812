// ConfirmingButton: a destructive button that asks before it starts its asynchronous action.
#pragma once

#include <QCoroTask>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <functional>

class ConfirmingButton : public QPushButton {
    Q_OBJECT

public:
    using Action = std::function<QCoro::Task<>()>;

    ConfirmingButton(const QString &title, QString question, QString message, QString confirm, Action action,
                     QWidget *parent = nullptr);

    // The confirmation while it is up (until it is deleted after closing), else null.
    QMessageBox *confirmation() const { return m_confirmation; }
    bool isAsking() const { return m_confirmation && m_confirmation->isVisible(); }

protected:
    void changeEvent(QEvent *event) override;

private:
    void ask();
    void recolor();

    QString m_question;
    QString m_message;
    QString m_confirm;
    Action m_action;
    QPointer<QMessageBox> m_confirmation;
};
