// ExternalLinks: which links may leave the program for the user's browser or mail program.
#pragma once

#include <QUrl>

namespace ExternalLinks {

// http and https with a host, and mailto; every other scheme stays closed.
bool isOpenable(const QUrl &url);
// Hands an openable URL to the desktop; anything else is ignored. True when it was handed on.
bool open(const QUrl &url);

} // namespace ExternalLinks
