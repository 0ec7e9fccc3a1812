// DirectoryRequests: the search of the organization's people directory, written once.
#pragma once

#include <QString>

#include "service/Endpoint.h"

namespace DirectoryRequests {

// GET /messaging/directory with "q" the query as typed; no query at all when it is empty (the
// server then lists its default people). Null data is nobody.
Endpoint search(const QString &query);

} // namespace DirectoryRequests
