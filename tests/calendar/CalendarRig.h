// CalendarRig: a calendar model in Berlin with an English (UK) locale and a fixed clock, over a fake
// transport whose replies are set per request ("GET /calendar/events"), and the events its tests use.
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUrlQuery>
#include <functional>
#include <memory>

#include "calendar/CalendarModel.h"
#include "service/APIClient.h"
#include "service/JSON.h"
#include "support/FakeTransport.h"
#include "support/Wait.h"

namespace CalendarRigs {

inline const QTimeZone berlin("Europe/Berlin");

// 2024-05-15 is a Wednesday.
inline QDateTime local(int month, int day, int hour = 0, int minute = 0)
{
    // The offset follows Berlin's rules for the date, so local(5, 15, 10, 20) is 08:20 UTC in
    // summer time, while a January time is one hour ahead of UTC.
    return QDateTime(QDate(2024, month, day), QTime(hour, minute), berlin);
}

// The id doubles as the title. The organiser is "u-ada", the same user id the rig gives its model,
// so the event counts as the user's own and already accepted.
inline CalendarEvent makeEvent(const QString &id, const QDateTime &start, const QDateTime &end)
{
    CalendarEvent event;
    event.id = id;
    event.title = id;
    event.start = start;
    event.end = end;
    event.timeZone = QStringLiteral("Europe/Berlin");
    event.organizer = {QStringLiteral("u-ada"), QStringLiteral("Ada")};
    event.myResponse = QStringLiteral("accepted");
    event.isOrganizer = true;
    return event;
}

// Wraps a value in the envelope of a successful reply: null becomes {"data":null}.
inline QByteArray data(const QJsonValue &value)
{
    return QJsonDocument(QJsonObject {{QStringLiteral("data"), value}}).toJson(QJsonDocument::Compact);
}

// The range reply: every event once, with one occurrence at its own start.
inline QByteArray rangeData(const QList<CalendarEvent> &events)
{
    CalendarRange range;
    range.events = events;
    for (const CalendarEvent &event : events)
        range.occurrences.append({event.id, event.start, event.end});
    return data(JSON::write(range));
}

// Forms the key that routes are stored under. The query is left out and the first seven
// characters, "/api/v1", are cut off, so a GET of /api/v1/calendar/events?x=1 gives "GET
// /calendar/events". The path stays percent-encoded, and keys must be written that way too.
inline QString keyOf(const HTTPRequest &request)
{
    QString path = request.url.path(QUrl::FullyEncoded);
    path.remove(0, QStringLiteral("/api/v1").size());
    return QString::fromLatin1(request.method) + QLatin1Char(' ') + path;
}

// Ties a CalendarModel to a fake transport that looks up each request's reply in a table. Tests
// set replies with on(), fail() or serve(), drive the model, then inspect what was sent.
class CalendarRig {
public:
    explicit CalendarRig(QDateTime clock = local(5, 15, 10, 20))
        : now(std::move(clock)), api(QUrl(QStringLiteral("https://api.test/api/v1")), transport)
    {
        // The table is searched at each request, so a test can change a reply after the model
        // exists. A request without an entry gets the "null" data reply.
        transport->handler = [this](const HTTPRequest &request) {
            const auto found = routes.constFind(keyOf(request));
            return found != routes.cend() ? (*found)(request) : FakeTransport::data("null");
        };
        // An empty range is in place before the model is created, so a test that sets no events
        // can still load.
        on(QStringLiteral("GET /calendar/events"), rangeData({}));
        model = std::make_unique<CalendarModel>(&api, QStringLiteral("u-ada"), CalendarMath(berlin, QLocale(QStringLiteral("en_GB"))),
                                                [this] { return now; });
    }
    ~CalendarRig()
    {
        // The order matters: the transport is released, the model goes while the client it points
        // to still exists, and the short wait lets the event loop finish pending work before the
        // members used by the handler are destroyed.
        transport->release();
        model.reset();
        QTest::qWait(5);
    }

    void on(const QString &request, const QByteArray &body, int status = 200)
    {
        // Inserting replaces any earlier entry for the same key, so the latest call wins.
        routes.insert(request, [body, status](const HTTPRequest &) { return FakeTransport::reply(status, body); });
    }
    void fail(const QString &request, int status = 500, const QByteArray &body = R"({"error":{"code":"NOPE","message":"Refused by the server."}})")
    {
        on(request, body, status);
    }
    void serve(const QString &request, std::function<HTTPReply(const HTTPRequest &)> handler)
    {
        routes.insert(request, std::move(handler));
    }
    // Answers matching requests in the order the transport recorded them. The query is not
    // compared, so loads of different ranges count together.
    QList<HTTPRequest> sent(const QString &request) const
    {
        QList<HTTPRequest> found;
        for (const HTTPRequest &one : transport->requests)
            if (keyOf(one) == request)
                found.append(one);
        return found;
    }
    int count(const QString &request) const { return int(sent(request).size()); }
    QJsonObject bodyOf(const QString &request) const
    {
        const QList<HTTPRequest> all = sent(request);
        // Only the latest matching request is read. With none sent, or no body, the result is an
        // empty object.
        return all.isEmpty() || !all.last().body ? QJsonObject() : QJsonDocument::fromJson(*all.last().body).object();
    }
    // Loads the visible range and waits for it.
    void load() { TestSupport::awaitTask(model->reload()); }

    QDateTime now;
    // Declared before the client because members are initialised in this order and the client's
    // constructor takes the transport.
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    APIClient api;
    QHash<QString, std::function<HTTPReply(const HTTPRequest &)>> routes;
    // Declared last, so it is built after the client and table it relies on.
    std::unique_ptr<CalendarModel> model;
};

} // namespace CalendarRigs

using namespace CalendarRigs;
