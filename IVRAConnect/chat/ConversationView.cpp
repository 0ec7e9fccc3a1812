// ConversationView: layout, opening and closing in the store, read marks and the details panel.
#include "chat/ConversationView.h"

#include <QApplication>
#include <QBoxLayout>
#include <QHideEvent>
#include <QPainter>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>

#include "chat/ChatNavigation.h"
#include "chat/ChatStore.h"
#include "chat/Composer.h"
#include "chat/ConversationBits.h"
#include "chat/ConversationFiles.h"
#include "chat/ConversationHeader.h"
#include "chat/DetailsPanel.h"
#include "chat/MessageActions.h"
#include "chat/MessageAttachments.h"
#include "chat/MessageRow.h"
#include "chat/MessagesView.h"
#include "service/APIError.h"
#include "viewkit/ErrorText.h"
#include "viewkit/FailureText.h"
#include "viewkit/ImageCache.h"
#include "viewkit/ProgressSpinner.h"

namespace {

// Ties one conversation's header, message list, writing area and details panel to the ChatStore of
// the navigation. attach connects the store's signals and detach cuts them, so the view can move
// to another store while it is open. Store signals lead to refreshMessages, which feeds the list,
// and to refresh, which picks the page and decides on the panel. Separately, comeOnScreen and
// leaveScreen open and close the conversation in the store, and m_onScreen keeps the two paired.
// Without a cache from the navigation, images come from the shared one.
ImageCache *viewImages(ChatNavigation *navigation)
{
    ImageCache *images = navigation ? navigation->images() : nullptr;
    return images ? images : ImageCache::shared();
}

} // namespace

ConversationView::ConversationView(ChatNavigation *navigation, QString conversationId, QWidget *parent)
    : QWidget(parent), m_navigation(navigation), m_conversationId(std::move(conversationId)),
      m_files(new ConversationFiles(navigation, this))
{
    setObjectName(QStringLiteral("conversationView"));

    m_header = new ConversationHeader(viewImages(navigation), this);
    // The header only reports the press. The state is kept here and goes back to the header
    // through refresh.
    connect(m_header, &ConversationHeader::detailsToggled, this, [this] { setShowDetails(!m_showDetails); });
    // The header is passed in as parent. When there are no call buttons, the row simply has no
    // accessory.
    if (QWidget *calls = navigation ? navigation->callButtons(m_conversationId, m_header) : nullptr)
        m_header->setAccessory(calls);
    m_headerDivider = ConversationBits::divider(Qt::Horizontal, this);
    m_panelDivider = ConversationBits::divider(Qt::Vertical, this);

    m_row = new QHBoxLayout;
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    // The writing column takes all spare width. The panel has a fixed width and is appended behind
    // the divider when refresh makes it.
    m_row->addWidget(buildWriting(buildMainColumn()), 1);
    m_row->addWidget(m_panelDivider);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(m_headerDivider);
    column->addLayout(m_row, 1);

    if (navigation)
        connect(navigation, &ChatNavigation::chatChanged, this, [this] {
            // This must come before detach: it closes the conversation in the old store, and
            // detach clears the pointer to that store.
            leaveScreen();
            detach();
            // The panel works on the store it was made with: it is made again over the new one.
            if (m_panel) {
                m_panel->hide();
                m_panel->deleteLater();
                m_panel = nullptr;
            }
            // The failure belonged to the old store. Left in place, it would keep the error page
            // up, since refresh looks at it first.
            m_error.reset();
            attach();
            // A visible view gets no new show event, so the conversation is opened in the new
            // store from here.
            if (isVisible())
                comeOnScreen();
        });
    // Comes after the layout is built, because attach refreshes the header, the pages and the
    // divider at once.
    attach();
}

ConversationView::~ConversationView()
{
    // Tearing down the child widgets can move the focus. The handler uses members of this view, so
    // it is cut off before they go.
    disconnect(m_focusWatch);
    leaveScreen();
}

