// ChatList: the left column of the chat section: the conversations in the store's order, a field
// that narrows them by name and searches the messages on the server, the commands that start
// conversations, and the connection pill. Selecting a row opens its conversation.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

#include "chat/ChatNavigation.h"
#include "service/ChatRecords.h"
#include "service/Timers.h"

class ChatListDelegate;
class ChatListModel;
class ChatStore;
class ErrorText;
class QLabel;
class QListView;
class QMenu;
class QStackedWidget;
class QToolButton;
class SearchField;
class StatusPill;

class ChatList : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds searchDelay {300};
    // Characters (as the user sees them) of the trimmed filter that start a message search.
    static constexpr int searchMinimum = 2;

    // What the column shows below the pill.
    enum class Content { error, loading, empty, list };

    // Follows the navigation's store as it is now; the chat section builds a new list for a new one.
    explicit ChatList(ChatNavigation *navigation, QWidget *parent = nullptr);
    ~ChatList() override;

    QString filter() const;
    void setFilter(const QString &filter);
    // The conversations listed for a filter: those whose name contains the filter, trimmed of
    // spaces and tabs, ignoring case; all of them for an empty one; in the store's order.
    static QList<Conversation> shown(const std::optional<QList<Conversation>> &conversations, const QString &filter);
    QList<Conversation> shown() const;
    const std::optional<QList<Message>> &results() const { return m_results; }
    const std::optional<QString> &searchError() const { return m_searchError; }
    Content content() const;
    bool isStaff() const;

    SearchField *filterField() const { return m_filter; }
    QListView *listView() const { return m_view; }
    ChatListModel *model() const { return m_model; }
    StatusPill *statusPill() const { return m_pill; }
    QToolButton *browseButton() const { return m_browse; }
    QToolButton *newChatButton() const { return m_newChat; }
    QAction *newChannelAction() const { return m_newChannel; }
    ErrorText *errorText() const { return m_error; }

    // The number of characters as the user sees them (grapheme clusters).
    static int characters(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildContent();
    void refreshStaff();
    void refreshContent();
    void refreshRows();
    // Highlights the open conversation's row, or none; `reveal` scrolls it into view.
    void followOpen(bool reveal);
    void selectionChanged();
    void open(const QString &tag);
    void refreshColors();

    // Starts the message search for the current filter, cancelling the one before.
    void startSearch();
    QCoro::Task<> search(quint64 generation, QString query);
    void cancelSearchWait();

    QPointer<ChatNavigation> m_navigation;
    QPointer<ChatStore> m_chat;
    std::shared_ptr<Timers> m_timers;

    QToolButton *m_browse = nullptr;
    QToolButton *m_newChat = nullptr;
    QAction *m_newChannel = nullptr;
    SearchField *m_filter = nullptr;
    StatusPill *m_pill = nullptr;
    QStackedWidget *m_stack = nullptr;
    ErrorText *m_error = nullptr;
    QWidget *m_errorPage = nullptr;
    QWidget *m_loadingPage = nullptr;
    QWidget *m_emptyPage = nullptr;
    QListView *m_view = nullptr;
    ChatListModel *m_model = nullptr;
    ChatListDelegate *m_delegate = nullptr;
    QWidget *m_searching = nullptr;

    std::optional<QList<Message>> m_results;
    std::optional<QString> m_searchError;
    quint64 m_searchGeneration = 0;
    Timers::Id m_searchWait = 0;
    bool m_following = false;  // the selection is being set to the open conversation
    bool m_revealed = false;
    int m_scrolled = 0;
};
