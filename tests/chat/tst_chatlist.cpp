#include <QAbstractItemModelTester>
#include <QAction>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

#include "ChatFixture.h"
#include "FakeNavigation.h"
#include "chat/ChatList.h"
#include "chat/ChatListModel.h"
#include "support/TestMain.h"
#include "support/Wait.h"
#include "viewkit/ErrorText.h"
#include "viewkit/SearchField.h"

using namespace std::chrono_literals;

namespace {

Conversation named(const QString &id, ConversationKind kind, const QString &name, qint64 unread = 0)
{
    Conversation c = chatConversation(id, kind, unread);
    c.name = name;
    return c;
}

// Grace (direct), the group "Launch plan", the channel "general", the group "Design Review".
QList<Conversation> fourConversations()
{
    Conversation grace = named(QStringLiteral("c1"), ConversationKind::direct, QStringLiteral("Grace Hopper"), 2);
    grace.otherUserId = QStringLiteral("user-grace");
    grace.lastMessagePreview = QStringLiteral("See you at ten");
    return {grace, named(QStringLiteral("c2"), ConversationKind::group, QStringLiteral("Launch plan")),
            named(QStringLiteral("c3"), ConversationKind::channel, QStringLiteral("general")),
            named(QStringLiteral("c4"), ConversationKind::group, QStringLiteral("Design Review"))};
}

// The rows as short texts: a conversation's id, "hit <id>" for a message, the text of a line.
QStringList rows(const ChatListModel *model)
{
    QStringList out;
    for (int row = 0; row < model->rowCount(); ++row) {
        switch (model->kind(row)) {
        case ChatListModel::Kind::conversation: out << model->tag(row); break;
        case ChatListModel::Kind::message: out << QStringLiteral("hit ") + model->message(row)->id; break;
        case ChatListModel::Kind::messagesHeader: out << QStringLiteral("[Messages]"); break;
        case ChatListModel::Kind::searching: out << QStringLiteral("(searching)"); break;
        case ChatListModel::Kind::searchError: out << QStringLiteral("error: ") + model->text(row); break;
        default: out << model->text(row); break;
        }
    }
    return out;
}

QByteArray hits(const QList<Message> &messages)
{
    return JSON::serialize(JSON::write(messages));
}

Message hit(const QString &id, const QString &conversationId)
{
    return chatMessage(id, 1, QStringLiteral("user-grace"), conversationId);
}

// A started store with the four conversations, a navigation over it and the list.
struct Listed {
    ChatHarness harness;
    FakeNavigation navigation;
    std::unique_ptr<ChatList> list;

    explicit Listed(QList<Conversation> conversations = fourConversations(), SessionStore *session = nullptr)
        : navigation(nullptr, session)
    {
        harness.startWith(conversations);
        navigation.setChat(harness.store.get());
        list = std::make_unique<ChatList>(&navigation);
        list->resize(320, 600);
    }
    QStringList searches() const
    {
        QStringList found;
        for (const QString &request : harness.sentRequests())
            if (request.startsWith(QStringLiteral("GET /messaging/search")))
                found << QUrlQuery(request.section(QLatin1Char('?'), 1)).queryItemValue(QStringLiteral("q"));
        return found;
    }
    QModelIndex indexOf(const QString &tag) const { return list->model()->index(list->model()->row(tag)); }
};

} // namespace

