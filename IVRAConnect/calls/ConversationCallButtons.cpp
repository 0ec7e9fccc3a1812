/*
 * Shows, for one conversation, either the button that joins a running call or those that start
 * one, and passes clicks on to the call store. refresh() alone decides what is visible and
 * enabled, working it out afresh from the stores whenever one of the connected signals arrives.
 * Clicks look the conversation up again by its id, so one that has gone meanwhile leads to
 * nothing. A start runs on in the coroutine startCall(), which puts a failure into m_error;
 * refresh() shows that label as long as it has text. The stores are held by QPointer because they
 * may go before the widget does.
 */
#include "calls/ConversationCallButtons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "calls/ScheduleCall.h"
#include "chat/ChatStore.h"
#include "service/APIError.h"
#include "session/SessionStore.h"
#include "viewkit/Icons.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

namespace {

// Gives nullopt for a missing store, for a list that is not there yet and for an unknown id alike,
// so callers need a single test. The result is a copy and does not point into the store's list.
std::optional<Conversation> conversationOf(const ChatStore *chat, const QString &id)
{
    if (chat && chat->conversations()) {
        for (const Conversation &conversation : *chat->conversations()) {
            if (conversation.id == id)
                return conversation;
        }
    }
    return std::nullopt;
}

QToolButton *iconButton(const QString &symbol, const QString &label, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setAutoRaise(true);
    // The button shows only a symbol, so the label reaches the user through the tooltip and
    // assistive tools through the accessible name.
    button->setToolTip(label);
    button->setAccessibleName(label);
    button->setIconSize(QSize(18, 18));
    Icons::apply(button, symbol);
    return button;
}

} // namespace

ConversationCallButtons::ConversationCallButtons(CallStore *calls, ChatStore *chat, SessionStore *session,
                                                 QString conversationId, std::function<void()> showCallWindow,
                                                 QWidget *parent)
    : QWidget(parent), m_calls(calls), m_chat(chat), m_session(session), m_conversationId(std::move(conversationId)),
      m_showCallWindow(std::move(showCallWindow))
{
    setObjectName(QStringLiteral("callButtons"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_join = new QPushButton(QStringLiteral("Join call"), this);
    m_join->setObjectName(QStringLiteral("joinCall"));
    const QColor green = Theme::color(Theme::SystemColor::green, palette());
    // The paler green is needed because Join stays visible but disabled while the user is in a
    // call of another conversation.
    m_join->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 6px; padding: 3px 10px; }"
                                         "QPushButton:disabled { background: %2; }")
                              .arg(green.name(), green.lighter(140).name()));
    m_voice = iconButton(QStringLiteral("phone"), QStringLiteral("Voice call"), this);
    m_voice->setObjectName(QStringLiteral("voiceCall"));
    m_video = iconButton(QStringLiteral("video"), QStringLiteral("Video call"), this);
    m_video->setObjectName(QStringLiteral("videoCall"));
    m_schedule = iconButton(QStringLiteral("calendar.badge.plus"), QStringLiteral("Schedule a call"), this);
    m_schedule->setObjectName(QStringLiteral("scheduleCall"));
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("callError"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setFont(Theme::font(Theme::TextStyle::caption));
    Shade::set(m_error, Shade::red);
    row->addWidget(m_join);
    row->addWidget(m_voice);
    row->addWidget(m_video);
    row->addWidget(m_schedule);
    row->addWidget(m_error);

    connect(m_voice, &QToolButton::clicked, this, [this] { start(QStringLiteral("audio")); });
    connect(m_video, &QToolButton::clicked, this, [this] { start(QStringLiteral("video")); });
    connect(m_schedule, &QToolButton::clicked, this, &ConversationCallButtons::schedule);
    connect(m_join, &QPushButton::clicked, this, [this] {
        if (!m_calls)
            return;
        // The call may have ended since the last refresh, so it is looked up again, and the call
        // window comes forward only once both the call and the conversation are found.
        const auto open = m_calls->open().constFind(m_conversationId);
        const std::optional<Conversation> conversation = conversationOf(m_chat, m_conversationId);
        if (open == m_calls->open().constEnd() || !conversation)
            return;
        if (m_showCallWindow)
            m_showCallWindow();
        m_calls->join(*open, conversation->title(), true);
    });
    if (calls) {
        connect(calls, &CallStore::enabledChanged, this, &ConversationCallButtons::refresh);
        connect(calls, &CallStore::openChanged, this, &ConversationCallButtons::refresh);
        connect(calls, &CallStore::viewChanged, this, &ConversationCallButtons::refresh);
    }
    if (chat)
        connect(chat, &ChatStore::conversationsChanged, this, &ConversationCallButtons::refresh);
    if (session)
        connect(session, &SessionStore::contextChanged, this, &ConversationCallButtons::refresh);
    // No signal has arrived yet, so the first state has to be worked out here.
    refresh();
}

