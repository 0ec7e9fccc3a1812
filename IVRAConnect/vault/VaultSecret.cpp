/*
 * Converts a secret between its members and JSON text. Reading, writing and parsing share one
 * lookup from key to member, and keys it does not know travel through extra, so fromJson()
 * followed by json() keeps top-level fields that have no member here.
 */
#include "vault/VaultSecret.h"

#include "service/JSON.h"
#include "vault/JSONText.h"
#include "vault/VaultCrypto.h"

const QStringList VaultSecret::fields {
    QStringLiteral("name"), QStringLiteral("username"), QStringLiteral("password"), QStringLiteral("url"),
    QStringLiteral("notes"), QStringLiteral("folder"), QStringLiteral("totp"),
};

namespace {

// The member behind a known key, or none.
template <typename Secret>
auto *fieldOf(Secret &secret, QStringView key)
{
    // Secret is deduced as const or not, so value() gets a read-only pointer and setValue() a
    // writable one. A new field needs a branch here and an entry in fields: without the entry
    // json() leaves it out.
    if (key == u"name")
        return &secret.name;
    if (key == u"username")
        return &secret.username;
    if (key == u"password")
        return &secret.password;
    if (key == u"url")
        return &secret.url;
    if (key == u"notes")
        return &secret.notes;
    if (key == u"folder")
        return &secret.folder;
    if (key == u"totp")
        return &secret.totp;
    // The cast gives null the pointer type of the other returns, as the deduced return type
    // requires.
    return static_cast<decltype(&secret.name)>(nullptr);
}

} // namespace

QString VaultSecret::value(QStringView key) const
{
    const QString *field = fieldOf(*this, key);
    return field ? *field : QString();
}

void VaultSecret::setValue(QStringView key, const QString &text)
{
    if (QString *field = fieldOf(*this, key))
        *field = text;
}

QByteArray VaultSecret::json() const
{
    QByteArray out("{");
    for (const QString &key : fields) {
        // The size is 1 while only the brace is written, so the first field gets no comma.
        if (out.size() > 1)
            out.append(',');
        out.append(JSONText::string(key));
        out.append(':');
        out.append(JSONText::string(value(key)));
    }
    for (const QString &key : JSONText::sortedKeys(extra)) {
        out.append(',');
        out.append(JSONText::string(key));
        out.append(':');
        out.append(JSONText::value(extra.value(key)));
    }
    out.append('}');
    return out;
}

VaultSecret VaultSecret::fromJson(const QByteArray &json)
{
    const JSONValue parsed = JSONValue::parse(json);
    const auto *object = parsed.get<JSONValue::Object>();
    if (!object)
        throw VaultCrypto::Failure(VaultCrypto::Failure::Kind::cannotOpen);
    VaultSecret secret;
    for (auto it = object->begin(); it != object->end(); ++it) {
        if (QString *field = fieldOf(secret, it.key())) {
            // A known key with another type stays empty and does not go to extra, where json()
            // would write the key a second time.
            if (const auto *text = it.value().get<QString>())
                *field = *text;
        } else {
            secret.extra.insert(it.key(), it.value());
        }
    }
    return secret;
}
