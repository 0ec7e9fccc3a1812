// FileActions: the conversation screen's two actions on an attachment of a message, handed to
// every message row: look at it, or save it where the user chooses; and where a picture's bytes
// are read.
#pragma once

#include <QString>
#include <functional>

#include "service/ChatRecords.h"

struct FileActions {
    std::function<void(const Attachment &)> preview;
    std::function<void(const Attachment &)> save;
    // The address of an attachment's bytes, by its id; empty when there is none.
    std::function<QString(const QString &)> address;
};
