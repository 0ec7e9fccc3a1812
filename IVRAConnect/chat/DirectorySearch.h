// DirectorySearch: the people directory searched a moment after its text last changed, through a
// chat store's client and timers; the reply to an older text is dropped.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QCoroTask>
#include <memory>
#include <optional>

#include "service/ChatRecords.h"
#include "service/Timers.h"

class ChatStore;

class DirectorySearch : public QObject {
    Q_OBJECT

public:
    explicit DirectorySearch(QObject *parent = nullptr);
    ~DirectorySearch() override;

    // Searches `query` ("q" left out when empty) once 200 ms pass without another call; nothing
    // without a store.
    void schedule(ChatStore *store, const QString &query);

Q_SIGNALS:
    // The people found (none on failure) and, on failure, why.
    void finished(const QList<DirectoryPerson> &people, const std::optional<QString> &failure);

private:
    QCoro::Task<> run(quint64 generation, QPointer<ChatStore> store, QString query);

    quint64 m_generation = 0;
    std::shared_ptr<Timers> m_timers;
    Timers::Id m_timer = 0;
};
