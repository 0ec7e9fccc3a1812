/*
 * Draws the vault's sidebar from VaultStore: search, folder picker, item rows and the items that
 * can't be opened. It keeps no query, folder or selection of its own. What the user does leaves as
 * queryEdited, folderChosen or rowChosen, and display() takes the values to show. Redrawing blocks
 * the list's and the picker's signals, so it is not taken for a choice by the user. The broken
 * items and the problem text follow the store's signals by themselves, while the rows change only
 * when display() is called.
 */
#include "vault/VaultSidebar.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>

#include "service/Graphemes.h"
#include "vault/VaultStore.h"
#include "viewkit/ConfirmingButton.h"
#include "viewkit/ErrorText.h"
#include "viewkit/SearchField.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

namespace {

// The row's badge: the letter centred on a rounded square washed with the accent colour.
class VaultBadge : public QLabel {
public:
    VaultBadge(const QString &text, QWidget *parent) : QLabel(text, parent)
    {
        setObjectName(QStringLiteral("badge"));
        setFixedSize(28, 28);
        setAlignment(Qt::AlignCenter);
        setFont(Theme::font(Theme::TextStyle::headline));
    }

protected:
    // Paints the square first and lets QLabel draw the letter over it.
    void paintEvent(QPaintEvent *event) override
    {
        {
            // The inner scope ends this painter before QLabel::paintEvent opens its own; a widget
            // can have only one active painter at a time.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            // Read from the palette at each paint, so a palette change needs no extra handling
            // here.
            QColor wash = palette().color(QPalette::Highlight);
            wash.setAlphaF(0.15);
            painter.setPen(Qt::NoPen);
            painter.setBrush(wash);
            painter.drawRoundedRect(QRectF(rect()), 6, 6);
        }
        QLabel::paintEvent(event);
    }
};

// Plain text is forced because item names, usernames and owners' names are shown through it, and
// QLabel would otherwise render HTML-like text as markup.
QLabel *sidebarLabel(const QString &text, Theme::TextStyle style, QWidget *parent,
                     QFont::Weight weight = QFont::Normal)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::font(style, weight));
    return label;
}

// One line that never wraps; a long text is cut with an ellipsis rather than widening the column.
QLabel *sidebarLine(const QString &text, Theme::TextStyle style, QWidget *parent)
{
    QLabel *label = sidebarLabel(text, style, parent);
    // With the Ignored policy the layout disregards the text's own width, so a long name cannot
    // push the "Shared" tag out of the row.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setMinimumWidth(0);
    return label;
}

} // namespace

// ---- VaultItemRow ----

QString VaultItemRow::badgeText(const QString &name)
{
    // The name "mail" gives the badge "M".
    return Graphemes::prefix(name, 1).toUpper();
}

// Takes the username, else the website, else a single space. The space keeps the label one line
// high, so a row without either is as tall as the others.
QString VaultItemRow::secondLineText(const OpenVaultItem &item)
{
    if (!item.secret.username.isEmpty())
        return item.secret.username;
    if (!item.secret.url.isEmpty())
        return item.secret.url;
    return QStringLiteral(" ");
}

VaultItemRow::VaultItemRow(const OpenVaultItem &item, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("row-") + item.id());
    m_badge = new VaultBadge(badgeText(item.secret.name), this);
    m_name = sidebarLine(item.secret.name, Theme::TextStyle::body, this);
    m_name->setObjectName(QStringLiteral("name"));
    m_second = sidebarLine(secondLineText(item), Theme::TextStyle::caption, this);
    m_second->setObjectName(QStringLiteral("secondLine"));
    Shade::set(m_second, Shade::secondary);
    m_shared = sidebarLabel(QStringLiteral("Shared"), Theme::TextStyle::caption, this);
    m_shared->setObjectName(QStringLiteral("shared"));
    Shade::set(m_shared, Shade::secondary);
    // Marks items that someone else shared with this user. The user's own items stay unmarked,
    // even when they are shared with others.
    m_shared->setVisible(item.dto.permission != u"owner");

    auto *texts = new QVBoxLayout();
    texts->setSpacing(1);
    texts->addWidget(m_name);
    texts->addWidget(m_second);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(6, 4, 6, 4);
    row->setSpacing(8);
    row->addWidget(m_badge);
    // The stretch gives the two text lines all the width that the badge and the tag leave.
    row->addLayout(texts, 1);
    row->addWidget(m_shared);
}

