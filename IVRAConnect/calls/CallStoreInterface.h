// CallStoreInterface: what the application model needs of the call store of a signed-in session.
// The model's tests put a recording fake in its place.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "service/CallRecords.h"
#include "service/ControlEvent.h"

class APIClient;
class AppSettings;
class SessionConnection;

class CallStoreInterface : public QObject {
    Q_OBJECT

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

    using QObject::QObject;

    virtual std::optional<Ringing> ringing() const = 0;
    // The id of the call that the call window shows, if any.
    virtual std::optional<QString> viewCallId() const = 0;
    bool hasView() const { return viewCallId().has_value(); }

    // Opens the call window's state for a call and connects in the background; nothing while a
    // call is shown.
    virtual void join(const Call &call, const QString &title, bool camera) = 0;
    // Starts a call of `kind` ("audio", "video") in the conversation; throws the request's error.
    virtual QCoro::Task<> start(QString conversationId, QString title, QString kind) = 0;
    // Declines a call; never fails.
    virtual QCoro::Task<> decline(QString callId) = 0;

    // Learns whether calls are allowed in the organization.
    virtual QCoro::Task<> loadConfig() = 0;
    // Applies a call record from the server.
    virtual void update(const Call &call) = 0;
    // The colleague who controls this computer, if anyone does.
    virtual std::optional<QString> controlledBy() const = 0;
    // Stops remote control of this computer at once.
    virtual void endControl() = 0;
    // Leaves the open call; never fails, returns at once when no call is open.
    virtual QCoro::Task<> leave() = 0;

Q_SIGNALS:
    void ringingChanged();
    void viewChanged();
};

// What a new call store is made with; the factory builds its tones, control host and media
// (the media taking the preferred devices from `settings` at the moment each call starts).
struct CallStoreSetup {
    APIClient *api = nullptr;
    QString me;
    // The session's realtime connection, on which the store hears its events; none: no events.
    SessionConnection *connection = nullptr;
    AppSettings *settings = nullptr;
    double heartbeatInterval = 0;
    double ringTimeout = 0;
};
using CallStoreFactory = std::function<std::shared_ptr<CallStoreInterface>(const CallStoreSetup &setup)>;