class TestChatList : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rowsForTheFilter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("expected");
        const QStringList searching {QStringLiteral("[Messages]"), QStringLiteral("(searching)")};
        QTest::newRow("empty") << "" << QStringList {"c1", "c2", "c3", "c4"};
        QTest::newRow("only spaces") << "  \t " << QStringList {"c1", "c2", "c3", "c4"};
        QTest::newRow("one letter: names only") << "g" << QStringList {"c1", "c3", "c4"};
        QTest::newRow("two letters search") << "la" << QStringList {"c2"} + searching;
        QTest::newRow("case ignored") << "LAUNCH" << QStringList {"c2"} + searching;
        QTest::newRow("spaces around") << "  gr\t" << QStringList {"c1"} + searching;
        QTest::newRow("space inside counts") << "h p" << QStringList {"c2"} + searching;
        QTest::newRow("channel prefix is not the name")
            << "#general" << QStringList {"No chats match “#general”."} + searching;
        QTest::newRow("no match, filter as typed") << " zz " << QStringList {"No chats match “ zz ”."} + searching;
        QTest::newRow("one letter, no match") << "q" << QStringList {"No chats match “q”."};
        QTest::newRow("one character of two code units") << "😀" << QStringList {"No chats match “😀”."};
    }

    void rowsForTheFilter()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, expected);
        Listed listed;
        QAbstractItemModelTester tester(listed.list->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        listed.list->setFilter(filter);
        QCOMPARE(rows(listed.list->model()), expected);
        QCOMPARE(listed.list->content(), ChatList::Content::list);
    }

    void rowsFollowTheStoreAndKeepTheSelection()
    {
        Listed listed;
        QAbstractItemModelTester tester(listed.list->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        listed.navigation.setConversationId(QStringLiteral("c3"));
        QSignalSpy resets(listed.list->model(), &QAbstractItemModel::modelReset);
        // New activity moves a conversation up: the same rows in another order.
        Conversation design = fourConversations().at(3);
        design.lastMessagePreview = QStringLiteral("Moved up");
        listed.harness.store->upsert(design);
        QCOMPARE(rows(listed.list->model()), (QStringList {"c4", "c1", "c2", "c3"}));
        QCOMPARE(resets.count(), 0);
        QCOMPARE(listed.list->listView()->selectionModel()->selectedIndexes(),
                 QModelIndexList {listed.indexOf(QStringLiteral("c3"))});
        QCOMPARE(listed.indexOf(QStringLiteral("c4")).data(Qt::AccessibleTextRole).toString(),
                 QStringLiteral("Design Review, Moved up"));

        // A new conversation is listed where the store puts it.
        listed.harness.store->upsert(named(QStringLiteral("c5"), ConversationKind::group, QStringLiteral("Offsite")));
        QCOMPARE(rows(listed.list->model()), (QStringList {"c5", "c4", "c1", "c2", "c3"}));
        QVERIFY(listed.list->listView()->selectionModel()->isSelected(listed.indexOf(QStringLiteral("c3"))));
        QVERIFY(listed.navigation.went->isEmpty());
    }

    void directRowsCarryPresence()
    {
        Listed listed;
        listed.harness.store->statusChanged({QStringLiteral("user-grace"), PresenceState::away});
        const QModelIndex grace = listed.indexOf(QStringLiteral("c1"));
        QCOMPARE(listed.list->model()->status(grace.row()), PresenceState::away);
        QCOMPARE(grace.data(Qt::AccessibleTextRole).toString(), QStringLiteral("Grace Hopper, away, 2 unread, See you at ten"));
        const QModelIndex group = listed.indexOf(QStringLiteral("c2"));
        QCOMPARE(listed.list->model()->status(group.row()), std::nullopt);
        QCOMPARE(listed.indexOf(QStringLiteral("c3")).data(Qt::AccessibleTextRole).toString(), QStringLiteral("#general"));
    }

    void searchWaitsForAPauseAndTwoCharacters()
    {
        Listed listed;
        listed.harness.on(QStringLiteral("GET /messaging/search"), hits({}));
        for (const char *typed : {"p", "pl", "pla", "plan"}) {
            listed.list->setFilter(QString::fromUtf8(typed));
            listed.harness.timers->advance(200ms);
        }
        QVERIFY(listed.searches().isEmpty());
        listed.harness.timers->advance(100ms);
        QTRY_COMPARE(listed.searches(), QStringList {"plan"});
        QTRY_COMPARE(rows(listed.list->model()), (QStringList {"c2", "[Messages]", "No messages match “plan”."}));

        // Trimmed of spaces and tabs, case kept; one character sends nothing.
        listed.list->setFilter(QStringLiteral(" \tPlan "));
        listed.harness.timers->advance(300ms);
        QTRY_COMPARE(listed.searches(), (QStringList {"plan", "Plan"}));
        listed.list->setFilter(QStringLiteral(" P "));
        listed.harness.timers->advance(1s);
        QTest::qWait(10);
        QCOMPARE(listed.searches(), (QStringList {"plan", "Plan"}));
        QCOMPARE(listed.list->results(), std::nullopt);
    }

    void searchResultsNameTheirConversations()
    {
        Listed listed;
        listed.harness.on(QStringLiteral("GET /messaging/search"),
                          hits({hit(QStringLiteral("m1"), QStringLiteral("c3")), hit(QStringLiteral("m2"), QStringLiteral("gone")),
                                hit(QStringLiteral("m3"), QStringLiteral("c2"))}));
        listed.list->setFilter(QStringLiteral("zz"));
        listed.harness.timers->advance(300ms);
        QTRY_COMPARE(rows(listed.list->model()),
                     (QStringList {"No chats match “zz”.", "[Messages]", "hit m1", "hit m2", "hit m3"}));
        ChatListModel *model = listed.list->model();
        QCOMPARE(model->resultName(model->row(QStringLiteral("message:m1"))), QStringLiteral("#general"));
        QCOMPARE(model->resultName(model->row(QStringLiteral("message:m2"))), QStringLiteral("Conversation"));
        QCOMPARE(model->resultName(model->row(QStringLiteral("message:m3"))), QStringLiteral("Launch plan"));
    }

    void anOvertakenSearchWritesNothing_data()
    {
        QTest::addColumn<bool>("firstFails");
        QTest::newRow("first succeeds") << false;
        QTest::newRow("first fails") << true;
    }

    void anOvertakenSearchWritesNothing()
    {
        QFETCH(bool, firstFails);
        Listed listed;
        listed.harness.on(QStringLiteral("GET /messaging/search"), [firstFails](const HTTPRequest &request) {
            const QString q = QUrlQuery(request.url).queryItemValue(QStringLiteral("q"));
            if (q == QLatin1String("ab") && firstFails)
                return FakeTransport::reply(500, R"({"error":{"code":"NOPE","message":"Refused."}})");
            return FakeTransport::data(hits({hit(QStringLiteral("for-") + q, QStringLiteral("c2"))}));
        });
        listed.harness.transport->hold = [](const HTTPRequest &) { return true; };

        listed.list->setFilter(QStringLiteral("ab"));
        listed.harness.timers->advance(300ms);
        QTRY_COMPARE(listed.harness.transport->held(), 1);
        // Changed during the request, then during the wait.
        listed.list->setFilter(QStringLiteral("abc"));
        listed.harness.transport->release();
        QTest::qWait(20);
        QCOMPARE(listed.list->results(), std::nullopt);
        QCOMPARE(listed.list->searchError(), std::nullopt);
        QCOMPARE(rows(listed.list->model()), (QStringList {"No chats match “abc”.", "[Messages]", "(searching)"}));

        listed.harness.timers->advance(200ms);
        listed.list->setFilter(QStringLiteral("abcd"));
        listed.harness.timers->advance(300ms);
        QTRY_COMPARE(listed.harness.transport->held(), 1);
        listed.harness.transport->release();
        QTRY_VERIFY(listed.list->results().has_value());
        QCOMPARE(listed.searches(), (QStringList {"ab", "abcd"}));
        QCOMPARE(rows(listed.list->model()), (QStringList {"No chats match “abcd”.", "[Messages]", "hit for-abcd"}));
    }

    void aFailedSearchShowsItsErrorAndTheNoMatchLine()
    {
        Listed listed;
        listed.harness.fail(QStringLiteral("GET /messaging/search"), 500);
        listed.list->setFilter(QStringLiteral("Launch"));
        listed.harness.timers->advance(300ms);
        QTRY_COMPARE(rows(listed.list->model()),
                     (QStringList {"c2", "[Messages]", "error: Refused by the server.", "No messages match “Launch”."}));
        QCOMPARE(listed.list->searchError(), QStringLiteral("Refused by the server."));
        // Nothing is tried again until the filter changes.
        listed.harness.timers->advance(5s);
        QTest::qWait(10);
        QCOMPARE(listed.searches().size(), 1);
    }

    void selectingARowOpensItsConversationOnTheNextTurn()
    {
        Listed listed;
        listed.list->show();
        QVERIFY(QTest::qWaitForWindowExposed(listed.list.get()));
        QListView *view = listed.list->listView();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(listed.indexOf(QStringLiteral("c2"))).center());
        QVERIFY(listed.navigation.went->isEmpty());
        QTRY_COMPARE(listed.navigation.wentTo(), QStringList {"c2"});
        QCOMPARE(view->selectionModel()->selectedIndexes(), QModelIndexList {listed.indexOf(QStringLiteral("c2"))});

        // Opened from elsewhere (a notification, a link): the highlight follows without a request.
        listed.navigation.setConversationId(QStringLiteral("c4"));
        QCOMPARE(view->selectionModel()->selectedIndexes(), QModelIndexList {listed.indexOf(QStringLiteral("c4"))});
        listed.navigation.setConversationId(std::nullopt);
        QVERIFY(!view->selectionModel()->hasSelection());
        QTest::qWait(10);
        QCOMPARE(listed.navigation.wentTo(), QStringList {"c2"});

        // The lines between rows are not selectable.
        listed.list->setFilter(QStringLiteral("zz"));
        QVERIFY(!(listed.list->model()->flags(listed.list->model()->index(0)) & Qt::ItemIsSelectable));
    }

    void aMessageHitOpensItsConversation()
    {
        Listed listed;
        listed.navigation.setConversationId(QStringLiteral("c1"));
        listed.harness.on(QStringLiteral("GET /messaging/search"), hits({hit(QStringLiteral("m7"), QStringLiteral("c3"))}));
        listed.list->setFilter(QStringLiteral("zz"));
        listed.harness.timers->advance(300ms);
        QTRY_VERIFY(listed.list->results().has_value());
        QItemSelectionModel *selection = listed.list->listView()->selectionModel();
        selection->select(listed.indexOf(QStringLiteral("message:m7")), QItemSelectionModel::ClearAndSelect);
        QTRY_COMPARE(listed.navigation.wentTo(), QStringList {"c3"});
        QCOMPARE(listed.navigation.conversationId(), QStringLiteral("c3"));

        // A hit of the conversation already open goes nowhere new; the highlight returns to
        // its conversation's row.
        listed.list->setFilter(QStringLiteral("general"));
        listed.harness.timers->advance(300ms);
        QTRY_VERIFY(listed.list->results().has_value());
        selection->select(listed.indexOf(QStringLiteral("message:m7")), QItemSelectionModel::ClearAndSelect);
        QTRY_COMPARE(listed.navigation.went->size(), 2);
        QCOMPARE(selection->selectedIndexes(), QModelIndexList {listed.indexOf(QStringLiteral("c3"))});
    }

    void headerCommands_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("staff");
        QTest::newRow("staff") << "staff" << true;
        QTest::newRow("member") << "member" << false;
        QTest::newRow("kind is exact") << "Staff" << false;
    }

    void headerCommands()
    {
        QFETCH(QString, kind);
        QFETCH(bool, staff);
        SessionInOrganization session(kind);
        Listed listed(fourConversations(), session.store());
        ChatList *list = listed.list.get();
        QCOMPARE(list->isStaff(), staff);
        QCOMPARE(list->browseButton()->isVisibleTo(list), staff);
        QCOMPARE(list->newChannelAction()->isVisible(), staff);
        QCOMPARE(list->browseButton()->property("symbol").toString(), QStringLiteral("number"));
        QCOMPARE(list->browseButton()->accessibleName(), QStringLiteral("Browse channels"));

        QToolButton *newChat = list->newChatButton();
        QCOMPARE(newChat->property("symbol").toString(), QStringLiteral("square.and.pencil"));
        QCOMPARE(newChat->toolTip(), QStringLiteral("New chat (Ctrl+N)"));
        QCOMPARE(newChat->accessibleName(), QStringLiteral("New chat"));
        QCOMPARE(list->filterField()->placeholderText(), QStringLiteral("Filter chats and search messages"));
        QCOMPARE(list->filterField()->accessibleName(), QStringLiteral("Filter chats"));

        using Mode = ChatNavigation::NewChatMode;
        newChat->click();
        newChat->menu()->actions().at(0)->trigger();
        QCOMPARE(newChat->menu()->actions().at(0)->text(), QStringLiteral("New chat or group"));
        list->newChannelAction()->trigger();
        list->browseButton()->click();
        QCOMPARE(listed.navigation.newChats,
                 (QList<std::optional<Mode>> {Mode::chat, Mode::chat, Mode::channel, Mode::browse}));
    }

    void contentStates()
    {
        ChatHarness harness;
        harness.fail(QStringLiteral("GET /messaging/conversations"), 500);
        FakeNavigation navigation(harness.store.get());
        ChatList list(&navigation);
        QCOMPARE(list.content(), ChatList::Content::loading);
        harness.store->start();
        QTRY_COMPARE(list.content(), ChatList::Content::error);
        QCOMPARE(list.errorText()->text(), QStringLiteral("Refused by the server."));

        harness.on(QStringLiteral("GET /messaging/conversations"), QByteArray("[]"));
        list.findChild<QPushButton *>(QStringLiteral("tryAgain"))->click();
        QTRY_COMPARE(list.content(), ChatList::Content::empty);
        // No hits while there is nothing to list, whatever is typed.
        list.setFilter(QStringLiteral("plan"));
        QCOMPARE(list.content(), ChatList::Content::empty);

        harness.on(QStringLiteral("GET /messaging/conversations"), JSON::serialize(JSON::write(fourConversations())));
        awaitTaskOf(harness.store->refreshConversations());
        QCOMPARE(list.content(), ChatList::Content::list);
        // A later failure leaves the list.
        harness.fail(QStringLiteral("GET /messaging/conversations"), 500);
        awaitTaskOf(harness.store->refreshConversations());
        QCOMPARE(list.content(), ChatList::Content::list);
    }

private:
    static void awaitTaskOf(QCoro::Task<> task) { TestSupport::awaitTask(std::move(task)); }
};

IVRA_TEST(TestChatList)
#include "tst_chatlist.moc"
