#pragma once

#include <sys/resource.h>

namespace korvane::bench {

// User and system time of the whole process (every thread), in ms.
inline double process_cpu_ms()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](timeval const& time) { return double(time.tv_sec) * 1000.0 + double(time.tv_usec) / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

}
