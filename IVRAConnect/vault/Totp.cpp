/*
 * Reads the secrets of one-time codes and computes the codes from them. parse() accepts either an
 * otpauth link, which parseLink() checks field by field, or a bare base32 key, which has to be
 * long enough and keeps the default settings. code() then takes an HMAC over the number of the
 * current period and cuts decimal digits out of it; its result depends only on the fields and the
 * time passed in.
 */
#include "vault/Totp.h"

#include <QUrl>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace {

// Applies to bare keys, not to links. 16 base32 characters carry 80 bits and just reach it; 15
// give 9 bytes and are refused, so a short word of base32 letters is not taken for a key.
constexpr int minimumBareKeyBytes = 10;

// Double(String): sign, fraction and exponent allowed; surrounding white space or trailing
// characters make it no number. Read in the C locale, whatever the program's locale is.
double number(const QString &text)
{
    // strtod_l() would skip leading white space by itself, so it is refused beforehand.
    if (text.isEmpty() || text.front().isSpace())
        return std::nan("");
    static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
    const QByteArray bytes = text.toUtf8();
    char *end = nullptr;
    const double value = strtod_l(bytes.constData(), &end, cLocale);
    // For "30s" the end pointer stops at the "s". The NaN then fails the range tests in
    // parseLink(), so the link is refused as a whole.
    if (end != bytes.constData() + bytes.size())
        return std::nan("");
    return value;
}

// The query's parameters in order, names and values percent-decoded; a parameter without "=" has
// no value.
struct Parameter {
    QString name;
    std::optional<QString> value;
};

QList<Parameter> parameters(const QUrl &url)
{
    QList<Parameter> result;
    if (!url.hasQuery())
        return result;
    // Split while still encoded: a %26 or %3D inside a value is decoded afterwards and cannot act
    // as a separator.
    const QByteArray query = url.query(QUrl::FullyEncoded).toLatin1();
    for (const QByteArray &item : query.split('&')) {
        const qsizetype equals = item.indexOf('=');
        if (equals < 0)
            result.append({QUrl::fromPercentEncoding(item), std::nullopt});
        else
            result.append({QUrl::fromPercentEncoding(item.left(equals)), QUrl::fromPercentEncoding(item.mid(equals + 1))});
    }
    return result;
}

// The first occurrence's value, or the default when the parameter is absent or has no value.
QString parameter(const QList<Parameter> &list, QStringView name, const QString &fallback)
{
    for (const Parameter &item : list)
        if (item.name == name)
            return item.value.value_or(fallback);
    return fallback;
}

std::optional<Totp> parseLink(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    // parse() has already checked the scheme; the host part of the link names the kind of code.
    if (!url.isValid() || url.host().isEmpty() || url.host().toLower() != QLatin1StringView("totp"))
        return std::nullopt;
    const QList<Parameter> list = parameters(url);
    const QString algorithmName = parameter(list, u"algorithm", QStringLiteral("SHA1")).toUpper();
    const double digits = number(parameter(list, u"digits", QStringLiteral("6")));
    const double period = number(parameter(list, u"period", QStringLiteral("30")));
    // There is no default secret: a missing one becomes an empty string, which base32() refuses.
    const std::optional<QByteArray> secret = Totp::base32(parameter(list, u"secret", QString()));

    Totp totp;
    if (algorithmName == QLatin1StringView("SHA1"))
        totp.algorithm = Totp::Algorithm::sha1;
    else if (algorithmName == QLatin1StringView("SHA256"))
        totp.algorithm = Totp::Algorithm::sha256;
    else if (algorithmName == QLatin1StringView("SHA512"))
        totp.algorithm = Totp::Algorithm::sha512;
    else
        return std::nullopt;
    // Digits have to match exactly, so 6.5 is refused, whereas a period of 30.5 passes and is cut
    // to 30 below. NaN fails both tests, so the casts to int see only small numbers.
    if (!secret || !(digits == 6 || digits == 7 || digits == 8) || !(period >= 10 && period <= 300))
        return std::nullopt;
    totp.key = *secret;
    totp.digits = int(digits);
    totp.period = int(period);
    return totp;
}

