// NoteShare: one colleague's share of a thing, as the sharing picker reads it: the user's id, the
// name shown and the access wire text ("view", "edit").
#pragma once

#include <QString>

struct NoteShare {
    QString userId;
    QString name;
    QString access;

    friend bool operator==(const NoteShare &, const NoteShare &) = default;
};
