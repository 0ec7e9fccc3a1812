// VaultSetup: the form that chooses the master password and creates the user's vault.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class ErrorText;
class ProgressSpinner;
class ProminentButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class VaultStore;

class VaultSetup : public QWidget {
    Q_OBJECT

public:
    static constexpr int minimumLength = 12;  // characters as the user sees them
    static constexpr int formWidth = 520;

    explicit VaultSetup(VaultStore &store, QWidget *parent = nullptr);

    const std::optional<QString> &problem() const { return m_problem; }
    bool busy() const { return m_busy; }
    // Whether "Create my vault" may be pressed: the acknowledgement, a long enough password, idle.
    static bool mayCreate(const QString &password, bool agree, bool busy);

    // "Create my vault": refuses two different passwords, else sets the vault up.
    void create();

protected:
    // A click on the acknowledgement's text toggles its check box.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static QCoro::Task<> createTask(QPointer<VaultSetup> self, QPointer<VaultStore> store, QString password);
    void refresh();

    VaultStore &m_store;
    std::optional<QString> m_problem;
    bool m_busy = false;

    QLineEdit *m_password;
    QLineEdit *m_confirm;
    QCheckBox *m_agree;
    QLabel *m_agreeText;
    ErrorText *m_problemText;
    ProminentButton *m_create;
    ProgressSpinner *m_spinner;
};
