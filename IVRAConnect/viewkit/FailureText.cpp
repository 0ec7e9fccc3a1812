// FailureText: APIError messages first, other errors by their description.
#include "viewkit/FailureText.h"

#include "service/APIError.h"

QString failureText(const std::exception &error)
{
    if (const auto *api = dynamic_cast<const APIError *>(&error))
        return api->message;
    const QString description = QString::fromUtf8(error.what()).trimmed();
    return description.isEmpty() ? APIError::genericMessage : description;
}