const EVP_MD *digestOf(Totp::Algorithm algorithm)
{
    switch (algorithm) {
    case Totp::Algorithm::sha1: return EVP_sha1();
    case Totp::Algorithm::sha256: return EVP_sha256();
    case Totp::Algorithm::sha512: return EVP_sha512();
    }
    return EVP_sha1();
}

} // namespace

std::optional<Totp> Totp::parse(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (trimmed.toLower().startsWith(QLatin1StringView("otpauth:")))
        return parseLink(trimmed);
    const std::optional<QByteArray> key = base32(trimmed);
    if (!key || key->size() < minimumBareKeyBytes)
        return std::nullopt;
    Totp totp;
    totp.key = *key;
    return totp;
}

std::optional<QByteArray> Totp::base32(const QString &text)
{
    static constexpr QLatin1StringView alphabet("ABCDEFGHIJKLMNOPQRSTUVWXYZ234567");
    QString cleaned;
    for (const QChar c : text.toUpper())
        if (!c.isSpace() && c != u'-')
            cleaned.append(c);
    // Only padding at the end is dropped; a "=" further in is not in the alphabet and fails below.
    while (cleaned.endsWith(u'='))
        cleaned.chop(1);
    if (cleaned.isEmpty())
        return std::nullopt;
    QByteArray bytes;
    quint32 bits = 0;
    int held = 0;
    for (const QChar c : std::as_const(cleaned)) {
        const qsizetype value = alphabet.indexOf(c);
        if (value < 0)
            return std::nullopt;
        // Each character adds 5 bits, and a byte leaves as soon as 8 are held. "MY" is 12 and 24:
        // bits becomes 408 with 10 held, 408 >> 2 gives the byte 102, and 2 bits remain. What
        // remains after the last character is dropped.
        bits = (bits << 5) | quint32(value);
        held += 5;
        if (held >= 8) {
            held -= 8;
            bytes.append(char((bits >> held) & 0xff));
        }
    }
    // A single character holds only 5 bits and yields no byte.
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

// These names carry a hyphen, unlike the ones parseLink() accepts.
QString Totp::rawValue(Algorithm algorithm)
{
    switch (algorithm) {
    case Algorithm::sha1: return QStringLiteral("SHA-1");
    case Algorithm::sha256: return QStringLiteral("SHA-256");
    case Algorithm::sha512: return QStringLiteral("SHA-512");
    }
    return {};
}

Totp::Code Totp::code(const QDateTime &at) const
{
    // Keeps the divisions below from dividing by zero when period is not positive.
    const qint64 step = qMax(period, 1);
    const qint64 milliseconds = at.toMSecsSinceEpoch();
    // Rounds down for times before 1970 too: -1500 ms gives -1 - 1 = -2, where plain division
    // would give -1.
    const qint64 t = milliseconds / 1000 - (milliseconds % 1000 < 0 ? 1 : 0);
    const quint64 counter = quint64(t / step);
    unsigned char message[8];
    // The HMAC input is the counter as eight bytes, highest byte first.
    for (int i = 0; i < 8; ++i)
        message[i] = (counter >> (8 * (7 - i))) & 0xff;
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // The offset below is at most 15 and reads up to mac[18], so 20 bytes, the size of a SHA-1
    // result, are enough. On failure the code is empty but the remaining seconds are still given.
    if (!HMAC(digestOf(algorithm), key.constData(), int(key.size()), message, sizeof message, mac, &size) || size < 20)
        return {QString(), int(step - t % step)};
    const int offset = mac[size - 1] & 0x0f;
    // The low four bits of the last byte choose where the four bytes start; clearing the top bit
    // leaves a 31-bit number.
    const quint32 value = (quint32(mac[offset] & 0x7f) << 24) | (quint32(mac[offset + 1]) << 16)
        | (quint32(mac[offset + 2]) << 8) | quint32(mac[offset + 3]);
    quint64 modulus = 1;
    for (int i = 0; i < digits; ++i)
        modulus *= 10;
    // With 6 digits the modulus is 1000000, so 1000042 leaves 42 and is padded to "000042". With a
    // period of 30, t = 59 has 1 second left and t = 60 starts the next counter with 30.
    return {QString::number(value % modulus).rightJustified(digits, u'0'), int(step - t % step)};
}
