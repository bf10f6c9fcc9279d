#pragma once

#include <algorithm>
#include <chrono>
#include <thread>

namespace zhuxi {

/// Frame times of play: measured, capped at 60 frames a second and clamped to 0.1 s so that a
/// stall does not skip whole sequences.
class FrameClock {
public:
    float next() {
        using namespace std::chrono;
        auto now = steady_clock::now();
#ifndef __EMSCRIPTEN__
        // In a page the browser paces the frames; a sleep would only block its thread.
        const auto minimum = duration<double>(1.0 / 60);
        if (now - last_ < minimum) {
            std::this_thread::sleep_for(minimum - (now - last_));
            now = steady_clock::now();
        }
#endif
        const double elapsed = duration<double>(now - last_).count();
        last_ = now;
        return static_cast<float>(std::min(elapsed, 0.1));
    }

private:
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

}  // namespace zhuxi
