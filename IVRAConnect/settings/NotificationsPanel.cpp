// NotificationsPanel: the layout, the paged loading and the read marks.
#include "settings/NotificationsPanel.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedLayout>
#include <algorithm>
#include <utility>

#include "chat/ChatStore.h"
#include "viewkit/ModeFrame.h"
#include "viewkit/ModeSegment.h"
#include "service/APIError.h"
#include "settings/NotificationRow.h"
#include "settings/NotificationsStore.h"
#include "viewkit/Buttons.h"
#include "viewkit/ErrorText.h"
#include "viewkit/FailureText.h"
#include "viewkit/Icons.h"
#include "viewkit/ProgressSpinner.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

// What the panel's requests need after it has gone: the read marks run to their end.
struct NotificationsPanel::Shared {
    NotificationsHost host;
    NotificationsStore store {host.chat};

    QDateTime now() const { return host.now ? host.now() : QDateTime::currentDateTimeUtc(); }
};

namespace {

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    // HexArgb keeps the separator's alpha, which the plain colour name would drop.
    line->setStyleSheet(QStringLiteral("color: %1").arg(Theme::separator(parent->palette()).name(QColor::HexArgb)));
    return line;
}


} // namespace

// Builds the widgets and shows their first state, but sends no request; that waits for the first
// showEvent. refresh() has to come after the three build calls, as it writes to the button, stack
// and labels they make.
NotificationsPanel::NotificationsPanel(NotificationsHost host, std::function<void()> onClose, QWidget *parent)
    : QWidget(parent), m_shared(std::make_shared<Shared>(Shared {std::move(host)})), m_onClose(std::move(onClose))
{
    setObjectName(QStringLiteral("notificationsPanel"));
    setFixedSize(panelWidth, panelHeight);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildHeader(column);
    column->addWidget(divider(this));
    buildContent(column);
    column->addWidget(divider(this));
    buildFooter(column);
    Shade::refresh(this);
    refresh();
}

void NotificationsPanel::buildHeader(QVBoxLayout *column)
{
    auto *header = new QVBoxLayout();
    header->setContentsMargins(14, 14, 14, 14);
    header->setSpacing(10);

    auto *titleLine = new QHBoxLayout();
    auto *title = new QLabel(QStringLiteral("Notifications"), this);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(Theme::font(Theme::TextStyle::headline));
    titleLine->addWidget(title);
    titleLine->addStretch(1);
    m_markAll = new LinkButton(QStringLiteral("Mark all as read"), this);
    m_markAll->setObjectName(QStringLiteral("markAllRead"));
    connect(m_markAll, &QPushButton::clicked, this, &NotificationsPanel::markAllRead);
    titleLine->addWidget(m_markAll);
    header->addLayout(titleLine);

    auto *picker = new ModeFrame(this);
    picker->setObjectName(QStringLiteral("filter"));
    picker->setAccessibleName(QStringLiteral("Show"));
    auto *segments = new QHBoxLayout(picker);
    segments->setContentsMargins(1, 1, 1, 1);
    segments->setSpacing(0);
    // Exclusive by default, so checking one segment unchecks the other. The ids are the list
    // positions: 0 for all, 1 for unread.
    m_filter = new QButtonGroup(picker);
    const QStringList choices {QStringLiteral("All"), QStringLiteral("Unread")};
    for (int index = 0; index < choices.size(); ++index) {
        auto *segment = new ModeSegment(choices.at(index), picker);
        segment->setObjectName(index == 0 ? QStringLiteral("all") : QStringLiteral("unread"));
        m_filter->addButton(segment, index);
        segments->addWidget(segment);
    }
    m_filter->button(0)->setChecked(true);
    // idClicked comes from user clicks only, so the setChecked() in setUnreadOnly() does not call
    // back into it.
    connect(m_filter, &QButtonGroup::idClicked, this, [this](int id) { setUnreadOnly(id == 1); });
    header->addWidget(picker);
    column->addLayout(header);
}

