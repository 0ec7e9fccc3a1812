// VaultItemPane: the right side of the open vault: an editor for a new or the selected item, the
// selected item's view, a placeholder, or progress while the items are decrypted.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "vault/VaultRecords.h"
#include "vault/VaultSecret.h"

class VaultStore;

class VaultItemPane : public QWidget {
    Q_OBJECT

public:
    enum class Shows { nothing, newEditor, editEditor, item, placeholder, decrypting };
    Q_ENUM(Shows)

    // `setMode` changes the content's mode; `deselect` clears its selection.
    VaultItemPane(VaultStore &store, std::function<void(const QString &)> setMode, std::function<void()> deselect,
                  QWidget *parent = nullptr);

    // Decides what to show for the selection and mode, keeping a view that still fits.
    void display(const std::optional<QString> &selected, const QString &mode);

    Shows shows() const { return m_shows; }
    // The editor, item view, placeholder or progress shown.
    QWidget *current() const { return m_current; }
    // The item shown, or being edited.
    const std::optional<QString> &itemId() const { return m_itemId; }
    // The open editor's title and the secret it started from.
    const QString &editorTitle() const { return m_editorTitle; }
    const VaultSecret &editorStart() const { return m_editorStart; }
    // What the open editor was given to save and to cancel with.
    const std::function<QCoro::Task<>(VaultSecret)> &editorSave() const { return m_editorSave; }
    const std::function<void()> &editorCancel() const { return m_editorCancel; }
    // The placeholder's title and line.
    QString placeholderTitle() const;
    QString placeholderLine() const;

private:
    static QCoro::Task<> saveTask(QPointer<VaultItemPane> self, QPointer<VaultStore> store,
                                  std::optional<OpenVaultItem> item, VaultSecret secret);
    void replace(QWidget *view, Shows shows, std::optional<QString> itemId);
    QWidget *buildEditor(const QString &title, const VaultSecret &start, std::optional<OpenVaultItem> item);
    QWidget *buildPlaceholder(bool empty);
    QWidget *buildDecrypting();

    VaultStore &m_store;
    std::function<void(const QString &)> m_setMode;
    std::function<void()> m_deselect;

    Shows m_shows = Shows::nothing;
    QWidget *m_current = nullptr;
    std::optional<QString> m_itemId;
    std::optional<OpenVaultItem> m_item;  // what the item view shows
    bool m_empty = false;                 // the placeholder is the empty vault's
    QString m_editorTitle;
    VaultSecret m_editorStart;
    std::function<QCoro::Task<>(VaultSecret)> m_editorSave;
    std::function<void()> m_editorCancel;
};
