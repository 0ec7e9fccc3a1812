// An open vault over a fake server that also answers the sharing requests of one owned item: its
// access list, the members' keys, activity pages, the colleagues and the item's pending shares,
// each replaceable by a test, with any route made to fail.
#pragma once

#include <QUrlQuery>

#include "VaultRig.h"
#include "vault/VaultItemAccess.h"

namespace VaultTests {

inline const QString sharedItemId = QStringLiteral("vit-mail");

inline QJsonObject accessJson(const QString &userId, const QString &name, const QString &permission)
{
    return {{"userId", userId}, {"name", name}, {"permission", permission}};
}

inline QJsonObject personJson(const QString &userId, const QString &name, const std::optional<QString> &publicKey)
{
    QJsonObject person {{"userId", userId}, {"name", name}};
    if (publicKey)
        person.insert("publicKey", *publicKey);
    return person;
}

inline QJsonObject memberJson(const QString &userId, const QString &name, const QString &publicKey)
{
    return {{"userId", userId}, {"name", name}, {"publicKey", publicKey}};
}

// `count` entries with ids "<prefix>-0" … , newest first.
inline QJsonArray activityJson(int count, const QString &prefix = QStringLiteral("act"))
{
    QJsonArray entries;
    for (int i = 0; i < count; ++i)
        entries.append(QJsonObject {{"id", prefix + u'-' + QString::number(i)}, {"action", "revealed the password"},
                                    {"user", "Ada Lovelace"}, {"detail", ""}, {"at", "2026-03-01T09:00:00Z"}});
    return entries;
}

struct SharingServer {
    QJsonArray access {accessJson(rigUser, "Ada Lovelace", "owner")};
    QJsonArray members;
    QJsonArray people;
    QJsonArray pending;
    // The page after the entry named by "before" (empty: the first page).
    std::function<QJsonArray(const QString &before)> activity = [](const QString &) { return QJsonArray(); };
    QJsonValue shareReply;  // what a share answers; null: the access list
    QJsonArray rekeyReply;  // what a re-key answers
    // "<METHOD> <path suffix>" -> a refusal sent instead of the answer.
    QMap<QString, HTTPReply> failing;

    std::optional<HTTPReply> answer(const HTTPRequest &request) const
    {
        const QString path = request.url.path().remove(QStringLiteral("/api/v1"));
        for (auto it = failing.cbegin(); it != failing.cend(); ++it) {
            const QStringList parts = it.key().split(u' ');
            if (request.method == parts.at(0).toUtf8() && path.endsWith(parts.at(1)))
                return it.value();
        }
        const QString item = QStringLiteral("/vault/items/") + sharedItemId;
        const auto reply = [](const QJsonValue &data) { return FakeVault::reply(data); };
        if (request.method == "GET" && path == item + "/access")
            return reply(access);
        if (request.method == "GET" && path == u"/vault/keys")
            return reply(members);
        if (request.method == "GET" && path == item + "/activity")
            return reply(activity(QUrlQuery(request.url).queryItemValue(QStringLiteral("before"))));
        if (request.method == "GET" && path == u"/vault/people")
            return reply(people);
        if (request.method == "GET" && path == item + "/pending")
            return reply(pending);
        if (request.method == "POST" && path == item + "/shares")
            return reply(shareReply.isNull() ? QJsonValue(access) : shareReply);
        if (request.method == "POST" && path == item + "/pending")
            return reply(pending);
        if (request.method == "POST" && path == item + "/rekey")
            return reply(rekeyReply);
        if (request.method == "DELETE" && path.startsWith(u"/vault/pending/"))
            return reply(QJsonObject {{"deleted", true}});
        return std::nullopt;
    }
};

// The user's vault opened with one item of their own, and the sharing state of that item.
struct SharingRig {
    StoreRig store;
    SharingServer sharing;

    SharingRig()
    {
        store.server.items.append(
            itemJson(sharedItemId, secretNamed("Mail"), userKeys().keys.publicKey, QStringLiteral("owner"), 4));
        store.server.other = [this](const HTTPRequest &request) { return sharing.answer(request); };
        store.open();
    }
    ~SharingRig() { store.server.other = {}; }
    SharingRig(const SharingRig &) = delete;
    SharingRig &operator=(const SharingRig &) = delete;

    const OpenVaultItem &item() const { return store->items()->first(); }
    std::unique_ptr<VaultItemAccess> model() { return std::make_unique<VaultItemAccess>(*store, item()); }
    FakeTransport &transport() const { return *store.transport; }
    // The requests of `method` to a path ending in `suffix`, in the order sent.
    QList<HTTPRequest> sent(const QByteArray &method, const QString &suffix) const
    {
        return store.requestsTo(method, suffix);
    }
    // The method and path of every request after the first `from`, "/api/v1" left out.
    QStringList trail(qsizetype from = 0) const
    {
        QStringList lines;
        for (qsizetype i = from; i < transport().requests.size(); ++i) {
            const HTTPRequest &request = transport().requests.at(i);
            lines.append(QString::fromUtf8(request.method) + u' '
                         + request.url.path(QUrl::FullyEncoded).remove(QStringLiteral("/api/v1")));
        }
        return lines;
    }
};

} // namespace VaultTests
