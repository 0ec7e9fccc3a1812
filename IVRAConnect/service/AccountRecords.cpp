/*
 * Converts the account records between JSON and structs and hashes those used as keys. Each reader
 * fills its struct by position, so the order of values must follow the order in which the struct
 * declares its fields. Nested records are read through their own readers.
 */
#include "service/AccountRecords.h"

namespace {

// Mixes in whether the text is present, so that an absent text and a present empty one, which ==
// tells apart, are hashed from different input.
size_t hashOptional(const std::optional<QString> &text, size_t seed)
{
    return text ? qHashMulti(seed, true, *text) : qHash(false, seed);
}

} // namespace

User User::fromJson(const JsonObject &json)
{
    // Id, email and name are all strings: swapping two of them here would still compile and
    // silently fill the wrong fields.
    return {json.required<QString>("id"), json.required<QString>("email"), json.required<QString>("name"),
            json.optional<QString>("avatarUrl")};
}

QJsonObject User::toJson() const
{
    return JsonWriter().set("id", id).set("email", email).set("name", name).set("avatarUrl", avatarUrl).object();
}

// Covers the same four fields as ==. Equal users must hash equally, so a field that == ignores
// must not be added here.
size_t qHash(const User &user, size_t seed) noexcept
{
    return hashOptional(user.avatarUrl, qHashMulti(seed, user.id, user.email, user.name));
}

Me Me::fromJson(const JsonObject &json)
{
    return {json.required<User>("user")};
}

SessionTokens SessionTokens::fromJson(const JsonObject &json)
{
    // Each token is followed by its own expiry; the two pairs have the same types, so a swapped
    // pair would go unnoticed by the compiler.
    return {json.required<QString>("accessToken"), json.required<QDateTime>("accessTokenExpiresAt"),
            json.required<QString>("refreshToken"), json.required<QDateTime>("refreshTokenExpiresAt")};
}

QJsonObject SessionTokens::toJson() const
{
    return JsonWriter()
        .set("accessToken", accessToken)
        .set("accessTokenExpiresAt", accessTokenExpiresAt)
        .set("refreshToken", refreshToken)
        .set("refreshTokenExpiresAt", refreshTokenExpiresAt)
        .object();
}

AuthResult AuthResult::fromJson(const JsonObject &json)
{
    // Tokens are optional because a reply can name the user without giving a session; callers must
    // check before using them.
    return {json.required<User>("user"), json.optional<SessionTokens>("tokens")};
}

Organization::Membership Organization::Membership::fromJson(const JsonObject &json)
{
    return {json.required<QString>("kind")};
}

QJsonObject Organization::Membership::toJson() const
{
    return JsonWriter().set("kind", kind).object();
}

Organization Organization::fromJson(const JsonObject &json)
{
    return {json.required<QString>("id"), json.required<QString>("name"), json.optional<QString>("status"),
            json.optional<Membership>("membership")};
}

QJsonObject Organization::toJson() const
{
    return JsonWriter().set("id", id).set("name", name).set("status", status).set("membership", membership).object();
}

size_t qHash(const Organization::Membership &membership, size_t seed) noexcept
{
    return qHash(membership.kind, seed);
}

size_t qHash(const Organization &organization, size_t seed) noexcept
{
    // The result of each step seeds the next, so id, name, status and membership all reach the
    // final hash.
    seed = hashOptional(organization.status, qHashMulti(seed, organization.id, organization.name));
    return organization.membership ? qHashMulti(seed, true, *organization.membership) : qHash(false, seed);
}

OrganizationContext::Membership OrganizationContext::Membership::fromJson(const JsonObject &json)
{
    return {json.required<QString>("kind")};
}

OrganizationContext OrganizationContext::fromJson(const JsonObject &json)
{
    return {json.required<Organization>("organization"), json.required<Membership>("membership"),
            json.required<QStringList>("permissions")};
}

SocketTicket SocketTicket::fromJson(const JsonObject &json)
{
    return {json.required<QString>("ticket")};
}
