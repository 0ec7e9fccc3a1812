// DirectoryRequests: the search of the organization's people directory, written once.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

#include "service/APIClient.h"
#include "service/ChatRecords.h"

namespace DirectoryRequests {

// GET "/messaging/directory" with "q" the query as typed; no query at all when it is empty (the
// server then lists its default people). Null data is nobody.
QCoro::Task<std::optional<QList<DirectoryPerson>>> search(APIClient &api, const QString &query);

} // namespace DirectoryRequests
