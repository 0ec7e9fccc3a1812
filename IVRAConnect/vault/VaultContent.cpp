/*
 * Turns the store's signals into widgets. A phase change swaps the whole view in the single
 * column, while changes to items, notice, broken or ready state refresh parts of the open view in
 * place. Selection, mode, query, folder and the wish to change the password are kept in members
 * here and pushed down by showList(), showPane() and showSheet(), so a view built anew continues
 * where the last one stopped. User actions come back through the sidebar's signals, the pane's two
 * callbacks and the header buttons. The pointers to the open view's parts are null in other
 * phases, and the show methods test them before use.
 */
#include "vault/VaultContent.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include "vault/ChangeMasterPassword.h"
#include "vault/FinishSharing.h"
#include "vault/VaultItemPane.h"
#include "vault/VaultSetup.h"
#include "vault/VaultSidebar.h"
#include "vault/VaultStore.h"
#include "vault/VaultUnlock.h"
#include "viewkit/Buttons.h"
#include "viewkit/ErrorText.h"
#include "viewkit/Icons.h"
#include "viewkit/ProgressSpinner.h"
#include "viewkit/Shade.h"
#include "viewkit/Hairline.h"
#include "viewkit/Theme.h"
#include "viewkit/TintedPanel.h"

namespace {

// Lays `inner` out inside a plain widget, 12 in from its sides, with a gap below.
QWidget *vaultInset(QWidget *inner, QWidget *parent)
{
    auto *frame = new QWidget(parent);
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(12, 0, 12, 8);
    row->addWidget(inner);
    return frame;
}

} // namespace

// The store is made without a parent here; the constructor it delegates to takes it over with
// setParent().
VaultContent::VaultContent(APIClient &api, QString me, QWidget *parent)
    : VaultContent(new VaultStore(api, std::move(me)), parent)
{
}

// Connects first and then draws the store's present phase, so a store handed over in any phase
// gets its view at once. The store is not started here but in showEvent().
VaultContent::VaultContent(VaultStore *store, QWidget *parent) : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("vaultContent"));
    m_store->setParent(this);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    connect(m_store, &VaultStore::phaseChanged, this, &VaultContent::showPhase);
    // Clearing m_shownPhase defeats the early return in showPhase() and forces a rebuild of the
    // loading view. In the other phases the call to showPhase() finds its view already up and
    // changes nothing.
    connect(m_store, &VaultStore::problemChanged, this, [this] {
        // The loading view shows the problem in place of the progress.
        if (m_store->phase() == VaultStore::Phase::loading)
            m_shownPhase.reset();
        showPhase();
    });
    // The order matters: keepFolder() may drop a folder that is gone, and the list must be drawn
    // with the corrected filter.
    connect(m_store, &VaultStore::itemsChanged, this, [this] {
        keepFolder();
        showList();
        showPane();
    });
    connect(m_store, &VaultStore::brokenChanged, this, &VaultContent::showPane);
    connect(m_store, &VaultStore::readyChanged, this, &VaultContent::showBanner);
    connect(m_store, &VaultStore::noticeChanged, this, &VaultContent::showNotice);
    showPhase();
}

VaultContent::~VaultContent()
{
    // The views go before the store they read; closing locks without redrawing anything.
    m_store->disconnect(this);
    // The disconnect above has to come first: a phase change signalled by close() would otherwise
    // make showPhase() build a new view in the middle of destruction. Both deletes are explicit
    // because view and store are children of this widget, and the store became a child first, so
    // Qt's own cleanup would take it before the view that refers to it.
    m_store->close();
    delete m_phaseView;
    delete m_store;
}

// Show events come again whenever the widget is hidden and shown, so m_started lets only the first
// one start the store.
void VaultContent::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    startStore(m_store);
}

// Static and given a QPointer, so the coroutine's frame holds no `this` and may outlast the
// widget. The caller drops the returned task; a QCoro task begins running at once and carries on
// without its handle.
QCoro::Task<> VaultContent::startStore(QPointer<VaultStore> store)
{
    if (!store)
        co_return;
    QCoro::Task<> starting = store->start();
    co_await std::move(starting);
}

