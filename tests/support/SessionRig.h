// A session store over a fake server and an in-memory keychain, for the session tests.
#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

#include "service/APIClient.h"
#include "session/AccountVault.h"
#include "session/KeychainStore.h"
#include "session/SessionStore.h"
#include "support/FakeTransport.h"
#include "support/ManualTimers.h"

// What the fake server knows: people, their organizations, and the tokens it has handed out.
struct FakeServer {
    QHash<QString, User> users;                        // by id
    QHash<QString, QString> passwords;                 // e-mail -> password
    QHash<QString, QList<Organization>> organizations;  // user id -> organizations
    // Neither a refresh nor a logout removes an entry, so an earlier access token keeps working
    // until a test takes it out.
    QHash<QString, QString> accessTokens;               // valid access token -> user id
    QHash<QString, QString> refreshTokens;              // valid refresh token -> user id
    // Makes /organizations/current answer null data even when the request names an organization.
    bool nullContext = false;
    // Makes a correct login answer with "tokens" null; no token is issued then.
    bool loginWithoutTokens = false;
    // Answers instead of the server when it gives a reply.
    std::function<std::optional<HTTPReply>(const HTTPRequest &)> override;
    // Numbers the token pairs across all users, so no two are equal: if the first two calls of
    // issue() are for "ada", they give a1-ada with r1-ada, then a2-ada with r2-ada.
    int issued = 0;

    static User person(const QString &id)
    {
        return {id, id + "@example.com", "Person " + id, std::nullopt};
    }
    static Organization organization(const QString &id, std::optional<QString> status = std::nullopt)
    {
        return {id, "Organization " + id, std::move(status), Organization::Membership {"member"}};
    }

    void addUser(const QString &id, QList<Organization> memberships)
    {
        users.insert(id, person(id));
        passwords.insert(id + "@example.com", "secret " + id);
        organizations.insert(id, std::move(memberships));
    }

    SessionTokens issue(const QString &userId)
    {
        ++issued;
        // Fixed times keep results the same from run to run. answer() does not look at them: a
        // token is valid as long as it is in its hash.
        const QDateTime at(QDate(2030, 1, 1), QTime(12, 0), Qt::UTC);
        SessionTokens tokens {QStringLiteral("a%1-%2").arg(issued).arg(userId), at,
                              QStringLiteral("r%1-%2").arg(issued).arg(userId), at.addDays(30)};
        accessTokens.insert(tokens.accessToken, userId);
        refreshTokens.insert(tokens.refreshToken, userId);
        return tokens;
    }

    static HTTPReply failure(int status, const QString &code, const QString &message)
    {
        const QJsonObject error {{"code", code}, {"message", message}, {"details", QJsonArray()}};
        return FakeTransport::reply(status, JSON::serialize(QJsonObject {{"error", error}}));
    }
    static HTTPReply data(const QJsonValue &value) { return FakeTransport::data(JSON::serialize(value)); }

    QJsonObject authResult(const QString &userId, bool withTokens)
    {
        QJsonObject result {{"user", JSON::write(users.value(userId))}};
        // issue() runs only when tokens are wanted, so a result without them leaves the counter
        // and the hashes as they were.
        result.insert("tokens", withTokens ? JSON::write(issue(userId)) : QJsonValue(QJsonValue::Null));
        return result;
    }

    HTTPReply answer(const HTTPRequest &request)
    {
        // An overridden request skips the checks below and changes nothing in the hashes: a
        // refresh answered here leaves its token unspent. An override that returns nullopt lets
        // the server answer.
        if (override)
            if (std::optional<HTTPReply> reply = override(request))
                return *reply;
        const QString path = request.url.path().remove("/api/v1");
        // A missing body, or one that is not a JSON object, reads as an empty object, so its
        // fields come out as empty strings and a login fails with 401.
        const QJsonObject body = request.body ? QJsonDocument::fromJson(*request.body).object() : QJsonObject();
        if (path == "/auth/login") {
            const QString email = body["email"].toString();
            // The contains() test is needed because an unknown e-mail looks up an empty password,
            // which would equal an empty or absent one in the request.
            if (!passwords.contains(email) || passwords.value(email) != body["password"].toString())
                return failure(401, "INVALID_CREDENTIALS", "The email or password is incorrect.");
            // The user id is the part before the "@", so an entry put into `passwords` by hand
            // must keep addUser()'s pattern to find its user.
            return data(authResult(email.section('@', 0, 0), !loginWithoutTokens));
        }
        if (path == "/auth/refresh") {
            // take() removes the token as it reads it, so each refresh token works once; a second
            // try finds no user and gets the 401.
            const QString userId = refreshTokens.take(body["refreshToken"].toString());
            if (userId.isEmpty())
                return failure(401, "INVALID_REFRESH_TOKEN", "Your session has expired. Sign in again.");
            return data(authResult(userId, true));
        }
        // Answered ahead of the access token check, so a logout succeeds with any token or none,
        // and it withdraws none.
        if (path == "/auth/logout")
            return data(QJsonValue::Null);

        // Every route from here on needs a valid access token. Seven characters, the length of
        // "Bearer ", are cut from the header; an absent header leaves an empty token, which
        // belongs to no user.
        const QString userId = accessTokens.value(QString::fromUtf8(request.header("Authorization").mid(7)));
        if (userId.isEmpty())
            return failure(401, "UNAUTHORIZED", "Sign in to continue.");
        if (path == "/me")
            return data(QJsonObject {{"user", JSON::write(users.value(userId))}});
        if (path == "/organizations")
            return data(JSON::write(organizations.value(userId)));
        if (path == "/organizations/current") {
            const QString id = QString::fromUtf8(request.header("x-ivra-org"));
            // Naming no organization is not an error and gives null data; naming one the user does
            // not belong to ends in the 403 below.
            if (nullContext || id.isEmpty())
                return data(QJsonValue::Null);
            for (const Organization &organization : organizations.value(userId))
                if (organization.id == id)
                    return data(QJsonObject {{"organization", JSON::write(organization)},
                                             {"membership", QJsonObject {{"kind", "member"}}},
                                             {"permissions", QJsonArray {"messaging.use"}}});
            return failure(403, "FORBIDDEN", "You are not a member of this organization.");
        }
        return failure(404, "NOT_FOUND", "Not found.");
    }
};

