// SystemDevices: the system's audio and video devices as the settings and the call tones use them:
// their names, the device check's camera and meter, and the tones' audio output. The real ones
// come from Qt Multimedia in the shared module ivra-media-devices, opened on first use.
#pragma once

#include <QStringList>
#include <memory>

#include "calls/CallEngine.h"

class CameraSource;
class LevelMeter;
class ToneOutput;

class SystemDevices {
public:
    virtual ~SystemDevices() = default;

    // The descriptions of the devices of that kind, in the system's order, each name once.
    virtual QStringList names(MediaDevice::Kind kind) = 0;
    // Whether a device of that kind exists.
    virtual bool any(MediaDevice::Kind kind) = 0;
    virtual CameraSource *makeCamera() = 0;
    virtual LevelMeter *makeMeter() = 0;
    // The system's default audio output.
    virtual std::unique_ptr<ToneOutput> makeToneOutput() = 0;

    // The module's devices, opened the first time; without the module, none at all.
    static SystemDevices &instance();
};

// The module's entry: its devices, which live as long as the program.
using SystemDevicesEntry = SystemDevices *(*)();
