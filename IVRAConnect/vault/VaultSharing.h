// VaultSharing: the panel under an owner's opened vault item that shows who can open it, the
// shares waiting for a colleague's vault, the colleagues it can still be shared with and its
// activity log, and lets the owner share, remove someone or cancel a waiting share.
#pragma once

#include <QList>
#include <QWidget>

#include "vault/VaultRecords.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class ErrorText;
class ProgressSpinner;
class VaultItemAccess;
class VaultStore;

class VaultSharing : public QWidget {
    Q_OBJECT

public:
    // `store` outlives the panel. The panel loads when it is first shown.
    VaultSharing(VaultStore &store, OpenVaultItem item, QWidget *parent = nullptr);

    VaultItemAccess &model() const { return *m_model; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *statusPart();
    QWidget *sharePart();
    QWidget *activityPart();
    QWidget *accessRow(const VaultAccess &entry);
    QWidget *pendingRow(const VaultPending &share);
    QWidget *personRow(const VaultPersonDTO &person);
    QWidget *activityRow(const VaultActivity &entry);

    // Which of loading, failed and loaded shows.
    void showState();
    void showLists();
    void showChoice();
    void showMessages();
    void showActivity();
    void setActivityOpen(bool open);
    // Tab goes through the controls in the order they are drawn, rebuilt rows included.
    void orderFocus();

    VaultItemAccess *m_model;
    bool m_loadStarted = false;

    QWidget *m_status = nullptr;
    ProgressSpinner *m_spinner = nullptr;
    ErrorText *m_loadError = nullptr;
    QPushButton *m_tryAgain = nullptr;

    QWidget *m_loaded = nullptr;
    QVBoxLayout *m_accessList = nullptr;
    QWidget *m_pendingPart = nullptr;
    QVBoxLayout *m_pendingList = nullptr;
    QWidget *m_sharePart = nullptr;
    QVBoxLayout *m_peopleList = nullptr;
    QList<QCheckBox *> m_personBoxes;
    QComboBox *m_permission = nullptr;
    QPushButton *m_share = nullptr;
    QLabel *m_everyone = nullptr;
    ErrorText *m_problem = nullptr;
    QLabel *m_note = nullptr;

    QWidget *m_activityPart = nullptr;
    QToolButton *m_activityToggle = nullptr;
    QWidget *m_activityBody = nullptr;
    QVBoxLayout *m_activityList = nullptr;
    QPushButton *m_showOlder = nullptr;
};