struct SessionRig {
    static inline const QString service = "com.example.session-test";

    // The order of the members matters: the client, the vault and the store are built from those
    // above them, and they are destroyed in reverse, so the store goes before the client and vault
    // it points to.
    FakeServer server;
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
    // The keychain's time-outs: time moves only when a test advances it.
    std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
    APIClient api {QUrl("https://api.test/api/v1"), transport};
    AccountVault vault {service, keychain, timers};
    SessionStore store {&api, &vault};

    SessionRig()
    {
        transport->handler = [this](const HTTPRequest &request) { return server.answer(request); };
    }
    // A request still on its way when the rig goes finds no server rather than a freed one, and
    // ends while the client lives (a screen closed at the end of a test may leave one running).
    ~SessionRig()
    {
        // Cleared before settle(), which lets waiting requests run on to the handler; with none
        // set, the transport answers them with null data.
        transport->handler = {};
        transport->settle();
    }
    // The handler holds `this` and the store holds the addresses of two members, so a copy would
    // still point into the first rig.
    SessionRig(const SessionRig &) = delete;

    // A stored account of a known user with fresh tokens.
    StoredAccount account(const QString &userId, std::optional<QString> organizationId = std::nullopt)
    {
        // issue() also enters the tokens in the server's hashes, so requests made with this
        // account are accepted. Each call makes a new pair.
        return {server.users.value(userId), server.issue(userId), std::move(organizationId)};
    }
    void setStored(const VaultState &state)
    {
        // Writes straight to the keychain, past the vault, under the service name the vault was
        // given.
        keychain->setItem(service, AccountVault::account, {AccountVault::label, JSON::encode(state)});
    }
    VaultState stored() const
    {
        const std::optional<MemoryKeychain::Item> item = keychain->item(service, AccountVault::account);
        // No item reads as a default VaultState; use storedData() to look at the bytes themselves.
        return item ? JSON::decode<VaultState>(item->data) : VaultState();
    }
    QByteArray storedData() const
    {
        const std::optional<MemoryKeychain::Item> item = keychain->item(service, AccountVault::account);
        return item ? item->data : QByteArray();
    }
    QStringList storedIds() const
    {
        QStringList ids;
        for (const StoredAccount &account : stored().accounts)
            ids << account.user.id;
        return ids;
    }

    QList<HTTPRequest> requestsTo(const QString &path) const
    {
        QList<HTTPRequest> found;
        // The whole path must match: "/me" does not find "/me/x". A query string is not part of
        // path() and makes no difference. The order is that of sending.
        for (const HTTPRequest &request : transport->requests)
            if (request.url.path() == "/api/v1" + path)
                found << request;
        return found;
    }
};

inline QString describe(const SessionStore::Phase &phase)
{
    // Only `unavailable` carries its message into the text, so a test can compare the reason along
    // with the phase.
    switch (phase.kind) {
    case SessionStore::Phase::unavailable:
        return "unavailable: " + phase.message;
    case SessionStore::Phase::restoring:
        return "restoring";
    case SessionStore::Phase::signedOut:
        return "signedOut";
    case SessionStore::Phase::choosingOrganization:
        return "choosingOrganization";
    case SessionStore::Phase::ready:
        return "ready";
    }
    return {};
}

// Keeps order and duplicates, so a comparison with a list of ids checks both.
inline QStringList ids(const QList<User> &users)
{
    QStringList list;
    for (const User &user : users)
        list << user.id;
    return list;
}
