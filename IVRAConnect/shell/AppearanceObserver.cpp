// AppearanceObserver: the appearance setting mapped onto Theme's schemes.
#include "shell/AppearanceObserver.h"

#include "session/AppSettings.h"
#include "viewkit/Theme.h"

namespace {

Theme::Scheme scheme(AppSettings::Appearance appearance)
{
    switch (appearance) {
    case AppSettings::Appearance::light:
        return Theme::Scheme::light;
    case AppSettings::Appearance::dark:
        return Theme::Scheme::dark;
    // System leaves the switch for the return below it, which also catches a value outside the
    // enumeration, so each path gives a scheme.
    case AppSettings::Appearance::system:
        break;
    }
    return Theme::Scheme::system;
}

} // namespace

AppearanceObserver::AppearanceObserver(AppSettings *settings, QObject *parent) : QObject(parent)
{
    Theme::apply(scheme(settings->appearance()));
    // The signal reports later changes only, hence the direct call first. With the observer as
    // context, the connection ends when it is destroyed.
    connect(settings, &AppSettings::appearanceChanged, this,
            [](AppSettings::Appearance appearance) { Theme::apply(scheme(appearance)); });
}
