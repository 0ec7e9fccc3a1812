// ChangeMasterPassword: the sheet that replaces the master password of the open vault.
#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <exception>
#include <optional>

class ErrorText;
class QLabel;
class QLineEdit;
class QPushButton;
class VaultStore;

class ChangeMasterPassword : public QDialog {
    Q_OBJECT

public:
    static constexpr int minimumLength = 12;  // characters as the user sees them
    static constexpr int sheetWidth = 400;

    explicit ChangeMasterPassword(VaultStore &store, QWidget *parent = nullptr);

    const std::optional<QString> &problem() const { return m_problem; }
    bool done() const { return m_done; }
    bool busy() const { return m_busy; }
    // Whether "Change" may be pressed.
    static bool mayChange(const QString &old, const QString &changed, bool busy);
    // The text shown for a failed change.
    static QString failureMessage(const std::exception &error);

    // "Change": refuses a new password typed differently twice, else hands both to the store.
    void change();

private:
    static QCoro::Task<> changeTask(QPointer<ChangeMasterPassword> self, QPointer<VaultStore> store, QString old,
                                    QString changed);
    void refresh();

    VaultStore &m_store;
    std::optional<QString> m_problem;
    bool m_done = false;
    bool m_busy = false;

    QLineEdit *m_old;
    QLineEdit *m_new;
    QLineEdit *m_again;
    ErrorText *m_problemText;
    QLabel *m_doneText;
    QPushButton *m_change;
};
