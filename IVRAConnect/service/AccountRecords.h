// The records of who is signed in and where: user, tokens, organizations, the realtime ticket.
#pragma once

#include <QDateTime>
#include <QStringList>
#include <optional>

#include "service/JSON.h"

struct User {
    QString id;
    QString email;
    QString name;
    std::optional<QString> avatarUrl;

    static constexpr auto fields = JSON::fields(
        JSON::required("id", &User::id),
        JSON::required("email", &User::email),
        JSON::required("name", &User::name),
        JSON::optional("avatarUrl", &User::avatarUrl));
    friend bool operator==(const User &, const User &) = default;
};

// The data of GET /me.
struct Me {
    User user;

    static constexpr auto fields = JSON::fields(JSON::required("user", &Me::user));
    friend bool operator==(const Me &, const Me &) = default;
};

// Secrets of the user: kept in memory and in the keychain only, never logged or shown.
struct SessionTokens {
    QString accessToken;
    QDateTime accessTokenExpiresAt;
    QString refreshToken;
    QDateTime refreshTokenExpiresAt;

    static constexpr auto fields = JSON::fields(
        JSON::required("accessToken", &SessionTokens::accessToken),
        JSON::required("accessTokenExpiresAt", &SessionTokens::accessTokenExpiresAt),
        JSON::required("refreshToken", &SessionTokens::refreshToken),
        JSON::required("refreshTokenExpiresAt", &SessionTokens::refreshTokenExpiresAt));
    friend bool operator==(const SessionTokens &, const SessionTokens &) = default;
};

// The data of POST /auth/login and of the token refresh. No tokens: the server gave no session.
struct AuthResult {
    User user;
    std::optional<SessionTokens> tokens;

    static constexpr auto fields = JSON::fields(
        JSON::required("user", &AuthResult::user),
        JSON::optional("tokens", &AuthResult::tokens));
    friend bool operator==(const AuthResult &, const AuthResult &) = default;
};

struct Organization {
    struct Membership {
        QString kind;

        static constexpr auto fields = JSON::fields(JSON::required("kind", &Membership::kind));
        friend bool operator==(const Membership &, const Membership &) = default;
    };

    QString id;
    QString name;
    std::optional<QString> status;  // absent or exactly "active": the organization can be worked in
    std::optional<Membership> membership;

    static constexpr auto fields = JSON::fields(
        JSON::required("id", &Organization::id),
        JSON::required("name", &Organization::name),
        JSON::optional("status", &Organization::status),
        JSON::optional("membership", &Organization::membership));
    friend bool operator==(const Organization &, const Organization &) = default;
};

// The data of GET /organizations/current.
struct OrganizationContext {
    struct Membership {
        QString kind;

        static constexpr auto fields = JSON::fields(JSON::required("kind", &Membership::kind));
        friend bool operator==(const Membership &, const Membership &) = default;
    };

    Organization organization;
    Membership membership;
    QStringList permissions;  // dotted keys such as "messaging.use"

    static constexpr auto fields = JSON::fields(
        JSON::required("organization", &OrganizationContext::organization),
        JSON::required("membership", &OrganizationContext::membership),
        JSON::required("permissions", &OrganizationContext::permissions));
    friend bool operator==(const OrganizationContext &, const OrganizationContext &) = default;
};

// The data of POST /auth/socket-ticket: authorises one realtime connection attempt.
struct SocketTicket {
    QString ticket;

    static constexpr auto fields = JSON::fields(JSON::required("ticket", &SocketTicket::ticket));
    friend bool operator==(const SocketTicket &, const SocketTicket &) = default;
};
