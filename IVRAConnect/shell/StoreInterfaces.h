// StoreInterfaces: what the application model needs of the chat store and the call store of a
// signed-in session. Those stores live in libraries that build on this one, so the model knows
// them only through these classes and makes them through factories that the program installs.
#pragma once

#include <QCoroTask>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "service/CallRecords.h"
#include "service/ChatRecords.h"
#include "service/ControlEvent.h"
#include "shell/Presence.h"

class APIClient;
class AppSettings;
struct User;

// One unseen chat activity, as the chat store reports it.
struct ChatNotice {
    QString conversationId;
    QString title;
    std::optional<QString> subtitle;
    QString body;

    friend bool operator==(const ChatNotice &, const ChatNotice &) = default;
};

class ChatStoreInterface {
public:
    virtual ~ChatStoreInterface() = default;

    // Starts loading and the realtime connection; returns at once.
    virtual void start() = 0;
    // Ends the realtime connection and the loops; the data stays.
    virtual void stop() = 0;
    virtual void setAppActive(bool active) = 0;
    // The conversation on screen, if any.
    virtual std::optional<QString> viewing() const = 0;
    // The loaded messages of a conversation: by sequence number, pending ones last.
    virtual QList<Message> messages(const QString &conversationId) const = 0;
    // Marks the conversation read up to `seq` and tells the server.
    virtual void markRead(const QString &conversationId, qint64 seq) = 0;
    // The sum of the conversations' unread counts.
    virtual qint64 totalUnread() const = 0;
    virtual APIClient &api() const = 0;
    // Puts the conversation first in the list.
    virtual void upsert(const Conversation &conversation) = 0;
    // Sends remote-control input for a call over the realtime connection, if there is one.
    virtual void sendControl(const QString &callId, const ControlEvent &event) = 0;
    // The unread count of the notification bell.
    virtual qint64 bellCount() const = 0;
    // The user's own status, once the server told it.
    virtual const std::optional<MyStatus> &myStatus() const = 0;
    // Sets the user's own status to one of the offered choices; throws the request's failure.
    virtual QCoro::Task<> setStatus(QString choice) = 0;

    // Set by the application model; the store calls them on the GUI thread.
    std::function<void(const ChatNotice &)> notify = [](const ChatNotice &) {};
    std::function<void(qint64)> unreadChanged = [](qint64) {};
    std::function<void(const Call &)> onCall = [](const Call &) {};
    std::function<void(const ControlDelivery &)> onControlInput = [](const ControlDelivery &) {};
    std::function<void()> onBellCount = [] {};
    std::function<void()> onMyStatus = [] {};
};

class CallStoreInterface {
public:
    // The call that rings for this user, with what its notice shows.
    struct Ringing {
        Call call;
        QString title;  // the conversation's title
        std::optional<QString> avatarUrl;
        QString caller;
        bool group = false;  // the conversation is not a direct one

        friend bool operator==(const Ringing &, const Ringing &) = default;
    };

    virtual ~CallStoreInterface() = default;

    virtual std::optional<Ringing> ringing() const = 0;
    // Answers the ringing call: joins it, with the camera on or off.
    virtual QCoro::Task<> join(Call call, QString title, bool camera) = 0;
    // Declines a call; never fails.
    virtual QCoro::Task<> decline(QString callId) = 0;

    // Learns whether calls are allowed in the organization.
    virtual QCoro::Task<> loadConfig() = 0;
    // Applies a call record from the server.
    virtual void update(const Call &call) = 0;
    // Hands remote-control input from the controller this computer granted to the control host.
    virtual void controlInput(const ControlDelivery &delivery) = 0;
    // Whether the call window shows an open call.
    virtual bool hasView() const = 0;
    // The colleague who controls this computer, if anyone does.
    virtual std::optional<QString> controlledBy() const = 0;
    // Stops remote control of this computer at once.
    virtual void endControl() = 0;
    // Leaves the open call; never fails, returns at once when no call is open.
    virtual QCoro::Task<> leave() = 0;

    // Set by the application model: sends this side's remote-control input.
    std::function<void(const QString &, const ControlEvent &)> sendControlEvent = [](const QString &,
                                                                                      const ControlEvent &) {};
};

// Makes the chat store of a user in an organization; it starts nothing yet.
using ChatStoreFactory = std::function<std::shared_ptr<ChatStoreInterface>(
    APIClient &api, const User &me, const QString &organizationId, const QUrl &realtimeURL)>;

// What a new call store is made with; the factory builds its tones, control host and media
// (the media taking the preferred devices from `settings` at the moment each call starts).
struct CallStoreSetup {
    APIClient *api = nullptr;
    QString me;
    AppSettings *settings = nullptr;
    double heartbeatInterval = 0;
    double ringTimeout = 0;
};
using CallStoreFactory = std::function<std::shared_ptr<CallStoreInterface>(const CallStoreSetup &setup)>;
