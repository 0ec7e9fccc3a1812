// FileActions: what a message row can do with one of its attachments, handed down by the
// conversation screen: look at it, or save a copy where the user chooses.
#pragma once

#include <functional>

#include "service/ChatRecords.h"

struct FileActions {
    std::function<void(const Attachment &)> preview;
    std::function<void(const Attachment &)> save;
};
