// Stand-ins for the device check's camera, meter and access answers.
#pragma once

#include <QCoreApplication>
#include <QList>
#include <QTest>
#include <memory>
#include <optional>

#include "calls/DeviceCheck.h"
#include "calls/PendingResult.h"

class FakeCamera final : public CameraSource {
public:
    QList<std::optional<QString>> starts;
    int stops = 0;
    bool present = true;
    bool running = false;

    bool start(const std::optional<QString> &name) override
    {
        starts << name;
        running = present;
        return present;
    }
    void stop() override
    {
        ++stops;
        running = false;
    }
    void deliver(const QImage &image) { Q_EMIT frame(image); }
};

class FakeMeter final : public LevelMeter {
public:
    QList<std::optional<QString>> starts;
    int stops = 0;
    bool running = false;

    void start(const std::optional<QString> &name) override
    {
        // A second meter on the same input is the fault this catches.
        QVERIFY2(!running, "meter started twice");
        starts << name;
        running = true;
    }
    void stop() override
    {
        ++stops;
        running = false;
    }
    void deliver(double value) { Q_EMIT level(value); }
};

// Access answers: fixed per kind, or held until the test gives them.
class FakeAccess {
public:
    struct Ask {
        MediaDevice::Kind kind;
        std::shared_ptr<PendingResult<bool>> answer;
    };
    std::optional<bool> camera = true;      // none: held
    std::optional<bool> microphone = true;  // none: held
    QList<Ask> held;

    // Answers what is still held, so that no waiting start outlives the test.
    ~FakeAccess()
    {
        for (const Ask &ask : std::exchange(held, {}))
            ask.answer->succeed(false);
        QCoreApplication::processEvents();
    }

    QCoro::Task<bool> ask(MediaDevice::Kind kind)
    {
        const std::optional<bool> fixed = kind == MediaDevice::Kind::camera ? camera : microphone;
        if (fixed)
            co_return *fixed;
        auto answer = std::make_shared<PendingResult<bool>>();
        held << Ask {kind, answer};
        co_return co_await *answer;
    }
    // Gives the oldest held answer and lets its waiter run.
    void answer(bool allowed)
    {
        QVERIFY(!held.isEmpty());
        held.takeFirst().answer->succeed(allowed);
        QCoreApplication::processEvents();
    }
};

// A check over the fakes, which it owns once made; the access answers outlive it.
struct CheckRig {
    FakeAccess access;
    FakeCamera *camera = new FakeCamera;
    FakeMeter *meter = new FakeMeter;
    bool made = false;

    CheckRig() = default;
    CheckRig(const CheckRig &) = delete;
    CheckRig &operator=(const CheckRig &) = delete;
    ~CheckRig()
    {
        if (!made) {
            delete camera;
            delete meter;
        }
    }

    DeviceCheck *make(QObject *parent = nullptr)
    {
        made = true;
        FakeAccess *answers = &access;
        return new DeviceCheck({[answers](MediaDevice::Kind kind) { return answers->ask(kind); }, camera, meter},
                               parent);
    }
};
