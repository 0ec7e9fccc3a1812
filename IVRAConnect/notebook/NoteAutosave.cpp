#include "notebook/NoteAutosave.h"

#include "notebook/NotebookRules.h"
#include "service/APIClient.h"
#include "service/APIError.h"
#include "service/JSONValue.h"
#include "service/PendingWork.h"
#include "viewkit/FailureText.h"

namespace {

constexpr int conflictStatus = 409;

QCoro::Task<Note> patchContent(APIClient *api, QString noteId, qint64 version, NoteContent content)
{
    JSONValue::Array items;
    for (const NoteItem &item : content.items)
        items.append(JSONValue::Object {{QStringLiteral("text"), item.text}, {QStringLiteral("done"), item.done}});
    const JSONValue::Object body {
        {QStringLiteral("version"), version},
        {QStringLiteral("title"), content.title},
        {QStringLiteral("body"), content.body},
        {QStringLiteral("items"), items},
    };
    const QString path = QStringLiteral("/notebook/notes/") + APIClient::segment(noteId);
    co_return co_await api->patch<Note>(path, body);
}

} // namespace

NoteAutosave::NoteAutosave(const Note &note, std::chrono::milliseconds delay, Send send, Timers *timers,
                           QObject *parent)
    : QObject(parent),
      m_ownTimers(timers ? nullptr : std::make_unique<SystemTimers>()),
      m_timers(timers ? timers : m_ownTimers.get()),
      m_delay(delay),
      m_core(std::make_shared<Core>())
{
    m_core->send = std::move(send);
    m_core->content = NoteContent::of(note);
    m_core->savedKey = NotebookRules::toSave(m_core->content);
    m_core->version = note.version;
}

NoteAutosave::~NoteAutosave()
{
    cancelTimer();
    // Whatever route leaves the note, an edit still waiting for its pause goes out.
    if (!m_core->inFlight && !m_core->conflicted && unsaved())
        run(m_core, nullptr);
}

NoteAutosave::Send NoteAutosave::request(APIClient *api, QString noteId)
{
    return [api, noteId](qint64 version, NoteContent content) {
        return patchContent(api, noteId, version, std::move(content));
    };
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

void NoteAutosave::fail(const std::exception &failure, bool conflict)
{
    if (conflict)
        cancelTimer();
    // The text first, so that whoever hears of the state reads the matching text.
    m_problem = failureText(failure);
    Q_EMIT problemChanged();
    setState(conflict ? State::conflict : State::error);
}

QCoro::Task<> NoteAutosave::save()
{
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
        const NoteContent snapshot = NotebookRules::toSave(core->content);
        if (snapshot == core->savedKey) {
            core->inFlight = false;
            if (saver)
                saver->setState(State::saved);
            co_return;
        }
        if (saver)
            saver->setState(State::saving);
        try {
            const Note note = co_await core->send(core->version, snapshot);
            core->version = note.version;
            core->savedKey = snapshot;
            core->onSaved(note);
        } catch (const std::exception &failure) {
            const auto *error = dynamic_cast<const APIError *>(&failure);
            const bool conflict = error && error->status == conflictStatus;
            core->inFlight = false;
            core->conflicted = conflict;
            if (saver)
                saver->fail(failure, conflict);
            co_return;
        }
    }
}
