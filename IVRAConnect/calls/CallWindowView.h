// CallWindowView: the call window's content: the open call's header with its length and the
// people in it, the content area, the bar of call controls and, on demand, the call's conversation
// beside them; "The call has ended" once the call view is gone. It opens the guest invitation and
// share picker sheets and asks before anyone may control this computer.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "calls/Banner.h"
#include "calls/CallContent.h"
#include "calls/CallStore.h"
#include "calls/CallTiles.h"
#include "calls/InviteGuests.h"
#include "calls/RoundButton.h"
#include "calls/SharePicker.h"
#include "calls/Tile.h"

class ChatStore;
class DevicesMenu;
class ImageCache;
class PeopleButton;
class QLabel;
class QStackedLayout;
class QTimer;

class CallWindowView : public QWidget {
    Q_OBJECT

public:
    // Makes the view of a conversation for the chat side panel; the shell supplies it.
    using ChatPanel = std::function<QWidget *(const QString &conversationId, QWidget *parent)>;

    static constexpr int chatWidth = 360;

    // Without a chat store the people list shows no presence; without a panel factory the chat
    // button shows an empty panel.
    CallWindowView(CallStore *calls, ChatStore *chat, ImageCache *images, ChatPanel chatPanel = {},
                   QWidget *parent = nullptr);

    // "Video call ·" or "Voice call ·".
    static QString kindText(const Call &call);
    // "Calling…" to whoever rings the others, "Connecting…" until live, then the call's length.
    static QString statusText(const CallStore::View &view, const QString &me, const QDateTime &now);
    // Whole minutes and seconds since `liveAt` ("0:00" before it, "75:02", no hours).
    static QString elapsed(const QDateTime &liveAt, const QDateTime &now);

    // The view state, which outlasts a call while the window stays open.
    bool showChat() const { return m_showChat; }
    bool inviting() const { return m_inviting; }
    bool picking() const { return m_picking; }
    std::optional<QString> confirmControl() const { return m_confirmControl; }

    CallContent *content() const { return m_content; }
    QWidget *chatPanel() const { return m_chatPanel; }
    InviteGuests *inviteSheet() const { return m_inviteSheet; }
    SharePicker *sharePicker() const { return m_picker; }
    QMessageBox *controlAlert() const { return m_alert; }

    // The clock the header's time reads; tests set their own.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };

private:
    QWidget *buildEndedPage();
    QWidget *buildCallPage();
    QWidget *buildHeader(QWidget *parent);
    QWidget *buildControls(QWidget *parent);
    void refresh();
    void refreshControls(const CallStore::View &view);
    void refreshChat(const CallStore::View *view);
    void tick();
    void setShowChat(bool show);
    void openInvite();
    void openPicker();
    void askControl(const QString &userId);
    void closeSheets();

    QPointer<CallStore> m_calls;
    QPointer<ChatStore> m_chat;
    ImageCache *m_images;
    ChatPanel m_makeChatPanel;

    bool m_showChat = false;
    bool m_inviting = false;
    bool m_picking = false;
    std::optional<QString> m_confirmControl;

    QStackedLayout *m_pages;
    QWidget *m_ended;
    QWidget *m_call;
    QLabel *m_title;
    QLabel *m_kind;
    QLabel *m_status;
    QLabel *m_length;
    PeopleButton *m_people;
    CallContent *m_content;
    RoundButton *m_mute;
    RoundButton *m_camera;
    DevicesMenu *m_devices;
    RoundButton *m_share;
    RoundButton *m_invite;
    RoundButton *m_chatButton;
    RoundButton *m_leave;
    QWidget *m_chatSide;
    QPointer<QWidget> m_chatPanel;
    QString m_chatPanelId;
    QPointer<InviteGuests> m_inviteSheet;
    QPointer<SharePicker> m_picker;
    QPointer<QMessageBox> m_alert;
    QTimer *m_clock;
};
