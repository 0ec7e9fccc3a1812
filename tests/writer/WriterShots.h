// The pictures the writer's view tests save, light and dark, when IVRA_WRITER_SHOTS names a folder.
#pragma once

#include <QString>
#include <functional>

#include "viewkit/Theme.h"

namespace WriterShots {

// The folder asked for; empty when no pictures are wanted.
inline QString folder()
{
    return qEnvironmentVariable("IVRA_WRITER_SHOTS");
}

// Runs `shoot` in the light scheme and then in the dark one, with the end of the file names for
// each ("-light.png", "-dark.png"), and leaves the light scheme on.
inline void inBothSchemes(const std::function<void(const QString &suffix)> &shoot)
{
    for (const Theme::Scheme scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
        Theme::apply(scheme);
        shoot(scheme == Theme::Scheme::dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"));
    }
    Theme::apply(Theme::Scheme::light);
}

} // namespace WriterShots