void NotificationsPanel::buildContent(QVBoxLayout *column)
{
    // Kept outside the stack, so a refused marking shows above the list without replacing it.
    m_markErrorLine = new ErrorText(QString(), this);
    m_markErrorLine->setObjectName(QStringLiteral("markError"));
    m_markErrorLine->setContentsMargins(16, 4, 16, 4);
    m_markErrorLine->hide();
    column->addWidget(m_markErrorLine);

    auto *area = new QWidget(this);
    area->setObjectName(QStringLiteral("content"));
    // The pages go in as spinner, error, empty and list. refresh() uses the Content value as the
    // page index, so this order and that enum have to agree.
    m_stack = new QStackedLayout(area);

    auto *spinnerPage = new QWidget(area);
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    m_spinner = new ProgressSpinner(ProgressSpinner::Size::regular, spinnerPage);
    m_spinner->setObjectName(QStringLiteral("loading"));
    m_spinner->setAccessibleName(QStringLiteral("Loading notifications"));
    spinnerLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(spinnerPage);

    auto *errorPage = new QWidget(area);
    auto *errorLayout = new QVBoxLayout(errorPage);
    errorLayout->setContentsMargins(16, 12, 16, 12);
    m_errorLine = new ErrorText(QString(), errorPage);
    m_errorLine->setObjectName(QStringLiteral("error"));
    errorLayout->addWidget(m_errorLine);
    errorLayout->addStretch(1);
    m_stack->addWidget(errorPage);

    auto *emptyPage = new QWidget(area);
    auto *emptyLayout = new QVBoxLayout(emptyPage);
    emptyLayout->setContentsMargins(24, 24, 24, 24);
    emptyLayout->setSpacing(6);
    emptyLayout->addStretch(1);
    auto *symbol = new QLabel(emptyPage);
    symbol->setObjectName(QStringLiteral("emptySymbol"));
    symbol->setProperty("symbol", QStringLiteral("bell.slash"));
    symbol->setFixedSize(28, 28);
    emptyLayout->addWidget(symbol, 0, Qt::AlignHCenter);
    m_emptyTitle = new QLabel(emptyPage);
    m_emptyTitle->setObjectName(QStringLiteral("emptyTitle"));
    m_emptyTitle->setFont(Theme::font(Theme::TextStyle::headline));
    m_emptyTitle->setAlignment(Qt::AlignHCenter);
    emptyLayout->addWidget(m_emptyTitle);
    auto *explanation = new QLabel(
        QStringLiteral("Assignments, invitations and updates that need your attention will appear here."), emptyPage);
    explanation->setObjectName(QStringLiteral("emptyText"));
    explanation->setFont(Theme::font(Theme::TextStyle::callout));
    explanation->setAlignment(Qt::AlignHCenter);
    explanation->setWordWrap(true);
    Shade::set(explanation, Shade::secondary);
    emptyLayout->addWidget(explanation);
    emptyLayout->addStretch(1);
    m_stack->addWidget(emptyPage);

    m_list = new QScrollArea(area);
    m_list->setObjectName(QStringLiteral("list"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setWidgetResizable(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *rows = new QWidget(m_list);
    rows->setAutoFillBackground(false);
    m_listColumn = new QVBoxLayout(rows);
    m_listColumn->setContentsMargins(0, 4, 0, 4);
    m_listColumn->setSpacing(0);
    // The stretch stays last and pushes the rows to the top; rebuildRows() inserts ahead of it by
    // counting from 0.
    m_listColumn->addStretch(1);
    m_list->setWidget(rows);
    m_list->viewport()->setAutoFillBackground(false);
    m_stack->addWidget(m_list);

    column->addWidget(area, 1);
}

void NotificationsPanel::buildFooter(QVBoxLayout *column)
{
    auto *footer = new QHBoxLayout();
    footer->setContentsMargins(10, 10, 10, 10);
    m_fullPage = new LinkButton(QStringLiteral("Open the full page in the browser"), this);
    m_fullPage->setObjectName(QStringLiteral("fullPage"));
    connect(m_fullPage, &QPushButton::clicked, this, &NotificationsPanel::openFullPage);
    footer->addWidget(m_fullPage);
    footer->addStretch(1);
    column->addLayout(footer);
}

QDateTime NotificationsPanel::now() const
{
    return m_shared->now();
}

// Loads on the first show made by the program. Spontaneous shows, such as a restored window, are
// passed over, and later shows keep the list as it is.
void NotificationsPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_shown && !event->spontaneous()) {
        m_shown = true;
        reload();
    }
}

void NotificationsPanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (Shade::isPaletteChange(event)) {
        Shade::refresh(this);
        refresh();
    }
}

// Choosing the current filter again loads nothing. The segment is checked here too, so that a call
// from code leaves the picker in step.
void NotificationsPanel::setUnreadOnly(bool unreadOnly)
{
    if (unreadOnly == m_unreadOnly)
        return;
    m_unreadOnly = unreadOnly;
    if (QAbstractButton *segment = m_filter->button(unreadOnly ? 1 : 0))
        segment->setChecked(true);
    reload();
}

