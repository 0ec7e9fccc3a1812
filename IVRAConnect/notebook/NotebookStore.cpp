#include "notebook/NotebookStore.h"

#include <QPointer>

#include "notebook/NotebookRules.h"
#include "service/APIError.h"
#include "service/Blanks.h"
#include "viewkit/FailureText.h"

using namespace std::chrono_literals;

namespace {

constexpr auto searchDelay = 300ms;

const QString notesPath = QStringLiteral("/notebook/notes");
const QString booksPath = QStringLiteral("/notebook/notebooks");

QString bookPath(const QString &id)
{
    return booksPath + u'/' + APIClient::segment(id);
}

JSONValue optionalText(const std::optional<QString> &text)
{
    return text ? JSONValue(*text) : JSONValue(nullptr);
}

// Tabs and the Unicode space separators, as a search text is trimmed.
bool isBlank(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimmedQuery(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.sliced(start, end - start);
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

NotebookStore::NotebookStore(APIClient *api, Timers *timers, QObject *parent)
    : QObject(parent),
      m_api(api),
      m_ownTimers(timers ? nullptr : std::make_unique<SystemTimers>()),
      m_timers(timers ? timers : m_ownTimers.get())
{
}

NotebookStore::~NotebookStore()
{
    if (m_search != 0)
        m_timers->cancel(m_search);
}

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

std::optional<Notebook> NotebookStore::book() const
{
    if (!m_bookId)
        return std::nullopt;
    for (const Notebook &book : m_books)
        if (book.id == *m_bookId)
            return book;
    return std::nullopt;
}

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

APIClient::Query NotebookStore::listQuery() const
{
    APIClient::Query query;
    if (m_bookId)
        query.insert(QStringLiteral("notebookId"), *m_bookId);
    else
        query.insert(QStringLiteral("view"), m_view);
    if (m_tag)
        query.insert(QStringLiteral("tag"), *m_tag);
    const QString text = trimmedQuery(m_query);
    if (!text.isEmpty())
        query.insert(QStringLiteral("q"), text);
    return query;
}

void NotebookStore::reload()
{
    if (m_notes) {
        m_notes.reset();
        Q_EMIT notesChanged();
    }
    load(++m_token, notesPath, listQuery());
}

void NotebookStore::refresh()
{
    // While another load runs, its answer is the fresh one as well; when the list is not shown
    // yet, that load is the one to wait for.
    load(++m_token, notesPath, listQuery());
}

QCoro::Task<> NotebookStore::load(quint64 token, QString path, APIClient::Query query)
{
    const QPointer<NotebookStore> self(this);
    try {
        QList<NoteSummary> notes = co_await m_api->get<QList<NoteSummary>>(path, query);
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

QCoro::Task<> NotebookStore::loadSide()
{
    const QPointer<NotebookStore> self(this);
    try {
        QList<Notebook> books = co_await m_api->get<QList<Notebook>>(booksPath);
        if (!self)
            co_return;
        m_books = std::move(books);
        Q_EMIT booksChanged();
        QStringList tags = co_await m_api->get<QStringList>(QStringLiteral("/notebook/tags"));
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
    JSONValue::Object body {{QStringLiteral("kind"), kind}};
    if (const std::optional<Notebook> chosen = book(); chosen && chosen->access != u"view")
        body.insert(QStringLiteral("notebookId"), chosen->id);
    if (m_tag)
        body.insert(QStringLiteral("tags"), JSONValue::strings({*m_tag}));
    try {
        const Note note = co_await m_api->post<Note>(notesPath, body);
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
        co_await m_api->del<JSONValue>(QStringLiteral("/notebook/trash"));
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
    co_return co_await m_api->get<QList<SuitePerson>>(QStringLiteral("/notebook/people"));
}

QString NotebookStore::notePath(const QString &id)
{
    return notesPath + u'/' + APIClient::segment(id);
}

QCoro::Task<std::optional<Note>> NotebookStore::change(QString noteId, NoteChange change)
{
    const JSONValue::Object body {{change.field, change.value}};
    co_return co_await m_api->patch<std::optional<Note>>(notePath(noteId), body);
}

QCoro::Task<> NotebookStore::deleteNote(QString noteId)
{
    const QPointer<NotebookStore> self(this);
    co_await m_api->del<JSONValue>(notePath(noteId));
    if (!self)
        co_return;
    if (m_open == noteId)
        setOpen(std::nullopt);
    refresh();
}

QCoro::Task<> NotebookStore::saveBook(std::optional<QString> bookId, QString name, std::optional<QString> color)
{
    const QPointer<NotebookStore> self(this);
    const JSONValue::Object body {
        {QStringLiteral("name"), Blanks::trimmed(name)},
        {QStringLiteral("color"), color.value_or(QStringLiteral("yellow"))},
    };
    std::optional<QString> created;
    if (bookId) {
        co_await m_api->patch<Notebook>(bookPath(*bookId), body);
    } else {
        const Notebook book = co_await m_api->post<Notebook>(booksPath, body);
        created = book.id;
    }
    if (!self)
        co_return;
    co_await loadSide();
    if (self && created)
        go(QStringLiteral("notes"), created, std::nullopt);
}

QCoro::Task<> NotebookStore::shareBook(QString bookId, QList<NoteShare> shares)
{
    const QPointer<NotebookStore> self(this);
    JSONValue::Array list;
    for (const NoteShare &share : shares)
        list.append(JSONValue::Object {{QStringLiteral("userId"), share.userId}, {QStringLiteral("access"), share.access}});
    const JSONValue::Object body {{QStringLiteral("shares"), list}};
    co_await m_api->put<Notebook>(bookPath(bookId) + QStringLiteral("/shares"), body);
    if (self)
        co_await loadSide();
}

QCoro::Task<> NotebookStore::deleteBook(QString bookId)
{
    const QPointer<NotebookStore> self(this);
    co_await m_api->del<JSONValue>(bookPath(bookId));
    if (!self)
        co_return;
    co_await loadSide();
    if (self)
        go(QStringLiteral("notes"), std::nullopt, std::nullopt);
}
