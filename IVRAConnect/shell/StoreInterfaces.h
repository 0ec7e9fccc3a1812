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
    // The sum of the conversations' unread counts.
    virtual qint64 totalUnread() const = 0;
    virtual APIClient &api() const = 0;
    // Puts the conversation first in the list.
    virtual void upsert(const Conversation &conversation) = 0;
    // Sends remote-control input for a call over the realtime connection, if there is one.
    virtual void sendControl(const QString &callId, const ControlEvent &event) = 0;

    // Set by the application model; the store calls them on the GUI thread.
    std::function<void(const ChatNotice &)> notify = [](const ChatNotice &) {};
    std::function<void(qint64)> unreadChanged = [](qint64) {};
    std::function<void(const Call &)> onCall = [](const Call &) {};
    std::function<void(const ControlDelivery &)> onControlInput = [](const ControlDelivery &) {};
};

class CallStoreInterface {
public:
    virtual ~CallStoreInterface() = default;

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