void VaultContent::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (Shade::isPaletteChange(event))
        Shade::refresh(this);
}

// ---- The phase ----

void VaultContent::showPhase()
{
    // An empty m_shownPhase equals no phase, so a reset always leads to a rebuild. With the phase
    // unchanged, the existing view and whatever was typed into it stay.
    const int phase = int(m_store->phase());
    if (m_shownPhase == phase && m_phaseView)
        return;
    m_shownPhase = phase;
    // Disconnecting keeps the finished handler from showSheet() from clearing m_changing. The
    // sheet is a child of the old phase view and goes with it at the latest.
    if (m_sheet) {
        // The sheet goes with the open vault; `changing` stays, so it shows again after unlocking.
        m_sheet->disconnect(this);
        m_sheet->hide();
        m_sheet = nullptr;
    }
    // Cleared by hand because the old view lives until the event loop gets to deleteLater(): the
    // QPointers would still lead to its parts, and m_bannerSlot is a plain pointer that would be
    // left dangling.
    m_sidebar = nullptr;
    m_pane = nullptr;
    m_banner = nullptr;
    m_noticeBar = nullptr;
    m_noticeText = nullptr;
    m_bannerSlot = nullptr;
    if (m_phaseView) {
        // Later, not now: a form's own task may be finishing on the stack.
        m_phaseView->hide();
        m_phaseView->deleteLater();
    }
    switch (m_store->phase()) {
    case VaultStore::Phase::loading:
        m_phaseView = buildLoading();
        break;
    case VaultStore::Phase::setup:
        m_phaseView = new VaultSetup(*m_store, this);
        break;
    case VaultStore::Phase::locked:
        m_phaseView = new VaultUnlock(*m_store, this);
        break;
    case VaultStore::Phase::open:
        m_phaseView = buildOpen();
        break;
    }
    // The old view may still sit in the column here, but a hidden widget takes no room in a
    // layout.
    m_column->addWidget(m_phaseView);
    m_phaseView->show();
    // Focus moves to the unlock form only when this widget is on screen, so a lock in the
    // background asks for none.
    if (m_store->phase() == VaultStore::Phase::locked && isVisible())
        m_phaseView->setFocus();
    // Needs m_phaseView to be set already, since the sheet takes it as its parent. It opens a
    // sheet only if m_changing survived a lock.
    if (m_store->phase() == VaultStore::Phase::open)
        showSheet();
}

QWidget *VaultContent::buildLoading()
{
    auto *loading = new QWidget(this);
    loading->setObjectName(QStringLiteral("vaultLoading"));
    auto *stack = new QVBoxLayout(loading);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(8);
    stack->addStretch(1);
    // The choice between error and spinner is made once, at building time; a later change of the
    // problem arrives through the rebuild that the problemChanged handler forces.
    if (const std::optional<QString> &problem = m_store->problem()) {
        auto *text = new ErrorText(*problem, loading);
        text->setObjectName(QStringLiteral("problem"));
        text->setMaximumWidth(420);
        stack->addWidget(text, 0, Qt::AlignHCenter);
    } else {
        auto *spinner = new ProgressSpinner(ProgressSpinner::Size::regular, loading);
        spinner->setObjectName(QStringLiteral("progress"));
        auto *label = new QLabel(QStringLiteral("Opening your vault"), loading);
        label->setObjectName(QStringLiteral("progressLabel"));
        Shade::set(label, Shade::secondary);
        stack->addWidget(spinner, 0, Qt::AlignHCenter);
        stack->addWidget(label, 0, Qt::AlignHCenter);
    }
    stack->addStretch(1);
    return loading;
}

// ---- The open vault ----

