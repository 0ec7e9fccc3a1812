// AccountRequests: the account endpoints that screens read through their stores, each written once.
#pragma once

#include "service/Endpoint.h"

namespace AccountRequests {

// GET /organizations/current: the organization the session works in, with its settings.
Endpoint currentOrganization();

} // namespace AccountRequests
