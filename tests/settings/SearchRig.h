// A search model over a chat store harness: the directory and message search answered from
// lists a test sets, a navigation that records what was opened, and records to search for.
#pragma once

#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>
#include <chrono>
#include <functional>

#include "chat/ChatFixture.h"
#include "service/APIError.h"
#include "settings/SearchModel.h"

class RecordingNavigation final : public SearchNavigation {
public:
    using SearchNavigation::SearchNavigation;

    void go(const QString &conversationId) override { went << conversationId; }
    QCoro::Task<> openDirect(QString userId) override
    {
        direct << userId;
        if (failure)
            failure();
        co_return;
    }

    QStringList went;
    QStringList direct;
    // Throws the failure of opening a direct conversation.
    std::function<void()> failure;
};

inline DirectoryPerson searchPerson(const QString &id, const QString &name, const QString &kind = QStringLiteral("staff"))
{
    return DirectoryPerson {id, name, kind};
}

inline Conversation searchConversation(const QString &id, const QString &name,
                                       ConversationKind kind = ConversationKind::group, qint64 unread = 0)
{
    Conversation conversation = chatConversation(id, kind, unread);
    conversation.name = name;
    return conversation;
}

struct SearchRig {
    using ms = std::chrono::milliseconds;

    explicit SearchRig(const QList<Conversation> &conversations = {})
    {
        chat.on(QStringLiteral("GET /messaging/directory"), [this](const HTTPRequest &request) {
            return FakeTransport::data(JSON::serialize(JSON::write(people(queryOf(request)))));
        });
        chat.on(QStringLiteral("GET /messaging/search"), [this](const HTTPRequest &request) {
            return FakeTransport::data(JSON::serialize(JSON::write(messages(queryOf(request)))));
        });
        chat.startWith(conversations);
        search.attach(chat.store.get(), &navigation);
    }

    static QString queryOf(const HTTPRequest &request) { return QUrlQuery(request.url).queryItemValue("q"); }

    // The directory and message searches sent, as "directory:<q>" and "search:<q>".
    QStringList searches() const
    {
        QStringList sent;
        for (const HTTPRequest &request : chat.transport->requests) {
            const QString path = request.url.path();
            if (path.endsWith(QLatin1String("/messaging/directory")))
                sent << QStringLiteral("directory:") + QUrlQuery(request.url).query(QUrl::FullyDecoded);
            else if (path.endsWith(QLatin1String("/messaging/search")))
                sent << QStringLiteral("search:") + QUrlQuery(request.url).query(QUrl::FullyDecoded);
        }
        return sent;
    }

    // Types the text, lets the pause pass and waits for the replies.
    void find(const QString &text)
    {
        search.setQuery(text);
        chat.timers->advance(SearchModel::delay);
        QTRY_VERIFY(!search.loading());
    }

    ChatHarness chat;
    RecordingNavigation navigation;
    SearchModel search;
    // What the server finds for a search text.
    std::function<QList<DirectoryPerson>(const QString &)> people = [](const QString &) {
        return QList<DirectoryPerson>();
    };
    std::function<QList<Message>(const QString &)> messages = [](const QString &) { return QList<Message>(); };
};
