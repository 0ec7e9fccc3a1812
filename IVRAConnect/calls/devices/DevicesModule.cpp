// The entry of the module ivra-media-devices (see calls/SystemDevices.h).
#include "calls/SystemDevices.h"
#include "calls/devices/MultimediaDevices.h"

extern "C" Q_DECL_EXPORT SystemDevices *ivraSystemDevices()
{
    static MultimediaDevices devices;
    return &devices;
}

// Checked against the type the program calls through.
[[maybe_unused]] static constexpr SystemDevicesEntry devicesEntry = &ivraSystemDevices;
