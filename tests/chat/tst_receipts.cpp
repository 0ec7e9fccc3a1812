/*
 * Checks how Receipts splits the other members of a conversation into those who have seen one of
 * the user's messages and those who have not, and how ReadReceiptButton shows such a split. The
 * first tests give a Conversation with read cursors, plus a map of live reads, to Receipts and
 * compare the names in the Info that comes back. The button tests bypass Receipts and build an
 * Info from two counts, so a failure there lies with the button. Each slot ending in _data fills
 * the table for the slot it is named after, which then runs once per row.
 */
#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <QWindow>
#include <QTest>

#include "ChatFixture.h"
#include "chat/ReadReceiptButton.h"
#include "chat/Receipts.h"
#include "support/TestMain.h"
#include "viewkit/ImageCache.h"

// Qt Test keeps table cells by meta-type, so Info must be registered before it can be the type of
// a column or of QFETCH.
Q_DECLARE_METATYPE(Receipts::Info)

namespace {

// Follows the "user-" plus lower-case name pattern of the other ids, so read("Ada", n) would mean
// the user's own cursor.
const QString myId = QStringLiteral("user-ada");

QStringList receiptNames(const QList<ConversationMember> &members)
{
    QStringList list;
    for (const ConversationMember &member : members)
        list << member.name;
    return list;
}

// Ada comes first and the others follow in the order given, which is also the order the expected
// name lists use. Ids come from the lower-cased name, so "Alan2" becomes "user-alan2", and two
// names that differ only in case would clash.
Conversation conversationWith(ConversationKind kind, const QStringList &people)
{
    Conversation conversation = chatConversation("c1", kind);
    QList<ConversationMember> members {chatMember(myId, "Ada")};
    for (const QString &name : people)
        members.append(chatMember("user-" + name.toLower(), name));
    conversation.members = members;
    return conversation;
}

// Builds the user id the same way as conversationWith(); if the two drifted apart, the cursor
// would belong to no member and everyone would count as unseen.
MemberRead read(const QString &name, qint64 seq)
{
    return {"c1", "user-" + name.toLower(), seq, std::nullopt};
}

// Numbers the people across both lists, the seen ones first: info(2, 2, false) puts Person 0 and 1
// in seen, Person 2 and 3 in unseen.
Receipts::Info info(int seen, int unseen, bool direct)
{
    Receipts::Info info;
    info.direct = direct;
    for (int i = 0; i < seen + unseen; ++i)
        (i < seen ? info.seen : info.unseen).append(chatMember(QString("user-%1").arg(i), QString("Person %1").arg(i)));
    return info;
}

// The texts of the popover: group headings and names, or its one line.
QStringList popoverTexts(QFrame *popover)
{
    // findChildren walks the object tree in order, so the comparison pins the order of the labels
    // as well as their words. Labels with empty text are skipped.
    QStringList texts;
    for (QLabel *label : popover->findChildren<QLabel *>())
        if (!label->text().isEmpty())
            texts << label->text();
    return texts;
}

} // namespace

