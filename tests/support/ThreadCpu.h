// Processor time of the calling thread: the measured work's own cost, which a loaded machine
// delays but does not stretch.
#pragma once

#include <ctime>

namespace TestSupport {

inline double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

}
