// The side panels' tests: a store over a fake server, a shown host window, values the panels bind
// to, and short builders of the records the fake server answers with.
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>
#include <memory>
#include <optional>

#include "service/APIClient.h"
#include "service/JSON.h"
#include "support/FakeTransport.h"
#include "writer/WriterPanelParts.h"
#include "writer/WriterRecords.h"
#include "writer/WriterStore.h"

namespace WriterPanelTests {

inline const QString docId = QStringLiteral("doc-1");

// A value the test owns, bound the way the workspace binds its own; counts the panel's writes.
template <typename T>
struct Held {
    T value {};
    int writes = 0;

    WriterBinding<T> binding()
    {
        return {[this] { return value; }, [this](T next) {
                    value = std::move(next);
                    ++writes;
                }};
    }
};

inline QDateTime at(int hour)
{
    return QDateTime(QDate(2026, 3, 2), QTime(hour, 0), Qt::UTC);
}

inline HTTPReply answerWith(const QJsonValue &data)
{
    return FakeTransport::data(JSON::serialize(data));
}

template <typename T>
HTTPReply answerWithRecord(const T &record)
{
    return answerWith(JSON::write(record));
}

// {"error": {"code", "message", "details": []}} with the given status.
inline HTTPReply refusedWith(int status, const QString &message)
{
    const QJsonObject error {{"code", "E"}, {"message", message}, {"details", QJsonArray()}};
    return FakeTransport::reply(status, QJsonDocument(QJsonObject {{"error", error}}).toJson(QJsonDocument::Compact));
}

inline QJsonObject sentObject(const HTTPRequest &request)
{
    return request.body ? QJsonDocument::fromJson(*request.body).object() : QJsonObject();
}

inline WriterDocument document(const QList<WriterShare> &shares = {}, const std::optional<QString> &publicPath = {})
{
    WriterDocument doc;
    doc.id = docId;
    doc.title = QStringLiteral("Plan");
    doc.owner = {QStringLiteral("u1"), QStringLiteral("Ada")};
    doc.access = QStringLiteral("owner");
    doc.updatedAt = at(9);
    doc.version = 8;
    doc.sharedWith = shares;
    doc.publicPath = publicPath;
    return doc;
}

struct PanelRig {
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    APIClient api {QUrl(QStringLiteral("https://api.test/api/v1")), transport};
    WriterStore store {api};
    QWidget window;

    PanelRig() { window.resize(320, 640); }
    // Requests still on their way end while the client lives.
    ~PanelRig()
    {
        transport->handler = {};
        transport->settle();
    }
    PanelRig(const PanelRig &) = delete;

    // The requests sent with `method` to a path that ends with `suffix`, in order.
    QList<HTTPRequest> sent(const QByteArray &method, const QString &suffix) const
    {
        QList<HTTPRequest> found;
        for (const HTTPRequest &request : transport->requests)
            if (request.method == method && request.url.path().endsWith(suffix))
                found.append(request);
        return found;
    }

    // Puts the panel into the shown window as the side column would.
    template <typename Panel>
    Panel *host(Panel *panel)
    {
        panel->setParent(&window);
        panel->setGeometry(0, 0, 296, 640);
        window.show();
        return panel;
    }
};

} // namespace WriterPanelTests
