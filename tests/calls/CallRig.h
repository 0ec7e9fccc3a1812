// CallRig: a call store over a fake server, with scripted media, tones and control host and time
// moved by hand, and the records its tests answer with.
#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimeZone>

#include "CallFakes.h"
#include "calls/CallStore.h"
#include "service/APIClient.h"
#include "service/ChatRecords.h"
#include "support/FakeSessionConnection.h"
#include "support/FakeTransport.h"
#include "support/ManualTimers.h"

namespace CallRigs {

// The store under test belongs to `me`; `bo` is the other member and, unless a test says
// otherwise, the one who starts a call.
inline const QString me = QStringLiteral("u-ada");
inline const QString bo = QStringLiteral("u-bo");

inline Call makeCall(const QString &id, const QString &status, const QString &startedBy = bo,
              const QString &conversationId = QStringLiteral("c1"))
{
    Call call;
    call.id = id;
    call.conversationId = conversationId;
    call.kind = QStringLiteral("video");
    call.status = status;
    call.startedByUserId = startedBy;
    call.invitedUserIds = {me, bo};
    // Five minutes before the rig's fixed clock of 9:05 UTC, so a call is 300 seconds old when the
    // store reads the time.
    call.createdAt = QDateTime(QDate(2024, 5, 1), QTime(9, 0), QTimeZone::utc());
    return call;
}

inline QByteArray data(const QJsonValue &value)
{
    return JSON::serialize(QJsonObject {{QStringLiteral("data"), value}});
}

inline QByteArray callData(const Call &call)
{
    return data(JSON::write(call));
}

inline QByteArray joinData(const Call &call, const QString &token = QStringLiteral("t1"))
{
    // Filled by position, so the order must follow CallJoin's fields. Passing another token than
    // "t1" lets a test tell a renewed join from the first, since the fake media logs the token it
    // renews with.
    const CallJoin join {call, QStringLiteral("app"), call.id, me, token, me + QStringLiteral("-screen"),
                         QStringLiteral("s1")};
    return data(JSON::write(join));
}

inline QByteArray conversationData(ConversationKind kind = ConversationKind::group)
{
    Conversation conversation;
    conversation.id = QStringLiteral("c1");
    conversation.kind = kind;
    conversation.name = QStringLiteral("Launch");
    // `bo` stands here twice under two names, so that the store is fed a repeated user id by
    // default.
    conversation.members = QList<ConversationMember> {{bo, QStringLiteral("Bo"), std::nullopt, QStringLiteral("member")},
                                                      {bo, QStringLiteral("Bo again"), std::nullopt, QStringLiteral("member")},
                                                      {me, QStringLiteral("Ada"), std::nullopt, QStringLiteral("member")}};
    return data(JSON::write(conversation));
}

inline QString keyOf(const HTTPRequest &request)
{
    QString path = request.url.path(QUrl::FullyEncoded);
    path.remove(0, QStringLiteral("/api/v1").size());
    return QString::fromLatin1(request.method) + QLatin1Char(' ') + path;
}

class CallRig {
public:
    CallRig()
        : api(QUrl(QStringLiteral("https://api.test/api/v1")), transport)
    {
        // Looks the route up at each request, so a test can change an answer between two of them.
        // A request without a route succeeds with null data instead of failing.
        transport->handler = [this](const HTTPRequest &request) {
            const auto found = routes.constFind(keyOf(request));
            return found != routes.cend() ? (*found)() : FakeTransport::data("null");
        };
        // Set before make(), so that the route is there from the store's first request on.
        on(QStringLiteral("GET /messaging/conversations/c1"), conversationData());
        make();
    }
    ~CallRig()
    {
        // Held connections finish first, so that no task of the store stays suspended for ever.
        media->connectGate.open();
        media->shareGate.open();
        // Destroyed while the fakes it works with still exist; the short wait after it lets
        // resumed tasks and queued events run out.
        store.reset();
        QTest::qWait(5);
    }

    void make()
    {
        auto script = media;
        // A second make() builds the new store before the old one goes, over the same fakes, whose
        // logs carry on. The clock given here is constant: moving the timers does not move it.
        store = std::make_unique<CallStore>(
            link, me, [script] { return std::make_unique<FakeCallMedia>(script); }, sounds, host, 15.0, 45.0,
            CallStore::Environment {timers, [] { return QDateTime(QDate(2024, 5, 1), QTime(9, 5), QTimeZone::utc()); }});
    }
    void on(const QString &request, const QByteArray &body)
    {
        // A later route for the same request replaces the earlier one, whether set by on() or
        // fail().
        routes.insert(request, [body] { return FakeTransport::reply(200, body); });
    }
    void fail(const QString &request, int status)
    {
        routes.insert(request, [status] {
            return FakeTransport::reply(status, R"({"error":{"code":"NOPE","message":"Refused by the server."}})");
        });
    }
    int count(const QString &request) const
    {
        int n = 0;
        for (const HTTPRequest &sent : transport->requests)
            n += keyOf(sent) == request;
        return n;
    }
    QJsonObject bodyOf(const QString &request) const
    {
        // Searches from the newest request back and passes over those without a body. With no
        // match the result is an empty object.
        for (auto it = transport->requests.crbegin(); it != transport->requests.crend(); ++it)
            if (keyOf(*it) == request && it->body)
                return QJsonDocument::fromJson(*it->body).object();
        return {};
    }
    // Opens the view of an active call and lets its media connect.
    void live(const Call &call)
    {
        // The route must exist before join() asks for it, or the store would get null data.
        on(QStringLiteral("POST /messaging/calls/%1/join").arg(call.id), joinData(call));
        store->join(call, QStringLiteral("Launch"), true);
        // Runs the event loop until the media is there. On a timeout the macro returns from
        // live(), not from the test that called it.
        QTRY_VERIFY(store->media());
    }
    // In the live `call`: shares display 7 and lets bo control it; the record that grants it.
    Call grantControl(const Call &call)
    {
        store->startShare(ShareSource::display(7));
        Call granted = call;
        granted.control = Call::Control {me, bo, {}, std::nullopt};
        on(QStringLiteral("POST /messaging/calls/%1/control/approve").arg(call.id), callData(granted));
        store->allowControl(bo);
        // The macro contains a bare return, which does not compile in a function that returns a
        // Call; the void lambda takes it instead. So the record is returned even when the
        // comparison fails.
        [&] { QTRY_COMPARE(store->controlledBy(), bo); }();
        return granted;
    }

    // Declaration order matters from here on: api is built from transport, link from api, and the
    // store comes last, so it is destroyed before what it refers to.
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    APIClient api;
    std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
    std::shared_ptr<MediaScript> media = std::make_shared<MediaScript>();
    std::shared_ptr<FakeCallSounds> sounds = std::make_shared<FakeCallSounds>();
    std::shared_ptr<FakeControlHost> host = std::make_shared<FakeControlHost>();
    QHash<QString, std::function<HTTPReply()>> routes;
    // The session's connection, on which the store hears its events.
    FakeSessionConnection link {api};
    std::unique_ptr<CallStore> store;
};

} // namespace CallRigs

using namespace CallRigs;
