// VaultContent: the vault app for one signed-in user. It owns the user's vault store, starts it
// when first shown and closes it when it goes, and shows by the store's phase the opening
// progress, the set-up form, the unlock form or the open vault with its header, notices, item
// list and item pane. The selection, pane mode, search and folder are its own and outlive locks.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "vault/ChangeMasterPassword.h"
#include "vault/FinishSharing.h"
#include "vault/VaultItemPane.h"
#include "vault/VaultSidebar.h"

class APIClient;
class QLabel;
class QPushButton;
class QVBoxLayout;
class VaultStore;

class VaultContent : public QWidget {
    Q_OBJECT

public:
    VaultContent(APIClient &api, QString me, QWidget *parent = nullptr);
    // Takes the store as its own.
    explicit VaultContent(VaultStore *store, QWidget *parent = nullptr);
    // Closes the store, which locks the vault.
    ~VaultContent() override;

    VaultStore &store() const { return *m_store; }

    const std::optional<QString> &selected() const { return m_selected; }
    // "view", "new" or "edit".
    const QString &mode() const { return m_mode; }
    const QString &query() const { return m_query; }
    // Empty: all folders.
    const QString &folder() const { return m_folder; }
    bool changing() const { return m_changing; }

    // The list's choice: the selection and the "view" mode follow on the event loop's next turn.
    void choose(const std::optional<QString> &id);
    void setMode(const QString &mode);
    void setQuery(const QString &query);
    void setFolder(const QString &folder);
    void setChanging(bool changing);
    // "New item": the editor for a new item, nothing selected.
    void newItem();

    // The view of the phase: the progress, VaultSetup, VaultUnlock or the open vault.
    QWidget *phaseView() const { return m_phaseView; }
    // The open vault's parts; null in every other phase.
    VaultSidebar *sidebar() const { return m_sidebar; }
    VaultItemPane *pane() const { return m_pane; }
    FinishSharing *banner() const { return m_banner; }
    QWidget *noticeBar() const { return m_noticeBar; }
    ChangeMasterPassword *changeSheet() const { return m_sheet; }

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    static QCoro::Task<> startStore(QPointer<VaultStore> store);
    void showPhase();
    QWidget *buildLoading();
    QWidget *buildOpen();
    QWidget *buildHeader(QWidget *open);
    QWidget *buildNoticeBar(QWidget *open);
    void showNotice();
    void showBanner();
    void showSheet();
    void showList();
    void showPane();
    // A folder that no open item carries any longer gives way to all folders.
    void keepFolder();

    VaultStore *m_store;
    bool m_started = false;

    std::optional<QString> m_selected;
    QString m_mode = QStringLiteral("view");
    QString m_query;
    QString m_folder;
    bool m_changing = false;

    QVBoxLayout *m_column;
    QWidget *m_phaseView = nullptr;
    std::optional<int> m_shownPhase;
    QPointer<VaultSidebar> m_sidebar;
    QPointer<VaultItemPane> m_pane;
    QPointer<FinishSharing> m_banner;
    QPointer<QWidget> m_noticeBar;
    QPointer<QLabel> m_noticeText;
    QVBoxLayout *m_bannerSlot = nullptr;
    QPointer<ChangeMasterPassword> m_sheet;
};
