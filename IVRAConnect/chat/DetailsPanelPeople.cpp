// DetailsPanel: the people section: the member count, the rows in their order, the add toggle
// and the member actions.
#include "chat/DetailsPanel.h"

#include <QBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <algorithm>

#include "chat/ChatStore.h"
#include "chat/ConversationBits.h"
#include "viewkit/Shade.h"
#include "viewkit/Theme.h"

// Only builds the empty frame: the title gets no text here and no member rows are made. It has to
// run before refreshMembers, which adds its rows to the layout of m_memberRows.
QWidget *DetailsPanel::buildPeople()
{
    auto *people = new QWidget(this);
    people->setObjectName(QStringLiteral("people"));
    m_peopleColumn = new QVBoxLayout(people);
    m_peopleColumn->setContentsMargins(0, 0, 0, 0);
    m_peopleColumn->setSpacing(6);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    m_membersTitle = new QLabel(people);
    m_membersTitle->setObjectName(QStringLiteral("membersTitle"));
    m_membersTitle->setFont(Theme::font(Theme::TextStyle::subheadline, QFont::DemiBold));
    Shade::set(m_membersTitle, Shade::secondary);
    m_addToggle = ConversationBits::symbolButton(QStringLiteral("person.badge.plus"), QStringLiteral("Add people"), people);
    m_addToggle->setObjectName(QStringLiteral("addToggle"));
    connect(m_addToggle, &QToolButton::clicked, this, [this] { setAdding(!m_adding); });
    header->addWidget(m_membersTitle, 0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(m_addToggle, 0, Qt::AlignVCenter);

    m_memberRows = new QWidget(people);
    m_memberRows->setObjectName(QStringLiteral("memberRows"));
    auto *rows = new QVBoxLayout(m_memberRows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    m_peopleColumn->addLayout(header);
    // AddPeople goes here, at index 1, while adding.
    m_peopleColumn->addWidget(m_memberRows);
    return people;
}

QList<ConversationMember> DetailsPanel::members(const Conversation &conversation)
{
    // A record without a member list gives an empty one. Sorting works on this copy, so the record
    // keeps its own order.
    QList<ConversationMember> ordered = conversation.members.value_or(QList<ConversationMember>());
    // An owner "Zoe" with members "bob" and "Anna" gives Zoe, Anna, bob. Names compare by
    // character code and not by locale, so "Émile" comes after "zoe".
    std::stable_sort(ordered.begin(), ordered.end(), [](const ConversationMember &a, const ConversationMember &b) {
        const bool aOwner = a.role == QLatin1String("owner");
        const bool bOwner = b.role == QLatin1String("owner");
        if (aOwner != bOwner)
            return aOwner;
        return a.name.toLower() < b.name.toLower();
    });
    return ordered;
}

QString DetailsPanel::membersTitle(qint64 count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" MEMBER") : QStringLiteral(" MEMBERS"));
}

void DetailsPanel::setAdding(bool adding)
{
    if (m_adding == adding)
        return;
    m_adding = adding;
    refresh();
}

void DetailsPanel::act(const ConversationMember &member, MemberRow::Action action)
{
    if (action == MemberRow::Action::toggleAdmin) {
        // Exactly "owner" turns into "member"; every other role turns into "owner".
        const QString role = member.role == QLatin1String("owner") ? QStringLiteral("member") : QStringLiteral("owner");
        // A QCoro task starts at once and runs on after its handle is destroyed, so the local only
        // receives the return value and nothing waits for the reply.
        QCoro::Task<> running = run(operation(&ChatStore::setMemberRole, m_conversation.id, member.userId, role));
        Q_UNUSED(running);
    } else {
        QCoro::Task<> running = run(operation(&ChatStore::removeMember, m_conversation.id, member.userId));
        Q_UNUSED(running);
    }
}

QString DetailsPanel::membersKey() const
{
    // The viewer's role and id belong to the key because each row is built from them too.
    QStringList parts {isAdmin() ? QStringLiteral("admin") : QStringLiteral("member"),
                       m_chat ? m_chat->me().id : QString()};
    for (const ConversationMember &member : members(m_conversation))
        parts << member.userId << member.name << member.avatarUrl.value_or(QString()) << member.role;
    // The zero character keeps neighbouring fields apart: without it "ab", "c" and "a", "bc" would
    // give the same key.
    return parts.join(QChar(0));
}

void DetailsPanel::refreshMembers()
{
    const QString key = membersKey();
    if (key == m_membersKey)
        return;
    m_membersKey = key;
    for (MemberRow *row : std::as_const(m_rows)) {
        // A row may be where the change came from.
        row->hide();
        // Deletion waits for the event loop, because act may be running from this row's own
        // callback. The hide above takes the row out of the layout meanwhile.
        row->deleteLater();
    }
    m_rows.clear();
    const QString me = m_chat ? m_chat->me().id : QString();
    for (const ConversationMember &member : members(m_conversation)) {
        // Stays empty when the store holds no presence for the member, which the row can tell from
        // a known state.
        std::optional<PresenceState> status;
        if (m_chat && m_chat->presence().contains(member.userId))
            status = m_chat->presence().value(member.userId);
        // The callback holds its own copy of the member, since the loop's reference ends with the
        // list. The role in that copy stays current because a changed role changes the key and
        // rebuilds the rows.
        auto *row = new MemberRow(member, me, isAdmin(), status, m_images,
                                  [this, member](MemberRow::Action action) { act(member, action); }, m_memberRows);
        m_memberRows->layout()->addWidget(row);
        row->show();
        m_rows.append(row);
    }
}
