#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "chat/AddPeople.h"
#include "chat/BrowseChannels.h"
#include "chat/ChatStore.h"
#include "chat/DetailsPanel.h"
#include "chat/NewConversation.h"
#include "support/DevServer.h"
#include "support/TestMain.h"
#include "support/Wait.h"
#include "DemoPerson.h"

using TestSupport::awaitTask;

namespace {

// A person of the demo organization, with what the section's tests ask of the server.
struct Person : DemoPerson {
    using DemoPerson::DemoPerson;

    // The system note of the newest message of an open conversation: "<action> <user ids>".
    QString lastNote(const QString &id) const
    {
        const QList<Message> messages = store->messages(id);
        if (messages.isEmpty() || !messages.last().system)
            return {};
        const Message::SystemNote &note = *messages.last().system;
        return (note.action + QLatin1Char(' ') + note.userIds.join(QLatin1Char(','))).trimmed();
    }

    // The conversation as the server gives it to this person now.
    Conversation fetched(const QString &id)
    {
        awaitTask(store->openConversation(id));
        store->closeConversation(id);
        return store->details().value(id);
    }
};

std::optional<ConversationMember> member(const Conversation &conversation, const QString &userId)
{
    for (const ConversationMember &member : conversation.members.value_or(QList<ConversationMember>()))
        if (member.userId == userId)
            return member;
    return std::nullopt;
}

// Types into the sheet's people search and picks the row of `name` once the directory answers.
void pick(NewConversation &sheet, const QString &query, const QString &name)
{
    auto *search = sheet.findChild<QLineEdit *>(QStringLiteral("searchPeople"));
    QVERIFY(search);
    search->clear();
    QTest::keyClicks(search, query);
    const QString label = QStringLiteral("Add ") + name;
    QAbstractButton *row = nullptr;
    QTRY_VERIFY([&] {
        for (QAbstractButton *candidate : sheet.rows())
            if (candidate->accessibleName() == label)
                row = candidate;
        return row != nullptr;
    }());
    row->click();
}

} // namespace

// The chat section's sheets and details panel against the stand-in server, with a colleague who
// watches the same conversation.
class TestChatSectionEndToEnd : public QObject {
    Q_OBJECT

