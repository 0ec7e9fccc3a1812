/*
 * Keeps a note's edits flowing to the server, one request at a time. An edit passes through
 * setContent() to changed(), which starts the pause; the timer, flush() or the destructor then
 * enters run(). What the loop needs sits in a shared Core, so it can outlive the saver, while
 * timer and visible state belong to the saver alone. inFlight admits a single loop and conflicted,
 * once set, admits none.
 */
#include "notebook/NoteAutosave.h"

#include "notebook/NotebookRules.h"
#include "service/APIError.h"
#include "service/JSONValue.h"
#include "service/PendingWork.h"
#include "viewkit/FailureText.h"

namespace {

constexpr int conflictStatus = 409;

bool isConflict(const std::exception &failure)
{
    const auto *error = dynamic_cast<const APIError *>(&failure);
    return error && error->status == conflictStatus;
}

// The server refused what was sent, so it is known not to be stored. Without a reply, or with a
// server failure, it may be stored all the same.
bool refused(const std::exception &failure)
{
    const auto *error = dynamic_cast<const APIError *>(&failure);
    return error && error->status >= 400 && error->status < 500;
}

} // namespace

NoteAutosave::NoteAutosave(const Note &note, std::chrono::milliseconds delay, Send send, Timers *timers,
                           QObject *parent)
    : NoteAutosave(note, delay, Remote {std::move(send), {}}, timers, parent)
{
}

// m_timers reads m_ownTimers, so m_ownTimers must stay declared before it. savedKey starts as the
// given note's normalised content, so a freshly opened note counts as saved.
NoteAutosave::NoteAutosave(const Note &note, std::chrono::milliseconds delay, Remote remote, Timers *timers,
                           QObject *parent)
    : QObject(parent),
      m_ownTimers(timers ? nullptr : std::make_unique<SystemTimers>()),
      m_timers(timers ? timers : m_ownTimers.get()),
      m_delay(delay),
      m_core(std::make_shared<Core>())
{
    m_core->remote = std::move(remote);
    m_core->content = NoteContent::of(note);
    m_core->savedKey = NotebookRules::toSave(m_core->content);
    m_core->version = note.version;
}

NoteAutosave::~NoteAutosave()
{
    // A loop already in flight needs no help here: it shares the core and picks up the latest
    // content itself.
    cancelTimer();
    // Whatever route leaves the note, an edit still waiting for its pause goes out.
    if (!m_core->inFlight && !m_core->conflicted && unsaved())
        run(m_core, nullptr);
}

void NoteAutosave::setContent(const NoteContent &content)
{
    m_core->content = content;
    Q_EMIT contentChanged();
    changed();
}

bool NoteAutosave::unsaved() const
{
    return NotebookRules::toSave(m_core->content) != m_core->savedKey;
}

void NoteAutosave::changed()
{
    // Content edited back to its saved form leaves a running pause alone. When that fires, run()
    // finds nothing to send and sets the state to saved.
    if (m_core->conflicted || !unsaved())
        return;
    if (m_state != State::saving)
        setState(State::dirty);
    cancelTimer();
    const QPointer<NoteAutosave> self(this);
    m_timer = m_timers->after(m_delay, [self] {
        if (!self)
            return;
        self->m_timer = 0;
        self->save();
    });
}

void NoteAutosave::cancelTimer()
{
    if (m_timer != 0)
        m_timers->cancel(m_timer);
    m_timer = 0;
}

QCoro::Task<> NoteAutosave::flush()
{
    cancelTimer();
    return save();
}

void NoteAutosave::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

void NoteAutosave::fail(const QString &problem, bool conflict)
{
    if (conflict)
        cancelTimer();
    // The text first, so that whoever hears of the state reads the matching text.
    m_problem = problem;
    Q_EMIT problemChanged();
    setState(conflict ? State::conflict : State::error);
}

QCoro::Task<> NoteAutosave::save()
{
    // An already finished task, so a caller can await it either way. It does not wait for the loop
    // that is running.
    if (m_core->inFlight || m_core->conflicted)
        return []() -> QCoro::Task<> { co_return; }();
    return run(m_core, this);
}

QCoro::Task<> NoteAutosave::run(std::shared_ptr<Core> core, QPointer<NoteAutosave> saver)
{
    if (core->inFlight || core->conflicted)
        co_return;
    core->inFlight = true;
    // Quitting waits for this loop.
    const PendingWork::Hold pending;
    for (;;) {
        // Taken afresh on each round, so edits made during the previous request are compared and
        // sent now.
        const NoteContent snapshot = NotebookRules::toSave(core->content);
        if (snapshot == core->savedKey) {
            core->inFlight = false;
            if (saver)
                saver->setState(State::saved);
            co_return;
        }
        if (saver)
            saver->setState(State::saving);
        std::optional<QString> problem;
        bool conflict = false;
        try {
            const Note note = co_await core->remote.send(core->version, snapshot);
            core->version = note.version;
            core->savedKey = snapshot;
            core->unanswered.reset();
            core->onSaved(note);
            // Success does not end the loop; the next round does, once content and savedKey agree.
            continue;
        } catch (const std::exception &failure) {
            conflict = isConflict(failure);
            // Only an answer in the 400 range proves the text was not stored. Anything else is
            // remembered for heldOurs() to recognise later.
            if (!refused(failure))
                core->unanswered = snapshot;
            problem = failureText(failure);
        }
        // Done after the handler because C++ forbids co_await inside a catch block.
        if (conflict && co_await heldOurs(core, snapshot))
            continue;
        // Released before fail() emits its signals, so a listener that calls save() is not turned
        // away by this finished loop.
        core->inFlight = false;
        core->conflicted = conflict;
        if (saver)
            saver->fail(*problem, conflict);
        co_return;
    }
}

QCoro::Task<bool> NoteAutosave::heldOurs(std::shared_ptr<Core> core, NoteContent sent)
{
    if (!core->remote.read)
        co_return false;
    std::optional<Note> note;
    try {
        note = co_await core->remote.read();
    } catch (const std::exception &failure) {
        qWarning("could not read the note back after a conflict: %s", failure.what());
        co_return false;
    }
    const NoteContent held = NotebookRules::toSave(NoteContent::of(*note));
    // Say "A" was sent at version 5 and the reply was lost, then "AB" sent at version 5 gets a
    // 409. The note read back is "A" at version 6, which matches `unanswered`, so version 6 is
    // adopted and the loop sends "AB" on top of it. A text matching neither is someone else's
    // edit.
    if (held != sent && (!core->unanswered || held != *core->unanswered))
        co_return false;
    // Our own save, stored while its reply was lost: the server holds our text at this version.
    core->version = note->version;
    core->savedKey = held;
    core->unanswered.reset();
    core->onSaved(*note);
    co_return true;
}
