// SignInForm: asks for an e-mail address and a password and hands them to the session store.
// Its add-account variant is shown in a sheet over the main window while another account stays
// signed in. The server's answer shows in place: field errors under their fields, any other
// failure as one message under the fields.
#pragma once

#include <QCoroTask>
#include <QWidget>
#include <optional>

#include "service/APIError.h"

class ErrorText;
class LinkButton;
class ProminentButton;
class QLabel;
class QLineEdit;
class SessionStore;

class SignInForm : public QWidget {
    Q_OBJECT

public:
    enum class Field { email, password };

    explicit SignInForm(SessionStore *session, bool adding = false, QWidget *parent = nullptr);

    bool adding() const { return m_adding; }
    QString email() const;
    QString password() const;
    const std::optional<APIError> &error() const { return m_error; }
    bool pending() const { return m_pending; }
    std::optional<Field> focus() const;

    // The e-mail as it is sent: without leading and trailing spaces and tabs (line breaks stay).
    static QString trimmedEmail(const QString &email);

    // The controls, for tests and for the sheet that hosts the form.
    QLineEdit *emailField() const { return m_email; }
    QLineEdit *passwordField() const { return m_password; }
    ProminentButton *submitButton() const { return m_submit; }

Q_SIGNALS:
    void pendingChanged(bool pending);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *header();
    QWidget *field(const QString &label, QLabel *error, QWidget *input);
    QWidget *links();
    void submit();
    QCoro::Task<> signIn();
    void setPending(bool pending);
    void showError();
    void updateSubmit();

    SessionStore *const m_session;
    const bool m_adding;
    std::optional<APIError> m_error;
    bool m_pending = false;
    bool m_focusedOnce = false;

    QLineEdit *m_email;
    QLineEdit *m_password;
    QLabel *m_emailError;
    QLabel *m_passwordError;
    ErrorText *m_message;
    ProminentButton *m_submit;
};
