// WriterRequests: the word processor's endpoints, each written once. Every document id goes into a
// path as one encoded segment.
#pragma once

#include <QString>

#include "service/Endpoint.h"

namespace WriterRequests {

// GET /writer/documents/<id>: the whole document.
Endpoint document(const QString &id);
// Where a save goes: PUT, the hand-written save body as it is, "application/json"; replies
// {"version", "updatedAt"}, 409 when the version sent is not the document's.
QString savePath(const QString &id);

} // namespace WriterRequests
