// CallHistory: the state behind the calls section: the user's call history loaded a page at a
// time, the conversations its entries need that the chat store lacks, the filter, and the day
// groups and texts of the rows. It reloads from the first page when the call window's view goes.
#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

#include "service/CallRecords.h"
#include "service/ChatRecords.h"
#include "service/Presence.h"

class CallStore;
class ChatStore;

class CallHistory : public QObject {
    Q_OBJECT

public:
    // Neighbouring entries of one calendar day; `day` is the first entry's time.
    struct Group {
        QDateTime day;
        QList<CallHistoryItem> items;
        friend bool operator==(const Group &, const Group &) = default;
    };

    static constexpr int pageSize = 30;

    CallHistory(CallStore *calls, ChatStore *chat, std::function<void()> showCallWindow, QObject *parent = nullptr);

    const QList<CallHistoryItem> &items() const { return m_items; }
    bool loading() const { return m_loading; }
    bool more() const { return m_more; }
    const std::optional<QString> &error() const { return m_error; }
    bool missedOnly() const { return m_missedOnly; }
    void setMissedOnly(bool missedOnly);
    const QHash<QString, Conversation> &names() const { return m_names; }

    // The entries the filter lets through, and those in day groups.
    QList<CallHistoryItem> shown() const;
    QList<Group> groups() const { return groups(shown()); }
    static QList<Group> groups(const QList<CallHistoryItem> &items);

    // The conversation of an entry: fetched here, else the chat store's.
    std::optional<Conversation> conversationOf(const CallHistoryItem &item) const;
    bool outgoing(const CallHistoryItem &item) const;
    // The other person's presence, for an entry of a direct conversation.
    std::optional<PresenceState> presenceOf(const CallHistoryItem &item) const;
    // The row's second line: outcome or duration.
    static QString detail(const CallHistoryItem &item, bool outgoing);

    // The first page, then the presence of the people of direct conversations, asked once.
    QCoro::Task<> start();
    // One page: the first when `reset`, else the one before the last entry loaded. Never throws.
    QCoro::Task<> load(bool reset);
    // Brings the call window forward and starts a call of the entry's kind in its conversation.
    void callBack(const CallHistoryItem &item);

    CallStore *calls() const;
    ChatStore *chat() const;

Q_SIGNALS:
    void changed();

private:
    void followView();
    static QCoro::Task<> startCall(QPointer<CallStore> calls, QString conversationId, QString title, QString kind);

    QPointer<CallStore> m_calls;
    QPointer<ChatStore> m_chat;
    std::function<void()> m_showCallWindow;

    QList<CallHistoryItem> m_items;
    bool m_loading = true;
    bool m_more = true;
    std::optional<QString> m_error;
    bool m_missedOnly = false;
    QHash<QString, Conversation> m_names;

    // Bumped by every reset load: a reply to a load begun before the newest reset is dropped.
    quint64 m_generation = 0;
    bool m_hadView = false;
};
