#pragma once

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "support/resident_memory.h"

namespace zhuxi::test {

/// A run's memory and slow frames, for measuring: once a second "mem SECONDS MIB SCENE", and
/// for each frame whose work took longer than 33 ms "slow SECONDS MS SCENE (after a scene
/// change from PREVIOUS)" when it came within two frames of one.
class FrameLog {
public:
    explicit FrameLog(const std::string& file) : out_(file, std::ios::trunc) {}
    bool ok() const { return static_cast<bool>(out_); }

    void frameStart() { start_ = std::chrono::steady_clock::now(); }

    void frameEnd(double played, const std::string& scene) {
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_)
                .count();
        if (scene != scene_) {
            previous_ = scene_;
            scene_ = scene;
            sinceChange_ = 0;
        }
        if (ms > 33) {
            out_ << "slow " << played << " " << ms << " " << scene_;
            if (sinceChange_ <= 2) {
                out_ << " (after a scene change from " << previous_ << ")";
            }
            out_ << "\n";
        }
        ++sinceChange_;
        if (played >= nextSample_) {
            out_ << "mem " << played << " " << residentMiB() << " " << scene_ << "\n";
            out_.flush();
            nextSample_ = played + 1;
        }
    }

private:
    std::ofstream out_;
    std::chrono::steady_clock::time_point start_;
    std::string scene_;
    std::string previous_;
    int sinceChange_ = 0;
    double nextSample_ = 0;
};

}  // namespace zhuxi::test
