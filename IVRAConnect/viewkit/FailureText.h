// FailureText: the text a view shows for a failure it caught.
#pragma once

#include <QString>
#include <exception>

// An APIError's message; for any other error its own description, or the generic message when it
// has none.
QString failureText(const std::exception &error);