// Raises the generation before load() copies it. If a load began at 4, this makes it 5, and the
// late answer for 4 is thrown away. That dropped load returns before clearing its flags, so
// m_loadingMore is reset here.
void NotificationsPanel::reload()
{
    // The first page of the filter of this moment; a load still running for the other one is dropped.
    ++m_generation;
    m_loading = true;
    m_loadingMore = false;
    refresh();
    // The coroutine runs at once up to its first suspension and goes on by itself after the Task
    // is destroyed.
    QCoro::Task<> loading = load(std::nullopt);
    Q_UNUSED(loading);
}

// No cursor means there is no further page, and a running request blocks a second one for the same
// page.
void NotificationsPanel::loadMore()
{
    if (!m_cursor || m_loadingMore)
        return;
    QCoro::Task<> loading = load(m_cursor);
    Q_UNUSED(loading);
}

// Fetches one page and puts it into the panel: without `after` it replaces the list, with a cursor
// it appends. The code up to co_await runs inside the caller. After it the panel may be gone or on
// another filter, so the guarded pointer, the generation and the shared state are copied first.
QCoro::Task<> NotificationsPanel::load(std::optional<QString> after)
{
    const QPointer<NotificationsPanel> self(this);
    const quint64 generation = m_generation;
    const std::shared_ptr<Shared> shared = m_shared;
    if (after) {
        m_loadingMore = true;
        refresh();
    }
    std::optional<std::pair<QList<NotificationItem>, PageMeta>> page;
    // Stays empty together with `page` when the request is cancelled; the list and any earlier
    // error are then kept, and just the loading flags are cleared.
    std::optional<QString> failure;
    try {
        page = co_await shared->store.page(pageSize, after, m_unreadOnly);
    } catch (const RequestCancelled &) {
    } catch (const APIError &error) {
        failure = error.message;
    }
    // The pointer is tested first, since a deleted panel has no generation to compare.
    if (!self || generation != self->m_generation)
        co_return;
    if (page) {
        if (after)
            self->m_items.append(page->first);
        else
            self->m_items = page->first;
        self->m_cursor = page->second.nextCursor;
        self->m_error.reset();
    } else if (failure) {
        self->m_error = failure;
    }
    // Cleared before rebuildRows(), which picks spinner or button for the last row by
    // m_loadingMore.
    self->m_loading = false;
    self->m_loadingMore = false;
    self->rebuildRows();
    self->refresh();
}

// Marks the matching loaded items as read, with one time for all, or stops after the first match.
// The rows hold copies of the items, so they are rebuilt. Under the unread filter the marked items
// stay listed until the next reload.
void NotificationsPanel::markListed(const std::function<bool(const NotificationItem &)> &matches, bool firstOnly)
{
    const QDateTime readAt = now();
    bool changed = false;
    for (NotificationItem &item : m_items) {
        if (!matches(item))
            continue;
        item.readAt = readAt;
        changed = true;
        if (firstOnly)
            break;
    }
    if (changed) {
        rebuildRows();
        refresh();
    }
}

// Hands over the shared state and a guarded pointer, so the request can finish after the panel is
// deleted.
void NotificationsPanel::markAllRead()
{
    QCoro::Task<> running = postAllRead(m_shared, this);
    Q_UNUSED(running);
}

void NotificationsPanel::setMarkError(std::optional<QString> error)
{
    m_markError = std::move(error);
    m_markErrorLine->setText(m_markError.value_or(QString()));
    m_markErrorLine->setVisible(m_markError.has_value());
}

// The list changes only once the server has taken the marking; a refusal shows why.
QCoro::Task<> NotificationsPanel::postAllRead(std::shared_ptr<Shared> shared, QPointer<NotificationsPanel> panel)
{
    const std::optional<QString> refused = co_await shared->store.markAllRead();
    if (panel) {
        panel->setMarkError(refused);
        if (!refused)
            panel->markListed([](const NotificationItem &item) { return !item.readAt; }, false);
    }
}

// postRead() takes the item by value, because the reference belongs to the clicked row's
// connection, which goes when the rows are rebuilt.
void NotificationsPanel::open(const NotificationItem &item)
{
    QCoro::Task<> running = postRead(m_shared, this, item);
    Q_UNUSED(running);
}