void ConversationCallButtons::refresh()
{
    const std::optional<Conversation> conversation = conversationOf(m_chat, m_conversationId);
    // Both limits are included: a conversation with 2 or 16 members gets the controls, one with 1
    // or 17 gets none, and a channel gets none at any size.
    const bool shown = m_calls && m_calls->enabled() && conversation && conversation->kind != ConversationKind::channel
                       && conversation->memberCount >= 2 && conversation->memberCount <= 16;
    // The widget stays in the header's row; with nothing to offer it has no size.
    if (!shown) {
        for (QWidget *part : std::initializer_list<QWidget *> {m_join, m_voice, m_video, m_schedule, m_error})
            part->hide();
        return;
    }
    const auto &view = m_calls->view();
    const auto open = m_calls->open().constFind(m_conversationId);
    // Join needs an open call here that is not the one in view. With call A in view and A open
    // here, join is false; with A in view and B open here, it is true.
    const bool join = open != m_calls->open().constEnd() && (!view || view->call.id != open->id);
    m_join->setVisible(join);
    m_voice->setVisible(!join);
    m_video->setVisible(!join);
    // The iterator points at a call only when join is true, so the kind must not be read outside
    // this test.
    if (join)
        Icons::apply(m_join, open->kind == QLatin1StringView("video") ? QStringLiteral("video.fill") : QStringLiteral("phone.fill"));
    // While any call is in view none of the three can be pressed, which keeps the user from
    // entering a second call from here.
    for (QWidget *button : std::initializer_list<QWidget *> {m_join, m_voice, m_video})
        button->setEnabled(!view);
    m_schedule->setVisible(m_session && m_session->context()
                           && m_session->context()->permissions.contains(QLatin1StringView("calendar.use")));
    // The hidden branch above leaves the text alone, so an earlier failure shows again once the
    // controls come back.
    m_error->setVisible(!m_error->text().isEmpty());
}

ScheduleCall *ConversationCallButtons::scheduling() const
{
    return m_scheduling;
}

void ConversationCallButtons::schedule()
{
    const std::optional<Conversation> conversation = conversationOf(m_chat, m_conversationId);
    if (!m_calls || !conversation)
        return;
    // The sheet deletes itself on closing, which empties this QPointer; the next click then makes
    // a new sheet instead of raising the old one.
    if (m_scheduling) {
        m_scheduling->raise();
        m_scheduling->activateWindow();
        return;
    }
    m_scheduling = new ScheduleCall(*conversation, m_calls, window());
    m_scheduling->setAttribute(Qt::WA_DeleteOnClose);
    m_scheduling->setWindowModality(Qt::WindowModal);
    m_scheduling->open();
}

void ConversationCallButtons::start(const QString &kind)
{
    const std::optional<Conversation> conversation = conversationOf(m_chat, m_conversationId);
    if (!m_calls || !conversation)
        return;
    // Hiding alone would not do: the next refresh() shows the label again while it still has text.
    m_error->clear();
    m_error->hide();
    if (m_showCallWindow)
        m_showCallWindow();
    // The returned task is dropped and the coroutine runs on by itself, so its outcome reaches the
    // user only through m_error.
    startCall(this, m_calls, m_conversationId, conversation->title(), kind);
}

// Static and with parameters by value, because the widget may be destroyed while the call is being
// started: the strings live in the coroutine's own frame, and self turns null instead of dangling.
QCoro::Task<> ConversationCallButtons::startCall(QPointer<ConversationCallButtons> self, QPointer<CallStore> calls,
                                                 QString conversationId, QString title, QString kind)
{
    QString failure;
    try {
        co_await calls->start(conversationId, title, kind);
        co_return;
    } catch (const APIError &error) {
        failure = error.message;
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    // Reached only after a failure, since success returns inside the try block. The widget may
    // have gone during the wait, and then the message is dropped.
    if (self) {
        self->m_error->setText(failure);
        self->m_error->show();
    }
}
