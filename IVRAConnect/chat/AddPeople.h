// AddPeople: the search over the organization's people directory that adds people to a group
// or channel, shown in the details panel while its add toggle is on.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <chrono>
#include <optional>

#include "chat/DirectorySearch.h"
#include "service/ChatRecords.h"

class ChatStore;
class ErrorText;
class ImageCache;
class ProgressSpinner;
class QLabel;
class QVBoxLayout;
class SearchField;

class AddPeople : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds searchDelay {200};
    static constexpr int shownCandidates = 8;

    // An addition ends in the store, which keeps the conversation the server returns.
    AddPeople(ChatStore *chat, Conversation conversation, ImageCache *images, QWidget *parent = nullptr);

    // The conversation's record after a change: its members are no longer offered.
    void setConversation(const Conversation &conversation);

    QString query() const;
    void setQuery(const QString &query);
    // The last directory reply (empty after a failed search).
    const QList<DirectoryPerson> &people() const { return m_directory->people(); }
    // Where the directory search stands: no reply yet, the last one answered, or it failed.
    using Search = DirectorySearch::State;
    Search searchState() const { return m_directory->state(); }
    const std::optional<QString> &error() const { return m_error; }

    // The people offered: those not yet members, in a channel staff only, the first eight.
    static QList<DirectoryPerson> candidates(const QList<DirectoryPerson> &people, const Conversation &conversation);

    // Adds the person; a failure shows in the error line.
    QCoro::Task<> add(DirectoryPerson person);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void schedule();
    void searched();
    void refresh();

    QPointer<ChatStore> m_chat;
    Conversation m_conversation;
    ImageCache *m_images;
    DirectorySearch *m_directory;

    std::optional<QString> m_error;
    bool m_errorFromSearch = false;
    // A search is due when the view (again) comes on screen.
    bool m_searchDue = true;

    SearchField *m_field;
    ProgressSpinner *m_waiting;
    QWidget *m_list;
    QVBoxLayout *m_listColumn;
    QLabel *m_nobody;
    ErrorText *m_errorText;
};
