// AccountMenu: the account button at the end of the main window's title bar. Its menu says who is
// signed in where, sets the user's own status, switches organization or account, adds an
// account, opens the settings and signs out.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QToolButton>
#include <functional>
#include <optional>

#include "service/AccountRecords.h"
#include "service/Presence.h"

class AccountAvatar;
class ImageCache;
class QMenu;
class SessionStore;

class AccountMenu : public QToolButton {
    Q_OBJECT

public:
    // Sends the own-status choice ("auto", "online", …); throws when the request fails.
    using SetStatus = std::function<QCoro::Task<>(QString choice)>;

    AccountMenu(SessionStore *session, ImageCache *cache, QWidget *parent = nullptr);

    // The own status as the chat store holds it; none until it has loaded.
    std::optional<MyStatus> myStatus() const { return m_myStatus; }
    void setMyStatus(const std::optional<MyStatus> &status);
    void setStatusSetter(SetStatus setStatus);

    // The menu the button pulls down, built afresh whenever the session or the status changes
    // (a turn of the event loop later, or now when asked for).
    QMenu *menu();
    // The picture on the button; null while nobody is signed in.
    AccountAvatar *avatar() const { return m_avatar; }

    // The organizations offered to switch to: usable ones other than the current one.
    static QList<Organization> switchable(const QList<Organization> &organizations,
                                          const std::optional<OrganizationContext> &context);
    // The first line of a status entry: its label, and for "auto" while chosen the state it gives.
    static QString statusText(const StatusChoices::Option &option, const std::optional<MyStatus> &status);

private:
    // Entries are never rebuilt inside a signal of one of them: a change only marks the menu.
    void markDirty();
    void rebuild();
    void refreshButton();
    void addStatusSection();
    void chooseStatus(const QString &choice);
    static QCoro::Task<> settle(QCoro::Task<> task);
    static QCoro::Task<> sendStatus(SetStatus setStatus, QString choice);

    SessionStore *m_session;
    ImageCache *m_cache;
    QMenu *m_menu;
    AccountAvatar *m_avatar = nullptr;
    std::optional<MyStatus> m_myStatus;
    SetStatus m_setStatus;
    bool m_dirty = true;
    bool m_rebuildQueued = false;
};
