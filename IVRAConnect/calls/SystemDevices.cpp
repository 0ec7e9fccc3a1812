/*
 * Finds the program's one set of audio and video devices. `instance()` resolves the entry function
 * of the module ivra-media-devices and falls back to null objects, which report no names, fail to
 * start or do nothing, so callers get an object either way.
 */
#include "calls/SystemDevices.h"

#include "calls/DeviceCheck.h"
#include "calls/ToneSounds.h"
#include "service/LazyModule.h"

namespace {

class NoCamera final : public CameraSource {
public:
    bool start(const std::optional<QString> &) override { return false; }
    void stop() override { }
};

class NoMeter final : public LevelMeter {
public:
    void start(const std::optional<QString> &) override { }
    void stop() override { }
};

class NoOutput final : public ToneOutput {
public:
    // `Tones::renderRate()` takes 0 as no reported rate and uses its default.
    int sampleRate() override { return 0; }
    bool play(const std::vector<float> &, int) override { return false; }
    void stop() override { }
};

// What stands in when the module cannot be opened: no device of any kind.
class NoDevices final : public SystemDevices {
public:
    QStringList names(MediaDevice::Kind) override { return {}; }
    bool any(MediaDevice::Kind) override { return false; }
    CameraSource *makeCamera() override { return new NoCamera; }
    LevelMeter *makeMeter() override { return new NoMeter; }
    std::unique_ptr<ToneOutput> makeToneOutput() override { return std::make_unique<NoOutput>(); }
};

} // namespace

SystemDevices &SystemDevices::instance()
{
    // Runs once, on the first call, and keeps its result for good, the fallback included. A
    // missing entry and an entry that gives null both lead to `none`.
    static SystemDevices *const devices = []() -> SystemDevices * {
        const auto entry = reinterpret_cast<SystemDevicesEntry>(
            LazyModule::resolve(QStringLiteral("ivra-media-devices"), "ivraSystemDevices"));
        if (SystemDevices *found = entry ? entry() : nullptr)
            return found;
        static NoDevices none;
        return &none;
    }();
    return *devices;
}
