// NotebookStore: the notebook app while its screen is open: the list shown (a view or a notebook,
// narrowed by a tag and a search text), its notes, the notebooks and tags of the sidebar, the open
// note and the last failure. Only the newest list load applies; a search reloads 0.3 s after the
// last change of its text. Also the requests that change notes and notebooks from the list side.
#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <optional>

#include "notebook/NoteAutosave.h"
#include "notebook/NoteRecords.h"
#include "service/APIClient.h"
#include "service/JSONValue.h"
#include "service/SuitePerson.h"
#include "service/Timers.h"

class SessionStore;

// One organizing change of a note: a PATCH whose body holds this one field, without a version.
struct NoteChange {
    QString field;
    JSONValue value;

    static NoteChange pinned(bool on);
    static NoteChange archived(bool on);
    // true moves the note to the trash, false takes it out.
    static NoteChange trashed(bool on);
    // None takes the note out of any notebook.
    static NoteChange notebook(const std::optional<QString> &bookId);
    static NoteChange color(const std::optional<QString> &name);
    static NoteChange tags(const QStringList &tags);
    // None clears the reminder.
    static NoteChange reminder(const std::optional<QDateTime> &at);
};

class NotebookStore : public QObject {
    Q_OBJECT

public:
    // Without `timers` the search pause runs on real time.
    explicit NotebookStore(APIClient *api, Timers *timers = nullptr, QObject *parent = nullptr);
    // The store of the session's client.
    explicit NotebookStore(SessionStore *session, QObject *parent = nullptr);
    ~NotebookStore() override;

    // A path on the server (a public link) as a whole URL.
    QUrl url(const QString &path) const;

    const QString &view() const { return m_view; }
    void setView(const QString &view);
    const std::optional<QString> &bookId() const { return m_bookId; }
    void setBookId(const std::optional<QString> &bookId);
    const std::optional<QString> &tag() const { return m_tag; }
    void setTag(const std::optional<QString> &tag);
    const QString &query() const { return m_query; }
    // Reloads 0.3 s after the last change.
    void setQuery(const QString &query);
    const QList<Notebook> &books() const { return m_books; }
    const QStringList &tags() const { return m_tags; }
    // None while the list loads.
    const std::optional<QList<NoteSummary>> &notes() const { return m_notes; }
    const std::optional<QString> &open() const { return m_open; }
    void setOpen(const std::optional<QString> &open);
    const std::optional<QString> &problem() const { return m_problem; }

    // The chosen notebook, when it is among `books`.
    std::optional<Notebook> book() const;
    // The title above the list.
    QString heading() const;
    // Whether the list offers creating a note.
    bool canAdd() const;

    // Starts loading the current list; returns at once.
    void reload();
    // Loads the current list again while it stays on screen (after a note changed).
    void refresh();
    // Loads the notebooks, then the tags. A failure sets `problem`; never throws.
    QCoro::Task<> loadSide();
    // Switches the list: clears the search, then sets the view, the notebook and the tag.
    void go(const QString &view, const std::optional<QString> &bookId, const std::optional<QString> &tag);
    // Creates a note of the kind ("text" or "checklist") in the current list and opens it. A
    // failure sets `problem`; never throws.
    QCoro::Task<> newNote(QString kind);
    // Deletes every note in the trash for good. A failure sets `problem`; never throws.
    QCoro::Task<> emptyTrash();
    // The colleagues notes and notebooks can be shared with. Throws on failure.
    QCoro::Task<QList<SuitePerson>> people();

    // Sends one organizing change; gives the note as the server holds it now (none when the
    // server answers without one). Throws on failure. Whoever shows the note refreshes the lists.
    QCoro::Task<std::optional<Note>> change(QString noteId, NoteChange change);
    // Deletes the note for good; on success closes it when open and reloads the list. Throws on
    // failure, leaving everything as it was.
    QCoro::Task<> deleteNote(QString noteId);
    // Saves a notebook's name (trimmed of spaces and tabs) and colour ("yellow" when none): a new
    // one without `bookId`, which the list then shows. Reloads the sidebar. Throws on failure.
    QCoro::Task<> saveBook(std::optional<QString> bookId, QString name, std::optional<QString> color);
    // Replaces a notebook's shares with the given ones, in order. Throws on failure.
    QCoro::Task<> shareBook(QString bookId, QList<NoteShare> shares);
    // Deletes a notebook, then shows all notes. Throws on failure, leaving everything as it was.
    QCoro::Task<> deleteBook(QString bookId);

    // The operations of one open note; each throws on failure and gives the note as the server
    // holds it after the change. Whoever shows the note refreshes the lists.
    QCoro::Task<Note> note(QString noteId);
    // Replaces the note's shares ({user id, access}) with the given ones, in order.
    QCoro::Task<Note> shareNote(QString noteId, QList<std::pair<QString, QString>> shares);
    // Turns the note's public link on or off; `regenerate` makes a new one.
    QCoro::Task<Note> setPublicLink(QString noteId, bool enabled, bool regenerate);
    // The saved versions of the note, newest first.
    QCoro::Task<QList<NoteRevision>> revisions(QString noteId);
    // Brings a saved version back over the note's `version`.
    QCoro::Task<Note> restoreRevision(QString noteId, QString revisionId, qint64 version);
    // Attaches a file; `name` is sent as given.
    QCoro::Task<Note> attachFile(QString noteId, QByteArray bytes, QByteArray contentType, QString name);
    // Removes a file; none when the server answers without the note.
    QCoro::Task<std::optional<Note>> removeFile(QString noteId, QString fileId);
    // Downloads a file of a note into a private temporary copy and gives that file.
    QCoro::Task<QUrl> temporaryCopy(QString noteId, QString fileId, QString name);
    // Downloads a file of a note over the local file `target` once it is all in.
    QCoro::Task<> saveCopy(QString noteId, QString fileId, QString target);
    // What the autosave of the note sends and reads back; it keeps working after this store is gone.
    NoteAutosave::Remote autosaveRemote(const QString &noteId) const;

Q_SIGNALS:
    void viewChanged();
    void bookIdChanged();
    void tagChanged();
    void queryChanged();
    void booksChanged();
    void tagsChanged();
    void notesChanged();
    void openChanged();
    void problemChanged();

private:
    void searchSoon();
    void setProblem(const QString &problem);
    QCoro::Task<> load(quint64 token);

    APIClient *const m_api;
    std::unique_ptr<Timers> m_ownTimers;
    Timers *m_timers;
    Timers::Id m_search = 0;
    QString m_view = QStringLiteral("notes");
    std::optional<QString> m_bookId;
    std::optional<QString> m_tag;
    QString m_query;
    QList<Notebook> m_books;
    QStringList m_tags;
    std::optional<QList<NoteSummary>> m_notes;
    std::optional<QString> m_open;
    std::optional<QString> m_problem;
    quint64 m_token = 0;
};
