// SuitePerson: a colleague as the suite apps' people lists give them, {"id", "name"}.
#pragma once

#include <QString>

#include "service/JSON.h"

struct SuitePerson {
    QString id;
    QString name;

    static constexpr auto fields = JSON::fields(JSON::required("id", &SuitePerson::id),
                                                JSON::required("name", &SuitePerson::name));
    friend bool operator==(const SuitePerson &, const SuitePerson &) = default;
};
