// ConversationHeader: layout, texts and the details toggles.
#include "chat/ConversationHeader.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QToolButton>

#include "chat/ChatStore.h"
#include "chat/ConversationBits.h"
#include "viewkit/Avatar.h"
#include "viewkit/Icons.h"
#include "viewkit/Shade.h"

namespace {

// Shows who or what the open conversation is and offers the details toggles. The owner pushes
// everything in through setContent, which may be called on every change: texts are set again,
// while the avatar is rebuilt only when its key differs. The toggles merely emit detailsToggled;
// the header's own idea of open or closed changes with the next setContent. A palette change
// repaints the details symbol, because its accent colour is fixed in the icon when it is made.
const QString detailsSymbolOff = QStringLiteral("info.circle");
const QString detailsSymbolOn = QStringLiteral("info.circle.fill");

} // namespace

ConversationHeader::ConversationHeader(ImageCache *images, QWidget *parent) : QWidget(parent), m_images(images)
{
    setObjectName(QStringLiteral("conversationHeader"));
    setFixedHeight(height);
    setFont(ConversationBits::font(15));

    m_text = new QWidget(this);
    m_text->setObjectName(QStringLiteral("headerText"));
    auto *lines = new QVBoxLayout(m_text);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(1);
    m_title = new QLabel(m_text);
    m_title->setObjectName(QStringLiteral("title"));
    // Names and topics are typed by people; plain text shows any markup in them as written instead
    // of rendering it.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(ConversationBits::font(14, QFont::DemiBold));
    m_subtitle = new QLabel(m_text);
    m_subtitle->setObjectName(QStringLiteral("subtitle"));
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setFont(ConversationBits::font(12));
    Shade::set(m_subtitle, Shade::secondary);
    // One line each; a long title is cut rather than pushing the buttons out.
    for (QLabel *label : {m_title, m_subtitle})
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lines->addWidget(m_title);
    lines->addWidget(m_subtitle);

    m_members = ConversationBits::symbolButton(QStringLiteral("person.2"), QStringLiteral("Members"), this);
    m_members->setObjectName(QStringLiteral("membersButton"));
    m_members->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_details = ConversationBits::symbolButton(detailsSymbolOff, QStringLiteral("Details"), this);
    m_details->setObjectName(QStringLiteral("detailsButton"));
    // Both buttons send the same signal, so the owner cannot tell them apart and flips one panel
    // state for either.
    connect(m_members, &QToolButton::clicked, this, &ConversationHeader::detailsToggled);
    connect(m_details, &QToolButton::clicked, this, &ConversationHeader::detailsToggled);

    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(16, 0, 16, 0);
    m_row->setSpacing(10);
    m_row->addWidget(m_text, 1, Qt::AlignVCenter);
    m_row->addWidget(m_members, 0, Qt::AlignVCenter);
    m_row->addWidget(m_details, 0, Qt::AlignVCenter);
}

void ConversationHeader::setAccessory(QWidget *accessory)
{
    accessory->setParent(this);
    // Inserting at the members button's current index works with or without an avatar in front. A
    // second accessory would land to the right of the first.
    m_row->insertWidget(m_row->indexOf(m_members), accessory, 0, Qt::AlignVCenter);
    // Changing the parent hides a widget, so it has to be shown again.
    accessory->show();
}

void ConversationHeader::setContent(const Conversation &conversation, std::optional<PresenceState> state,
                                    bool showDetails)
{
    const bool direct = conversation.kind == ConversationKind::direct;
    // A state passed for a group or channel is ignored, so their avatars carry no presence dot.
    const std::optional<PresenceState> dot = direct ? state : std::nullopt;
    // The parts are joined with a null character so that neighbouring ones cannot run together:
    // "ab" and "c" give another key than "a" and "bc". Anything new that the avatar shows must be
    // added here, or a change of it would not appear.
    const QString key = QStringList {conversation.name, conversation.avatarUrl.value_or(QString()),
                                     QString::number(int(ConversationBits::avatarKind(conversation))),
                                     dot ? QString::number(int(*dot)) : QString()}
                            .join(QChar(0));
    if (!m_avatar || key != m_avatarKey) {
        // On the first call this deletes null, which does nothing. Later it also takes the old
        // avatar out of the row, so index 0 is free for the new one.
        delete m_avatar;
        m_avatar = new ConversationAvatar(conversation.name, conversation.avatarUrl,
                                          ConversationBits::avatarKind(conversation), 32, dot, m_images, this);
        m_avatar->setObjectName(QStringLiteral("headerAvatar"));
        m_row->insertWidget(0, m_avatar, 0, Qt::AlignVCenter);
        m_avatar->show();
        m_avatarKey = key;
    }

    const QString title = conversation.title();
    const QString second = subtitle(conversation, state);
    m_title->setText(title);
    m_subtitle->setText(second);
    // Screen readers get both lines as one name, for example "Design, 12 members", without a
    // trailing comma when the second line is empty.
    m_text->setAccessibleName(second.isEmpty() ? title : title + QStringLiteral(", ") + second);

    m_members->setVisible(!direct);
    m_details->setVisible(!direct);
    m_members->setText(QString::number(conversation.memberCount));
    // The button shows the bare number, so the spoken name adds what is counted.
    m_members->setAccessibleName(QString::number(conversation.memberCount) + QStringLiteral(" members"));
    m_showDetails = showDetails;
    paintDetailsSymbol();
}

QString ConversationHeader::subtitle(const Conversation &conversation, std::optional<PresenceState> state)
{
    // A direct conversation returns here even without a presence, so it never falls through to the
    // topic or the member count.
    if (conversation.kind == ConversationKind::direct)
        return state ? label(*state) : QString();
    if (!conversation.topic.isEmpty())
        return conversation.topic;
    return QString::number(conversation.memberCount) + QStringLiteral(" members");
}

std::optional<PresenceState> ConversationHeader::presence(const ChatStore &chat, const Conversation &conversation)
{
    // Two lookups: the conversation's id gives the other person's id, and that gives the state. A
    // miss in either one means no presence.
    const QHash<QString, QString> peers = chat.directPeers();
    const auto peer = peers.constFind(conversation.id);
    if (peer == peers.cend())
        return std::nullopt;
    const auto state = chat.presence().constFind(*peer);
    if (state == chat.presence().cend())
        return std::nullopt;
    return *state;
}

void ConversationHeader::paintDetailsSymbol()
{
    const QString symbol = m_showDetails ? detailsSymbolOn : detailsSymbolOff;
    // This call sets the plain icon and the name "Details", so the state-dependent name and the
    // accent icon below must come after it.
    ConversationBits::setSymbol(m_details, symbol, QStringLiteral("Details"));
    m_details->setAccessibleName(m_showDetails ? QStringLiteral("Hide details") : QStringLiteral("Details"));
    // The icon set has no filled variant: the open state is drawn in the accent colour.
    if (m_showDetails)
        m_details->setIcon(Icons::icon(symbol, palette().color(QPalette::Highlight)));
}

void ConversationHeader::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (Shade::isPaletteChange(event)) {
        Shade::refresh(this);
        paintDetailsSymbol();
    }
}
