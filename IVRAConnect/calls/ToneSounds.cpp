/*
 * Renders the call tones into sample buffers and plays them on one output. The tone methods all
 * lead to `play()`, which hands a buffer to the output and lets `Tones::Queue` work out when that
 * output may stop; `m_idle` then triggers `idle()`, which stops it and clears the queue. Queue
 * times are milliseconds of `m_clock`, so they compare only with that clock.
 */
#include "calls/ToneSounds.h"

#include <QPointer>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "calls/SystemDevices.h"

namespace Tones {

const Sequence ringtone {{660, 0, 0.16}, {880, 0.18, 0.16}, {660, 0.55, 0.16}, {880, 0.73, 0.16}};
// Both tones sound together and add up, so the peaks can reach twice the volume passed in: 0.1 for
// the 0.05 of `ringback()`.
const Sequence ringback {{440, 0, 1.2}, {480, 0, 1.2}};
const Sequence connected {{523, 0, 0.1}, {784, 0.12, 0.16}};
const Sequence joined {{587, 0, 0.09}, {880, 0.1, 0.12}};
const Sequence left {{880, 0, 0.09}, {587, 0.1, 0.12}};
const Sequence busy {{480, 0, 0.18}, {480, 0.3, 0.18}, {480, 0.6, 0.18}};
const Sequence ended {{784, 0, 0.12}, {523, 0.15, 0.22}};

double length(const Sequence &tones)
{
    double end = 0;
    for (const Tone &tone : tones)
        end = std::max(end, tone.start + tone.duration);
    return end;
}

int renderRate(int outputRate)
{
    return outputRate > 0 ? outputRate : defaultRate;
}

std::vector<float> render(const Sequence &tones, double volume, int rate)
{
    const auto frames = qint64(rate * length(tones)) + 1;
    std::vector<float> samples(size_t(frames), 0.0f);
    const auto fade = qint64(0.02 * rate);
    for (const Tone &tone : tones) {
        const auto first = qint64(tone.start * rate);
        const auto count = qint64(tone.duration * rate);
        const double omega = 2 * std::numbers::pi * tone.frequency;
        for (qint64 j = 0; j < count && first + j < frames; ++j) {
            // The nearer end of the tone sets the volume, which avoids clicks. At 48,000 the fade
            // is 960 samples: sample 0 is silent, sample 480 plays at half volume and the last one
            // at 1/960.
            const double envelope =
                fade > 0 ? std::min(double(std::min({j, count - j, fade})) / double(fade), 1.0) : 1.0;
            samples[size_t(first + j)] += float(std::sin(omega * double(j) / rate) * envelope * volume);
        }
    }
    return samples;
}

qint64 Queue::add(qint64 now, double seconds)
{
    // Queued audio that has played by now no longer delays what comes next.
    const qint64 start = m_end == 0 ? now : std::max(now, m_end);
    // An end of 0 means an empty queue, so a real end is at least 1. Half a second added at 1000
    // ends at 1500 and may stop at 1800; another half added at 1200 ends at 2000 and may stop at
    // 2300.
    m_end = std::max<qint64>(start + qint64(std::ceil(seconds * 1000)), 1);
    return stopAt();
}

} // namespace Tones

ToneSounds::ToneSounds(std::unique_ptr<ToneOutput> output, QObject *parent)
    : QObject(parent), m_output(std::move(output))
{
    m_clock.start();
    m_idle.setSingleShot(true);
    m_idle.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_idle, &QTimer::timeout, this, &ToneSounds::idle);
}

ToneSounds::~ToneSounds()
{
    // Uses the member because `output()` would open a device just to stop it.
    if (m_output)
        m_output->stop();
}

ToneOutput &ToneSounds::output()
{
    if (!m_output)
        m_output = SystemDevices::instance().makeToneOutput();
    return *m_output;
}

StopAction ToneSounds::ringtone()
{
    // `play()` asks `enabled` on each turn, so a silenced turn is skipped while the repetition
    // goes on.
    return repeating(3000, [this] { play(Tones::ringtone, 0.1f); });
}

StopAction ToneSounds::ringback()
{
    return repeating(3000, [this] { play(Tones::ringback, 0.05f); });
}

void ToneSounds::connected()
{
    play(Tones::connected, 0.1f);
}

void ToneSounds::joined()
{
    play(Tones::joined, 0.07f);
}

void ToneSounds::left()
{
    play(Tones::left, 0.07f);
}

void ToneSounds::busy()
{
    play(Tones::busy, 0.1f);
}

void ToneSounds::ended()
{
    play(Tones::ended, 0.1f);
}

void ToneSounds::play(const Tones::Sequence &tones, float volume)
{
    if (enabled && !enabled())
        return;
    const int rate = Tones::renderRate(output().sampleRate());
    // A refused buffer is not queued, so the stop time must stay as it was.
    if (!output().play(Tones::render(tones, volume, rate), rate))
        return;
    const qint64 now = m_clock.elapsed();
    const qint64 stopAt = m_queue.add(now, Tones::length(tones));
    m_idle.start(int(stopAt - now));
}

void ToneSounds::idle()
{
    const qint64 now = m_clock.elapsed();
    // Trusts the clock over the timer, so an early timeout cannot cut off the tail.
    if (now < m_queue.stopAt()) {
        m_idle.start(int(m_queue.stopAt() - now));
        return;
    }
    output().stop();
    m_queue.clear();
}

// The timer is this object's, so a repetition never outlives the tones; the stop action finds it
// gone then and does nothing.
StopAction ToneSounds::repeating(int interval, std::function<void()> body)
{
    body();
    auto *timer = new QTimer(this);
    timer->setInterval(interval);
    QObject::connect(timer, &QTimer::timeout, this, body);
    timer->start();
    return [timer = QPointer<QTimer>(timer)] {
        if (timer) {
            // `deleteLater()` acts only once control is back in the event loop; stopping first
            // prevents another turn until then.
            timer->stop();
            timer->deleteLater();
        }
    };
}
