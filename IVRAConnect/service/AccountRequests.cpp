/*
 * Describes the request for the current organization as an Endpoint value; calling it sends
 * nothing.
 */
#include "service/AccountRequests.h"

Endpoint AccountRequests::currentOrganization()
{
    return {Endpoint::Method::get, QStringLiteral("/organizations/current"), {}, {}};
}
