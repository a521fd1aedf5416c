// The benchmark thread's CPU time as a std::chrono clock: on a shared,
// loaded machine the figures then say what the work costs on one core
// rather than how long it waited for one.
#pragma once

#include <chrono>
#include <cstdint>
#include <time.h>

struct ThreadCpuClock {
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<ThreadCpuClock, duration>;
    static time_point now()
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return time_point(duration(static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec));
    }
};