QWidget *ConversationView::buildMainColumn()
{
    m_main = new QStackedWidget(this);
    m_main->setObjectName(QStringLiteral("mainColumn"));

    auto *errorPage = new QWidget(m_main);
    auto *errorColumn = new QVBoxLayout(errorPage);
    errorColumn->setContentsMargins(16, 16, 16, 16);
    m_errorText = new ErrorText(QString(), errorPage);
    m_errorText->setObjectName(QStringLiteral("openError"));
    errorColumn->addWidget(m_errorText);
    errorColumn->addStretch(1);

    // The message list; attachments' preview and save, and the reply target, are the screen's.
    m_messages = new MessagesView(m_navigation, fileActions());
    connect(m_messages, &MessagesView::replyRequested, this, [this](const Message &message) { setReplyTo(message); });
    MessageRowParts parts = MessageActions::parts(m_navigation ? m_navigation->settings() : nullptr);
    parts.attachments = [this](MessageRow &row) -> QWidget * {
        // Without a store there is nothing to fetch from, so the row gets no attachments widget.
        if (!m_chat)
            return nullptr;
        ImageCache *images = m_navigation ? m_navigation->images() : nullptr;
        return new MessageAttachments(row.message().attachments, fileActions(), images, &row);
    };
    m_messages->setRowParts(std::move(parts));
    // A message's editor that closes with the keyboard in it hands the keyboard to the composer,
    // not to whatever follows the row.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *) {
        // The signal covers the whole application, so the old widget must be an edit field inside
        // this list. It must also be hidden already: a click elsewhere while the editor stays open
        // leaves the focus where the user put it.
        if (old && m_composer && old->objectName() == QLatin1String("editField") && !old->isVisible()
            && m_messages->isAncestorOf(old))
            m_composer->focusText();
    });

    auto *spinnerPage = new QWidget(m_main);
    auto *spinnerColumn = new QVBoxLayout(spinnerPage);
    m_spinner = new ProgressSpinner(ProgressSpinner::Size::regular, spinnerPage);
    m_spinner->setObjectName(QStringLiteral("loading"));
    m_spinner->setAccessibleName(QStringLiteral("Loading"));
    spinnerColumn->addWidget(m_spinner, 0, Qt::AlignCenter);

    auto *listPage = new QWidget(m_main);
    auto *listColumn = new QVBoxLayout(listPage);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    // Messages that a catch-up could not load, after its tries.
    m_catchUpProblem = new ErrorText(QString(), listPage);
    m_catchUpProblem->setObjectName(QStringLiteral("catchUpProblem"));
    m_catchUpProblem->hide();
    listColumn->addWidget(m_catchUpProblem);
    listColumn->addWidget(m_messages, 1);
    listColumn->addWidget(m_files->makeErrorRow(listPage));

    // The order matters: refresh selects the error page as index 0 and the spinner as index 2.
    m_main->addWidget(errorPage);
    m_main->addWidget(listPage);
    m_main->addWidget(spinnerPage);
    return m_main;
}

std::optional<Conversation> ConversationView::conversation() const
{
    // The stored details win over the entry in the conversation list. An empty result means that
    // there is no store or that it knows the conversation in neither place.
    if (!m_chat)
        return std::nullopt;
    const auto stored = m_chat->details().constFind(m_conversationId);
    if (stored != m_chat->details().cend())
        return *stored;
    if (const auto &list = m_chat->conversations())
        for (const Conversation &entry : *list)
            if (entry.id == m_conversationId)
                return entry;
    return std::nullopt;
}

void ConversationView::setShowDetails(bool show)
{
    // Only a real change refreshes. The header's buttons and the panel's own close callback both
    // end up here.
    if (m_showDetails == show)
        return;
    m_showDetails = show;
    refresh();
}

std::optional<qint64> ConversationView::lastConfirmedSeq(const QList<Message> &messages)
{
    // Searches from the newest back and skips messages still being sent: with 41 and 42 confirmed
    // and a pending one last, the answer is 42. An empty or wholly pending list gives no value.
    for (auto it = messages.crbegin(); it != messages.crend(); ++it)
        if (!it->pending)
            return it->seq;
    return std::nullopt;
}

QCoro::Task<QString> ConversationView::download(const Attachment &attachment)
{
    return m_files->download(attachment);
}

void ConversationView::preview(const Attachment &attachment)
{
    m_files->preview(attachment);
}

