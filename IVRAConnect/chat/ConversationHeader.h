// ConversationHeader: the top row of an open conversation: its picture, title and second line,
// and for groups and channels the members and details buttons that toggle the details panel.
#pragma once

#include <QWidget>
#include <optional>

#include "service/ChatRecords.h"
#include "service/Presence.h"

class ChatStore;
class ConversationAvatar;
class ImageCache;
class QHBoxLayout;
class QLabel;
class QToolButton;

class ConversationHeader : public QWidget {
    Q_OBJECT

public:
    static constexpr int height = 52;

    explicit ConversationHeader(ImageCache *images, QWidget *parent = nullptr);

    // Shows the conversation; `state` is the presence of the other person of a direct one.
    void setContent(const Conversation &conversation, std::optional<PresenceState> state, bool showDetails);
    // Puts controls (the call buttons) between the title and the members button; the header owns them.
    void setAccessory(QWidget *accessory);

    // The second line: a direct conversation's presence ("" without one); a group's or channel's
    // topic, else "<memberCount> members".
    static QString subtitle(const Conversation &conversation, std::optional<PresenceState> state);
    // The presence of the other person of a direct conversation, as the store knows it.
    static std::optional<PresenceState> presence(const ChatStore &chat, const Conversation &conversation);

Q_SIGNALS:
    // The members or the details button was pressed.
    void detailsToggled();

protected:
    void changeEvent(QEvent *event) override;

private:
    void paintDetailsSymbol();

    ImageCache *m_images;
    QHBoxLayout *m_row;
    ConversationAvatar *m_avatar = nullptr;
    // What the avatar shows, so it is made again only when that changes.
    QString m_avatarKey;
    QWidget *m_text;
    QLabel *m_title;
    QLabel *m_subtitle;
    QToolButton *m_members;
    QToolButton *m_details;
    bool m_showDetails = false;
};