// This and the next three methods read the state back from the widgets, so they report what the
// row shows.
QString VaultItemRow::badge() const
{
    return m_badge->text();
}

QString VaultItemRow::name() const
{
    return m_name->text();
}

QString VaultItemRow::secondLine() const
{
    return m_second->text();
}

// isHidden reads the label's own flag, so the answer is right even while the row is not on screen.
bool VaultItemRow::shared() const
{
    return !m_shared->isHidden();
}

// ---- VaultSidebar ----

VaultSidebar::VaultSidebar(VaultStore &store, QWidget *parent) : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("vaultSidebar"));
    setFixedWidth(sidebarWidth);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(10, 10, 10, 10);
    stack->setSpacing(8);

    m_search = new SearchField(QStringLiteral("Name, username or website"), 0, this);
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setAccessibleName(QStringLiteral("Search"));
    // textEdited fires for typing only, not when code sets the text, so displaying a query does
    // not announce it as a new one.
    connect(m_search, &QLineEdit::textEdited, this, &VaultSidebar::queryEdited);

    m_problem = new ErrorText(QString(), this);
    m_problem->setObjectName(QStringLiteral("problem"));

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("items"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->viewport()->setAutoFillBackground(false);
    // Sends the id stored on the chosen row, or nullopt when the selection became empty.
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem *> chosen = m_list->selectedItems();
        Q_EMIT rowChosen(chosen.isEmpty() ? std::nullopt : std::optional(chosen.first()->data(Qt::UserRole).toString()));
    });

    m_nothing = sidebarLabel(QStringLiteral("Nothing matches."), Theme::TextStyle::body, this);
    m_nothing->setObjectName(QStringLiteral("nothingMatches"));
    Shade::set(m_nothing, Shade::secondary);
    // Takes the list's room while the list has no rows, so the line stands under the search.
    m_filler = new QWidget(this);
    m_filler->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);

    stack->addWidget(m_search);
    stack->addWidget(buildFolderRow());
    stack->addWidget(m_problem);
    // The list and the filler both have stretch 1, and showRows shows one of them at a time.
    // Whichever shows takes the free height and keeps the broken section at the bottom.
    stack->addWidget(m_list, 1);
    stack->addWidget(m_nothing);
    stack->addWidget(m_filler, 1);
    stack->addWidget(buildBrokenSection());

    // Only these two parts follow the store directly. A change to the items themselves needs a
    // call to display().
    connect(&m_store, &VaultStore::brokenChanged, this, &VaultSidebar::showBroken);
    connect(&m_store, &VaultStore::problemChanged, this, &VaultSidebar::showProblem);
    paintList();
    showBroken();
    showProblem();
    // Starts with no query, no folder and no selection, so the sidebar is in a consistent state
    // before its owner first calls display().
    display(QString(), QString(), std::nullopt);
}

