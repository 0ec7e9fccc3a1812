// ExternalLinks: which links may leave the program for the user's browser or mail program.
#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace ExternalLinks {

// The text as an http or https URL with a host, untrimmed; none otherwise.
std::optional<QUrl> httpURL(const QString &text);
// http and https with a host, and mailto; every other scheme stays closed.
bool isOpenable(const QUrl &url);
// Hands an openable URL to the desktop; anything else is ignored. True when it was handed on.
bool open(const QUrl &url);

} // namespace ExternalLinks
