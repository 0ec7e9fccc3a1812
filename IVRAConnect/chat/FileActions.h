// FileActions: the conversation screen's two actions on an attachment of a message, handed to
// every message row: look at it, or save it where the user chooses.
#pragma once

#include <QString>
#include <functional>

#include "service/APIClient.h"
#include "service/ChatRecords.h"

struct FileActions {
    std::function<void(const Attachment &)> preview;
    std::function<void(const Attachment &)> save;

    // The path from the REST host's root that serves an attachment's bytes to its readers.
    static QString downloadPath(const QString &attachmentId)
    {
        return QStringLiteral("/api/v1/messaging/attachments/") + APIClient::segment(attachmentId);
    }
};
