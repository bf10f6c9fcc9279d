#pragma once

#include <time.h>

namespace zhuxi::test {

/// CPU time of the calling thread in ms: what a frame cost however busy the machine is.
/// Software GL draws on the calling thread with LP_NUM_THREADS=0.
inline double threadCpuMs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

}  // namespace zhuxi::test
