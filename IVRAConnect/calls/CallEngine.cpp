/*
 * Converts media permissions to text names and back by scanning one shared table, so the two
 * directions agree as long as each value and each text appears in it once.
 */
#include "calls/CallEngine.h"

#include <array>
#include <utility>

namespace {
constexpr std::array<std::pair<MediaPermission, const char *>, 4> permissionNames {{
    {MediaPermission::microphone, "microphone"},
    {MediaPermission::camera, "camera"},
    {MediaPermission::screen, "screen"},
    {MediaPermission::accessibility, "accessibility"},
}};
}

QString mediaPermissionName(MediaPermission permission)
{
    for (const auto &[value, name] : permissionNames) {
        if (value == permission)
            return QString::fromLatin1(name);
    }
    // A value without a row in the table gives a null string, not an error.
    return {};
}

std::optional<MediaPermission> mediaPermissionFromName(const QString &name)
{
    for (const auto &[value, text] : permissionNames) {
        if (name == QLatin1StringView(text))
            return value;
    }
    return std::nullopt;
}
