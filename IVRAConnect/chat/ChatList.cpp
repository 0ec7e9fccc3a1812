// ChatList: the column's parts, the rows for the filter, the message search and the selection.
#include "chat/ChatList.h"

#include <QBoxLayout>
#include <QEvent>
#include <QKeySequence>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextBoundaryFinder>
#include <QToolButton>

#include "chat/ChatListModel.h"
#include "chat/ChatStore.h"
#include "chat/MessageResultRow.h"
#include "chat/StatusPill.h"
#include "service/Blanks.h"
#include "session/SessionStore.h"
#include "viewkit/ActionOutcome.h"
#include "viewkit/ErrorText.h"
#include "viewkit/Icons.h"
#include "viewkit/ProgressSpinner.h"
#include "viewkit/SearchField.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"
#include "viewkit/VisualEffect.h"

namespace {

QToolButton *headerButton(const QString &symbol, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIconSize(QSize(18, 18));
    button->setFocusPolicy(Qt::TabFocus);
    Icons::apply(button, symbol);
    return button;
}

// A page of the content that sits at the top of the column, padded, with space below.
QWidget *topPage(QWidget *parent, QBoxLayout **layout)
{
    auto *page = new QWidget(parent);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    *layout = column;
    return page;
}

} // namespace

ChatList::ChatList(ChatNavigation *navigation, QWidget *parent)
    : QWidget(parent), m_navigation(navigation), m_chat(navigation->chat())
{
    setObjectName(QStringLiteral("chatList"));
    if (m_chat)
        m_timers = m_chat->timers();

    auto *background = new VisualEffect(VisualEffect::Material::sidebar, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(background);

    auto *column = new QVBoxLayout(background);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());

    m_filter = new SearchField(QStringLiteral("Filter chats and search messages"), 0, background);
    m_filter->setObjectName(QStringLiteral("chatFilter"));
    m_filter->setAccessibleName(QStringLiteral("Filter chats"));
    auto *filterRow = new QHBoxLayout;
    filterRow->setContentsMargins(10, 0, 10, 8);
    filterRow->addWidget(m_filter);
    column->addLayout(filterRow);

    m_pill = new StatusPill(m_chat, background);
    column->addWidget(m_pill);
    column->addWidget(buildContent(), 1);

    connect(m_filter, &QLineEdit::textChanged, this, [this] {
        startSearch();
        refreshRows();
    });
    connect(navigation, &ChatNavigation::conversationIdChanged, this, [this] { followOpen(true); });
    if (SessionStore *session = navigation->session())
        connect(session, &SessionStore::contextChanged, this, &ChatList::refreshStaff);
    if (m_chat) {
        connect(m_chat, &ChatStore::conversationsChanged, this, [this] {
            refreshContent();
            refreshRows();
        });
        connect(m_chat, &ChatStore::conversationsErrorChanged, this, &ChatList::refreshContent);
        connect(m_chat, &ChatStore::presenceChanged, this, &ChatList::refreshRows);
        // Direct conversations opened in detail name their other person there.
        connect(m_chat, &ChatStore::detailsChanged, this, &ChatList::refreshRows);
    }
    setTabOrder(m_filter, m_view);

    refreshStaff();
    refreshContent();
    refreshRows();
    refreshColors();
}

ChatList::~ChatList()
{
    cancelSearchWait();
}

QWidget *ChatList::buildHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(14, 10, 8, 8);
    row->setSpacing(2);

    auto *title = new QLabel(QStringLiteral("Chat"), header);
    title->setObjectName(QStringLiteral("chatTitle"));
    title->setFont(Theme::font(Theme::TextStyle::title, QFont::DemiBold));
    row->addWidget(title);
    row->addStretch(1);

    m_browse = headerButton(QStringLiteral("number"), header);
    m_browse->setObjectName(QStringLiteral("browseChannels"));
    m_browse->setToolTip(QStringLiteral("Browse channels"));
    m_browse->setAccessibleName(QStringLiteral("Browse channels"));
    connect(m_browse, &QToolButton::clicked, this, [this] {
        if (m_navigation)
            m_navigation->setNewChat(ChatNavigation::NewChatMode::browse);
    });
    row->addWidget(m_browse);

    m_newChat = headerButton(QStringLiteral("square.and.pencil"), header);
    m_newChat->setObjectName(QStringLiteral("newChat"));
    m_newChat->setToolTip(QStringLiteral("New chat (%1)")
                              .arg(QKeySequence(Qt::CTRL | Qt::Key_N).toString(QKeySequence::NativeText)));
    m_newChat->setAccessibleName(QStringLiteral("New chat"));
    m_newChat->setPopupMode(QToolButton::MenuButtonPopup);
    auto *menu = new QMenu(m_newChat);
    const auto ask = [this](ChatNavigation::NewChatMode mode) {
        if (m_navigation)
            m_navigation->setNewChat(mode);
    };
    menu->addAction(QStringLiteral("New chat or group"), this, [ask] { ask(ChatNavigation::NewChatMode::chat); });
    m_newChannel =
        menu->addAction(QStringLiteral("New channel"), this, [ask] { ask(ChatNavigation::NewChatMode::channel); });
    m_newChat->setMenu(menu);
    connect(m_newChat, &QToolButton::clicked, this, [ask] { ask(ChatNavigation::NewChatMode::chat); });
    row->addWidget(m_newChat);
    return header;
}

