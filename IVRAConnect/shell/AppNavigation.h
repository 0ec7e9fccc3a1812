// AppNavigation: where the main window is, with Back and Forward and the check before leaving a
// place, what it shows besides (the chat list, the shortcuts, a new-chat sheet, a calendar
// link, the search focus), and the router of in-app links.
#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QUrl>
#include <functional>
#include <optional>

#include "chat/ChatNavigation.h"
#include "shell/Navigation.h"

class AppNavigation : public QObject {
    Q_OBJECT

public:
    // Which new-conversation sheet the main window shows.
    using NewChatMode = ChatNavigation::NewChatMode;

    // A one-shot request to show a calendar event; the calendar screen takes it and sets it back
    // to none.
    struct CalendarLink {
        QString eventId;
        std::optional<QDateTime> at;

        friend bool operator==(const CalendarLink &, const CalendarLink &) = default;
    };

    // `address` turns a server path into its URL, for links that leave the program.
    explicit AppNavigation(std::function<QUrl(const QString &path)> address, QObject *parent = nullptr);

    Place place() const { return m_place; }
    QList<Place> backStack() const { return m_backStack; }
    QList<Place> forwardStack() const { return m_forwardStack; }
    void go(const Place &place);
    void back();
    void forward();
    // Asked before go, back and forward move to another place; the move is dropped on false.
    void setLeaveCheck(std::function<bool(const Place &to)> check) { m_leaveCheck = std::move(check); }
    // The conversation to return to when the chat section is chosen.
    std::optional<QString> lastConversation() const;
    void open(Section section);
    // A new user or organization starts from the chat section, without history.
    void reset();

    // View state that the main window and the menus write.
    bool showChatList() const { return m_showChatList; }
    void setShowChatList(bool show);
    int searchFocus() const { return m_searchFocus; }
    void focusSearch();
    bool showShortcuts() const { return m_showShortcuts; }
    void setShowShortcuts(bool show);
    std::optional<NewChatMode> newChat() const { return m_newChat; }
    void setNewChat(std::optional<NewChatMode> mode);
    std::optional<CalendarLink> calendarLink() const { return m_calendarLink; }
    void setCalendarLink(const std::optional<CalendarLink> &link);

    // Follows an in-app link ("/messages/<id>", "/suite/calendar?event=…&at=…"); any other link
    // opens in the browser.
    void follow(const QString &link);
    // Follows only the in-app links; false, and nothing happens, for any other link.
    bool followInApp(const QString &link);
    // Opens a URL in the user's browser: http, https and mailto only, anything else is ignored.
    void openInBrowser(const QUrl &url);
    // Opens the server's page at `path` in the browser.
    void openWebsite(const QString &path);
    // Replaces how a URL reaches the browser (tests).
    void setBrowserOpener(std::function<void(const QUrl &)> opener) { m_browserOpener = std::move(opener); }

Q_SIGNALS:
    void placeChanged(const Place &place);
    void backStackChanged();
    void forwardStackChanged();
    void showChatListChanged(bool show);
    void searchFocusChanged(int counter);
    void showShortcutsChanged(bool show);
    void newChatChanged();
    void calendarLinkChanged();
    // An in-app link was followed: its place is to be seen.
    void mainWindowWanted();

private:
    void setPlace(const Place &place);

    std::function<QUrl(const QString &)> m_address;
    Place m_place;
    std::function<bool(const Place &)> m_leaveCheck;
    QList<Place> m_backStack;
    QList<Place> m_forwardStack;
    bool m_showChatList = true;
    int m_searchFocus = 0;
    bool m_showShortcuts = false;
    std::optional<NewChatMode> m_newChat;
    std::optional<CalendarLink> m_calendarLink;
    std::function<void(const QUrl &)> m_browserOpener;
};
