// IdleTracker: whether the user is idle at this computer, from the seconds since the last input.
#pragma once

#include <optional>

// Where the seconds since the last input come from; none when the system cannot tell.
class IdleSource {
public:
    virtual ~IdleSource() = default;
    virtual std::optional<double> secondsSinceLastInput() = 0;
};

// The X screen saver extension's idle time of the display the application runs on. Without
// X11 (another platform plugin, or a server without the extension) it reports none.
class X11IdleSource final : public IdleSource {
public:
    std::optional<double> secondsSinceLastInput() override;
};

struct IdleTracker {
    double threshold;  // seconds without input after which the user is idle
    bool idle = false; // the last flag found

    explicit IdleTracker(double threshold) : threshold(threshold) { }

    // Applies a measurement: idle from `threshold` seconds on (exactly the threshold counts);
    // an unknown idle time counts as not idle. True only when `idle` changed.
    bool update(std::optional<double> secondsSinceLastInput);
    bool check(IdleSource &source) { return update(source.secondsSinceLastInput()); }
};