void ConversationView::save(const Attachment &attachment)
{
    m_files->save(attachment);
}

FileActions ConversationView::fileActions() const
{
    return m_files->actions();
}

void ConversationView::attach()
{
    m_chat = m_navigation ? m_navigation->chat() : nullptr;
    if (m_chat) {
        ChatStore *chat = m_chat;
        // The connections are kept so that detach can cut exactly these. Signals with an id are
        // filtered to this conversation; the list and presence signals carry none that is used
        // here, so they always refresh.
        m_storeConnections = {
            connect(chat, &ChatStore::conversationsChanged, this, &ConversationView::refresh),
            connect(chat, &ChatStore::detailsChanged, this,
                    [this](const QString &id) {
                        if (id == m_conversationId)
                            refresh();
                    }),
            connect(chat, &ChatStore::presenceChanged, this, &ConversationView::refresh),
            connect(chat, &ChatStore::typingChanged, this,
                    [this](const QString &id) {
                        if (id == m_conversationId)
                            refreshTyping();
                    }),
            connect(chat, &ChatStore::messagesChanged, this,
                    [this](const QString &id) {
                        if (id == m_conversationId)
                            messagesChanged();
                    }),
            connect(chat, &ChatStore::catchUpProblemChanged, this,
                    [this](const QString &id) {
                        if (id == m_conversationId)
                            refresh();
                    }),
        };
    }
    // Runs without a store too: the list is then emptied and refresh falls back to the spinner.
    refreshMessages();
    refresh();
}

void ConversationView::detach()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_storeConnections))
        disconnect(connection);
    m_storeConnections.clear();
    m_chat = nullptr;
    // A revision means something only to the store that gave it. Without one, the next
    // refreshMessages passes the list with no change to go by.
    m_shownRevision.reset();
}

void ConversationView::paintEvent(QPaintEvent *)
{
    // The text background, painted rather than taken as the background role, which would turn
    // the texts inside to the text role and lose their shades.
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
}

void ConversationView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for instance when a window is restored. Only
    // showing by the program itself counts as coming on screen.
    if (!event->spontaneous())
        comeOnScreen();
}

void ConversationView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A minimised window therefore keeps its conversation open in the store.
    if (!event->spontaneous())
        leaveScreen();
}

void ConversationView::comeOnScreen()
{
    // Both the show event and a store change call this, and the flag stops a second opening.
    // Without a store the flag stays false, so a store that arrives later can still open the
    // conversation.
    if (m_onScreen || !m_chat)
        return;
    m_onScreen = true;
    m_chat->setViewing(m_conversationId);
    // What is there when the view comes on screen was seen with it: no read mark for it.
    m_readSeq = lastConfirmedSeq(m_chat->messages(m_conversationId));
    // Started after m_readSeq is set, so that what the opening loads is compared with what was
    // there before. If nothing was held, m_readSeq is empty and the first confirmed messages count
    // as new.
    QCoro::Task<> opening = open();
    Q_UNUSED(opening);
}

void ConversationView::leaveScreen()
{
    if (!m_onScreen)
        return;
    // Cleared before the store is checked, so the view counts as off screen even when its store
    // has already gone.
    m_onScreen = false;
    if (!m_chat)
        return;
    m_chat->closeConversation(m_conversationId);
    // Another view may have claimed it meanwhile.
    if (m_chat->viewing() == m_conversationId)
        m_chat->setViewing(std::nullopt);
}

QCoro::Task<> ConversationView::open()
{
    // The view may be destroyed or moved to another store during the wait. Both pointers are
    // guarded and the id is copied, so the code after it can check before touching anything.
    const QPointer<ConversationView> self(this);
    const QPointer<ChatStore> chat = m_chat;
    const QString id = m_conversationId;
    std::optional<QString> failure;
    try {
        co_await chat->openConversation(id);
    } catch (const RequestCancelled &) {
    } catch (const std::exception &error) {
        failure = failureText(error);
    }
    // Drops the outcome if the view or store is gone or the store was replaced. Success and
    // cancellation stop here as well, as neither sets a failure.
    if (!self || !chat || chat != m_chat || !failure)
        co_return;
    // Messages already at hand stay on screen; the failure only shows when there is nothing.
    if (!chat->holdsMessages(id)) {
        m_error = failure;
        refresh();
    }
}

