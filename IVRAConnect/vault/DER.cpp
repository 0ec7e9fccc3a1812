/*
 * Builds and takes apart the ASN.1 wrappings around RSA keys. The writers work from the inside
 * out: element() puts tag and length before finished content, so a parent is made once its body is
 * complete. The readers go the other way: children() splits one level, sequence() opens the outer
 * SEQUENCE, and the two unwrapping functions check tags by position.
 */
#include "vault/DER.h"

namespace {

constexpr quint8 integerTag = 0x02;
constexpr quint8 bitStringTag = 0x03;
constexpr quint8 octetStringTag = 0x04;
constexpr quint8 sequenceTag = 0x30;

QByteArray element(quint8 tag, const QByteArray &content)
{
    QByteArray out;
    out.append(char(tag));
    out.append(DER::length(content.size()));
    out.append(content);
    return out;
}

} // namespace

QByteArray DER::rsaAlgorithm()
{
    // The last byte of the table is itself zero, so the size is taken from the array, less the
    // literal's own terminator.
    static const char bytes[] = "\x30\x0D\x06\x09\x2A\x86\x48\x86\xF7\x0D\x01\x01\x01\x05\x00";
    return QByteArray(bytes, sizeof bytes - 1);
}

QByteArray DER::length(qsizetype size)
{
    if (size < 0x80)
        return QByteArray(1, char(size));
    // 300 is 0x012C: the loop prepends 2C, then 01, and the count byte makes it 82 01 2C.
    QByteArray value;
    for (quint64 rest = quint64(size); rest != 0; rest >>= 8)
        value.prepend(char(rest & 0xff));
    value.prepend(char(0x80 + value.size()));
    return value;
}

QByteArray DER::pkcs8FromPKCS1(const QByteArray &pkcs1)
{
    QByteArray body = QByteArray("\x02\x01\x00", 3);
    body.append(rsaAlgorithm());
    body.append(element(octetStringTag, pkcs1));
    return element(sequenceTag, body);
}

QByteArray DER::spkiFromPKCS1(const QByteArray &pkcs1)
{
    // A BIT STRING starts with the number of unused bits in its last byte, 0 for whole bytes.
    QByteArray bits(1, '\0');
    bits.append(pkcs1);
    QByteArray body = rsaAlgorithm();
    body.append(element(bitStringTag, bits));
    return element(sequenceTag, body);
}

std::optional<QList<DER::Element>> DER::children(const QByteArray &bytes)
{
    QList<Element> elements;
    const auto *data = reinterpret_cast<const quint8 *>(bytes.constData());
    const qsizetype end = bytes.size();
    qsizetype at = 0;
    while (end - at >= 2) {
        const quint8 tag = data[at];
        const quint8 first = data[at + 1];
        at += 2;
        quint64 size = first;
        if (first >= 0x80) {
            const int count = first & 0x7f;
            // A count of 0 is the indefinite form. The test against end - at has to precede the
            // loop that reads those bytes, and four of them at most keep size within 32 bits.
            if (count == 0 || count > 4 || count > end - at)
                return std::nullopt;
            size = 0;
            for (int i = 0; i < count; ++i)
                size = (size << 8) | data[at++];
        }
        // Checked before the cast and the copy, so at cannot pass end.
        if (size > quint64(end - at))
            return std::nullopt;
        elements.append({tag, bytes.mid(at, qsizetype(size))});
        at += qsizetype(size);
    }
    // A single byte left over ends the loop but makes no element.
    if (at != end)
        return std::nullopt;
    return elements;
}

std::optional<QList<DER::Element>> DER::sequence(const QByteArray &bytes)
{
    const std::optional<QList<Element>> top = children(bytes);
    if (!top || top->size() != 1 || top->first().tag != sequenceTag)
        return std::nullopt;
    return children(top->first().content);
}

std::optional<QByteArray> DER::pkcs1FromPKCS8(const QByteArray &pkcs8)
{
    const std::optional<QList<Element>> items = sequence(pkcs8);
    // More than three items are accepted, since PrivateKeyInfo may carry attributes after the key.
    if (!items || items->size() < 3 || items->at(0).tag != integerTag || items->at(1).tag != sequenceTag
        || items->at(2).tag != octetStringTag)
        return std::nullopt;
    return items->at(2).content;
}

std::optional<QByteArray> DER::pkcs1FromSPKI(const QByteArray &spki)
{
    const std::optional<QList<Element>> items = sequence(spki);
    if (!items || items->size() != 2 || items->at(0).tag != sequenceTag || items->at(1).tag != bitStringTag)
        return std::nullopt;
    const QByteArray &bits = items->at(1).content;
    // front() needs at least one byte, so emptiness is tested first. A count of unused bits other
    // than 0 would mean the key does not end on a whole byte.
    if (bits.isEmpty() || bits.front() != '\0')
        return std::nullopt;
    return bits.sliced(1);
}
