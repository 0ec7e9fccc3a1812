// MemberRow: one member in the details panel: avatar with presence, name, the admin mark and,
// for an administrator looking at someone else, the role and removal actions on hover, in the
// context menu and for accessibility.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

#include "service/ChatRecords.h"
#include "service/Presence.h"

class Avatar;
class ImageCache;
class QToolButton;

class MemberRow : public QWidget {
    Q_OBJECT

public:
    enum class Action { toggleAdmin, remove };
    static constexpr int height = 30;

    // `me` is the signed-in user's id; `admin` whether the viewer administers the conversation.
    MemberRow(ConversationMember member, const QString &me, bool admin, std::optional<PresenceState> status,
              ImageCache *images, std::function<void(Action)> act, QWidget *parent = nullptr);

    const ConversationMember &member() const { return m_member; }
    bool isMe() const { return m_isMe; }
    bool isOwner() const;
    // Whether the row offers any action: the viewer administers and the member is someone else.
    bool offersActions() const { return m_admin && !m_isMe; }
    bool hovered() const { return m_hover; }
    void setStatus(std::optional<PresenceState> status);

    // The actions offered, with their menu texts, in order; empty when none.
    QList<std::pair<QString, Action>> actions() const;
    void trigger(Action action);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void setHover(bool hover);

    ConversationMember m_member;
    bool m_isMe;
    bool m_admin;
    std::function<void(Action)> m_act;
    bool m_hover = false;
    Avatar *m_avatar;
    QToolButton *m_roleButton = nullptr;
    QToolButton *m_removeButton = nullptr;
};
