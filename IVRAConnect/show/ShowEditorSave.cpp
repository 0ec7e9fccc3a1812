// ShowEditor's saving: the debounce, the one save request at a time, conflicts and reload.
#include <QCoroSignal>
#include <QPointer>

#include "service/APIClient.h"
#include "service/Endpoint.h"
#include "service/PendingWork.h"
#include "service/ShowRequests.h"
#include "show/ShowEditor.h"
#include "show/ShowJSON.h"
#include "show/ShowRules.h"
#include "viewkit/Format.h"

// Calling this again while a timer is pending replaces that timer, so the delay counts from the
// latest call and a burst of edits ends in a single save.
void ShowEditor::schedule()
{
    stop();
    const QPointer<ShowEditor> self(this);
    // The callback can outlive the editor, hence the guarded pointer. The id is zeroed before
    // saving because the timer has fired and stop(), which send() calls, must not cancel a spent
    // id.
    m_timer = m_timers.after(m_delay, [self] {
        if (!self)
            return;
        self->m_timer = 0;
        self->saveNow();
    });
}

void ShowEditor::stop()
{
    if (m_timer != 0)
        m_timers.cancel(m_timer);
    m_timer = 0;
}

void ShowEditor::setStatus(Status status, const std::optional<QString> &error)
{
    // The message is compared too, so a second failure with a different text still notifies.
    if (m_status == status && m_error == error)
        return;
    m_status = status;
    m_error = error;
    Q_EMIT statusChanged();
}

void ShowEditor::setKeeping(bool keeping)
{
    if (m_keeping == keeping)
        return;
    m_keeping = keeping;
    Q_EMIT statusChanged();
}

QString ShowEditor::statusText() const
{
    switch (m_status) {
    case Status::saved:
        return QStringLiteral("Saved ") + Format::skeleton(m_savedAt.toLocalTime(), "yMMMdjmm");
    case Status::pending:
        return QStringLiteral("Unsaved changes");
    case Status::saving:
        return QStringLiteral("Saving…");
    case Status::error:
    case Status::conflict:
        break;
    }
    return QStringLiteral("Not saved");
}

QByteArray ShowEditor::saveBody() const
{
    // The title is trimmed for the request alone; the deck keeps it as typed.
    return ShowJSON::bytes(ShowJSON::body(m_revision, m_deck.title.trimmed(), m_deck.theme, m_deck.slides));
}

// Gives true when the deck is stored or has nothing to store, and false when a conflict, a check
// or the request stops it.
QCoro::Task<bool> ShowEditor::saveNow()
{
    // The shared flag lives on in this coroutine's frame, so it can still be read once the editor
    // is gone. Test it before touching a member after the wait.
    const std::shared_ptr<bool> alive = m_alive;
    // One request at a time: wait for the running one, then decide again.
    while (m_inFlight) {
        co_await qCoro(this, &ShowEditor::saveEnded);
        if (!*alive)
            co_return false;
    }
    if (m_conflicted)
        co_return false;
    // Both are change counts: with 7 changes and 7 saved there is nothing to send.
    if (m_changes == m_saved)
        co_return true;
    if (m_deck.title.trimmed().isEmpty()) {
        setStatus(Status::error, ShowRules::emptyTitleMessage());
        co_return false;
    }
    QByteArray body = saveBody();
    // The limit applies to the encoded JSON in bytes, not to characters; a body of exactly the
    // limit still passes.
    if (body.size() > ShowRules::bodyBytes) {
        setStatus(Status::error, ShowRules::tooBigMessage());
        co_return false;
    }
    co_return co_await send(std::move(body), m_changes);
}

