/*
 * Keeps the state behind the note list and the sidebar, and turns user actions into awaited
 * requests on the session's client. A change of view, notebook or tag reloads the list at once, a
 * change of query only after a pause; each list load carries a fresh token, and an outcome with an
 * outdated token is dropped. Coroutines that touch the store after a wait check a QPointer to it
 * first, since it may be destroyed meanwhile. Loads, note creation and emptying the trash report
 * failures as the problem text; the other requests throw to their caller.
 */
#include "notebook/NotebookStore.h"

#include <QPointer>
#include <functional>

#include "notebook/NotebookRules.h"
#include "service/APIError.h"
#include "service/Endpoint.h"
#include "session/SessionStore.h"
#include "service/NotebookRequests.h"
#include "viewkit/SuiteFiles.h"
#include "viewkit/FailureText.h"

using namespace std::chrono_literals;

namespace {

constexpr auto searchDelay = 300ms;

// An absent value becomes an explicit JSON null, so the field is still sent and can clear a colour
// or a notebook.
JSONValue optionalText(const std::optional<QString> &text)
{
    return text ? JSONValue(*text) : JSONValue(nullptr);
}

QList<NotebookRequests::Item> itemsOf(const NoteContent &content)
{
    QList<NotebookRequests::Item> items;
    for (const NoteItem &item : content.items)
        items.append({item.text, item.done});
    return items;
}

// Parameters are taken by value because references could dangle once the coroutine suspends. As a
// free function it needs the client but no store.
QCoro::Task<Note> sendContent(APIClient *api, QString noteId, qint64 version, NoteContent content)
{
    co_return co_await call<Note>(*api, NotebookRequests::saveContent(noteId, version, content.title, content.body,
                                                                      itemsOf(content)));
}

QCoro::Task<Note> readNote(APIClient *api, QString noteId)
{
    co_return co_await call<Note>(*api, NotebookRequests::note(noteId));
}

} // namespace

NoteChange NoteChange::pinned(bool on)
{
    return {QStringLiteral("pinned"), on};
}

NoteChange NoteChange::archived(bool on)
{
    return {QStringLiteral("archived"), on};
}

NoteChange NoteChange::trashed(bool on)
{
    return {QStringLiteral("trashed"), on};
}

NoteChange NoteChange::notebook(const std::optional<QString> &bookId)
{
    return {QStringLiteral("notebookId"), optionalText(bookId)};
}

NoteChange NoteChange::color(const std::optional<QString> &name)
{
    return {QStringLiteral("color"), optionalText(name)};
}

NoteChange NoteChange::tags(const QStringList &tags)
{
    return {QStringLiteral("tags"), JSONValue::strings(tags)};
}

NoteChange NoteChange::reminder(const std::optional<QDateTime> &at)
{
    return {QStringLiteral("reminderAt"), at ? JSONValue(JSON::writeDate(*at)) : JSONValue(nullptr)};
}

// Own timers are made only when none are passed. m_ownTimers must stay declared before m_timers,
// because members are initialized in declaration order and m_timers reads it.
NotebookStore::NotebookStore(APIClient *api, Timers *timers, QObject *parent)
    : QObject(parent),
      m_api(api),
      m_ownTimers(timers ? nullptr : std::make_unique<SystemTimers>()),
      m_timers(timers ? timers : m_ownTimers.get())
{
}

NotebookStore::NotebookStore(SessionStore *session, QObject *parent)
    : NotebookStore(session ? session->api() : nullptr, nullptr, parent)
{
}

NotebookStore::~NotebookStore()
{
    // The timers may belong to the caller and outlive the store, so a pending search is cancelled;
    // id 0 means none is pending.
    if (m_search != 0)
        m_timers->cancel(m_search);
}

// The new value is stored before the signal, so slots already read it, and the reload comes last.
// An unchanged value reloads too.
void NotebookStore::setView(const QString &view)
{
    m_view = view;
    Q_EMIT viewChanged();
    reload();
}

void NotebookStore::setBookId(const std::optional<QString> &bookId)
{
    m_bookId = bookId;
    Q_EMIT bookIdChanged();
    reload();
}

void NotebookStore::setTag(const std::optional<QString> &tag)
{
    m_tag = tag;
    Q_EMIT tagChanged();
    reload();
}

void NotebookStore::setQuery(const QString &query)
{
    m_query = query;
    Q_EMIT queryChanged();
    searchSoon();
}

void NotebookStore::setOpen(const std::optional<QString> &open)
{
    m_open = open;
    Q_EMIT openChanged();
}

void NotebookStore::setProblem(const QString &problem)
{
    m_problem = problem;
    Q_EMIT problemChanged();
}

// Gives a copy, or none when no notebook is chosen or its id is not in the loaded list, for
// instance before loadSide has answered.
std::optional<Notebook> NotebookStore::book() const
{
    if (!m_bookId)
        return std::nullopt;
    for (const Notebook &book : m_books)
        if (book.id == *m_bookId)
            return book;
    return std::nullopt;
}