QWidget *VaultSidebar::buildFolderRow()
{
    m_folderRow = new QWidget(this);
    auto *row = new QHBoxLayout(m_folderRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    QLabel *label = sidebarLabel(QStringLiteral("Folder"), Theme::TextStyle::body, m_folderRow);
    m_folders = new QComboBox(m_folderRow);
    m_folders->setObjectName(QStringLiteral("folder"));
    m_folders->setAccessibleName(QStringLiteral("Folder"));
    label->setBuddy(m_folders);
    row->addWidget(label);
    row->addWidget(m_folders, 1);
    // activated fires only for a choice by the user. The folder is taken from the entry's data,
    // not its text, so "All folders" is not mistaken for a folder of that name.
    connect(m_folders, &QComboBox::activated, this,
            [this](int index) { Q_EMIT folderChosen(m_folders->itemData(index).toString()); });
    return m_folderRow;
}

QWidget *VaultSidebar::buildBrokenSection()
{
    m_broken = new QWidget(this);
    m_broken->setObjectName(QStringLiteral("broken"));
    auto *stack = new QVBoxLayout(m_broken);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    stack->addWidget(sidebarLabel(QStringLiteral("Items that can’t be opened"), Theme::TextStyle::caption, m_broken,
                                  QFont::DemiBold));
    QLabel *explanation =
        sidebarLabel(QStringLiteral("Their content doesn’t match the key you hold. Ask the owner to share them again, "
                                    "or remove them."),
                     Theme::TextStyle::caption, m_broken);
    explanation->setWordWrap(true);
    Shade::set(explanation, Shade::secondary);
    stack->addWidget(explanation);
    // Left empty here; showBroken fills it and clears it again.
    m_brokenRows = new QVBoxLayout();
    m_brokenRows->setSpacing(4);
    stack->addLayout(m_brokenRows);
    return m_broken;
}

// The order matters: showRows empties the list and with it the selection, so showSelection has to
// come after it.
void VaultSidebar::display(const QString &query, const QString &folder, const std::optional<QString> &selected)
{
    m_search->showText(query);
    showFolders(folder);
    showRows(query, folder);
    showSelection(selected);
}

void VaultSidebar::showFolders(const QString &folder)
{
    const QStringList folders = m_store.folders();
    m_folderRow->setVisible(!folders.isEmpty());
    QStringList shown;
    // Starts at 1 to skip "All folders". With the entries "All folders", "Bank" and "Work",
    // `shown` is "Bank", "Work".
    for (int index = 1; index < m_folders->count(); ++index)
        shown.append(m_folders->itemData(index).toString());
    // The entries are rebuilt only when the folders differ from those listed. The count check
    // covers the first call: with no folders both lists are empty and equal, yet "All folders"
    // still has to be added.
    if (m_folders->count() == 0 || shown != folders) {
        const QSignalBlocker quiet(m_folders);
        m_folders->clear();
        m_folders->addItem(QStringLiteral("All folders"), QString());
        for (const QString &name : folders)
            m_folders->addItem(name, name);
    }
    const QSignalBlocker quiet(m_folders);
    // A folder that is not listed gives -1, which leaves the picker without a current entry.
    m_folders->setCurrentIndex(m_folders->findData(folder));
}

void VaultSidebar::showRows(const QString &query, const QString &folder)
{
    const QList<OpenVaultItem> visible = m_store.visible(query, folder);
    {
        // Clearing the list drops its selection. Unblocked, that would emit rowChosen with nullopt
        // and tell the owner that the user had deselected the item.
        const QSignalBlocker quiet(m_list);
        m_list->clear();
        for (const OpenVaultItem &item : visible) {
            // Constructing the item with the list as its parent appends it, so there is no
            // separate add call.
            auto *entry = new QListWidgetItem(m_list);
            // This id is the row's identity: rowChosen, showSelection and rowIds all read it from
            // this role.
            entry->setData(Qt::UserRole, item.id());
            auto *row = new VaultItemRow(item, m_list);
            // The item has no text of its own, so its height must come from the row widget laid
            // over it.
            entry->setSizeHint(row->sizeHint());
            m_list->setItemWidget(entry, row);
        }
    }
    const bool empty = visible.isEmpty();
    m_list->setVisible(!empty);
    m_filler->setVisible(empty);
    // Shown only when the store holds items and the filter leaves none. While the items are not
    // loaded, or the vault is empty, the space stays blank.
    m_nothing->setVisible(empty && m_store.items() && !m_store.items()->isEmpty());
}

// Selects the row with the given id without emitting rowChosen, since the choice came from the
// caller.
void VaultSidebar::showSelection(const std::optional<QString> &selected)
{
    const QSignalBlocker quiet(m_list);
    for (int index = 0; index < m_list->count(); ++index) {
        QListWidgetItem *entry = m_list->item(index);
        if (selected && entry->data(Qt::UserRole).toString() == *selected) {
            m_list->setCurrentItem(entry);
            return;
        }
    }
    // Reached when nothing is selected or the selected item is filtered out. Qt keeps the current
    // item apart from the selection, so both are reset. The caller is not told, so its selection
    // can survive a passing filter.
    m_list->clearSelection();
    m_list->setCurrentItem(nullptr);
}

QStringList VaultSidebar::rowIds() const
{
    QStringList ids;
    for (int index = 0; index < m_list->count(); ++index)
        ids.append(m_list->item(index)->data(Qt::UserRole).toString());
    return ids;
}

// Counts rows in the same order as rowIds, so row(i) shows the item whose id is at position i
// there.
VaultItemRow *VaultSidebar::row(int index) const
{
    return qobject_cast<VaultItemRow *>(m_list->itemWidget(m_list->item(index)));
}

// Chooses the texts by the same test showBroken uses to choose the action: an owner deletes the
// item for everyone, anyone else only takes it out of their own vault.
VaultSidebar::BrokenRow VaultSidebar::brokenRow(const VaultItemDTO &item)
{
    if (item.permission == u"owner")
        return {QStringLiteral("Yours"), QStringLiteral("Delete"), QStringLiteral("Delete this item?"),
                QStringLiteral("Its content can’t be decrypted. It is deleted for everyone it is shared with."),
                QStringLiteral("Delete item")};
    return {QStringLiteral("Shared by ") + item.owner.name, QStringLiteral("Remove"),
            QStringLiteral("Remove this item from your vault?"),
            item.owner.name + QStringLiteral(" keeps it and can share it with you again."), QStringLiteral("Remove")};
}

// Takes its arguments by value because they must last across the co_await, when the button that
// started it may already be gone. The coroutine's frame keeps the copies.
QCoro::Task<> VaultSidebar::brokenAction(QPointer<VaultStore> store, QString id, bool owner)
{
    // A failure is dropped: the row simply stays.
    try {
        // The QPointer turns null if the store is destroyed first, and then nothing is done.
        if (store) {
            QCoro::Task<> action = owner ? store->remove(id) : store->leave(id);
            co_await std::move(action);
        }
    } catch (const std::exception &) {
    }
}

void VaultSidebar::showBroken()
{
    while (QLayoutItem *item = m_brokenRows->takeAt(0)) {
        // Rows are added as layouts, not widgets, so their labels and buttons have to be deleted
        // one by one. Deleting a layout does not delete the widgets it arranged.
        if (QLayout *row = item->layout())
            while (QLayoutItem *part = row->takeAt(0)) {
                delete part->widget();
                delete part;
            }
        // For a row this is a null pointer, which delete ignores. The item is the row's layout
        // itself, so the next line frees it.
        delete item->widget();
        delete item;
    }
    for (const VaultItemDTO &item : m_store.broken()) {
        const BrokenRow texts = brokenRow(item);
        auto *row = new QHBoxLayout();
        row->setSpacing(8);
        QLabel *owner = sidebarLabel(texts.owner, Theme::TextStyle::caption, m_broken);
        owner->setObjectName(QStringLiteral("owner-") + item.id);
        // The action captures the weak pointer, the id and the flag, not the sidebar or the DTO,
        // so it needs neither of them to last.
        const QPointer<VaultStore> store(&m_store);
        const QString id = item.id;
        const bool mine = item.permission == u"owner";
        auto *button = new ConfirmingButton(texts.title, texts.question, texts.message, texts.confirm,
                                            [store, id, mine] { return brokenAction(store, id, mine); }, m_broken);
        button->setObjectName(QStringLiteral("broken-") + item.id);
        button->setFont(Theme::font(Theme::TextStyle::subheadline));
        row->addWidget(owner, 1);
        row->addWidget(button);
        m_brokenRows->addLayout(row);
    }
    // The heading and the explanation hide with the rows when every item can be opened.
    m_broken->setVisible(!m_store.broken().isEmpty());
}

void VaultSidebar::showProblem()
{
    // No problem clears the text, so an old message cannot show again later.
    m_problem->setText(m_store.problem().value_or(QString()));
    m_problem->setVisible(m_store.problem().has_value());
}

// Starts from the sidebar's palette, not the list's. The list already carries the mixed colour,
// and mixing it again on every change would fade it step by step.
void VaultSidebar::paintList()
{
    // The chosen row gets a wash of the accent colour, so its texts keep their own colours.
    const QPalette base = palette();
    QPalette colors = base;
    const QColor accent = base.color(QPalette::Active, QPalette::Highlight);
    const QColor back = base.color(QPalette::Window);
    const qreal amount = 0.28;
    // Mixes 28% accent into 72% window colour, channel by channel: accent 1.0 over background 0.5
    // gives 0.28 + 0.36 = 0.64. The result is opaque.
    const QColor wash = QColor::fromRgbF(accent.redF() * amount + back.redF() * (1 - amount),
                                         accent.greenF() * amount + back.greenF() * (1 - amount),
                                         accent.blueF() * amount + back.blueF() * (1 - amount));
    // Both groups get the same colours, so the chosen row looks the same when the window is not
    // active.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        colors.setColor(group, QPalette::Highlight, wash);
        colors.setColor(group, QPalette::HighlightedText, base.color(QPalette::WindowText));
    }
    m_list->setPalette(colors);
}

// Mixes the wash anew when the palette changes, for example on a switch between light and dark,
// because the list holds fixed colours computed from the old one.
void VaultSidebar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        paintList();
}