// `mark` is the change count that `body` was made from, so edits made during the request stay
// recognisable as unsaved.
QCoro::Task<bool> ShowEditor::send(QByteArray body, qint64 mark)
{
    const QPointer<ShowEditor> self(this);
    const quint64 generation = m_generation;
    m_inFlight = true;
    // This save covers every change counted so far.
    stop();
    setStatus(Status::saving);
    // Quitting waits for the request.
    const PendingWork::Hold pending;
    // If both stay empty, something other than an API error went wrong, and saveFailed() then
    // shows its general message.
    std::optional<ShowSaved> saved;
    std::optional<APIError> error;
    try {
        saved = co_await m_api.upload<ShowSaved>(ShowRequests::savePath(m_meta.id), std::move(body),
                                                 QByteArrayLiteral("application/json"), {}, QByteArrayLiteral("PUT"));
    } catch (const APIError &failure) {
        error = failure;
    } catch (const std::exception &failure) {
        qWarning("saving the presentation failed: %s", failure.what());
    }
    if (!self)
        co_return false;
    // Cleared before saveEnded is emitted, or a waiting saveNow() would find the flag set and wait
    // again.
    m_inFlight = false;
    // A reload meanwhile replaced the deck this save was made from.
    const bool current = generation == m_generation;
    if (current && saved) {
        m_revision = saved->revision;
        m_saved = mark;
        m_savedAt = saved->updatedAt;
        // Say the request left at change 7 and an edit made it 8: 7 becomes the saved count, the
        // status returns to pending and another save is scheduled.
        const bool more = m_changes != mark;
        setStatus(more ? Status::pending : Status::saved, std::nullopt);
        if (more)
            schedule();
    } else if (current) {
        saveFailed(error);
    }
    // Emitted for a stale or failed save as well, since waiters need to wake whatever the outcome.
    Q_EMIT saveEnded();
    co_return current && saved.has_value();
}

void ShowEditor::saveFailed(const std::optional<APIError> &error)
{
    if (!error) {
        setStatus(Status::error, QStringLiteral("Your changes could not be saved."));
    } else if (error->status == 409) {
        // From here saveNow() refuses to send until keepMine() or reload() clears the flag.
        // Stopping the timer drops a save scheduled by edits made during the request.
        m_conflicted = true;
        stop();
        setStatus(Status::conflict, std::nullopt);
    } else if (error->status == 413) {
        setStatus(Status::error, ShowRules::tooBigMessage());
    } else {
        QString text = error->message;
        // The field paths sort as text: "slides.10" before "slides.2".
        if (!error->fieldErrors.isEmpty())
            text += QStringLiteral(": ") + error->fieldErrors.first();
        setStatus(Status::error, text);
    }
}

QCoro::Task<> ShowEditor::keepMine()
{
    const QPointer<ShowEditor> self(this);
    setKeeping(true);
    std::optional<ShowPresentation> newest;
    std::optional<QString> problem;
    try {
        newest = co_await call<ShowPresentation>(m_api, ShowRequests::presentation(m_meta.id));
    } catch (const APIError &failure) {
        problem = failure.message;
    } catch (const std::exception &) {
        problem = QStringLiteral("The newest version could not be loaded.");
    }
    if (!self)
        co_return;
    if (newest) {
        // Only its revision: the save puts the local deck over it.
        m_revision = newest->revision;
        m_conflicted = false;
        // The extra change keeps the two counts apart, so saveNow() does not return early as if
        // nothing needed storing.
        ++m_changes;
        co_await saveNow();
        if (!self)
            co_return;
    } else {
        m_conflicted = true;
        setStatus(Status::conflict, problem);
    }
    setKeeping(false);
}

QCoro::Task<> ShowEditor::reload()
{
    const QPointer<ShowEditor> self(this);
    // Nothing is caught here: a failed load reaches the awaiting caller before a single member has
    // changed.
    const ShowPresentation newest = co_await call<ShowPresentation>(m_api, ShowRequests::presentation(m_meta.id));
    if (!self)
        co_return;
    stop();
    // A save still running now belongs to an old generation, and send() drops its result.
    // Otherwise its mark, say 7, would become the saved count beside a change count of 0.
    ++m_generation;
    m_meta = newest;
    m_deck = Deck {newest.title, newest.theme, newest.slides};
    m_revision = newest.revision;
    m_savedAt = newest.updatedAt;
    m_changes = 0;
    m_saved = 0;
    m_conflicted = false;
    m_current = 0;
    m_selected.reset();
    setUpload(m_uploading, m_uploadTarget, std::nullopt);
    // Set directly rather than through setStatus(), so that statusChanged goes out below, once the
    // members agree with each other.
    m_status = Status::saved;
    m_error.reset();
    Q_EMIT metaChanged();
    Q_EMIT deckChanged();
    Q_EMIT selectionChanged();
    Q_EMIT statusChanged();
}
