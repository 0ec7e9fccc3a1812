// SearchModel: local matching, the paused server search with its generations, the keyboard and
// opening results.
#include "settings/SearchModel.h"

#include <QStringList>
#include <exception>

#include "chat/ChatStore.h"
#include "service/Graphemes.h"
#include "service/APIError.h"

namespace {

template <typename T>
QList<T> first(const QList<T> &list, int limit)
{
    return list.mid(0, limit);
}

} // namespace

QString SearchModel::Result::id() const
{
    switch (kind()) {
    case Kind::person: return QStringLiteral("p-") + person()->userId;
    case Kind::chat: return QStringLiteral("c-") + chat()->id;
    case Kind::message: return QStringLiteral("m-") + message()->id;
    }
    return {};
}

SearchModel::SearchModel(QObject *parent) : QObject(parent) { }

SearchModel::~SearchModel()
{
    cancelSearch();
}

void SearchModel::attach(ChatStore *chat, SearchNavigation *navigation)
{
    m_chat = chat;
    m_navigation = navigation;
}

ChatStore *SearchModel::chat() const
{
    return m_chat;
}

QString SearchModel::trimmed(const QString &text)
{
    const auto blank = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
    qsizetype start = 0, end = text.size();
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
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
    m_loading = loading;
}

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

void SearchModel::cancelSearch()
{
    ++m_generation;
    if (m_wait && m_waitTimers)
        m_waitTimers->cancel(m_wait);
    m_wait = 0;
    m_waitTimers.reset();
}

void SearchModel::search()
{
    cancelSearch();
    setSelected(0);
    m_error.reset();
    const QString text = trimmed(m_query);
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
    const quint64 generation = m_generation;
    m_waitTimers = m_chat->timers();
    m_wait = m_waitTimers->after(delay, [this, generation, text] {
        m_wait = 0;
        m_waitTimers.reset();
        run(generation, text);
    });
}

QCoro::Task<> SearchModel::run(quint64 generation, QString text)
{
    const QPointer<SearchModel> self(this);
    const QPointer<ChatStore> chat = m_chat;
    if (generation != m_generation)
        co_return;
    if (!chat) {
        // The store went away during the pause (signed out): nothing is asked, nothing waits.
        setLoading(false);
        Q_EMIT changed();
        co_return;
    }
    APIClient &api = chat->api();
    const APIClient::Query query {{QStringLiteral("q"), text}};
    QList<DirectoryPerson> people;
    QList<Message> messages;
    std::optional<QString> failure;
    try {
        // Both requests are under way together; the people are awaited first.
        QCoro::Task<std::optional<QList<DirectoryPerson>>> peopleRequest =
            api.get<std::optional<QList<DirectoryPerson>>>(QStringLiteral("/messaging/directory"), query);
        std::optional<QCoro::Task<std::optional<QList<Message>>>> messagesRequest;
        if (Graphemes::count(text) >= messagesMinimum)
            messagesRequest.emplace(api.get<std::optional<QList<Message>>>(QStringLiteral("/messaging/search"), query));
        people = (co_await std::move(peopleRequest)).value_or(QList<DirectoryPerson>());
        if (messagesRequest)
            messages = (co_await std::move(*messagesRequest)).value_or(QList<Message>());
    } catch (const APIError &error) {
        failure = error.message;
    } catch (const RequestCancelled &) {
        // The session ended under the request; a newer search or none follows.
        co_return;
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    // An overtaken search writes nothing.
    if (!self || generation != m_generation)
        co_return;
    if (failure) {
        m_error = failure;
        setLoading(false);
        Q_EMIT changed();
        co_return;
    }
    m_people = first(people, peopleLimit);
    if (chat) {
        QStringList ids;
        for (const DirectoryPerson &person : std::as_const(m_people))
            ids << person.userId;
        chat->askStatus(ids);
    }
    m_messages = first(messages, messagesLimit);
    setLoading(false);
    Q_EMIT changed();
}

bool SearchModel::handle(SearchField::Command command)
{
    const int count = static_cast<int>(results().size());
    switch (command) {
    case SearchField::Command::up:
        if (count > 0)
            setSelected(((m_selected - 1) % count + count) % count);
        break;
    case SearchField::Command::down:
        setOpen(true);
        if (count > 0)
            setSelected(((m_selected + 1) % count + count) % count);
        break;
    case SearchField::Command::enter:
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
    setOpen(false);
    setQuery(QString());
    Q_EMIT focusReleased();
}

QCoro::Task<> SearchModel::openPerson(QPointer<SearchModel> self, QPointer<SearchNavigation> navigation,
                                      QString userId)
{
    if (!navigation)
        co_return;
    std::optional<QString> failure;
    try {
        co_await navigation->openDirect(std::move(userId));
        if (self)
            self->close();
        co_return;
    } catch (const APIError &error) {
        failure = error.message;
    } catch (...) {
    }
    if (!self)
        co_return;
    self->m_error = failure;
    Q_EMIT self->changed();
}
