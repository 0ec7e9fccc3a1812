// VaultItemView: one open vault item in the item pane: its name and who shares it, the username,
// the password masked until revealed, the website, a live one-time code, the folder and the notes,
// with buttons that copy, reveal and open, and the item's edit, delete or leave actions. The owner
// also sees the sharing panel.
#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "vault/OneTimeCode.h"
#include "vault/VaultRecords.h"

class ErrorText;
class OneLineLabel;
class QToolButton;
class QVBoxLayout;
class Timers;
class VaultStore;

class VaultItemView : public QWidget {
    Q_OBJECT

public:
    VaultItemView(VaultStore &store, OpenVaultItem item, std::function<void()> edit,
                  std::function<void()> deleted, QWidget *parent = nullptr);
    // The same with the check marks' and the code's time taken from `clock` (tests).
    VaultItemView(VaultStore &store, OpenVaultItem item, std::function<void()> edit,
                  std::function<void()> deleted, OneTimeCode::Clock clock, QWidget *parent = nullptr);
    ~VaultItemView() override;

    static constexpr int maskLength = 12;

    const OpenVaultItem &item() const { return m_item; }
    bool isShowingPassword() const { return m_show; }
    // The key of the value copied last ("username", "password" or "url") while its check mark shows.
    const std::optional<QString> &copied() const { return m_copied; }
    const std::optional<QString> &problem() const { return m_problem; }

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildHeader(QWidget *parent);
    // Username, password and website, each with its actions.
    void addCredentials(QWidget *content, QVBoxLayout *column);
    // The one-time code, folder and notes, where the item has them.
    void addDetails(QWidget *content, QVBoxLayout *column);
    QWidget *field(QWidget *parent, const QString &name, const QString &label, const QString &value, bool mono,
                   const QList<QWidget *> &actions);
    QToolButton *copyButton(QWidget *parent, const QString &key, const QString &help, const QString &copiedHelp,
                            const QString &accessible);
    QToolButton *imageButton(QWidget *parent, const QString &name);

    void copyValue(const QString &key);
    void copyCode(const QString &code);
    void reveal();
    void flash(const QString &key);
    void refreshButtons();
    void setProblem(const std::optional<QString> &problem);
    QCoro::Task<> finish(bool owned);

    VaultStore &m_store;
    const OpenVaultItem m_item;
    const std::function<void()> m_edit;
    const std::function<void()> m_deleted;
    std::unique_ptr<Timers> m_ownTimers;
    OneTimeCode::Clock m_clock;

    bool m_show = false;
    std::optional<QString> m_copied;
    std::optional<QString> m_problem;

    struct CopyButton {
        QToolButton *button;
        QString help;
        QString copiedHelp;
    };
    QHash<QString, CopyButton> m_copyButtons;
    OneLineLabel *m_passwordText = nullptr;
    QToolButton *m_reveal = nullptr;
    ErrorText *m_problemText = nullptr;
};