// With Q_OBJECT inside a .cpp file, the moc output has to be included at the end, once the class
// is complete.
class TestReceipts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void splitsTheOtherMembers_data()
    {
        QTest::addColumn<QList<MemberRead>>("cursors");
        QTest::addColumn<QList<MemberRead>>("live");
        QTest::addColumn<qint64>("seq");
        QTest::addColumn<QStringList>("seen");
        QTest::addColumn<QStringList>("unseen");
        // Message 11 is reached by Alan's 12 but not by Grace's 10. Alan2 has no cursor at all and
        // counts as unseen.
        QTest::newRow("cursors 10, 12 and none")
            << QList<MemberRead> {read("Grace", 10), read("Alan", 12)} << QList<MemberRead> {} << qint64(11)
            << QStringList {"Alan"} << QStringList {"Grace", "Alan2"};
        // The stored cursor 12 falls short of message 14; only the live read at 15 makes Alan a
        // reader.
        QTest::newRow("a live read moves a member on")
            << QList<MemberRead> {read("Alan", 12)} << QList<MemberRead> {read("Alan", 15)} << qint64(14)
            << QStringList {"Alan"} << QStringList {"Grace", "Alan2"};
        // If the live 8 replaced the stored 12, Alan would drop out of the seen list. It also
        // shows that a cursor equal to the message's number is enough.
        QTest::newRow("a live read never moves one back")
            << QList<MemberRead> {read("Alan", 12)} << QList<MemberRead> {read("Alan", 8)} << qint64(12)
            << QStringList {"Alan"} << QStringList {"Grace", "Alan2"};
        // Grace's 9 alone would miss message 11. The larger cursor comes second here, so taking
        // the first match would fail.
        QTest::newRow("the higher of two cursors counts")
            << QList<MemberRead> {read("Grace", 9), read("Grace", 11)} << QList<MemberRead> {} << qint64(11)
            << QStringList {"Grace"} << QStringList {"Alan", "Alan2"};
        // Ada's cursor 99 is far past message 1, yet she belongs in neither list, as a sender is
        // no reader of her own message.
        QTest::newRow("the user's own cursor shows nowhere")
            << QList<MemberRead> {{"c1", myId, 99, std::nullopt}} << QList<MemberRead> {} << qint64(1) << QStringList {}
            << QStringList {"Grace", "Alan", "Alan2"};
    }
    void splitsTheOtherMembers()
    {
        QFETCH(QList<MemberRead>, cursors);
        QFETCH(QList<MemberRead>, live);
        QFETCH(qint64, seq);
        QFETCH(QStringList, seen);
        QFETCH(QStringList, unseen);
        Conversation conversation = conversationWith(ConversationKind::group, {"Grace", "Alan", "Alan2"});
        conversation.readCursors = cursors;
        // The keys are not bare user ids, so a lookup by user id would find nothing; the member
        // has to be taken from the entry itself.
        QHash<QString, MemberRead> liveReads;
        for (const MemberRead &entry : live)
            liveReads.insert("key-" + entry.userId, entry);
        const Receipts receipts(conversation, myId, liveReads);
        const std::optional<Receipts::Info> result = receipts.info(chatMessage("m", seq, myId));
        // Leaves the slot when there is no result, so the lines below do not dereference an empty
        // optional.
        QVERIFY(result);
        QCOMPARE(receiptNames(result->seen), seen);
        QCOMPARE(receiptNames(result->unseen), unseen);
        QVERIFY(!result->direct);
    }

    void onlyTheUsersDeliveredMessages()
    {
        // A receipt needs a message that is Ada's own, has reached the server and still exists.
        // Each check before the last message breaks one of these conditions.
        const Receipts receipts(conversationWith(ConversationKind::direct, {"Grace"}), myId);
        QVERIFY(!receipts.info(chatMessage("m", 3, "user-grace")));
        QVERIFY(!receipts.info(chatPending("x")));
        Message failed = chatToken("f@y");
        QVERIFY(!receipts.info(failed));
        // Ada wrote it and it has a sequence number, so the deleted flag is the only reason left
        // for giving no receipt.
        Message deleted = chatMessage("d", 4, myId);
        deleted.deleted = true;
        QVERIFY(!receipts.info(deleted));
        const std::optional<Receipts::Info> direct = receipts.info(chatMessage("m", 3, myId));
        QVERIFY(direct && direct->direct);
        QCOMPARE(receiptNames(direct->unseen), QStringList {"Grace"});

        // Before the members are known, both lists are empty.
        const Receipts unknown(chatConversation("c1"), myId);
        // The optional must hold a value here: an empty one would not equal a default Info. Not
        // knowing the members is thus different from having no receipt.
        QCOMPARE(unknown.info(chatMessage("m", 3, myId)), Receipts::Info {});
    }

    void buttonShowsHowFarItWasRead_data()
    {
        QTest::addColumn<Receipts::Info>("info");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("count");
        QTest::addColumn<bool>("accent");
        QTest::addColumn<QStringList>("popover");
        QTest::newRow("group, nobody") << info(0, 4, false) << "Sent, not seen yet" << "checkmark" << "" << false
                                       << QStringList {"NOT SEEN YET · 4", "Person 0", "Person 1", "Person 2", "Person 3"};
        // The total in the text is seen plus unseen, 2 + 2 = 4, while the count beside the symbol
        // is the seen part only. The accent waits until everyone has seen it.
        QTest::newRow("group, two of four")
            << info(2, 2, false) << "Seen by 2 of 4" << "checkmark.circle.fill" << "2" << false
            << QStringList {"SEEN BY · 2", "Person 0", "Person 1", "NOT SEEN YET · 2", "Person 2", "Person 3"};
        QTest::newRow("group, everyone") << info(4, 0, false) << "Seen by everyone" << "checkmark.circle.fill" << ""
                                         << true
                                         << QStringList {"SEEN BY · 4", "Person 0", "Person 1", "Person 2", "Person 3"};
        // A direct conversation has just one other person, so the popover needs one line instead
        // of headings and names.
        QTest::newRow("direct, read") << info(1, 0, true) << "Seen" << "checkmark.circle.fill" << "" << true
                                      << QStringList {"Seen"};
        QTest::newRow("direct, not yet") << info(0, 1, true) << "Sent, not seen yet" << "checkmark" << "" << false
                                         << QStringList {"Sent. Not seen yet."};
        // Nobody is unseen here, but nobody has seen it either: an empty group must not be taken
        // for "everyone".
        QTest::newRow("alone in a group") << info(0, 0, false) << "Sent, not seen yet" << "checkmark" << "" << false
                                          << QStringList {};
    }
    void buttonShowsHowFarItWasRead()
    {
        QFETCH(Receipts::Info, info);
        QFETCH(QString, status);
        QFETCH(QString, symbol);
        QFETCH(QString, count);
        QFETCH(bool, accent);
        QFETCH(QStringList, popover);
        // Declared before the host so that it outlives the button, which is given a pointer to it
        // and is destroyed with the host.
        ImageCache images;
        QWidget host;
        auto *button = new ReadReceiptButton(info, &images, &host);
        host.show();
        QCOMPARE(button->toolTip(), status);
        QCOMPARE(button->accessibleName(), status + ". Show who has seen it");
        QCOMPARE(button->property("symbol").toString(), symbol);
        QCOMPARE(button->countText(), count);
        QCOMPARE(ReadReceiptButton::allSeen(info), accent);
        QVERIFY(button->width() >= 18 && button->height() >= 16);

        // isShown() speaks of the popover, not of the button: the second click makes it false
        // while the host stays on screen.
        button->click();
        QVERIFY(button->isShown());
        QCOMPARE(button->popover()->width(), ReadReceiptButton::popoverWidth);
        QCOMPARE(popoverTexts(button->popover()), popover);
        button->click();
        QVERIFY(!button->isShown());
    }

    // By the screen's bottom-right corner the popover opens before the button and within the
    // screen, as tall as its content.
    void popoverKeepsToTheScreen_data()
    {
        QTest::addColumn<Receipts::Info>("info");
        QTest::addColumn<int>("tallest");
        // The limits tell a popover sized to its content from one of a fixed height: one line
        // stays below 60 pixels, eight names below 400.
        QTest::newRow("one line") << info(1, 0, true) << 60;
        QTest::newRow("a group") << info(2, 6, false) << 400;
    }
    void popoverKeepsToTheScreen()
    {
        QFETCH(Receipts::Info, info);
        QFETCH(int, tallest);
        ImageCache images;
        QWidget host;
        const QRect screen = host.screen()->availableGeometry();
        // QRect::right() is the last column inside, so right() + 1 is the edge. On an area 800
        // wide starting at 0, x becomes 740 and the window covers 740 to 799.
        host.setGeometry(screen.right() + 1 - 60, screen.bottom() + 1 - 24, 60, 24);
        auto *button = new ReadReceiptButton(info, &images, &host);
        // The button ends at 40 + 18 = 58 of the window's 60 pixels, so nothing to its right could
        // hold a popover.
        button->setGeometry(40, 4, 18, 16);
        host.show();
        button->click();
        // What is placed: the popover's own size at the window's corner (the offscreen platform
        // puts a frame around every window, pop-ups included).
        const QMargins frame = button->popover()->windowHandle()->frameMargins();
        // geometry() starts inside the frame; going back by the left and top margins gives the
        // point the popover was moved to.
        const QRect popover(button->popover()->geometry().topLeft() - QPoint(frame.left(), frame.top()),
                            button->popover()->size());
        QVERIFY2(screen.contains(popover), qPrintable(QString("%1,%2 %3x%4").arg(popover.x()).arg(popover.y())
                                                          .arg(popover.width()).arg(popover.height())));
        // Strictly less, so the popover does not cover even the first column of the button.
        QVERIFY(popover.right() < button->mapToGlobal(QPoint(0, 0)).x());
        QCOMPARE(popover.height(), button->popover()->sizeHint().height());
        QVERIFY(popover.height() < tallest);
    }

    // Starts at one of three seen and ends with all three, so both the tooltip and the count
    // beside the symbol have to be replaced, the count by nothing.
    void buttonFollowsNewReads()
    {
        ImageCache images;
        ReadReceiptButton button(info(1, 2, false), &images);
        button.setInfo(info(3, 0, false));
        QCOMPARE(button.toolTip(), "Seen by everyone");
        QCOMPARE(button.countText(), "");
    }
};

IVRA_TEST(TestReceipts)
#include "tst_receipts.moc"
