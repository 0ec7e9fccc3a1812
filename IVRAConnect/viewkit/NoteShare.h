// NoteShare: one colleague's share of a thing, as the sharing picker reads it: the user's id, the
// name shown and the access wire text ("view", "edit").
#pragma once

#include <QString>

#include "service/JSON.h"

struct NoteShare {
    QString userId;
    QString name;
    QString access;

    static constexpr auto fields = JSON::fields(
        JSON::required("userId", &NoteShare::userId),
        JSON::required("name", &NoteShare::name),
        JSON::required("access", &NoteShare::access));
    friend bool operator==(const NoteShare &, const NoteShare &) = default;
};
