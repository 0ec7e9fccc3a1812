// DER: wraps the bare PKCS#1 forms of RSA keys into PKCS#8 PrivateKeyInfo and X.509
// SubjectPublicKeyInfo and unwraps them again, with a minimal reader of tag-length-value elements.
// It reads only what those four conversions need; it is no general ASN.1 library.
#pragma once

#include <QByteArray>
#include <QList>
#include <optional>

namespace DER {

// One element: its single tag byte (0x02 INTEGER, 0x03 BIT STRING, 0x04 OCTET STRING, 0x05 NULL,
// 0x06 OBJECT IDENTIFIER, 0x30 SEQUENCE) and its content.
struct Element {
    quint8 tag = 0;
    QByteArray content;
    friend bool operator==(const Element &, const Element &) = default;
};

// The AlgorithmIdentifier of rsaEncryption (1.2.840.113549.1.1.1) with NULL parameters.
QByteArray rsaAlgorithm();

// The DER length bytes: short form below 128, else 0x80 + k and the value in k big-endian bytes.
QByteArray length(qsizetype size);

// SEQUENCE { INTEGER 0, rsaAlgorithm, OCTET STRING pkcs1 }.
QByteArray pkcs8FromPKCS1(const QByteArray &pkcs1);
// SEQUENCE { rsaAlgorithm, BIT STRING 00 || pkcs1 }.
QByteArray spkiFromPKCS1(const QByteArray &pkcs1);

// The top-level elements in order; nothing when the bytes are malformed (indefinite or over-long
// length, content past the end, a byte left over). Empty input gives an empty list.
std::optional<QList<Element>> children(const QByteArray &bytes);
// The children of the one SEQUENCE that makes up the whole input, or nothing.
std::optional<QList<Element>> sequence(const QByteArray &bytes);

// The PKCS#1 bytes inside; the version and algorithm identifier are not examined.
std::optional<QByteArray> pkcs1FromPKCS8(const QByteArray &pkcs8);
std::optional<QByteArray> pkcs1FromSPKI(const QByteArray &spki);

} // namespace DER
