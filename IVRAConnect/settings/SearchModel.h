// SearchModel: the state behind the main window's global search: own conversations matched by
// name at every keystroke, people and messages asked of the server after a pause, the flat list
// the keyboard walks, and opening one result.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <optional>
#include <variant>

#include "service/ChatRecords.h"
#include "viewkit/SearchField.h"

class ChatStore;
class DirectorySearch;

// What the search needs of the application to open a result.
class SearchNavigation : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Goes to the chat section with the conversation open.
    virtual void go(const QString &conversationId) = 0;
    // Opens the direct conversation with a person, making it when there is none, and shows it.
    // Throws the request's failure.
    virtual QCoro::Task<> openDirect(QString userId) = 0;
};

class SearchModel : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds delay {250};
    static constexpr int peopleLimit = 6;
    static constexpr int chatsLimit = 6;
    static constexpr int messagesLimit = 12;
    // Characters (as the user sees them) of the search text that search messages too.
    static constexpr int messagesMinimum = 2;

    // One entry of the results: a person, a conversation or a message, with its whole record.
    class Result {
    public:
        enum class Kind { person, chat, message };

        Result(DirectoryPerson person) : m_record(std::move(person)) { }
        Result(Conversation conversation) : m_record(std::move(conversation)) { }
        Result(Message message) : m_record(std::move(message)) { }

        Kind kind() const { return static_cast<Kind>(m_record.index()); }
        // "p-<userId>", "c-<conversation id>" or "m-<message id>".
        QString id() const;
        const DirectoryPerson *person() const { return std::get_if<DirectoryPerson>(&m_record); }
        const Conversation *chat() const { return std::get_if<Conversation>(&m_record); }
        const Message *message() const { return std::get_if<Message>(&m_record); }

        friend bool operator==(const Result &, const Result &) = default;

    private:
        std::variant<DirectoryPerson, Conversation, Message> m_record;
    };

    explicit SearchModel(QObject *parent = nullptr);
    ~SearchModel() override;

    // Non-owning: the chat store searched and the navigation that opens results; either may be
    // null or go away.
    void attach(ChatStore *chat, SearchNavigation *navigation);
    ChatStore *chat() const;

    // Published state.
    const QString &query() const { return m_query; }
    // Searches when the text differs from the current one.
    void setQuery(const QString &query);
    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    const QList<DirectoryPerson> &people() const { return m_people; }
    const QList<Conversation> &chats() const { return m_chats; }
    const QList<Message> &messages() const { return m_messages; }
    bool loading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }
    int selected() const { return m_selected; }
    void setSelected(int selected);

    // People, then conversations, then messages: the list `selected` points into.
    QList<Result> results() const;

    // A command key of the search field; every one of them is used, so this returns true.
    bool handle(SearchField::Command command);
    // Opens a result, then closes the search and gives up the field's focus.
    void open(const Result &result);

Q_SIGNALS:
    // Any published state changed.
    void changed();
    void queryChanged();
    void isOpenChanged();
    void selectedChanged();
    // The search field should give up the keyboard focus.
    void focusReleased();

private:
    void search();
    void searched();
    static QCoro::Task<> openPerson(QPointer<SearchModel> self, QPointer<SearchNavigation> navigation,
                                    QString userId);
    void close();
    void setLoading(bool loading);

    QPointer<ChatStore> m_chat;
    QPointer<SearchNavigation> m_navigation;
    QString m_query;
    bool m_open = false;
    QList<DirectoryPerson> m_people;
    QList<Conversation> m_chats;
    QList<Message> m_messages;
    bool m_loading = false;
    std::optional<QString> m_error;
    int m_selected = 0;

    // The current server search, after a pause; a newer one drops the replies of the one before.
    DirectorySearch *m_directory;
};
