/*
 * Turns a stream of edits into spaced, strictly sequential uploads. changed() counts the edit and
 * restarts the timer; when it fires, saveNow() takes a snapshot, builds the body and hands it to
 * send() with the count it covers. Comparing m_changes with m_saved tells whether anything is
 * unsaved. While m_inFlight is set, further saveNow() calls wait for saveEnded and then check
 * again. The coroutines can outlive the object, so after a wait they check that it still exists
 * before touching a member.
 */
#include "writer/WriterAutosave.h"

#include <QCoroSignal>
#include <QPointer>

#include "service/APIClient.h"
#include "service/APIError.h"
#include "service/PendingWork.h"
#include "service/WriterRequests.h"
#include "writer/WriterSaveBody.h"

// m_ownTimers is declared before m_timers, so the fallback already exists when its pointer is
// taken.
WriterAutosave::WriterAutosave(qint64 version, const QDateTime &savedAt, std::chrono::milliseconds delay, Send send,
                               Timers *timers, QObject *parent)
    : QObject(parent),
      m_ownTimers(timers ? nullptr : std::make_unique<SystemTimers>()),
      m_timers(timers ? timers : m_ownTimers.get()),
      m_delay(delay),
      m_send(std::move(send)),
      m_savedAt(savedAt),
      m_version(version)
{
}

WriterAutosave::~WriterAutosave()
{
    // The flag must be cleared before the signal: QPointer is reset only in QObject's own
    // destructor, so a saveNow() woken here can still see a non-null self.
    stopTimer();
    *m_alive = false;
    // Lets a saveNow() waiting for the running request end.
    Q_EMIT saveEnded();
}

WriterAutosave::Send WriterAutosave::sender(APIClient &api, const QString &documentId)
{
    // The lambda holds the client by reference, so the client must outlive every saver that uses
    // it; the path is worked out once and kept.
    return [&api, path = WriterRequests::savePath(documentId)](QByteArray body) {
        return api.upload<WriterSaved>(path, std::move(body), QByteArrayLiteral("application/json"), {},
                                       QByteArrayLiteral("PUT"));
    };
}

QString WriterAutosave::emptyTitleMessage()
{
    return QStringLiteral("Add a title to save your changes.");
}

QString WriterAutosave::tooLongMessage()
{
    return QStringLiteral("This document is too long to save. Move part of it into a new document, then save again.");
}

QString WriterAutosave::notSavedMessage()
{
    return QStringLiteral("Your changes could not be saved.");
}

void WriterAutosave::changed()
{
    ++m_changes;
    // After a conflict the edit is still counted, but the status stays at conflict, and schedule()
    // therefore starts no timer.
    if (!m_conflicted)
        setState(Status::pending, m_error);
    schedule();
}

void WriterAutosave::schedule()
{
    stopTimer();
    // After a conflict, or with nothing waiting, no pause starts.
    if (m_status != Status::pending)
        return;
    const QPointer<WriterAutosave> self(this);
    m_timer = m_timers->after(m_delay, [self] {
        if (!self)
            return;
        // The timer has fired, so its id is forgotten before saving; stopTimer() would otherwise
        // cancel an id that is no longer running. The returned task is dropped, as the coroutine
        // starts at once and runs on without it.
        self->m_timer = 0;
        self->saveNow();
    });
}

void WriterAutosave::stopTimer()
{
    if (m_timer != 0)
        m_timers->cancel(m_timer);
    m_timer = 0;
}

void WriterAutosave::setState(Status status, const std::optional<QString> &error)
{
    // Repeating the same state emits nothing, so a burst of edits while pending gives one signal.
    if (m_status == status && m_error == error)
        return;
    m_status = status;
    m_error = error;
    Q_EMIT stateChanged();
}

QCoro::Task<bool> WriterAutosave::saveNow()
{
    const QPointer<WriterAutosave> self(this);
    const std::shared_ptr<bool> alive = m_alive;
    // One request at a time: wait for the running one, then look again.
    while (m_inFlight) {
        // Several callers may wait here, and the first to wake may start its own request, hence
        // the loop instead of a single wait.
        co_await qCoro(this, &WriterAutosave::saveEnded);
        if (!*alive || !self)
            co_return false;
    }
    if (m_conflicted)
        co_return false;
    if (m_changes == m_saved)
        co_return true;
    const Snapshot snapshot = m_snapshot();
    const QString title = snapshot.title.trimmed();
    if (title.isEmpty()) {
        setState(Status::error, emptyTitleMessage());
        co_return false;
    }
    QByteArray body = WriterJSON::saveBody(m_version, title, snapshot.blocks);
    // A body of exactly 1,000,000 bytes is still sent.
    if (body.size() > bodyLimit) {
        setState(Status::error, tooLongMessage());
        co_return false;
    }
    // Nothing suspends between taking the snapshot and reading m_changes, so the count matches the
    // body. send() sets m_inFlight before it first suspends, which keeps a second request out.
    QCoro::Task<bool> save = send(std::move(body), m_changes);
    co_return co_await save;
}

QCoro::Task<bool> WriterAutosave::send(QByteArray body, qint64 mark)
{
    const QPointer<WriterAutosave> self(this);
    m_inFlight = true;
    setState(Status::saving, m_error);
    // Quitting waits for the request.
    const PendingWork::Hold pending;
    std::optional<WriterSaved> saved;
    std::optional<APIError> failure;
    try {
        QCoro::Task<WriterSaved> request = m_send(std::move(body));
        saved = co_await request;
    } catch (const APIError &error) {
        failure = error;
    } catch (const std::exception &error) {
        // Leaves both saved and failure empty, which ends in the general message below.
        qWarning("saving the document failed: %s", error.what());
    }
    // The object may have gone during the request; then no member may be touched.
    if (!self)
        co_return false;
    m_inFlight = false;
    if (saved) {
        m_version = saved->version;
        m_saved = mark;
        m_savedAt = saved->updatedAt;
        // If the body covered change 3 and the count is now 5, m_saved becomes 3 and the status
        // goes to pending. That must be set before schedule(), which returns early for any other
        // status.
        const bool more = m_changes != mark;
        // Announced even when the status stays: savedAt moved.
        m_status = more ? Status::pending : Status::saved;
        m_error.reset();
        Q_EMIT stateChanged();
        if (more)
            schedule();
    } else if (failure && failure->status == 409) {
        m_conflicted = true;
        stopTimer();
        setState(Status::conflict, m_error);
    } else if (failure && failure->status == 413) {
        setState(Status::error, tooLongMessage());
    } else {
        // No retry is started here; the next change, a direct saveNow() or a pause already begun
        // during the request tries again.
        setState(Status::error, failure ? failure->message : notSavedMessage());
    }
    // Comes last, so that a waiting saveNow() sees the new version, counts and conflict flag.
    Q_EMIT saveEnded();
    co_return saved.has_value();
}