// The first match wins: a known notebook's name, then the tag, then the view's title. With the tag
// "work" and no notebook it gives "#work", whatever the view.
QString NotebookStore::heading() const
{
    if (const std::optional<Notebook> chosen = book())
        return chosen->name;
    if (m_tag)
        return u'#' + *m_tag;
    for (const NotebookRules::View &view : NotebookRules::views())
        if (view.key == m_view)
            return view.title;
    return QStringLiteral("Notes");
}

bool NotebookStore::canAdd() const
{
    if (m_view == u"trash" || m_view == u"shared" || m_view == u"archived")
        return false;
    const std::optional<Notebook> chosen = book();
    return !chosen || chosen->access != u"view";
}

// Each call restarts the pause: changes at 0, 100 and 250 ms lead to one reload at 550 ms.
void NotebookStore::searchSoon()
{
    if (m_search != 0)
        m_timers->cancel(m_search);
    const QPointer<NotebookStore> self(this);
    m_search = m_timers->after(searchDelay, [self] {
        if (!self)
            return;
        self->m_search = 0;
        self->reload();
    });
}

// Dropping the old notes first makes the list read as loading, unlike refresh, which leaves them
// in place until the answer comes. Raising the token outdates loads still under way.
void NotebookStore::reload()
{
    if (m_notes) {
        m_notes.reset();
        Q_EMIT notesChanged();
    }
    load(++m_token);
}

void NotebookStore::refresh()
{
    // While another load runs, its answer is the fresh one as well; when the list is not shown
    // yet, that load is the one to wait for.
    load(++m_token);
}

// The token is the value m_token had when this load began. If loads 5 and 6 overlap, m_token is 6,
// so 5's notes or failure are dropped even when they arrive last. The self check must come before
// m_token is read.
QCoro::Task<> NotebookStore::load(quint64 token)
{
    const QPointer<NotebookStore> self(this);
    try {
        QList<NoteSummary> notes = co_await call<QList<NoteSummary>>(*m_api, NotebookRequests::notes(m_view, m_bookId, m_tag, m_query));
        if (!self || token != m_token)
            co_return;
        m_notes = std::move(notes);
        Q_EMIT notesChanged();
    } catch (const RequestCancelled &) {
        // Ended by the client (signing out); nobody waits for this list any more.
    } catch (const std::exception &failure) {
        if (!self || token != m_token)
            co_return;
        setProblem(failureText(failure));
    }
}

// Books are applied before the tags are requested, so a failure on the tags keeps the new books.
QCoro::Task<> NotebookStore::loadSide()
{
    const QPointer<NotebookStore> self(this);
    try {
        QList<Notebook> books = co_await call<QList<Notebook>>(*m_api, NotebookRequests::books());
        if (!self)
            co_return;
        m_books = std::move(books);
        Q_EMIT booksChanged();
        QStringList tags = co_await call<QStringList>(*m_api, NotebookRequests::tags());
        if (!self)
            co_return;
        m_tags = std::move(tags);
        Q_EMIT tagsChanged();
    } catch (const RequestCancelled &) {
    } catch (const std::exception &failure) {
        if (self)
            setProblem(failureText(failure));
    }
}

// Each of the last three setters starts a load. From token 4 they run as 5, 6 and 7; 7 is the one
// that asks with all the new values, and later answers to 5 and 6 are dropped.
void NotebookStore::go(const QString &view, const std::optional<QString> &bookId, const std::optional<QString> &tag)
{
    setQuery(QString());
    setView(view);
    setBookId(bookId);
    setTag(tag);
}

QCoro::Task<> NotebookStore::newNote(QString kind)
{
    const QPointer<NotebookStore> self(this);
    std::optional<QString> bookId;
    // A view-only notebook is left out, so the new note is requested without a notebook.
    if (const std::optional<Notebook> chosen = book(); chosen && chosen->access != u"view")
        bookId = chosen->id;
    try {
        const Note note = co_await call<Note>(*m_api, NotebookRequests::newNote(kind, bookId, m_tag));
        if (!self)
            co_return;
        refresh();
        setOpen(note.id);
    } catch (const RequestCancelled &) {
    } catch (const std::exception &failure) {
        if (self)
            setProblem(failureText(failure));
    }
}

QCoro::Task<> NotebookStore::emptyTrash()
{
    const QPointer<NotebookStore> self(this);
    try {
        co_await call<JSONValue>(*m_api, NotebookRequests::emptyTrash());
        if (!self)
            co_return;
        refresh();
        co_await loadSide();
    } catch (const RequestCancelled &) {
    } catch (const std::exception &failure) {
        if (self)
            setProblem(failureText(failure));
    }
}

QCoro::Task<QList<SuitePerson>> NotebookStore::people()
{
    co_return co_await call<QList<SuitePerson>>(*m_api, NotebookRequests::people());
}