QWidget *ChatList::buildContent()
{
    m_stack = new QStackedWidget(this);

    QBoxLayout *layout = nullptr;
    m_errorPage = topPage(m_stack, &layout);
    m_error = new ErrorText(QString(), m_errorPage);
    auto *tryAgain = new QPushButton(QStringLiteral("Try again"), m_errorPage);
    tryAgain->setObjectName(QStringLiteral("tryAgain"));
    connect(tryAgain, &QPushButton::clicked, this, [this] {
        // The store reports the outcome: the list, or a new error text.
        if (m_chat)
            m_chat->refreshConversations();
    });
    layout->addWidget(m_error);
    layout->addWidget(tryAgain, 0, Qt::AlignLeft);
    layout->addStretch(1);
    m_stack->addWidget(m_errorPage);

    m_loadingPage = new QWidget(m_stack);
    auto *centred = new QVBoxLayout(m_loadingPage);
    centred->addWidget(new ProgressSpinner(ProgressSpinner::Size::regular, m_loadingPage), 0, Qt::AlignCenter);
    m_stack->addWidget(m_loadingPage);

    m_emptyPage = topPage(m_stack, &layout);
    auto *empty = new QLabel(QStringLiteral("No conversations yet. Start one with a colleague or join a channel."),
                             m_emptyPage);
    empty->setObjectName(QStringLiteral("emptyText"));
    empty->setWordWrap(true);
    empty->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Shade::set(empty, Shade::secondary);
    layout->addWidget(empty);
    layout->addStretch(1);
    m_stack->addWidget(m_emptyPage);

    m_view = new QListView(m_stack);
    m_view->setObjectName(QStringLiteral("conversations"));
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->verticalScrollBar()->setSingleStep(20);
    // Rows follow the width: message hits wrap their text.
    m_view->setResizeMode(QListView::Adjust);
    m_model = new ChatListModel(m_navigation ? m_navigation->images() : nullptr, this);
    m_delegate = new ChatListDelegate(m_view);
    m_view->setModel(m_model);
    m_view->setItemDelegate(m_delegate);
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this, &ChatList::selectionChanged);
    // A list built anew keeps its place where it can.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { m_scrolled = m_view->verticalScrollBar()->value(); });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        m_view->doItemsLayout();
        m_view->verticalScrollBar()->setValue(m_scrolled);
    });
    // The selection's colour follows the list's focus.
    m_view->installEventFilter(this);
    m_stack->addWidget(m_view);
    return m_stack;
}

int ChatList::characters(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QList<Conversation> ChatList::shown(const std::optional<QList<Conversation>> &conversations, const QString &filter)
{
    if (!conversations)
        return {};
    const QString query = Blanks::trimmed(filter).toLower();
    if (query.isEmpty())
        return *conversations;
    QList<Conversation> found;
    for (const Conversation &conversation : *conversations)
        if (conversation.name.toLower().contains(query))
            found.append(conversation);
    return found;
}

QList<Conversation> ChatList::shown() const
{
    return m_chat ? shown(m_chat->conversations(), filter()) : QList<Conversation>();
}

QString ChatList::filter() const
{
    return m_filter->text();
}

void ChatList::setFilter(const QString &filter)
{
    m_filter->setText(filter);
}

bool ChatList::isStaff() const
{
    const SessionStore *session = m_navigation ? m_navigation->session() : nullptr;
    return session && session->context() && session->context()->membership.kind == QLatin1String("staff");
}

ChatList::Content ChatList::content() const
{
    if (!m_chat)
        return Content::loading;
    const std::optional<QList<Conversation>> &conversations = m_chat->conversations();
    if (!conversations)
        return m_chat->conversationsError() ? Content::error : Content::loading;
    return conversations->isEmpty() ? Content::empty : Content::list;
}

void ChatList::refreshStaff()
{
    const bool staff = isStaff();
    m_browse->setVisible(staff);
    m_newChannel->setVisible(staff);
}

void ChatList::refreshContent()
{
    switch (content()) {
    case Content::error:
        m_error->setText(m_chat->conversationsError().value_or(QString()));
        m_stack->setCurrentWidget(m_errorPage);
        break;
    case Content::loading: m_stack->setCurrentWidget(m_loadingPage); break;
    case Content::empty: m_stack->setCurrentWidget(m_emptyPage); break;
    case Content::list: m_stack->setCurrentWidget(m_view); break;
    }
}

void ChatList::refreshRows()
{
    ChatListModel::Content rows;
    rows.filter = filter();
    if (m_chat) {
        rows.shown = shown();
        // The other person's presence, for direct conversations only.
        const QHash<QString, QString> peers = m_chat->directPeers();
        const QHash<QString, PresenceState> &presence = m_chat->presence();
        rows.statuses.reserve(rows.shown.size());
        for (const Conversation &conversation : std::as_const(rows.shown)) {
            const auto peer = peers.constFind(conversation.id);
            const auto state = peer != peers.cend() ? presence.constFind(*peer) : presence.cend();
            rows.statuses.append(state != presence.cend() ? std::optional(*state) : std::nullopt);
        }
    }
    rows.messagesSection = characters(Blanks::trimmed(rows.filter)) >= searchMinimum;
    rows.results = m_results;
    rows.searchError = m_searchError;
    if (m_results)
        for (const Message &message : *m_results)
            rows.resultNames.append(
                MessageResultRow::conversationName(message, m_chat ? m_chat->conversations() : std::nullopt));

    m_following = true;
    m_model->setContent(std::move(rows));
    m_following = false;

    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (m_model->kind(row) != ChatListModel::Kind::searching)
            continue;
        const QModelIndex index = m_model->index(row);
        if (!m_view->indexWidget(index)) {
            auto *holder = new QWidget;
            holder->setAttribute(Qt::WA_TransparentForMouseEvents);
            auto *centred = new QHBoxLayout(holder);
            centred->setContentsMargins(0, 0, 0, 0);
            centred->addWidget(new ProgressSpinner(ProgressSpinner::Size::small, holder), 0, Qt::AlignCenter);
            m_view->setIndexWidget(index, holder);
        }
    }
    followOpen(false);
}

