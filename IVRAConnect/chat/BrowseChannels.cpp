// BrowseChannels: loading the list once, the rows, opening and joining.
#include "chat/BrowseChannels.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>

#include "chat/ChatNavigation.h"
#include "chat/ChatStore.h"
#include "viewkit/SheetLayout.h"
#include "chat/SheetTasks.h"
#include "session/SessionStore.h"
#include "viewkit/Buttons.h"
#include "viewkit/ErrorText.h"
#include "viewkit/ActionOutcome.h"
#include "viewkit/ProgressSpinner.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

BrowseChannels::BrowseChannels(ChatNavigation *navigation, QWidget *parent)
    : QDialog(parent), m_navigation(navigation), m_tasks(std::make_shared<SheetTasks>(navigation))
{
    setObjectName(QStringLiteral("browseChannels"));
    QVBoxLayout *stack = SheetLayout::stack(this, sheetWidth, margin, 12);
    m_title = SheetLayout::title(QString(), this);
    stack->addWidget(m_title);

    m_list = SheetLayout::list(listHeight, m_listColumn, this);
    m_list->setObjectName(QStringLiteral("channelList"));
    QWidget *content = m_list->widget();
    m_loading = new ProgressSpinner(ProgressSpinner::Size::small, content);
    m_loading->setObjectName(QStringLiteral("loading"));
    m_loading->setAccessibleName(QStringLiteral("Loading channels"));
    m_empty = new QLabel(QStringLiteral("No public channels yet. Start one from New chat."), content);
    m_empty->setObjectName(QStringLiteral("noChannels"));
    m_empty->setWordWrap(true);
    Shade::set(m_empty, Shade::secondary);
    m_listColumn->insertWidget(0, m_loading, 0, Qt::AlignHCenter);
    m_listColumn->insertWidget(1, m_empty);
    stack->addWidget(m_list);

    m_errorLine = new ErrorText(QString(), this);
    m_errorLine->setObjectName(QStringLiteral("error"));
    stack->addWidget(m_errorLine);

    auto *buttons = new QHBoxLayout();
    buttons->setContentsMargins(0, 4, 0, 0);
    m_done = new QPushButton(QStringLiteral("Done"), this);
    m_done->setObjectName(QStringLiteral("done"));
    m_done->setAutoDefault(false);
    m_done->setFixedHeight(qMax(m_done->sizeHint().height(), 28));
    connect(m_done, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addStretch(1);
    buttons->addWidget(m_done);
    stack->addLayout(buttons);

    if (SessionStore *session = navigation ? navigation->session() : nullptr)
        connect(session, &SessionStore::contextChanged, this, &BrowseChannels::refresh);
    Shade::refresh(this);
    refresh();
}

BrowseChannels::~BrowseChannels()
{
    m_tasks->sheetGone(this);
}

void BrowseChannels::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown && !event->spontaneous()) {
        m_shown = true;
        QCoro::Task<> loading = load();
        Q_UNUSED(loading);
    }
}

void BrowseChannels::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (Shade::isPaletteChange(event))
        Shade::refresh(this);
}

QCoro::Task<> BrowseChannels::load()
{
    QPointer<BrowseChannels> self(this);
    ChatStore *store = m_navigation ? m_navigation->chat() : nullptr;
    ActionResult<QList<Conversation>> loaded;
    if (store)
        loaded = co_await resultOf(QPointer<ChatStore>(store), &ChatStore::browseChannels);
    if (!self)
        co_return;
    // A failed load is its failure, not an empty list: the empty text is only for a list that came.
    m_loaded = loaded.value.has_value();
    m_channels = loaded.value.value_or(QList<Conversation>());
    if (loaded.failure)
        m_error = loaded.failure;
    rebuildRows();
    refresh();
}

void BrowseChannels::open(const Conversation &channel)
{
    QPointer<ChatNavigation> navigation = m_navigation;
    accept();
    if (navigation)
        navigation->go(channel.id);
}

