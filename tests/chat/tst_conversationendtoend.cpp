#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "chat/ChatStore.h"
#include "chat/Composer.h"
#include "chat/ConversationView.h"
#include "chat/MessageRow.h"
#include "chat/MessagesView.h"
#include "chat/Receipts.h"
#include "chat/Uploads.h"
#include "support/DevServer.h"
#include "support/TestMain.h"
#include "support/Wait.h"
#include "DemoPerson.h"

using TestSupport::awaitTask;

namespace {

const QString directId = QStringLiteral("dm-ada-grace");

// A person of the demo organization with the direct conversation on screen.
struct Participant : DemoPerson {
    using DemoPerson::DemoPerson;
    // The view closes the conversation while the store still runs.
    ~Participant() override { host.reset(); }

    void show(const QString &conversationId)
    {
        host = std::make_unique<QWidget>();
        host->resize(900, 700);
        view = new ConversationView(navigation.get(), conversationId, host.get());
        view->setGeometry(0, 0, 900, 700);
        host->show();
    }

    std::optional<Message> message(const QString &id) const
    {
        for (const Message &message : store->messages(directId))
            if (message.id == id)
                return message;
        return std::nullopt;
    }

    MessageRow *row(const QString &messageId) const
    {
        return qobject_cast<MessageRow *>(view->messagesView()->rowWidget(messageId));
    }

    std::unique_ptr<QWidget> host;
    ConversationView *view = nullptr;
};

QStringList userIds(const QList<ConversationMember> &members)
{
    QStringList ids;
    for (const ConversationMember &member : members)
        ids << member.userId;
    return ids;
}

// What the receipt of `message` says on `person`'s side now: the ids who have seen it.
std::optional<QStringList> seenBy(const Participant &person, const Message &message, bool live = true)
{
    const Receipts receipts(person.store->details().value(directId), person.store->me().id,
                            live ? person.store->memberReads().value(directId) : QHash<QString, MemberRead> {});
    const std::optional<Receipts::Info> info = receipts.info(message);
    if (!info)
        return std::nullopt;
    return userIds(info->seen);
}

} // namespace

// Two people in their direct conversation against the stand-in server: a message with a file, a
// mention and a reply travels from Ada's composer to Grace, who reads it, downloads the file and
// reacts; Ada sees the reaction and the read, and her edit and delete reach Grace.
class TestConversationEndToEnd : public QObject {
    Q_OBJECT

    DevServer m_server;

private Q_SLOTS:
    void initTestCase() { QVERIFY2(m_server.start(), qPrintable(m_server.output())); }

