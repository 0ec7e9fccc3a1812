// DirectorySearch: the people directory searched through a chat store a moment after its text
// last changed, with the message search beside it where asked; a newer text or a cancel drops
// the reply of an older one. One serves each sheet or panel that searches people.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QCoroTask>
#include <chrono>
#include <memory>
#include <optional>

#include "service/ChatRecords.h"
#include "service/Timers.h"

class ChatStore;

class DirectorySearch : public QObject {
    Q_OBJECT

public:
    // Where the last search ended: no reply yet, answered, or failed.
    enum class State { waiting, answered, failed };

    explicit DirectorySearch(std::chrono::milliseconds delay = std::chrono::milliseconds(200),
                             QObject *parent = nullptr);
    ~DirectorySearch() override;

    // Searches the messages too, at the same time, for a text of at least `minimum` characters
    // as the user sees them; a shorter text finds no messages.
    void alsoMessages(int minimum);

    // Searches `query` through the store's directory once the delay passes without another call;
    // nothing without a store.
    void schedule(ChatStore *store, const QString &query);
    // Drops the search waiting or under way; the last results stay.
    void cancel();

    State state() const { return m_state; }
    // The last reply's people and messages; none after a failure.
    const QList<DirectoryPerson> &people() const { return m_people; }
    const QList<Message> &messages() const { return m_messages; }
    // Why the last search failed.
    const std::optional<QString> &failure() const { return m_failure; }

Q_SIGNALS:
    // A search answered or failed.
    void finished();
    // The store went away before the search could be sent; nothing was asked.
    void abandoned();

private:
    QCoro::Task<> run(quint64 generation, QPointer<ChatStore> store, QString query);
    void cancelWait();

    const std::chrono::milliseconds m_delay;
    std::optional<int> m_messagesMinimum;
    quint64 m_generation = 0;
    std::shared_ptr<Timers> m_timers;
    Timers::Id m_timer = 0;

    State m_state = State::waiting;
    QList<DirectoryPerson> m_people;
    QList<Message> m_messages;
    std::optional<QString> m_failure;
};
