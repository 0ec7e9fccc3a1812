// The word processor's screens over a fake server: the list answers `docs` (or `listFailure`), a
// create answers a new owned document with the title sent (or `createFailure`), a delete
// {"deleted": true} (or `deleteFailure`), and a document its entry of `documents` (or
// `loadFailure`, or null while `nullDocument` is set).
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

#include "service/APIClient.h"
#include "service/JSON.h"
#include "support/FakeTransport.h"
#include "writer/WriterRecords.h"
#include "writer/WriterStore.h"

namespace WriterScreenTests {

inline const QDateTime editedAt(QDate(2026, 3, 4), QTime(9, 30), Qt::UTC);

// The owner's id follows from the name: "Ada Lovelace" gets "u1", and another name gets "u-"
// before it, so "Grace Hopper" becomes "u-Grace Hopper". Documents with the same owner therefore
// agree on the id.
inline WriterDocument documentOf(const QString &id, const QString &title, const QString &access,
    const QString &owner = QStringLiteral("Ada Lovelace"), qint64 version = 7)
{
    WriterDocument doc;
    doc.id = id;
    doc.title = title;
    doc.owner = { owner == QLatin1String("Ada Lovelace") ? QStringLiteral("u1") : QStringLiteral("u-") + owner, owner };
    doc.access = access;
    doc.updatedAt = editedAt;
    doc.version = version;
    return doc;
}

// `updatedBy` comes from the caller because it is not taken from the document; without it the
// summary names no last editor.
inline WriterSummary summaryOf(const WriterDocument &doc, std::optional<QString> updatedBy = std::nullopt)
{
    return { doc.id, doc.title, doc.owner, doc.access, doc.updatedAt, std::move(updatedBy) };
}

// A failed reply with the server's error body; `field` gets its own message when given.
inline HTTPReply refusal(
    int status, const QString &message, const QString &field = {}, const QString &fieldMessage = {})
{
    // Without a field, `details` stays an empty array and `fieldMessage` is ignored.
    QJsonArray details;
    if (!field.isEmpty())
        details.append(QJsonObject { { "path", field }, { "message", fieldMessage } });
    const QJsonObject error { { "code", "REFUSED" }, { "message", message }, { "details", details } };
    return FakeTransport::reply(status, JSON::serialize(QJsonObject { { "error", error } }));
}

struct WriterServerRig {
    // The order of these members matters: the client is built from the transport and the store
    // from the client, and they are destroyed in reverse.
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    APIClient api { QUrl(QStringLiteral("https://api.test/api/v1")), transport };
    WriterStore store { api };
    QList<WriterDocument> documents { documentOf("d1", "Q3 Launch Plan", "owner"),
        documentOf("d2", "Hiring notes", "edit", "Grace Hopper"), documentOf("d3", "Budget", "view", "Alan Planck") };
    std::optional<HTTPReply> listFailure;
    std::optional<HTTPReply> createFailure;
    std::optional<HTTPReply> deleteFailure;
    std::optional<HTTPReply> loadFailure;
    bool nullDocument = false;

    WriterServerRig()
    {
        // The handler keeps a pointer to this rig, which is why copying is deleted and the
        // destructor takes the handler away.
        transport->handler = [this](const HTTPRequest &request) { return answer(request); };
    }
    ~WriterServerRig()
    {
        // The handler goes first, so nothing that ends during `settle` can call `answer` on a rig
        // being destroyed. The client and the store are members and still live at this point.
        transport->handler = {};
        transport->settle();
    }
    WriterServerRig(const WriterServerRig &) = delete;
    WriterServerRig &operator=(const WriterServerRig &) = delete;

    HTTPReply answer(const HTTPRequest &request)
    {
        // The path stays encoded until it is split, so an id with a slash remains one segment.
        const QString path = request.url.path(QUrl::FullyEncoded).remove(QStringLiteral("/api/v1"));
        if (path == QLatin1String("/writer/documents")) {
            if (request.method == "POST") {
                if (createFailure)
                    return *createFailure;
                // The body is read unchecked, so a create has to carry one.
                const QString title = JSON::parse(*request.body).toObject()["title"].toString();
                // The number is the list's size plus one: with the three documents above, the
                // first one created is "n4".
                WriterDocument made = documentOf(QStringLiteral("n%1").arg(documents.size() + 1), title, "owner");
                documents.append(made);
                return FakeTransport::data(JSON::serialize(JSON::write(made)));
            }
            if (listFailure)
                return *listFailure;
            QJsonArray list;
            for (const WriterDocument &doc : documents)
                list.append(JSON::write(summaryOf(doc)));
            return FakeTransport::data(JSON::serialize(list));
        }
        // The leading slash makes section 0 empty, so "/writer/documents/doc%2F1" has its id in
        // section 3, decoded to "doc/1".
        const QString id = QUrl::fromPercentEncoding(path.section(QLatin1Char('/'), 3, 3).toUtf8());
        if (request.method == "DELETE") {
            if (deleteFailure)
                return *deleteFailure;
            // An unknown id removes nothing and still gets the success reply.
            documents.removeIf([&](const WriterDocument &doc) { return doc.id == id; });
            return FakeTransport::data("{\"deleted\":true}");
        }
        // This comes after the delete branch, so a load failure leaves deletes alone; it also wins
        // over `nullDocument`.
        if (loadFailure)
            return *loadFailure;
        if (nullDocument)
            return FakeTransport::data("null");
        for (const WriterDocument &doc : std::as_const(documents))
            if (doc.id == id)
                return FakeTransport::data(JSON::serialize(JSON::write(doc)));
        return refusal(404, QStringLiteral("This document does not exist."));
    }

    // Counts by method alone: loading the list and loading a document both count as "GET".
    int sent(const QByteArray &method) const
    {
        int count = 0;
        for (const HTTPRequest &request : transport->requests)
            count += request.method == method;
        return count;
    }
};

} // namespace WriterScreenTests