void ChatList::followOpen(bool reveal)
{
    const std::optional<QString> id = m_navigation ? m_navigation->conversationId() : std::nullopt;
    const int row = id ? m_model->row(*id) : -1;
    QItemSelectionModel *selection = m_view->selectionModel();
    m_following = true;
    if (row >= 0) {
        const QModelIndex index = m_model->index(row);
        if (!selection->isSelected(index) || selection->currentIndex() != index)
            selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        if (reveal)
            m_view->scrollTo(index);
    } else if (selection->hasSelection()) {
        selection->clearSelection();
    }
    m_following = false;
}

void ChatList::selectionChanged()
{
    if (m_following)
        return;
    const QModelIndexList chosen = m_view->selectionModel()->selectedIndexes();
    if (chosen.isEmpty())
        return;
    // Never while the list applies the change.
    QMetaObject::invokeMethod(this, [this, tag = m_model->tag(chosen.first().row())] { open(tag); },
                              Qt::QueuedConnection);
}

void ChatList::open(const QString &tag)
{
    QString target = tag;
    if (tag.startsWith(QLatin1String("message:"))) {
        target.clear();
        if (m_results)
            for (const Message &message : *m_results)
                if (ChatListModel::tagOf(message) == tag) {
                    target = message.conversationId;
                    break;
                }
    }
    if (!target.isEmpty() && m_navigation)
        m_navigation->go(target);
    // A hit of the open conversation, or one that is gone, leaves the highlight where it was.
    followOpen(false);
}

void ChatList::startSearch()
{
    const quint64 generation = ++m_searchGeneration;
    cancelSearchWait();
    m_results.reset();
    m_searchError.reset();
    const QString query = Blanks::trimmed(filter());
    if (characters(query) < searchMinimum || !m_chat)
        return;
    m_searchWait = m_timers->after(searchDelay, [this, generation, query] {
        m_searchWait = 0;
        search(generation, query);
    });
}

void ChatList::cancelSearchWait()
{
    if (m_searchWait && m_timers)
        m_timers->cancel(m_searchWait);
    m_searchWait = 0;
}

QCoro::Task<> ChatList::search(quint64 generation, QString query)
{
    if (!m_chat)
        co_return;
    QPointer<ChatList> self(this);
    const ActionResult<QList<Message>> found = co_await resultOf(m_chat, &ChatStore::searchMessages, query);
    // A run overtaken by a newer filter writes nothing.
    if (!self || generation != m_searchGeneration)
        co_return;
    m_results = found.value.value_or(QList<Message>());
    // The server's message; a failure of another kind has none.
    m_searchError = found.error ? found.failure : std::nullopt;
    refreshRows();
}

void ChatList::refreshColors()
{
    // The rows lie on the sidebar's colour.
    QPalette colors = m_view->palette();
    colors.setColor(QPalette::Base, VisualEffect::fill(VisualEffect::Material::sidebar, palette()));
    m_view->setPalette(colors);
    Shade::refresh(this);
}

bool ChatList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        m_view->viewport()->update();
    return QWidget::eventFilter(watched, event);
}

void ChatList::changeEvent(QEvent *event)
{
    if (Shade::isPaletteChange(event))
        refreshColors();
    QWidget::changeEvent(event);
}

void ChatList::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_revealed) {
        m_revealed = true;
        followOpen(true);
    }
}