QWidget *VaultContent::buildOpen()
{
    auto *open = new QWidget(this);
    open->setObjectName(QStringLiteral("vaultOpen"));
    auto *column = new QVBoxLayout(open);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader(open));
    column->addWidget(buildNoticeBar(open));
    m_bannerSlot = new QVBoxLayout();
    // The same margins as vaultInset() gives the notice bar, so that both line up.
    m_bannerSlot->setContentsMargins(12, 0, 12, 8);
    column->addLayout(m_bannerSlot);
    column->addWidget(new Hairline(Qt::Horizontal, open));

    // The callbacks given to the pane go through this QPointer and do nothing once the widget is
    // gone.
    const QPointer<VaultContent> self(this);
    m_sidebar = new VaultSidebar(*m_store, open);
    connect(m_sidebar, &VaultSidebar::queryEdited, this, &VaultContent::setQuery);
    connect(m_sidebar, &VaultSidebar::folderChosen, this, &VaultContent::setFolder);
    connect(m_sidebar, &VaultSidebar::rowChosen, this, &VaultContent::choose);
    m_pane = new VaultItemPane(
        *m_store,
        [self](const QString &mode) {
            if (self)
                self->setMode(mode);
        },
        [self] {
            if (!self)
                return;
            self->m_selected.reset();
            self->showList();
            self->showPane();
        },
        open);
    auto *row = new QHBoxLayout();
    row->setSpacing(0);
    row->addWidget(m_sidebar);
    row->addWidget(new Hairline(Qt::Vertical, open));
    row->addWidget(m_pane, 1);
    column->addLayout(row, 1);

    // The parts exist now, so they are filled before the view is first shown. m_phaseView still
    // names the previous view at this point, so nothing called from here may rely on it.
    showNotice();
    showBanner();
    showList();
    showPane();
    return open;
}