QCoro::Task<> BrowseChannels::join(QPointer<BrowseChannels> sheet, std::shared_ptr<SheetTasks> tasks,
                                   QPointer<ChatStore> store, QString channelId)
{
    const SheetTasks::Running running(tasks);
    if (!store)
        co_return;
    const ActionResult<Conversation> joined = co_await resultOf(store, &ChatStore::joinChannel, channelId);
    if (joined.value) {
        tasks->finish(store, sheet, *joined.value);
    } else if (sheet && joined.failure) {
        sheet->m_error = joined.failure;
        sheet->refresh();
    }
}

QWidget *BrowseChannels::buildRow(const Conversation &channel)
{
    auto *row = new QWidget(m_list->widget());
    row->setObjectName(QStringLiteral("channel"));
    row->setProperty("conversationId", channel.id);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(6, 3, 6, 3);
    line->setSpacing(8);

    auto *texts = new QVBoxLayout();
    texts->setSpacing(1);
    auto *name = new QLabel(QStringLiteral("#") + channel.name, row);
    name->setObjectName(QStringLiteral("name"));
    name->setTextFormat(Qt::PlainText);
    texts->addWidget(name);
    if (!channel.topic.isEmpty()) {
        auto *topic = new QLabel(channel.topic, row);
        topic->setObjectName(QStringLiteral("topic"));
        topic->setTextFormat(Qt::PlainText);
        topic->setWordWrap(true);
        topic->setFont(Theme::font(Theme::TextStyle::caption));
        Shade::set(topic, Shade::secondary);
        texts->addWidget(topic);
    }
    line->addLayout(texts, 1);

    QPushButton *button = nullptr;
    if (channel.joined) {
        button = new QPushButton(QStringLiteral("Open"), row);
        button->setObjectName(QStringLiteral("open"));
        connect(button, &QPushButton::clicked, this, [this, channel] { open(channel); });
    } else {
        auto *prominent = new ProminentButton(QStringLiteral("Join"), row);
        prominent->setObjectName(QStringLiteral("join"));
        button = prominent;
        const QString id = channel.id;
        connect(button, &QPushButton::clicked, this, [this, id] {
            // Each press is a request of its own, which a closing sheet does not stop.
            ChatStore *store = m_navigation ? m_navigation->chat() : nullptr;
            if (!store) {
                m_error = APIError::genericMessage;
                refresh();
                return;
            }
            QCoro::Task<> running = join(this, m_tasks, store, id);
            Q_UNUSED(running);
        });
    }
    button->setAutoDefault(false);
    // Open and Join line up in one column.
    const QFontMetrics metrics(button->font());
    button->setFixedSize(qMax(64, qMax(metrics.horizontalAdvance(QStringLiteral("Open")),
                                       metrics.horizontalAdvance(QStringLiteral("Join"))) + 28),
                         26);
    button->setAccessibleDescription(QStringLiteral("#") + channel.name);
    line->addWidget(button, 0, Qt::AlignVCenter);
    return row;
}

void BrowseChannels::rebuildRows()
{
    for (QWidget *row : std::as_const(m_rows)) {
        m_listColumn->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    const int first = m_listColumn->indexOf(m_empty) + 1;
    for (const Conversation &channel : m_channels.value_or(QList<Conversation>())) {
        QWidget *row = buildRow(channel);
        m_listColumn->insertWidget(first + int(m_rows.size()), row);
        m_rows.append(row);
    }
    // The rows' buttons come before Done.
    QWidget *previous = nullptr;
    for (QWidget *row : std::as_const(m_rows)) {
        QWidget *button = row->findChild<QPushButton *>();
        if (previous)
            QWidget::setTabOrder(previous, button);
        previous = button;
    }
    if (previous)
        QWidget::setTabOrder(previous, m_done);
    Shade::refresh(this);
}

void BrowseChannels::refresh()
{
    SessionStore *session = m_navigation ? m_navigation->session() : nullptr;
    const QString organization = session && session->context() ? session->context()->organization.name
                                                                : QStringLiteral("your organization");
    m_title->setText(QStringLiteral("Public channels in ") + organization);
    setWindowTitle(m_title->text());
    m_loading->setVisible(!m_channels);
    m_empty->setVisible(m_loaded && m_channels && m_channels->isEmpty());
    m_errorLine->setText(m_error.value_or(QString()));
    m_errorLine->setVisible(m_error.has_value());
}
