// SearchModel: local matching, the paused server search with its generations, the keyboard and
// opening results.
#include "settings/SearchModel.h"

#include <QStringList>
#include <exception>

#include "chat/ChatStore.h"
#include "chat/DirectorySearch.h"
#include "service/Blanks.h"
#include "viewkit/ActionOutcome.h"

namespace {

template <typename T>
QList<T> first(const QList<T> &list, int limit)
{
    // mid() stops at the end of the list, so a list shorter than the limit comes back whole.
    return list.mid(0, limit);
}

} // namespace

// The prefix keeps the ids of different kinds apart even when a person and a chat have the same
// raw id.
QString SearchModel::Result::id() const
{
    switch (kind()) {
    case Kind::person: return QStringLiteral("p-") + person()->userId;
    case Kind::chat: return QStringLiteral("c-") + chat()->id;
    case Kind::message: return QStringLiteral("m-") + message()->id;
    }
    return {};
}

SearchModel::SearchModel(QObject *parent) : QObject(parent), m_directory(new DirectorySearch(delay, this))
{
    m_directory->alsoMessages(messagesMinimum);
    connect(m_directory, &DirectorySearch::finished, this, &SearchModel::searched);
    // The store went away during the pause (signed out): nothing is asked, nothing waits.
    connect(m_directory, &DirectorySearch::abandoned, this, [this] {
        setLoading(false);
        Q_EMIT changed();
    });
}

SearchModel::~SearchModel() = default;

// Only swaps the pointers: no search is started, and the results already listed stay until the
// next one.
void SearchModel::attach(ChatStore *chat, SearchNavigation *navigation)
{
    m_chat = chat;
    m_navigation = navigation;
}

ChatStore *SearchModel::chat() const
{
    return m_chat;
}

void SearchModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    Q_EMIT queryChanged();
    search();
    Q_EMIT changed();
}

void SearchModel::setOpen(bool open)
{
    if (open == m_open)
        return;
    m_open = open;
    Q_EMIT isOpenChanged();
    Q_EMIT changed();
}

void SearchModel::setSelected(int selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    Q_EMIT selectedChanged();
    Q_EMIT changed();
}

void SearchModel::setLoading(bool loading)
{
    // Emits nothing itself; the callers emit changed() once the rest of their state is in place.
    m_loading = loading;
}

// Builds a new list of copies on each call. The order defines what m_selected means: with 2 people
// and 3 chats, index 2 is the first chat.
QList<SearchModel::Result> SearchModel::results() const
{
    QList<Result> all;
    all.reserve(m_people.size() + m_chats.size() + m_messages.size());
    for (const DirectoryPerson &person : m_people)
        all.append(person);
    for (const Conversation &conversation : m_chats)
        all.append(conversation);
    for (const Message &message : m_messages)
        all.append(message);
    return all;
}

void SearchModel::search()
{
    // Cancelled before anything else, also for an empty text, so that a reply to the previous text
    // cannot fill the lists again.
    m_directory->cancel();
    setSelected(0);
    m_error.reset();
    const QString text = Blanks::trimmedUnicodeSpaces(m_query);
    // A query of spaces alone counts as empty. This path returns before setOpen(true), which
    // close() relies on.
    if (text.isEmpty()) {
        m_chats.clear();
        m_people.clear();
        m_messages.clear();
        setLoading(false);
        return;
    }
    setOpen(true);

    // Matched on the stored name: a channel's "#" is not part of it.
    m_chats.clear();
    const QString needle = text.toLower();
    if (m_chat && m_chat->conversations())
        for (const Conversation &conversation : *m_chat->conversations()) {
            if (m_chats.size() == chatsLimit)
                break;
            if (conversation.name.toLower().contains(needle))
                m_chats.append(conversation);
        }

    if (!m_chat) {
        m_people.clear();
        m_messages.clear();
        setLoading(false);
        return;
    }
    // The previous people and messages stay listed until the replies replace them.
    setLoading(true);
    m_directory->schedule(m_chat, text);
}

void SearchModel::searched()
{
    // An overtaken search never gets here: the directory search drops its reply.
    setLoading(false);
    // On failure the people and messages listed before are kept, with the error beside them.
    if (m_directory->state() == DirectorySearch::State::failed) {
        m_error = m_directory->failure();
        Q_EMIT changed();
        return;
    }
    m_people = first(m_directory->people(), peopleLimit);
    if (m_chat) {
        QStringList ids;
        for (const DirectoryPerson &person : std::as_const(m_people))
            ids << person.userId;
        m_chat->askStatus(ids);
    }
    m_messages = first(m_directory->messages(), messagesLimit);
    Q_EMIT changed();
}

bool SearchModel::handle(SearchField::Command command)
{
    const int count = static_cast<int>(results().size());
    switch (command) {
    case SearchField::Command::up:
        // Wraps around at the top: with 5 results and index 0, -1 % 5 is -1 in C++, and adding 5
        // gives 4, the last entry. The count check prevents a division by zero.
        if (count > 0)
            setSelected(((m_selected - 1) % count + count) % count);
        break;
    case SearchField::Command::down:
        setOpen(true);
        if (count > 0)
            setSelected(((m_selected + 1) % count + count) % count);
        break;
    case SearchField::Command::enter:
        // The replies can shorten the list without resetting the selection, so an index past the
        // end is possible; Enter then does nothing.
        if (m_selected >= 0 && m_selected < count)
            open(results().at(m_selected));
        break;
    case SearchField::Command::escape:
        close();
        break;
    }
    return true;
}

void SearchModel::open(const Result &result)
{
    if (!m_navigation)
        return;
    switch (result.kind()) {
    case Result::Kind::chat:
        m_navigation->go(result.chat()->id);
        break;
    case Result::Kind::message:
        m_navigation->go(result.message()->conversationId);
        break;
    case Result::Kind::person:
        break;
    }
    // A person's direct conversation may be refused: the search stays open until it is there,
    // so that a failure stays in view with the query that led to it.
    if (const DirectoryPerson *person = result.person()) {
        openPerson(this, m_navigation, person->userId);
        return;
    }
    close();
}

void SearchModel::close()
{
    // Clearing the query runs search(), which empties the lists and leaves the search closed.
    setOpen(false);
    setQuery(QString());
    Q_EMIT focusReleased();
}

QCoro::Task<> SearchModel::openPerson(QPointer<SearchModel> self, QPointer<SearchNavigation> navigation,
                                      QString userId)
{
    if (!navigation)
        co_return;
    const ActionOutcome outcome = co_await outcomeOf(navigation, &SearchNavigation::openDirect, userId);
    // The model may have been destroyed during the await, so self is checked before any use.
    if (!self)
        co_return;
    if (outcome.done) {
        self->close();
        co_return;
    }
    // Only the server's word is shown.
    self->m_error = outcome.error ? outcome.failure : std::nullopt;
    Q_EMIT self->changed();
}
