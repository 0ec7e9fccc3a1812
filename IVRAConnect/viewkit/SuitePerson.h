// SuitePerson: a colleague as the suite apps' people lists give them, {"id", "name"}.
#pragma once

#include <QJsonObject>
#include <QString>

#include "service/JSON.h"

struct SuitePerson {
    QString id;
    QString name;

    static SuitePerson fromJson(const JsonObject &json);
    QJsonObject toJson() const;
    friend bool operator==(const SuitePerson &, const SuitePerson &) = default;
};
size_t qHash(const SuitePerson &person, size_t seed = 0) noexcept;
