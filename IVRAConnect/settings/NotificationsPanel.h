// NotificationsPanel: the bell's pop-over: the user's notifications twenty at a time, all or the
// unread ones, marked read one by one or all at once, each opening the place it links to.
#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "service/ChatEvents.h"

class ChatStore;
class ErrorText;
class LinkButton;
class ModeSegment;
class ProgressSpinner;
class QButtonGroup;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

// What the panel needs of the program around it.
struct NotificationsHost {
    // The signed-in session's chat store: its REST client and its bell count.
    QPointer<ChatStore> chat;
    // Follows a link to a place in the program; false, and nothing happens, for any other link.
    std::function<bool(const QString &link)> follow;
    // Opens an address in the user's browser.
    std::function<void(const QUrl &url)> openInBrowser;
    // The current time; the system clock when empty.
    std::function<QDateTime()> now;
};

class NotificationsPanel : public QWidget {
    Q_OBJECT

public:
    NotificationsPanel(NotificationsHost host, std::function<void()> onClose, QWidget *parent = nullptr);

    static constexpr int panelWidth = 380;
    static constexpr int panelHeight = 500;
    static constexpr int pageSize = 20;

    // The view state.
    const QList<NotificationItem> &items() const { return m_items; }
    const std::optional<QString> &cursor() const { return m_cursor; }
    bool unreadOnly() const { return m_unreadOnly; }
    // Shows all notifications (false) or the unread ones, loading the first page again.
    void setUnreadOnly(bool unreadOnly);
    bool loading() const { return m_loading; }
    bool loadingMore() const { return m_loadingMore; }
    const std::optional<QString> &error() const { return m_error; }
    // Why the last marking as read was refused, shown above the list until the next one.
    const std::optional<QString> &markError() const { return m_markError; }

    // What the content area shows.
    enum class Content { spinner, error, empty, list };
    Content content() const;
    // The rows on screen, in order.
    QList<QWidget *> rows() const { return m_rows; }
    // The row below them while there is a further page: "Load more" or a spinner.
    QWidget *moreRow() const { return m_moreRow; }

    // The actions of the panel's buttons.
    void loadMore();
    void markAllRead();
    void open(const NotificationItem &item);
    void openFullPage();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Shared;

    QDateTime now() const;
    // Loads the first page (no cursor) or the page after `after`, for the filter of this moment.
    QCoro::Task<> load(std::optional<QString> after);
    void reload();
    // Sets a read time on the listed items that `matches` picks (all the unread ones, or the first
    // equal to a clicked item).
    void markListed(const std::function<bool(const NotificationItem &)> &matches, bool firstOnly);
    void setMarkError(std::optional<QString> error);
    static QCoro::Task<> postAllRead(std::shared_ptr<Shared> shared, QPointer<NotificationsPanel> panel);
    static QCoro::Task<> postRead(std::shared_ptr<Shared> shared, QPointer<NotificationsPanel> panel,
                                  NotificationItem item);

    void buildHeader(QVBoxLayout *column);
    void buildContent(QVBoxLayout *column);
    void buildFooter(QVBoxLayout *column);
    void refresh();
    void rebuildRows();

    std::shared_ptr<Shared> m_shared;
    std::function<void()> m_onClose;

    QList<NotificationItem> m_items;
    std::optional<QString> m_cursor;
    bool m_unreadOnly = false;
    bool m_loading = true;
    bool m_loadingMore = false;
    std::optional<QString> m_error;
    std::optional<QString> m_markError;
    // A load whose generation is no longer current was superseded by a filter change.
    quint64 m_generation = 0;
    bool m_shown = false;

    LinkButton *m_markAll;
    QButtonGroup *m_filter;
    QStackedLayout *m_stack;
    ProgressSpinner *m_spinner;
    ErrorText *m_errorLine;
    ErrorText *m_markErrorLine;
    QLabel *m_emptyTitle;
    QScrollArea *m_list;
    QVBoxLayout *m_listColumn;
    QList<QWidget *> m_rows;
    QWidget *m_moreRow = nullptr;
    LinkButton *m_fullPage;
};