// Marks an unread item first and waits for the answer, then follows its link. An item already read
// skips the request and leaves the error line alone. A refusal does not stop the following; it
// keeps the panel open so that its text can be read. The link is followed even if the panel has
// gone meanwhile, as the host lives in the shared state.
QCoro::Task<> NotificationsPanel::postRead(std::shared_ptr<Shared> shared, QPointer<NotificationsPanel> panel,
                                           NotificationItem item)
{
    std::optional<QString> refused;
    if (!item.readAt) {
        refused = co_await shared->store.markRead(item.id);
        if (panel) {
            panel->setMarkError(refused);
            // `item` is the copy from the click, still unread, so it equals the listed one until
            // that is marked.
            if (!refused)
                panel->markListed([&item](const NotificationItem &listed) { return listed == item; }, true);
        }
    }
    // Only a place in the program is followed; the panel closes once it is on its way there,
    // unless it has a refusal to show.
    if (item.link && !item.link->isEmpty() && shared->host.follow && shared->host.follow(*item.link) && panel
        && panel->m_onClose && !refused)
        panel->m_onClose();
}

// Closes the panel even when there is no page address or no browser hook.
void NotificationsPanel::openFullPage()
{
    if (const std::optional<QUrl> page = m_shared->store.fullPage(); page && m_shared->host.openInBrowser)
        m_shared->host.openInBrowser(*page);
    if (m_onClose)
        m_onClose();
}

// The order decides: a reload shows the spinner over old items, and an error hides them. Loading a
// further page sets m_loadingMore rather than m_loading, so the list stays in view.
NotificationsPanel::Content NotificationsPanel::content() const
{
    if (m_loading)
        return Content::spinner;
    if (m_error)
        return Content::error;
    if (m_items.isEmpty())
        return Content::empty;
    return Content::list;
}

// Replaces the rows from m_items, m_cursor and m_loadingMore. The exchange empties m_rows before
// new rows are added. Old rows are hidden at once, so the layout gives them no room while they
// wait for deletion. With three items the new rows take positions 0 to 2 and the last row 3, ahead
// of the stretch.
void NotificationsPanel::rebuildRows()
{
    // Later, as the clicked button may be among them.
    for (QWidget *row : std::exchange(m_rows, {})) {
        row->hide();
        row->deleteLater();
    }
    if (QWidget *more = std::exchange(m_moreRow, nullptr)) {
        more->hide();
        more->deleteLater();
    }
    QWidget *content = m_list->widget();
    const QDateTime at = now();
    int position = 0;
    for (const NotificationItem &item : m_items) {
        auto *row = new NotificationRow(item, at, content);
        // The item is captured by value, as m_items may change or be replaced before the click.
        connect(row, &QAbstractButton::clicked, this, [this, item] { open(item); });
        m_listColumn->insertWidget(position++, row);
        m_rows << row;
    }
    if (m_cursor) {
        m_moreRow = new QWidget(content);
        m_moreRow->setObjectName(QStringLiteral("moreRow"));
        auto *line = new QHBoxLayout(m_moreRow);
        line->setContentsMargins(0, 8, 0, 8);
        if (m_loadingMore) {
            auto *spinner = new ProgressSpinner(ProgressSpinner::Size::small, m_moreRow);
            spinner->setObjectName(QStringLiteral("loadingMore"));
            line->addWidget(spinner, 0, Qt::AlignCenter);
        } else {
            auto *more = new LinkButton(QStringLiteral("Load more"), m_moreRow);
            more->setObjectName(QStringLiteral("loadMore"));
            connect(more, &QPushButton::clicked, this, &NotificationsPanel::loadMore);
            line->addWidget(more, 0, Qt::AlignCenter);
        }
        m_listColumn->insertWidget(position, m_moreRow);
    }
}

void NotificationsPanel::refresh()
{
    const bool anyUnread = std::any_of(m_items.cbegin(), m_items.cend(), [](const NotificationItem &item) {
        return !item.readAt;
    });
    m_markAll->setEnabled(anyUnread);
    const Content shown = content();
    m_stack->setCurrentIndex(int(shown));
    m_errorLine->setText(m_error.value_or(QString()));
    m_emptyTitle->setText(m_unreadOnly ? QStringLiteral("No unread notifications")
                                       : QStringLiteral("No notifications yet"));
    // Rendered at the screen's pixel ratio and in the current palette colour, so it is drawn again
    // on each refresh, which changeEvent also calls for.
    if (auto *symbol = findChild<QLabel *>(QStringLiteral("emptySymbol")))
        symbol->setPixmap(Icons::icon(QStringLiteral("bell.slash"), Theme::tertiaryText(palette()))
                              .pixmap(QSize(28, 28), devicePixelRatioF()));
    if (m_moreRow) {
        // The "Load more" row follows loadingMore without rebuilding the items.
        const bool spinning = m_moreRow->findChild<ProgressSpinner *>() != nullptr;
        // When a further page starts, the flag is set while the row still holds the button, so the
        // two differ and rebuildRows() swaps in the spinner. That method does not call refresh(),
        // so this cannot loop.
        if (spinning != m_loadingMore)
            rebuildRows();
    }
}