QWidget *VaultContent::buildHeader(QWidget *open)
{
    auto *header = new QWidget(open);
    header->setObjectName(QStringLiteral("header"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);

    auto *titles = new QVBoxLayout();
    titles->setSpacing(2);
    auto *title = new QLabel(QStringLiteral("Vault"), header);
    title->setFont(Theme::font(Theme::TextStyle::title3, QFont::DemiBold));
    auto *subtitle =
        new QLabel(QStringLiteral("Encrypted on this computer. Locks after 10 minutes without activity."), header);
    subtitle->setFont(Theme::font(Theme::TextStyle::caption));
    Shade::set(subtitle, Shade::secondary);
    titles->addWidget(title);
    titles->addWidget(subtitle);

    auto *change = new QPushButton(QStringLiteral("Change master password…"), header);
    change->setObjectName(QStringLiteral("changePassword"));
    change->setFlat(true);
    connect(change, &QPushButton::clicked, this, [this] { setChanging(true); });
    auto *add = new ProminentButton(QStringLiteral("New item"), header);
    add->setObjectName(QStringLiteral("newItem"));
    Icons::apply(add, QStringLiteral("plus"));
    add->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(add, &QPushButton::clicked, this, &VaultContent::newItem);
    auto *lock = new QPushButton(QStringLiteral("Lock"), header);
    lock->setObjectName(QStringLiteral("lock"));
    Icons::apply(lock, QStringLiteral("lock"));
    // Goes straight to the store; the view follows through phaseChanged, as it does for a lock
    // from elsewhere.
    connect(lock, &QPushButton::clicked, m_store, &VaultStore::lock);

    row->addLayout(titles);
    row->addStretch(1);
    row->addWidget(change);
    row->addWidget(add);
    row->addWidget(lock);
    return header;
}

QWidget *VaultContent::buildNoticeBar(QWidget *open)
{
    auto *panel = new TintedPanel(Theme::SystemColor::green, 0.12, open);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(8, 8, 8, 8);
    m_noticeText = new QLabel(panel);
    m_noticeText->setObjectName(QStringLiteral("notice"));
    // Plain text, so that characters such as "<" in a notice are shown and not read as markup.
    m_noticeText->setTextFormat(Qt::PlainText);
    m_noticeText->setWordWrap(true);
    auto *dismiss = new LinkButton(QStringLiteral("Dismiss"), panel);
    dismiss->setObjectName(QStringLiteral("dismiss"));
    // Only the store's notice is cleared; the bar hides when noticeChanged brings showNotice()
    // round.
    connect(dismiss, &QPushButton::clicked, m_store, [store = m_store] { store->setNotice(std::nullopt); });
    row->addWidget(m_noticeText, 1);
    row->addWidget(dismiss);
    m_noticeBar = vaultInset(panel, open);
    m_noticeBar->setObjectName(QStringLiteral("noticeBar"));
    return m_noticeBar;
}

void VaultContent::showNotice()
{
    // Without an open view there is no bar. The notice stays in the store, and buildOpen() shows
    // it later.
    if (!m_noticeBar)
        return;
    m_noticeText->setText(m_store->notice().value_or(QString()));
    m_noticeBar->setVisible(m_store->notice().has_value());
}

void VaultContent::showBanner()
{
    if (!m_bannerSlot || !m_sidebar)
        return;
    // Compares what is wanted with what is there. If ready() goes from one entry to three, the
    // existing banner is kept and not replaced.
    const bool wanted = !m_store->ready().isEmpty();
    if (wanted && !m_banner) {
        // The parent is taken from the sidebar, which sits in the open view, because m_phaseView
        // is not yet that view when buildOpen() calls this.
        m_banner = new FinishSharing(*m_store, m_sidebar->parentWidget());
        m_bannerSlot->addWidget(m_banner);
    } else if (!wanted && m_banner) {
        // A banner made anew later starts without an error and idle.
        m_banner->hide();
        m_banner->deleteLater();
        m_banner = nullptr;
    }
}

void VaultContent::showSheet()
{
    // Brings the sheet into line with m_changing. While the vault is not open the wish is only
    // remembered, and showPhase() calls again after unlocking.
    if (m_store->phase() != VaultStore::Phase::open || !m_phaseView)
        return;
    if (m_changing && !m_sheet) {
        m_sheet = new ChangeMasterPassword(*m_store, m_phaseView);
        m_sheet->setAttribute(Qt::WA_DeleteOnClose);
        m_sheet->setWindowModality(Qt::WindowModal);
        // Runs however the dialog ends, so m_changing cannot stay true and bring the sheet back at
        // the next phase change.
        connect(m_sheet, &QDialog::finished, this, [this] {
            m_changing = false;
            m_sheet = nullptr;
        });
        // open() returns at once, unlike exec(), so no nested event loop runs here.
        m_sheet->open();
    } else if (!m_changing && m_sheet) {
        m_sheet->close();
    }
}

void VaultContent::showList()
{
    if (m_sidebar)
        m_sidebar->display(m_query, m_folder, m_selected);
}

void VaultContent::showPane()
{
    if (m_pane)
        m_pane->display(m_selected, m_mode);
}

// ---- View state ----

void VaultContent::choose(const std::optional<QString> &id)
{
    // After the list has finished with the click; a row chosen always shows its item.
    QTimer::singleShot(0, this, [this, id] {
        // The timer has `this` as its context, so a choice still pending when the widget is
        // destroyed is dropped. Selection and mode change together, before either part is redrawn.
        m_selected = id;
        m_mode = QStringLiteral("view");
        showList();
        showPane();
    });
}

void VaultContent::setMode(const QString &mode)
{
    // Only the pane is redrawn, because the list does not depend on the mode.
    m_mode = mode;
    showPane();
}

void VaultContent::setQuery(const QString &query)
{
    m_query = query;
    showList();
}

void VaultContent::setFolder(const QString &folder)
{
    m_folder = folder;
    showList();
}

void VaultContent::setChanging(bool changing)
{
    m_changing = changing;
    showSheet();
}

void VaultContent::newItem()
{
    // Takes effect at once, unlike choose(). The selection is cleared before the list is redrawn,
    // so no row stays marked beside the new item.
    m_mode = QStringLiteral("new");
    m_selected.reset();
    showList();
    showPane();
}

void VaultContent::keepFolder()
{
    // An empty folder already means all folders. Without items there is nothing to judge by, so
    // the filter is kept; otherwise a lock would lose it.
    if (m_folder.isEmpty() || !m_store->items() || m_store->folders().contains(m_folder))
        return;
    m_folder.clear();
}
