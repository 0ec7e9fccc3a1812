// WriterAutosave: sends an open document shortly after the user stops editing, one request at a
// time, and keeps the save state the workspace shows. Every change restarts the pause; a save
// carries the version last read and adopts the one that comes back; saving goes on until nothing
// is left unsaved. A 409 reply stops saving for good.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "service/Timers.h"
#include "writer/WriterRecords.h"

class APIClient;

class WriterAutosave : public QObject {
    Q_OBJECT

public:
    // saved: nothing unsaved; pending: changes wait for the pause or the running save; saving: a
    // request is out; error: the last attempt failed (`error` says why); conflict: the server
    // holds a newer version and nothing more is sent.
    enum class Status { saved, pending, saving, error, conflict };
    Q_ENUM(Status)

    // What a save sends: the title as the editor holds it and the blocks.
    struct Snapshot {
        QString title;
        QList<WriterBlock> blocks;
    };
    using SnapshotSource = std::function<Snapshot()>;
    // Sends the save body as it is; gives the server's reply or throws.
    using Send = std::function<QCoro::Task<WriterSaved>(QByteArray body)>;

    // The pause after the last change before the workspace's documents save.
    static constexpr std::chrono::milliseconds workspaceDelay {1200};
    // The largest body sent, in bytes.
    static constexpr qsizetype bodyLimit = 1'000'000;

    // Sends nothing yet. Without `timers` the pause runs on real time.
    WriterAutosave(qint64 version, const QDateTime &savedAt, std::chrono::milliseconds delay, Send send,
                   Timers *timers = nullptr, QObject *parent = nullptr);
    ~WriterAutosave() override;

    // PUT of the body to the document's path as "application/json", decoding the reply.
    static Send sender(APIClient &api, const QString &documentId);

    // Until set, a snapshot is the empty title without blocks.
    void setSnapshot(SnapshotSource snapshot) { m_snapshot = std::move(snapshot); }

    // Reports one change of the document.
    void changed();
    // Saves at once if anything is unsaved, after a save under way has ended. True when nothing
    // was unsaved or this call's save succeeded; false when saving is blocked or the save failed.
    QCoro::Task<bool> saveNow();

    Status status() const { return m_status; }
    const std::optional<QString> &error() const { return m_error; }
    const QDateTime &savedAt() const { return m_savedAt; }
    // The version the next save carries.
    qint64 version() const { return m_version; }

    static QString emptyTitleMessage();
    static QString tooLongMessage();
    static QString notSavedMessage();

Q_SIGNALS:
    // Any of status, error and savedAt changed.
    void stateChanged();
    // The request under way has ended (also when this object goes).
    void saveEnded();

private:
    void schedule();
    void stopTimer();
    void setState(Status status, const std::optional<QString> &error);
    // Sends `body`, which covers the changes counted up to `mark`.
    QCoro::Task<bool> send(QByteArray body, qint64 mark);

    std::unique_ptr<Timers> m_ownTimers;
    Timers *m_timers;
    const std::chrono::milliseconds m_delay;
    Send m_send;
    SnapshotSource m_snapshot = [] { return Snapshot {}; };
    Status m_status = Status::saved;
    std::optional<QString> m_error;
    QDateTime m_savedAt;
    qint64 m_version = 0;
    qint64 m_changes = 0;
    qint64 m_saved = 0;
    bool m_conflicted = false;
    bool m_inFlight = false;
    Timers::Id m_timer = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
