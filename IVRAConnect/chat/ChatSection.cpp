// ChatSection: the gate, the list column with its handle, and the right pane.
#include "chat/ChatSection.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <algorithm>
#include <cmath>

#include "chat/ChatList.h"
#include "chat/ChatNavigation.h"
#include "chat/ConversationView.h"
#include "chat/ResizeHandle.h"
#include "session/AppSettings.h"
#include "session/SessionStore.h"
#include "viewkit/Icons.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

namespace {

const char *const symbolSize = "symbolSize";

// A symbol drawn large in the tertiary colour; repainted when the palette changes.
QLabel *bigSymbol(const QString &symbol, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("symbol"));
    label->setProperty("symbol", symbol);
    label->setProperty(symbolSize, size);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QLabel *centredLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

QVBoxLayout *centredStack(QWidget *page)
{
    auto *stack = new QVBoxLayout(page);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(10);
    stack->addStretch(1);
    return stack;
}

} // namespace

ChatSection::ChatSection(ChatNavigation *navigation, QWidget *parent) : QWidget(parent), m_navigation(navigation)
{
    setObjectName(QStringLiteral("chatSection"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    if (SessionStore *session = navigation->session())
        connect(session, &SessionStore::contextChanged, this, &ChatSection::refreshGate);
    connect(navigation, &ChatNavigation::showChatListChanged, this, &ChatSection::refreshList);
    connect(navigation, &ChatNavigation::conversationIdChanged, this, &ChatSection::refreshPane);
    connect(navigation, &ChatNavigation::chatChanged, this, &ChatSection::chatChanged);
    refreshGate();
}

ChatList *ChatSection::list() const
{
    return m_list;
}

ResizeHandle *ChatSection::handle() const
{
    return m_handle;
}

ConversationView *ChatSection::conversation() const
{
    return m_conversation;
}

bool ChatSection::allowed() const
{
    const SessionStore *session = m_navigation ? m_navigation->session() : nullptr;
    if (!session || !session->context())
        return true;
    return session->context()->permissions.contains(QStringLiteral("messaging.use"));
}

double ChatSection::listWidth() const
{
    AppSettings *settings = m_navigation ? m_navigation->settings() : nullptr;
    if (!settings)
        return defaultListWidth;
    bool number = false;
    const double width = settings->defaults()->value(listWidthKey).toDouble(&number);
    return number && std::isfinite(width) ? width : defaultListWidth;
}

void ChatSection::setListWidth(double width)
{
    if (AppSettings *settings = m_navigation ? m_navigation->settings() : nullptr)
        settings->defaults()->setValue(listWidthKey, width);
    if (m_listColumn)
        m_listColumn->setFixedWidth(std::clamp(int(std::lround(width)), 0, QWIDGETSIZE_MAX));
}

void ChatSection::refreshGate()
{
    if (!allowed()) {
        // Nothing of the chat is built behind the gate.
        delete m_layout;
        m_listColumn = m_pane = nullptr;
        m_paneBuilt = false;
        if (!m_gate) {
            m_gate = buildGate();
            layout()->addWidget(m_gate);
        }
        const SessionStore *session = m_navigation ? m_navigation->session() : nullptr;
        const QString name = session && session->context() ? session->context()->organization.name
                                                           : QStringLiteral("your organization");
        m_gateLine->setText(QStringLiteral("Ask an administrator of %1 for access.").arg(name));
        return;
    }
    delete m_gate;
    if (m_layout)
        return;
    m_layout = new QWidget(this);
    m_layout->setObjectName(QStringLiteral("chatLayout"));
    auto *row = new QHBoxLayout(m_layout);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_listColumn = new QWidget(m_layout);
    auto *column = new QVBoxLayout(m_listColumn);
    column->setContentsMargins(0, 0, 0, 0);
    m_pane = new QWidget(m_layout);
    m_pane->setObjectName(QStringLiteral("chatPane"));
    m_pane->setMinimumWidth(minimumPaneWidth);
    auto *pane = new QVBoxLayout(m_pane);
    pane->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_listColumn);
    row->addWidget(m_pane, 1);
    layout()->addWidget(m_layout);
    refreshList();
    refreshPane();
}

void ChatSection::refreshList()
{
    if (!m_layout || !m_navigation)
        return;
    if (!m_navigation->showChatList()) {
        // Shown again, the list starts afresh.
        delete m_list;
        delete m_handle;
        m_listColumn->hide();
        return;
    }
    if (!m_list) {
        m_list = new ChatList(m_navigation, m_listColumn);
        m_listColumn->layout()->addWidget(m_list);
    }
    if (!m_handle) {
        m_handle = new ResizeHandle([this] { return listWidth(); }, [this](double width) { setListWidth(width); },
                                    minimumListWidth, maximumListWidth, m_layout);
        static_cast<QBoxLayout *>(m_layout->layout())->insertWidget(1, m_handle);
    }
    m_listColumn->setFixedWidth(std::clamp(int(std::lround(listWidth())), 0, QWIDGETSIZE_MAX));
    m_listColumn->show();
}

void ChatSection::refreshPane()
{
    if (!m_layout || !m_navigation)
        return;
    const std::optional<QString> id = m_navigation->conversationId();
    if (m_paneBuilt && id == m_paneFor)
        return;
    m_paneBuilt = true;
    m_paneFor = id;
    // Another conversation gets a view of its own: nothing of the last one's state carries over.
    delete m_conversation;
    delete m_placeholder;
    if (id) {
        m_conversation = new ConversationView(m_navigation, *id, m_pane);
        m_pane->layout()->addWidget(m_conversation);
    } else {
        m_placeholder = buildPlaceholder();
        m_pane->layout()->addWidget(m_placeholder);
    }
}

void ChatSection::chatChanged()
{
    if (!m_layout)
        return;
    delete m_list;
    refreshList();
    m_paneBuilt = false;
    refreshPane();
}

QWidget *ChatSection::buildGate()
{
    auto *gate = new QWidget(this);
    gate->setObjectName(QStringLiteral("chatGate"));
    QVBoxLayout *stack = centredStack(gate);
    stack->addWidget(bigSymbol(QStringLiteral("bubble.left.and.exclamationmark.bubble.right"), 40, gate));
    auto *title = centredLabel(QStringLiteral("Chat isn't available to you here"), gate);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(Theme::font(Theme::TextStyle::title, QFont::DemiBold));
    stack->addWidget(title);
    m_gateLine = centredLabel(QString(), gate);
    m_gateLine->setObjectName(QStringLiteral("line"));
    Shade::set(m_gateLine, Shade::secondary);
    stack->addWidget(m_gateLine);
    stack->addStretch(1);
    paintSymbols();
    return gate;
}

QWidget *ChatSection::buildPlaceholder()
{
    auto *page = new QWidget(m_pane);
    page->setObjectName(QStringLiteral("chatPlaceholder"));
    // On the text background.
    page->setBackgroundRole(QPalette::Base);
    page->setAutoFillBackground(true);
    QVBoxLayout *stack = centredStack(page);
    stack->addWidget(bigSymbol(QStringLiteral("bubble.left.and.bubble.right"), 44, page));
    auto *title = centredLabel(QStringLiteral("Pick a conversation"), page);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(Theme::font(Theme::TextStyle::title, QFont::DemiBold));
    stack->addWidget(title);
    auto *line = centredLabel(QStringLiteral("Choose one from the list, or start a new conversation."), page);
    line->setObjectName(QStringLiteral("line"));
    Shade::set(line, Shade::secondary);
    stack->addWidget(line);
    stack->addSpacing(4);
    auto *newChat = new QPushButton(QStringLiteral("New chat"), page);
    newChat->setObjectName(QStringLiteral("newChat"));
    connect(newChat, &QPushButton::clicked, this, [this] {
        if (m_navigation)
            m_navigation->setNewChat(ChatNavigation::NewChatMode::chat);
    });
    stack->addWidget(newChat, 0, Qt::AlignHCenter);
    stack->addStretch(1);
    m_placeholder = page;
    paintSymbols();
    return page;
}

void ChatSection::paintSymbols()
{
    const QColor ink = Theme::tertiaryText(palette());
    for (QLabel *label : findChildren<QLabel *>(QStringLiteral("symbol"))) {
        const int size = label->property(symbolSize).toInt();
        label->setPixmap(
            Icons::icon(label->property("symbol").toString(), ink).pixmap(QSize(size, size), devicePixelRatioF()));
    }
}

void ChatSection::changeEvent(QEvent *event)
{
    if (Shade::isPaletteChange(event)) {
        Shade::refresh(this);
        paintSymbols();
    }
    QWidget::changeEvent(event);
}
