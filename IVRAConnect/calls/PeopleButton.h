// PeopleButton: the call window's count of the people in the call; a click opens a popover that
// lists the connected members with their presence, the connected guests and who has not joined.
#pragma once

#include <QFrame>
#include <QPointer>
#include <QToolButton>
#include <functional>

#include "calls/CallStore.h"

class ChatStore;

class PeopleButton : public QToolButton {
    Q_OBJECT

public:
    using Name = std::function<QString(const QString &userId)>;

    // Without a chat store the popover shows no presence.
    PeopleButton(ChatStore *chat, Name name, QWidget *parent = nullptr);

    void setView(const CallStore::View &view);
    // Connected members plus connected guests.
    static qint64 count(const Call &call);
    // The guests in the call, in list order.
    static QList<Call::Guest> connectedGuests(const Call &call);
    // Invited members neither connected nor declined, in invitation order, repeats kept.
    static QStringList notJoined(const Call &call);

    void setOpen(bool open);
    bool isOpen() const { return m_popover && m_popover->isVisible(); }
    QFrame *popover() const { return m_popover; }

private:
    void fill();

    QPointer<ChatStore> m_chat;
    Name m_name;
    CallStore::View m_view;
    QPointer<QFrame> m_popover;
};