    DevServer m_server;

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_server.start(), qPrintable(m_server.output())); }

    void aGroupFromStartToLeavingThenAChannelJoined()
    {
        Person ada(m_server, QStringLiteral("ada@example.com"), QStringLiteral("demo-pass-1"));
        Person mira(m_server, QStringLiteral("mira@example.com"), QStringLiteral("demo-pass-team"));
        QTRY_COMPARE_WITH_TIMEOUT(ada.store->status(), Realtime::Status::connected, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(mira.store->status(), Realtime::Status::connected, 5000);
        QTRY_VERIFY(ada.store->conversations() && mira.store->conversations());

        // Ada starts a group with Mira and Theo; it opens for her and reaches Mira's list live.
        {
            NewConversation sheet(ada.navigation.get(), false);
            sheet.show();
            pick(sheet, QStringLiteral("Mira"), QStringLiteral("Mira Holt"));
            pick(sheet, QStringLiteral("Theo"), QStringLiteral("Theo Lane"));
            auto *create = sheet.findChild<QAbstractButton *>(QStringLiteral("create"));
            QCOMPARE(create->text(), QStringLiteral("Create group"));
            create->click();
            QTRY_COMPARE_WITH_TIMEOUT(ada.navigation->went->size(), 1, 5000);
            QVERIFY(!sheet.isVisible());
        }
        const QString group = ada.navigation->went->last().value_or(QString());
        QVERIFY(!group.isEmpty());
        QCOMPARE(ada.navigation->current, group);
        QCOMPARE(ada.listed(group)->name, QStringLiteral("Mira, Theo"));
        QCOMPARE(ada.listed(group)->memberCount, qint64(3));
        QTRY_VERIFY(mira.listed(group));
        QCOMPARE(mira.listed(group)->name, QStringLiteral("Mira, Theo"));

        awaitTask(ada.store->openConversation(group));
        awaitTask(mira.store->openConversation(group));
        DetailsPanel panel(ada.navigation.get(), ada.store->details().value(group), [] {});
        panel.show();
        QVERIFY(panel.isAdmin());

        // Renamed: Ada's list and panel show the new name, Mira hears of it.
        panel.startRenaming();
        panel.findChild<QLineEdit *>(QStringLiteral("nameField"))->setText(QStringLiteral("Spring offsite"));
        panel.saveRenaming();
        QTRY_COMPARE(panel.conversation().name, QStringLiteral("Spring offsite"));
        QCOMPARE(ada.listed(group)->name, QStringLiteral("Spring offsite"));
        QTRY_COMPARE(mira.lastNote(group), QStringLiteral("renamed"));
        QCOMPARE(mira.fetched(group).name, QStringLiteral("Spring offsite"));

        // Nia is added from the directory search.
        panel.setAdding(true);
        AddPeople *adding = panel.addPeople();
        QVERIFY(adding);
        adding->setQuery(QStringLiteral("Nia"));
        std::optional<DirectoryPerson> nia;
        QTRY_VERIFY([&] {
            for (const DirectoryPerson &person : AddPeople::candidates(adding->people(), panel.conversation()))
                if (person.userId == QLatin1String("user-nia"))
                    nia = person;
            return nia.has_value();
        }());
        awaitTask(adding->add(*nia));
        QTRY_COMPARE(panel.conversation().memberCount, qint64(4));
        QVERIFY(member(panel.conversation(), QStringLiteral("user-nia")));
        QTRY_COMPARE(mira.lastNote(group), QStringLiteral("added user-nia"));

        // Mira becomes an admin, which her own view of the conversation shows.
        panel.act(*member(panel.conversation(), QStringLiteral("user-mira")), MemberRow::Action::toggleAdmin);
        QTRY_COMPARE(member(panel.conversation(), QStringLiteral("user-mira"))->role, QStringLiteral("owner"));
        QCOMPARE(mira.fetched(group).isAdmin, std::optional<bool>(true));

        // Nia is removed again.
        panel.act(*member(panel.conversation(), QStringLiteral("user-nia")), MemberRow::Action::remove);
        QTRY_COMPARE(panel.conversation().memberCount, qint64(3));
        QVERIFY(!member(panel.conversation(), QStringLiteral("user-nia")));
        QTRY_COMPARE(mira.lastNote(group), QStringLiteral("removed user-nia"));
        QVERIFY(!panel.error());

        // Ada leaves: the conversation is gone from her store and no conversation is open;
        // Mira, an admin now, keeps it with Theo.
        awaitTask(panel.leave());
        QVERIFY(!ada.listed(group));
        QCOMPARE(ada.navigation->went->last(), std::nullopt);
        QTRY_COMPARE(mira.lastNote(group), QStringLiteral("left user-ada"));
        const Conversation after = mira.fetched(group);
        QCOMPARE(after.memberCount, qint64(2));
        QVERIFY(!member(after, QStringLiteral("user-ada")));

        // Ada browses the channels and joins one she is not in; Mira, in it already, hears of it.
        BrowseChannels browse(ada.navigation.get());
        browse.show();
        QTRY_VERIFY(browse.channels());
        QPushButton *join = nullptr;
        for (QWidget *row : browse.rows())
            if (row->property("conversationId").toString() == QLatin1String("ch-design"))
                join = row->findChild<QPushButton *>(QStringLiteral("join"));
        QVERIFY(join);
        const qint64 before = mira.listed(QStringLiteral("ch-design"))->lastSeq;
        join->click();
        QTRY_COMPARE(ada.navigation->current, std::optional<QString>(QStringLiteral("ch-design")));
        QVERIFY(!browse.isVisible());
        QCOMPARE(ada.listed(QStringLiteral("ch-design"))->joined, std::optional<bool>(true));
        QTRY_COMPARE(mira.listed(QStringLiteral("ch-design"))->lastSeq, before + 1);
    }
};

IVRA_TEST(TestChatSectionEndToEnd)
#include "tst_chatsectionendtoend.moc"