    void aMessageWithAFileAMentionAndAReplyGoesBothWays()
    {
        Participant ada(m_server, QStringLiteral("ada@example.com"), QStringLiteral("demo-pass-1"));
        Participant grace(m_server, QStringLiteral("grace@example.com"), QStringLiteral("demo-pass-2"));
        QTRY_COMPARE_WITH_TIMEOUT(ada.store->status(), Realtime::Status::connected, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(grace.store->status(), Realtime::Status::connected, 5000);
        QTRY_VERIFY(ada.listed(directId) && grace.listed(directId));
        const qint64 graceBell = grace.store->bellCount();

        // Both have the conversation on screen: its newest page, its details, its live events.
        ada.show(directId);
        grace.show(directId);
        QTRY_VERIFY_WITH_TIMEOUT(ada.view->composer() && ada.store->details().contains(directId), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(grace.store->details().contains(directId), 5000);
        QCOMPARE(ada.store->viewing(), std::optional<QString>(directId));
        const Message earlier = ada.store->messages(directId).last();
        QCOMPARE(earlier.sender.id, QStringLiteral("user-grace"));

        // Ada attaches a file; it uploads at once.
        QTemporaryDir folder;
        QByteArray bytes("Minutes of the review\n");
        for (int value = 0; value < 256; ++value)
            bytes.append(char(value));
        QFile file(folder.filePath(QStringLiteral("minutes.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        Uploads *uploads = ada.view->uploads();
        uploads->add(QStringList {file.fileName()}, ada.store.get(), directId);
        QTRY_VERIFY_WITH_TIMEOUT(!uploads->busy(), 5000);
        QCOMPARE(uploads->ready().size(), 1);
        const Attachment uploaded = uploads->ready().first();
        QCOMPARE(uploaded.fileName, QStringLiteral("minutes.txt"));
        QCOMPARE(uploaded.contentType, QStringLiteral("text/plain"));
        QCOMPARE(uploaded.size, qint64(bytes.size()));

        // She answers Grace's last message, mentions her through the list and sends with Return.
        ada.view->setReplyTo(earlier);
        Composer *composer = ada.view->composer();
        ComposerTextView *text = composer->textView();
        QTest::keyClicks(text, QStringLiteral("Notes attached, @Gra"));
        QCOMPARE(composer->options().size(), 1);
        QTest::keyClick(text, Qt::Key_Tab);
        QTest::keyClicks(text, QStringLiteral("have a look"));
        const QString body = QStringLiteral("Notes attached, @Grace Hopper have a look");
        QCOMPARE(composer->text(), body);
        QTest::keyClick(text, Qt::Key_Return);
        QCOMPARE(composer->text(), QString());
        QVERIFY(!ada.view->replyTo());
        QVERIFY(uploads->items().isEmpty());

        QTRY_VERIFY_WITH_TIMEOUT(!ada.store->messages(directId).last().pending, 5000);
        const Message sent = ada.store->messages(directId).last();
        QCOMPARE(sent.body, body);
        QVERIFY(!sent.failed);
        QCOMPARE(sent.seq, earlier.seq + 1);
        QCOMPARE(sent.attachments, QList<Attachment> {uploaded});
        QCOMPARE(sent.mentions, std::optional<QStringList>(QStringList {QStringLiteral("user-grace")}));
        QCOMPARE(sent.replyToMessageId, std::optional<QString>(earlier.id));
        // Read up to the message before, not yet up to Ada's.
        QCOMPARE(seenBy(ada, sent, false), std::optional<QStringList>(QStringList {}));

        // Grace gets it live with its file, its mention and its reply target, and a notice of the
        // mention; her row shows the message it answers.
        QTRY_VERIFY_WITH_TIMEOUT(grace.message(sent.id), 5000);
        const Message received = *grace.message(sent.id);
        QCOMPARE(received.sender.id, QStringLiteral("user-ada"));
        QCOMPARE(received.body, body);
        QCOMPARE(received.seq, sent.seq);
        QCOMPARE(received.attachments, QList<Attachment> {uploaded});
        QCOMPARE(received.mentions, sent.mentions);
        QCOMPARE(received.replyToMessageId, std::optional<QString>(earlier.id));
        QCOMPARE(grace.store->messages(directId).last().id, sent.id);
        QTRY_COMPARE(grace.store->bellCount(), graceBell + 1);
        QTRY_VERIFY(grace.row(sent.id) && grace.row(sent.id)->inputs().parent);
        QCOMPARE(grace.row(sent.id)->inputs().parent->id, earlier.id);

        // The file she downloads is the one Ada attached.
        const QString copy = awaitTask(grace.view->download(received.attachments.first()));
        QFile downloaded(copy);
        QVERIFY(downloaded.open(QIODevice::ReadOnly));
        QCOMPARE(downloaded.readAll(), bytes);

        // Her view marked it read, so Ada's receipt says seen, in the store and on the row.
        QTRY_COMPARE(grace.listed(directId)->lastReadSeq, sent.seq);
        QCOMPARE(grace.listed(directId)->unreadCount, qint64(0));
        QTRY_COMPARE(ada.store->memberReads().value(directId).value(QStringLiteral("user-grace")).lastReadSeq, sent.seq);
        QCOMPARE(seenBy(ada, sent), std::optional<QStringList>(QStringList {QStringLiteral("user-grace")}));
        QTRY_VERIFY(ada.row(sent.id) && ada.row(sent.id)->inputs().receipt);
        QTRY_COMPARE(userIds(ada.row(sent.id)->inputs().receipt->seen), QStringList {QStringLiteral("user-grace")});

        // Grace reacts, and takes it back: Ada sees both.
        const QString thumbs = QStringLiteral("\U0001F44D");
        awaitTask(grace.store->react(received, thumbs));
        QTRY_COMPARE(ada.message(sent.id)->reactions.size(), 1);
        const Reaction reaction = ada.message(sent.id)->reactions.first();
        QCOMPARE(reaction.emoji, thumbs);
        QCOMPARE(reaction.count, qint64(1));
        QCOMPARE(reaction.userIds, QStringList {QStringLiteral("user-grace")});
        awaitTask(grace.store->react(*grace.message(sent.id), thumbs));
        QTRY_VERIFY(ada.message(sent.id)->reactions.isEmpty());
        QVERIFY(grace.message(sent.id)->reactions.isEmpty());

        // Ada's edit reaches Grace with the file, the mention and the reply still on it.
        const QString edited = QStringLiteral("Minutes attached, @Grace Hopper please have a look");
        awaitTask(ada.store->edit(sent, edited));
        QTRY_COMPARE(grace.message(sent.id)->body, edited);
        const Message changed = *grace.message(sent.id);
        QVERIFY(changed.editedAt);
        QCOMPARE(changed.attachments, QList<Attachment> {uploaded});
        QCOMPARE(changed.mentions, sent.mentions);
        QCOMPARE(changed.replyToMessageId, std::optional<QString>(earlier.id));

        // So does her delete: no text, no file, no receipt.
        awaitTask(ada.store->remove(*ada.message(sent.id)));
        QTRY_VERIFY(grace.message(sent.id)->deleted);
        QCOMPARE(grace.message(sent.id)->body, QString());
        QVERIFY(grace.message(sent.id)->attachments.isEmpty());
        QCOMPARE(seenBy(ada, *ada.message(sent.id)), std::nullopt);
        QCOMPARE(grace.store->messages(directId).last().id, sent.id);
    }
};

IVRA_TEST(TestConversationEndToEnd)
#include "tst_conversationendtoend.moc"