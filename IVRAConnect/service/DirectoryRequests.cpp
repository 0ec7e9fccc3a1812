/*
 * Describes the directory search as an Endpoint value; sending it is left to `call`.
 */
#include "service/DirectoryRequests.h"

Endpoint DirectoryRequests::search(const QString &query)
{
    APIClient::Query entries;
    if (!query.isEmpty())
        entries.insert(QStringLiteral("q"), query);
    return {Endpoint::Method::get, QStringLiteral("/messaging/directory"), entries, {}};
}