// Resolved against the client's base URL, so a path starting with a slash replaces the base path;
// an empty or invalid one gives the base URL itself.
QUrl NotebookStore::url(const QString &path) const
{
    return m_api->url(path);
}

QCoro::Task<std::optional<Note>> NotebookStore::change(QString noteId, NoteChange change)
{
    co_return co_await call<std::optional<Note>>(*m_api, NotebookRequests::change(noteId, change.field, change.value));
}

// A failed request throws before any state is touched. When no note is open, m_open equals no id
// and stays as it is.
QCoro::Task<> NotebookStore::deleteNote(QString noteId)
{
    const QPointer<NotebookStore> self(this);
    co_await call<JSONValue>(*m_api, NotebookRequests::deleteNote(noteId));
    if (!self)
        co_return;
    if (m_open == noteId)
        setOpen(std::nullopt);
    refresh();
}

QCoro::Task<> NotebookStore::saveBook(std::optional<QString> bookId, QString name, std::optional<QString> color)
{
    const QPointer<NotebookStore> self(this);
    std::optional<QString> created;
    const Notebook book = co_await call<Notebook>(*m_api, NotebookRequests::saveBook(bookId, name, color));
    if (!bookId)
        created = book.id;
    if (!self)
        co_return;
    // The sidebar is loaded first so that book() can find the new notebook when go switches to it.
    // An edited notebook leaves the list where it is.
    co_await loadSide();
    if (self && created)
        go(QStringLiteral("notes"), created, std::nullopt);
}

QCoro::Task<> NotebookStore::shareBook(QString bookId, QList<NoteShare> shares)
{
    const QPointer<NotebookStore> self(this);
    QList<NotebookRequests::Share> list;
    for (const NoteShare &share : shares)
        list.append({share.userId, share.access});
    co_await call<Notebook>(*m_api, NotebookRequests::shareBook(bookId, list));
    if (self)
        co_await loadSide();
}

QCoro::Task<> NotebookStore::deleteBook(QString bookId)
{
    const QPointer<NotebookStore> self(this);
    co_await call<JSONValue>(*m_api, NotebookRequests::deleteBook(bookId));
    if (!self)
        co_return;
    co_await loadSide();
    if (self)
        go(QStringLiteral("notes"), std::nullopt, std::nullopt);
}

QCoro::Task<Note> NotebookStore::note(QString noteId)
{
    co_return co_await readNote(m_api, std::move(noteId));
}

QCoro::Task<Note> NotebookStore::shareNote(QString noteId, QList<std::pair<QString, QString>> shares)
{
    co_return co_await call<Note>(*m_api, NotebookRequests::shareNote(noteId, shares));
}

QCoro::Task<Note> NotebookStore::setPublicLink(QString noteId, bool enabled, bool regenerate)
{
    co_return co_await call<Note>(*m_api, NotebookRequests::publicLink(noteId, enabled, regenerate));
}

QCoro::Task<QList<NoteRevision>> NotebookStore::revisions(QString noteId)
{
    co_return co_await call<QList<NoteRevision>>(*m_api, NotebookRequests::revisions(noteId));
}

QCoro::Task<Note> NotebookStore::restoreRevision(QString noteId, QString revisionId, qint64 version)
{
    co_return co_await call<Note>(*m_api, NotebookRequests::restoreRevision(noteId, revisionId, version));
}

QCoro::Task<Note> NotebookStore::attachFile(QString noteId, QByteArray bytes, QByteArray contentType, QString name)
{
    // The request body is the file's bytes alone, so the name travels in the query.
    const APIClient::Query query {{QStringLiteral("name"), name}};
    co_return co_await m_api->upload<Note>(NotebookRequests::filesPath(noteId), std::move(bytes), std::move(contentType),
                                           query, QByteArrayLiteral("POST"));
}

QCoro::Task<std::optional<Note>> NotebookStore::removeFile(QString noteId, QString fileId)
{
    co_return co_await call<std::optional<Note>>(*m_api, NotebookRequests::deleteFile(noteId, fileId));
}

QCoro::Task<QUrl> NotebookStore::temporaryCopy(QString noteId, QString fileId, QString name)
{
    co_return co_await SuiteFiles::temporary(*m_api, NotebookRequests::download(noteId, fileId), name);
}

QCoro::Task<> NotebookStore::saveCopy(QString noteId, QString fileId, QString target)
{
    // The client writes through a QSaveFile and commits at the end, so a failed download leaves an
    // existing target as it was.
    co_await m_api->download(m_api->url(NotebookRequests::download(noteId, fileId)), target);
}

// Both callables hold the client pointer and a copy of the id, not this store. The version and
// content are supplied by the caller at each save.
NoteAutosave::Remote NotebookStore::autosaveRemote(const QString &noteId) const
{
    // The client outlives the notebook screen, so a save finishing after it goes still can.
    return {std::bind_front(&sendContent, m_api, noteId), std::bind_front(&readNote, m_api, noteId)};
}
