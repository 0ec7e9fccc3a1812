#include "service/DirectoryRequests.h"

QCoro::Task<std::optional<QList<DirectoryPerson>>> DirectoryRequests::search(APIClient &api, const QString &query)
{
    APIClient::Query entries;
    if (!query.isEmpty())
        entries.insert(QStringLiteral("q"), query);
    return api.get<std::optional<QList<DirectoryPerson>>>(QStringLiteral("/messaging/directory"), entries);
}
