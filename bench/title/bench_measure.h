#pragma once

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

// What both title programs report, measured the same way: the main thread's CPU time per
// frame after a warm-up, and the process's peak resident memory. The first frame is timed by
// the driver, from starting the process to the "first-frame" line.
namespace zhuxi::bench {

inline constexpr int kWarmUpFrames = 60;

inline double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

inline double peakResidentMiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            double kib = 0;
            status >> kib;
            return kib / 1024;
        }
        status.ignore(4096, '\n');
    }
    return 0;
}

inline void reportFirstFrame() {
    std::printf("first-frame\n");
    std::fflush(stdout);
}

/// Holds frames to 60 a second at most, as the game runs.
class FramePacer {
public:
    /// Waits out the rest of the frame; the seconds since the last one.
    float next() {
        using namespace std::chrono;
        const auto minimum = duration<double>(1.0 / 60);
        if (steady_clock::now() - last_ < minimum) {
            std::this_thread::sleep_for(minimum - (steady_clock::now() - last_));
        }
        const auto now = steady_clock::now();
        const float elapsed = duration<float>(now - last_).count();
        last_ = now;
        return elapsed;
    }

private:
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

/// Counts the CPU time of the frames after the warm-up.
class FrameCpu {
public:
    void frameDone(int frame) {
        if (frame == kWarmUpFrames) {
            start_ = threadCpuMs();
        }
        frames_ = frame - kWarmUpFrames;
    }
    void report() const {
        const double perFrame = frames_ > 0 ? (threadCpuMs() - start_) / frames_ : 0;
        std::printf("cpu_ms_per_frame %.4f\npeak_rss_mib %.1f\n", perFrame, peakResidentMiB());
        std::fflush(stdout);
    }

private:
    double start_ = 0;
    int frames_ = 0;
};

}  // namespace zhuxi::bench
