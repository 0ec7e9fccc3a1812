// Helpers for record tests: the failure text of a decode, a fixture object with one key
// replaced or removed, and the table that decodes each record's sample with such edits.
#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QTest>
#include <functional>

#include "service/JSON.h"

namespace TestSupport {

// The description of the DecodeError that decoding json as T throws; empty when it reads.
template <typename T>
QString decodeFailure(const QByteArray &json)
{
    try {
        JSON::decode<T>(json);
    } catch (const DecodeError &error) {
        return error.description();
    }
    return {};
}

// The object with `key` set to `value`; an undefined value removes the key. A dotted key
// ("control.grantedAt") edits a nested object.
inline QJsonObject edited(QJsonObject object, const QString &key, const QJsonValue &value)
{
    const qsizetype dot = key.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        const QString head = key.left(dot);
        object.insert(head, edited(object.value(head).toObject(), key.mid(dot + 1), value));
    } else if (value.isUndefined()) {
        object.remove(key);
    } else {
        object.insert(key, value);
    }
    return object;
}

inline QJsonObject object(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

inline QByteArray bytes(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// One record's sample for a decoding table, and the failure of decoding some JSON as that record.
struct RecordSample {
    QJsonObject json;
    std::function<QString(const QByteArray &)> failure;
};

// The sample `json` of the record type T.
template <typename T>
RecordSample sample(const QJsonObject &json)
{
    return {json, [](const QByteArray &bytes) { return decodeFailure<T>(bytes); }};
}

// Starts a decoding table over `samples`: the sample of `record` with `key` set to `value`
// (removed when undefined; the whole sample when the key is empty) decodes with `failure`
// (empty: it reads; "*": any failure). Each record's whole sample is a first row.
inline void decodingTable(const QMap<QString, RecordSample> &samples)
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("failure");
    for (const QString &record : samples.keys())
        QTest::addRow("%s complete", qPrintable(record)) << record << "" << QJsonValue(QJsonValue::Undefined) << "";
}

// Checks the current row of a decoding table over `samples`.
inline void checkDecoding(const QMap<QString, RecordSample> &samples)
{
    QFETCH(QString, record);
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QFETCH(QString, failure);
    QVERIFY2(samples.contains(record), qPrintable(record));
    const RecordSample &sample = samples[record];
    QVERIFY(!sample.json.isEmpty());
    const QJsonObject json = key.isEmpty() ? sample.json : edited(sample.json, key, value);
    const QString found = sample.failure(bytes(json));
    // "*": any failure.
    if (failure == u"*")
        QVERIFY2(!found.isEmpty(), "decoded");
    else
        QCOMPARE(found, failure);
}

} // namespace TestSupport
