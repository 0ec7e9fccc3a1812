// The records of who is signed in and where: user, tokens, organizations, the realtime ticket.
#pragma once

#include <QDateTime>
#include <QHashFunctions>
#include <QStringList>
#include <optional>

#include "service/JSON.h"

struct User {
    QString id;
    QString email;
    QString name;
    std::optional<QString> avatarUrl;

    static User fromJson(const JsonObject &json);
    QJsonObject toJson() const;
    friend bool operator==(const User &, const User &) = default;
};
size_t qHash(const User &user, size_t seed = 0) noexcept;

// The data of GET /me.
struct Me {
    User user;

    static Me fromJson(const JsonObject &json);
    friend bool operator==(const Me &, const Me &) = default;
};

// Secrets of the user: kept in memory and in the keychain only, never logged or shown.
struct SessionTokens {
    QString accessToken;
    QDateTime accessTokenExpiresAt;
    QString refreshToken;
    QDateTime refreshTokenExpiresAt;

    static SessionTokens fromJson(const JsonObject &json);
    QJsonObject toJson() const;
    friend bool operator==(const SessionTokens &, const SessionTokens &) = default;
};

// The data of POST /auth/login and of the token refresh. No tokens: the server gave no session.
struct AuthResult {
    User user;
    std::optional<SessionTokens> tokens;

    static AuthResult fromJson(const JsonObject &json);
    friend bool operator==(const AuthResult &, const AuthResult &) = default;
};

struct Organization {
    struct Membership {
        QString kind;

        static Membership fromJson(const JsonObject &json);
        QJsonObject toJson() const;
        friend bool operator==(const Membership &, const Membership &) = default;
    };

    QString id;
    QString name;
    std::optional<QString> status;  // absent or exactly "active": the organization can be worked in
    std::optional<Membership> membership;

    static Organization fromJson(const JsonObject &json);
    QJsonObject toJson() const;
    friend bool operator==(const Organization &, const Organization &) = default;
};
size_t qHash(const Organization::Membership &membership, size_t seed = 0) noexcept;
size_t qHash(const Organization &organization, size_t seed = 0) noexcept;

// The data of GET /organizations/current.
struct OrganizationContext {
    struct Membership {
        QString kind;

        static Membership fromJson(const JsonObject &json);
        friend bool operator==(const Membership &, const Membership &) = default;
    };

    Organization organization;
    Membership membership;
    QStringList permissions;  // dotted keys such as "messaging.use"

    static OrganizationContext fromJson(const JsonObject &json);
    friend bool operator==(const OrganizationContext &, const OrganizationContext &) = default;
};

// The data of POST /auth/socket-ticket: authorises one realtime connection attempt.
struct SocketTicket {
    QString ticket;

    static SocketTicket fromJson(const JsonObject &json);
    friend bool operator==(const SocketTicket &, const SocketTicket &) = default;
};
