// ShowRequests: the presentation endpoints, each written once: the list, creating and deleting,
// loading and saving one presentation, its images, colleagues, sharing and the public link.
#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <utility>

#include "service/Endpoint.h"

namespace ShowRequests {

// A colleague's id and access ("view", "edit").
using Share = std::pair<QString, QString>;

// GET /slides/presentations: every presentation the user owns or that is shared with them.
Endpoint presentations();
// POST /slides/presentations {"title", "themeId"}: replies with the whole new presentation.
Endpoint create(const QString &title, const QString &themeId);
// GET /slides/presentations/<id>.
Endpoint presentation(const QString &id);
// DELETE /slides/presentations/<id>: replies {"deleted"}.
Endpoint remove(const QString &id);

// Where a save goes: PUT, the hand-written save body as it is, "application/json".
QString savePath(const QString &id);
// Where an image is uploaded: POST, the file's bytes with their image type.
QString imagesPath(const QString &id);
// Where an image of a presentation is downloaded from: the REST base URL with
// "slides/presentations/<id>/images/<imageId>" appended, each id one encoded path segment.
QUrl imageURL(const QUrl &baseURL, const QString &id, const QString &imageId);

// GET /slides/people: the colleagues a presentation can be shared with.
Endpoint people();
// PUT /slides/presentations/<id>/sharing {"sharedWith": [{"userId", "access"}], "link"}.
Endpoint share(const QString &id, const QList<Share> &shares, bool link);
// PUT /slides/presentations/<id>/public {"enabled", "regenerate"}.
Endpoint publicLink(const QString &id, bool enabled, bool regenerate);

} // namespace ShowRequests