void ConversationView::messagesChanged()
{
    // The list is filled first, so refresh does not switch to the list page while it still shows
    // the old messages.
    refreshMessages();
    refresh();
    if (!m_onScreen || !m_chat)
        return;
    const std::optional<qint64> seq = lastConfirmedSeq(m_chat->messages(m_conversationId));
    // Edits and pending messages leave the last confirmed number as it was and need no read mark.
    // If 42 was last, adding a pending message still gives 42, and the arrival of 43 goes on to
    // mark 43.
    if (seq == m_readSeq)
        return;
    m_readSeq = seq;
    // No mark is sent while the app is inactive, though the number above is still recorded.
    if (!seq || !m_chat->appActive())
        return;
    const QPointer<ChatStore> chat = m_chat;
    const qint64 value = *seq;
    // Posted to the event loop so that markRead does not run inside the store's own
    // messagesChanged signal. The number is fixed now, the store is guarded, and the timer is
    // dropped if the view goes first.
    QTimer::singleShot(0, this, [this, chat, value] {
        if (chat)
            chat->markRead(m_conversationId, value);
    });
}

void ConversationView::refreshMessages()
{
    if (const std::optional<Conversation> shown = conversation())
        m_messages->setConversation(*shown);
    if (!m_chat) {
        m_shownRevision.reset();
        m_messages->setMessages({});
        return;
    }
    std::optional<MessagesChange> change;
    // A change can only be asked for relative to a revision already shown. On the first fill after
    // attaching it stays empty.
    if (m_shownRevision)
        change = m_chat->messagesChange(m_conversationId, *m_shownRevision);
    m_messages->setMessages(m_chat->messages(m_conversationId), change);
    // Recorded right after the list is handed over, so the next call asks for the changes since
    // exactly this list.
    m_shownRevision = m_chat->messagesRevision(m_conversationId);
}

void ConversationView::refresh()
{
    const std::optional<Conversation> shown = conversation();
    if (shown) {
        // Using the store without a check is fine here: conversation() returns a value only when
        // there is one.
        m_header->setContent(*shown, ConversationHeader::presence(*m_chat, *shown), m_showDetails);
        m_messages->setConversation(*shown);
    }
    m_header->setVisible(shown.has_value());
    m_headerDivider->setVisible(shown.has_value());

    const std::optional<QString> problem = m_chat ? m_chat->catchUpProblem(m_conversationId) : std::nullopt;
    m_catchUpProblem->setText(problem.value_or(QString()));
    m_catchUpProblem->setVisible(problem.has_value());

    // An opening failure comes first, then the list if the store holds messages for a known
    // conversation. Everything else shows the spinner.
    if (m_error) {
        m_errorText->setText(*m_error);
        m_main->setCurrentIndex(0);
    } else if (shown && m_chat->holdsMessages(m_conversationId)) {
        // The list was laid out directly in its page, so its parent is the page that also holds
        // the catch-up problem and the file error row.
        m_main->setCurrentWidget(m_messages->parentWidget());
    } else {
        m_main->setCurrentIndex(2);
    }

    // A direct conversation gets no panel, even when m_showDetails is true.
    const bool panelWanted = m_showDetails && shown && shown->kind != ConversationKind::direct;
    if (panelWanted && !m_panel) {
        // The panel's close callback goes through a guarded pointer, since it could be called once
        // the view has gone.
        const QPointer<ConversationView> self(this);
        m_panel = new DetailsPanel(m_navigation, *shown, [self] {
            if (self)
                self->setShowDetails(false);
        }, this);
        m_panel->setFixedWidth(detailsWidth);
        m_row->addWidget(m_panel);
        m_panel->show();
    } else if (!panelWanted && m_panel) {
        // The panel may be what asked for this, from inside one of its own handlers.
        m_panel->hide();
        m_panel->deleteLater();
        // Cleared at once although the deletion is deferred, so that a refresh in between can make
        // a new panel.
        m_panel = nullptr;
    }
    m_panelDivider->setVisible(panelWanted);
    refreshWriting();
}
