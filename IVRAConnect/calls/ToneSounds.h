// ToneSounds: the call tones, short sequences of sine tones rendered afresh at the output's sample
// rate each time they play, queued one after another on the audio output. The output stops once
// everything queued has played; one user setting silences them all.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "calls/CallEngine.h"

namespace Tones {

// One sine tone of a sequence, in seconds from the sequence's start.
struct Tone {
    double frequency = 0;
    double start = 0;
    double duration = 0;
};
using Sequence = QList<Tone>;

// The seven sequences.
extern const Sequence ringtone;
extern const Sequence ringback;
extern const Sequence connected;
extern const Sequence joined;
extern const Sequence left;
extern const Sequence busy;
extern const Sequence ended;

constexpr int defaultRate = 48000;

// The largest start plus duration; 0 for an empty sequence.
double length(const Sequence &tones);
// The rate to render at: the output's, or 48,000 when it reports none.
int renderRate(int outputRate);
// One mono buffer of floor(rate × length) + 1 samples. Each tone starts at phase 0, rises and
// falls linearly over 20 ms at its ends, and overlapping tones add up unscaled.
std::vector<float> render(const Sequence &tones, double volume, int rate);
// When the output may stop: 0.3 s after the last queued sample has played. A sequence queued while
// another still plays starts after it.
class Queue {
public:
    static constexpr qint64 tail = 300;  // ms

    // A sequence of `seconds` queued at `now` (ms); gives the time at which the output may stop.
    qint64 add(qint64 now, double seconds);
    // The time at which the output may stop; 0 when nothing was queued since the last clear().
    qint64 stopAt() const { return m_end == 0 ? 0 : m_end + tail; }
    // The output stopped: what comes next starts at once.
    void clear() { m_end = 0; }

private:
    qint64 m_end = 0;  // when the queued audio ends
};

} // namespace Tones

// The audio output the tones play on.
class ToneOutput {
public:
    virtual ~ToneOutput() = default;
    // The output's sample rate now; 0 or less when it reports none.
    virtual int sampleRate() = 0;
    // Queues mono samples at `rate` behind anything queued, starting the output when it is
    // stopped. False when the output cannot play them (nothing is queued then).
    virtual bool play(const std::vector<float> &samples, int rate) = 0;
    // Stops the output and drops what it still holds.
    virtual void stop() = 0;
};

class ToneSounds final : public QObject, public CallSounds {
    Q_OBJECT

public:
    // Without an output, the system's default audio output, opened at the first tone.
    explicit ToneSounds(std::unique_ptr<ToneOutput> output = nullptr, QObject *parent = nullptr);
    ~ToneSounds() override;

    // Asked before every sequence; the tones are silent while it answers false.
    std::function<bool()> enabled = [] { return true; };

    StopAction ringtone() override;
    StopAction ringback() override;
    void connected() override;
    void joined() override;
    void left() override;
    void busy() override;
    void ended() override;

private:
    void play(const Tones::Sequence &tones, float volume);
    // Runs `body` now and then every `interval` until the returned action is called.
    StopAction repeating(int interval, std::function<void()> body);
    void idle();
    ToneOutput &output();

    std::unique_ptr<ToneOutput> m_output;
    Tones::Queue m_queue;
    QElapsedTimer m_clock;
    QTimer m_idle;
};
