// VaultUnlock: the form that takes the master password and opens the locked vault.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class ErrorText;
class ProgressSpinner;
class ProminentButton;
class QLineEdit;
class VaultStore;

class VaultUnlock : public QWidget {
    Q_OBJECT

public:
    explicit VaultUnlock(VaultStore &store, QWidget *parent = nullptr);

    const std::optional<QString> &problem() const { return m_problem; }
    bool busy() const { return m_busy; }

    // Tries the typed password; Return in the field runs it whatever the button's state.
    void unlock();

private:
    static QCoro::Task<> unlockTask(QPointer<VaultUnlock> self, QPointer<VaultStore> store, QString password);
    void refresh();

    VaultStore &m_store;
    std::optional<QString> m_problem;
    bool m_busy = false;

    QLineEdit *m_password;
    ErrorText *m_problemText;
    ProminentButton *m_unlock;
    ProgressSpinner *m_spinner;
};
