/*
 * Keeps one child widget at a time and swaps it when the selection, the mode or the store's items
 * call for another. display() makes the choice, the build functions create the widget, and
 * replace() installs it and records what is shown. Those records let a later display() leave a
 * fitting widget alone, so an editor keeps its typed text across store reloads. The widgets act
 * through callbacks that ask the owner to change the mode or selection; the pane does not switch
 * itself. Callbacks and saves hold guarded pointers, because they may finish after the pane is
 * gone.
 */
#include "vault/VaultItemPane.h"

#include <QBoxLayout>
#include <QLabel>

#include "vault/VaultEditor.h"
#include "vault/VaultItemView.h"
#include "vault/VaultStore.h"
#include "vault/VaultSymbol.h"
#include "viewkit/ProgressSpinner.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

namespace {

const QString viewMode = QStringLiteral("view");

// Returns a copy, or none when nothing is selected, the items are not decrypted yet, or the id is
// no longer in the vault.
std::optional<OpenVaultItem> paneItemWithId(const VaultStore &store, const std::optional<QString> &id)
{
    if (!id || !store.items())
        return std::nullopt;
    for (const OpenVaultItem &item : *store.items())
        if (item.id() == *id)
            return item;
    return std::nullopt;
}

} // namespace

VaultItemPane::VaultItemPane(VaultStore &store, std::function<void(const QString &)> setMode,
                             std::function<void()> deselect, QWidget *parent)
    : QWidget(parent), m_store(store), m_setMode(std::move(setMode)), m_deselect(std::move(deselect))
{
    setObjectName(QStringLiteral("vaultItemPane"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
}

// The order of the tests matters: a new item needs no selection, a found item comes next, and the
// placeholder or the progress fills in when neither applies. A selected item that has vanished
// therefore ends at the placeholder, even in edit mode.
void VaultItemPane::display(const std::optional<QString> &selected, const QString &mode)
{
    if (mode == u"new") {
        if (m_shows != Shows::newEditor)
            replace(buildEditor(QStringLiteral("New item"), VaultSecret(), std::nullopt), Shows::newEditor, std::nullopt);
        return;
    }
    if (const std::optional<OpenVaultItem> item = paneItemWithId(m_store, selected)) {
        if (mode == u"edit") {
            // An open editor keeps what was typed when the store reloads.
            if (m_shows != Shows::editEditor || m_itemId != item->id())
                replace(buildEditor(QStringLiteral("Edit ") + item->secret.name, item->secret, item),
                        Shows::editEditor, item->id());
            return;
        }
        // Unlike an editor, the view is rebuilt when the item's content changed, not only when
        // another item is selected.
        if (m_shows != Shows::item || m_item != item) {
            const QPointer<VaultItemPane> self(this);
            auto *view = new VaultItemView(
                m_store, *item,
                [self] {
                    if (self && self->m_setMode)
                        self->m_setMode(QStringLiteral("edit"));
                },
                [self] {
                    if (self && self->m_deselect)
                        self->m_deselect();
                },
                this);
            view->setObjectName(QStringLiteral("itemView"));
            replace(view, Shows::item, item->id());
            // Must follow replace(), which resets m_item; set earlier, it would be lost and the
            // view rebuilt on each call.
            m_item = item;
        }
        return;
    }
    if (m_store.items()) {
        // Items that could not be opened count too: with none opened and one broken, the vault is
        // not called empty.
        const bool empty = m_store.items()->isEmpty() && m_store.broken().isEmpty();
        // The two texts differ, so a placeholder is also rebuilt when the vault becomes empty or
        // stops being so.
        if (m_shows != Shows::placeholder || m_empty != empty)
            replace(buildPlaceholder(empty), Shows::placeholder, std::nullopt);
        m_empty = empty;
        return;
    }
    if (m_shows != Shows::decrypting)
        replace(buildDecrypting(), Shows::decrypting, std::nullopt);
}

// Takes a widget already built as a child of the pane. `itemId` is none for views that belong to
// no item.
void VaultItemPane::replace(QWidget *view, Shows shows, std::optional<QString> itemId)
{
    // The old view goes later: it may be the editor whose save is finishing.
    if (m_current) {
        m_current->hide();
        m_current->deleteLater();
    }
    // buildEditor() has already filled these fields by the time replace() runs, so they are
    // cleared only when something other than an editor takes over.
    if (shows != Shows::newEditor && shows != Shows::editEditor) {
        m_editorTitle.clear();
        m_editorStart = VaultSecret();
        m_editorSave = nullptr;
        m_editorCancel = nullptr;
    }
    m_item.reset();
    m_current = view;
    m_shows = shows;
    m_itemId = std::move(itemId);
    layout()->addWidget(view);
    view->show();
}

QWidget *VaultItemPane::buildEditor(const QString &title, const VaultSecret &start, std::optional<OpenVaultItem> item)
{
    const QPointer<VaultItemPane> self(this);
    const QPointer<VaultStore> store(&m_store);
    m_editorTitle = title;
    m_editorStart = start;
    // Captures guarded pointers and a copy of the item, so the save does not depend on this pane
    // or its fields. No item means that a new one is created.
    m_editorSave = [self, store, item](VaultSecret secret) { return saveTask(self, store, item, std::move(secret)); };
    m_editorCancel = [self] {
        if (self && self->m_setMode)
            self->m_setMode(viewMode);
    };
    auto *editor = new VaultEditor(title, start, m_editorSave, m_editorCancel, this);
    editor->setObjectName(QStringLiteral("editor"));
    return editor;
}

// Static, with its parameters held by value in the coroutine, so the item and the secret last
// until the request ends even if the pane is destroyed meanwhile.
QCoro::Task<> VaultItemPane::saveTask(QPointer<VaultItemPane> self, QPointer<VaultStore> store,
                                      std::optional<OpenVaultItem> item, VaultSecret secret)
{
    // A failure goes back to the editor, which shows it; the mode stays.
    if (!store)
        co_return;
    QCoro::Task<> saving = item ? store->save(*item, secret) : store->create(secret);
    co_await std::move(saving);
    // Reached only after a successful save, since an exception leaves the coroutine at the await
    // above.
    if (self && self->m_setMode)
        self->m_setMode(viewMode);
}

// The object names "title" and "line" are read back by placeholderTitle() and placeholderLine(),
// so they must change together.
QWidget *VaultItemPane::buildPlaceholder(bool empty)
{
    auto *placeholder = new QWidget(this);
    placeholder->setObjectName(QStringLiteral("placeholder"));
    auto *stack = new QVBoxLayout(placeholder);
    stack->setSpacing(6);
    auto *symbol = new VaultSymbol(QStringLiteral("lock.rectangle"), 40, VaultSymbol::Shade::tertiary, placeholder);
    symbol->setObjectName(QStringLiteral("symbol"));
    auto *title = new QLabel(empty ? QStringLiteral("Your vault is empty") : QStringLiteral("Choose an item"), placeholder);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(Theme::font(Theme::TextStyle::headline));
    auto *line = new QLabel(empty ? QStringLiteral("Add your first password with New item.")
                                  : QStringLiteral("Pick something on the left to see it."),
                            placeholder);
    line->setObjectName(QStringLiteral("line"));
    Shade::set(line, Shade::secondary);
    stack->addStretch(1);
    stack->addWidget(symbol, 0, Qt::AlignHCenter);
    stack->addWidget(title, 0, Qt::AlignHCenter);
    stack->addWidget(line, 0, Qt::AlignHCenter);
    stack->addStretch(1);
    return placeholder;
}

QWidget *VaultItemPane::buildDecrypting()
{
    auto *progress = new QWidget(this);
    progress->setObjectName(QStringLiteral("decrypting"));
    auto *stack = new QVBoxLayout(progress);
    stack->setSpacing(8);
    auto *label = new QLabel(QStringLiteral("Decrypting"), progress);
    Shade::set(label, Shade::secondary);
    stack->addStretch(1);
    stack->addWidget(new ProgressSpinner(ProgressSpinner::Size::regular, progress), 0, Qt::AlignHCenter);
    stack->addWidget(label, 0, Qt::AlignHCenter);
    stack->addStretch(1);
    return progress;
}

QString VaultItemPane::placeholderTitle() const
{
    // The test of m_shows also guards m_current, which is null until the first view is installed.
    const auto *title = m_shows == Shows::placeholder ? m_current->findChild<QLabel *>(QStringLiteral("title")) : nullptr;
    return title ? title->text() : QString();
}

QString VaultItemPane::placeholderLine() const
{
    const auto *line = m_shows == Shows::placeholder ? m_current->findChild<QLabel *>(QStringLiteral("line")) : nullptr;
    return line ? line->text() : QString();
}
