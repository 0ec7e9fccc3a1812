// ChatTimeline: the loaded messages of one conversation and its paging state. The list stays
// ascending by seq with unsent messages (failed ones too) last, each group in the order its
// messages entered; an index by id lets an arriving message be placed with a lookup and a move
// next to its neighbours instead of passes over the whole list.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

#include "service/ChatRecords.h"

// What one change of a conversation's list did, so that a view following the list redoes only
// that: everything before `firstMoved` kept its place, and of it only the elements at `replaced`
// were replaced where they stood.
struct MessagesChange {
    qsizetype firstMoved = 0;   // from here on elements may have come, gone or moved
    QList<qsizetype> replaced;  // ascending, each below firstMoved

    // Both changes, one after the other, as one.
    MessagesChange then(const MessagesChange &later) const;
    friend bool operator==(const MessagesChange &, const MessagesChange &) = default;
};

class ChatTimeline {
public:
    ChatTimeline() = default;

    // The list in display order.
    const QList<Message> &messages() const { return m_list; }
    // Whether a page, an event or a send gave the conversation a list (which may be empty).
    bool holdsList() const { return m_holdsList; }
    // Whether older messages remain on the server; absent until a page said.
    std::optional<bool> hasOlder() const { return m_hasOlder; }
    void setHasOlder(bool value) { m_hasOlder = value; }

    // Puts messages in by the merge rule: each replaces the first element with its id, or the
    // first unsent one with its client message id, or else joins the list; then everything is in
    // order, equal keys by where they stood. A confirmed message also drops any other unsent copy
    // with its client message id, so that nothing the server has stays to be sent again.
    void merge(const QList<Message> &incoming);
    // Removes the element with this id; false when there is none.
    bool remove(const QString &id);
    // Empties the list and gives up the conversation's entry; the paging state stays.
    void dropList();

    // The revision of the list as last announced (0 before any); each announcement ends the
    // change gathered since the one before and gives the list a new revision, never used before.
    quint64 revision() const { return m_revision; }
    void announce(quint64 revision);
    // The change from `revision` to the list as it is, while that is the last one announced or
    // none; an unknown revision gives nothing, and the list must be compared as a whole.
    std::optional<MessagesChange> changeSince(quint64 revision) const;

    // The newest confirmed message's seq, 0 when there is none.
    qint64 lastConfirmedSeq() const;
    // The end of the unbroken run of confirmed messages: the largest seq such that every seq from
    // the oldest confirmed one up to it is held (the server numbers a conversation's messages
    // without gaps), 0 when there is none.
    qint64 unbrokenSeq() const;
    // The oldest confirmed message, if any.
    const Message *oldestConfirmed() const;
    // Whether the server's copy of the message with this client message id is in the list.
    bool holdsConfirmed(const QString &clientMessageId) const;

    // Unsent messages sort after every confirmed one.
    static qint64 orderKey(const Message &message);
    // The rule on plain lists, walked as written: each incoming message is matched from the
    // start of the working list, and the whole list is stably sorted at the end.
    static QList<Message> merged(QList<Message> existing, const QList<Message> &incoming);

private:
    // Where the element with this id stands, or -1.
    qsizetype find(const QString &id) const;
    // The first unsent element (the list's size when there is none).
    qsizetype firstPending() const;
    // Where a stable sort puts a new element with this key: after every element not greater.
    qsizetype upperBound(qsizetype from, qsizetype to, qint64 key) const;
    qsizetype lowerBound(qsizetype from, qsizetype to, qint64 key) const;

    void place(const Message &message);
    struct Placement;
    void placeAll(const QList<Message> &incoming);
    // Puts the placed messages in among the untouched elements.
    void merge(Placement &placement);
    void insertAt(qsizetype index, const Message &message);
    void removeAt(qsizetype index);
    void moveElement(qsizetype from, qsizetype to);
    // Notes a change for the next announcement.
    void noteMoved(qsizetype from);
    void noteReplaced(qsizetype index);

    QList<Message> m_list;
    QHash<QString, qint64> m_keys;  // id -> order key of every element
    bool m_holdsList = false;
    std::optional<bool> m_hasOlder;
    quint64 m_revision = 0;
    quint64 m_previous = 0;      // the revision before the last announcement
    MessagesChange m_gathering;  // since the last announcement
    MessagesChange m_last;       // what the last announcement ended
    bool m_changed = false;      // m_gathering holds something
};
