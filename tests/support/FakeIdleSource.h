// An idle source whose idle time the test sets.
#pragma once

#include "service/IdleTracker.h"

class FakeIdleSource final : public IdleSource {
public:
    std::optional<double> seconds;
    int calls = 0;

    std::optional<double> secondsSinceLastInput() override
    {
        ++calls;
        return seconds;
    }
};
