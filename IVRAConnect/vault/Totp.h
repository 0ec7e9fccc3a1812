// Totp: an authenticator key (a bare base32 setup key or an otpauth:// link) and its time-based
// one-time codes (RFC 6238 over the HMAC truncation of RFC 4226).
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

struct Totp {
    enum class Algorithm { sha1, sha256, sha512 };

    QByteArray key;  // the shared secret, decoded from base32
    Algorithm algorithm = Algorithm::sha1;
    int digits = 6;   // 6, 7 or 8
    int period = 30;  // seconds, 10 to 300

    // One code and the whole seconds until the next time step (1 to period).
    struct Code {
        QString code;
        int remaining = 0;
        friend bool operator==(const Code &, const Code &) = default;
    };

    // The trimmed text as a link ("otpauth:" in any case, host totp) or as a bare key of at least
    // 10 bytes; nothing when it is no acceptable authenticator key.
    static std::optional<Totp> parse(const QString &text);
    // RFC 4648 base32, case, white space, "-" and trailing "=" ignored; nothing for other
    // characters or fewer than one byte.
    static std::optional<QByteArray> base32(const QString &text);
    // "SHA-1", "SHA-256", "SHA-512".
    static QString rawValue(Algorithm algorithm);

    // The code at a point in time (seconds since 1970, rounded down).
    Code code(const QDateTime &at) const;

    friend bool operator==(const Totp &, const Totp &) = default;
};
