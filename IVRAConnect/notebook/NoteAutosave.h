// NoteAutosave: saves one open note while it is edited. Each change of the content that alters
// what would be saved restarts a pause; after it the content goes out, normalised, with the
// version last received. The loop sends again until the server holds what the editor shows, so
// edits made while a request is under way follow it, even when the saver is dropped meanwhile; a
// saver dropped with unsaved content saves it. A 409 ends saving for good (`conflict`), unless the
// note read back holds what this saver sent: then the 409 answered a save of ours whose reply was
// lost, and saving goes on from the version read.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "notebook/NoteRecords.h"
#include "service/Timers.h"

class NoteAutosave : public QObject {
    Q_OBJECT

public:
    enum class State { saved, dirty, saving, conflict, error };
    Q_ENUM(State)

    // Sends the content with the version it starts from; gives the note as saved, or throws.
    using Send = std::function<QCoro::Task<Note>(qint64 version, NoteContent content)>;
    // Reads the note as the server holds it now, or throws.
    using Read = std::function<QCoro::Task<Note>()>;
    struct Remote {
        Send send;
        Read read;  // none: every 409 is a conflict
    };
    using Saved = std::function<void(const Note &)>;

    // The pause after the last change before the notebook saves.
    static constexpr std::chrono::milliseconds notebookDelay {1200};

    // Sends nothing yet. Without `timers` the pause runs on real time.
    NoteAutosave(const Note &note, std::chrono::milliseconds delay, Remote remote, Timers *timers = nullptr,
                 QObject *parent = nullptr);
    NoteAutosave(const Note &note, std::chrono::milliseconds delay, Send send, Timers *timers = nullptr,
                 QObject *parent = nullptr);
    ~NoteAutosave() override;

    const NoteContent &content() const { return m_core->content; }
    void setContent(const NoteContent &content);
    State state() const { return m_state; }
    // The text of the latest failed save; kept through later successes.
    const std::optional<QString> &problem() const { return m_problem; }
    qint64 version() const { return m_core->version; }
    // The content differs, once normalised, from what the server is known to hold.
    bool unsaved() const;
    bool conflicted() const { return m_core->conflicted; }
    // Hears each note a save returns, also after this saver is gone (the receiver guards itself).
    void setOnSaved(Saved onSaved) { m_core->onSaved = std::move(onSaved); }

    // Runs the save loop now; returns at once while one runs or after a conflict. Never throws.
    QCoro::Task<> save();
    // Leaving the note: drops the pause and saves what is pending at once.
    QCoro::Task<> flush();
    // Drops the pending pause, if any.
    void cancelTimer();

Q_SIGNALS:
    void contentChanged();
    void stateChanged();
    void problemChanged();

private:
    // What a save loop needs, shared with it so that it can finish after the saver is gone.
    struct Core {
        Remote remote;
        Saved onSaved = [](const Note &) {};
        NoteContent content;
        NoteContent savedKey;  // normalised; what the server is known to hold
        qint64 version = 0;
        // Sent without an answer: the server may hold it all the same.
        std::optional<NoteContent> unanswered;
        bool inFlight = false;
        bool conflicted = false;
    };

    // The loop: sends until the server holds the content; reports to `saver` while it exists.
    static QCoro::Task<> run(std::shared_ptr<Core> core, QPointer<NoteAutosave> saver);
    // After a 409: whether the server holds a content this saver sent, whose version it then adopts.
    static QCoro::Task<bool> heldOurs(std::shared_ptr<Core> core, NoteContent sent);
    void changed();
    void setState(State state);
    void fail(const QString &problem, bool conflict);

    std::unique_ptr<Timers> m_ownTimers;
    Timers *m_timers;
    const std::chrono::milliseconds m_delay;
    std::shared_ptr<Core> m_core;
    State m_state = State::saved;
    std::optional<QString> m_problem;
    Timers::Id m_timer = 0;
};
