#pragma once

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/render/texture_cache.h"
#include "platform/ui/screen.h"
#include "support/resident_memory.h"
#include "support/thread_cpu_time.h"

namespace zhuxi::test {

/// The resident memory of the process not backed by files (heap, driver buffers), in MiB,
/// from /proc; 0 where it cannot be read.
inline double anonymousMiB() {
    std::ifstream rollup("/proc/self/smaps_rollup");
    std::string key;
    long kib = 0;
    while (rollup >> key) {
        if (key == "Anonymous:") {
            rollup >> kib;
            break;
        }
    }
    return double(kib) / 1024.0;
}

/// A run's memory and slow frames, for measuring: once a second "mem SECONDS MIB SCENE", and
/// for each frame whose work took longer than 33 ms "slow SECONDS MS SCENE cpu MS", with
/// " (after a scene change from PREVIOUS)" when it came within two frames of one. The change
/// frame and the two after it also give "change SECONDS K MS cpu MS SCENE from PREVIOUS"
/// however long they took: K counts from the change, cpu is the main thread's CPU time, which
/// the machine's load inflates far less than the wall time. At each scene change
/// "scene SECONDS NAME rss MIB anon MIB textures N MIB glyph-pages N heap MIB free MIB mapped
/// MIB large PATH:MIB...": what the pictures' textures take, the glyph atlas, the C library's
/// heap (in use, free in it, mapped apart) and the textures of 2 MiB or more.
class FrameLog {
public:
    explicit FrameLog(const std::string& file) : out_(file, std::ios::trunc) {}
    bool ok() const { return static_cast<bool>(out_); }

    void frameStart() {
        start_ = std::chrono::steady_clock::now();
        cpuStart_ = threadCpuMs();
    }

    void frameEnd(double played, const std::string& scene, const platform::TextureCache& cache,
                  const platform::Screen& screen) {
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_)
                .count();
        const double cpuMs = threadCpuMs() - cpuStart_;
        if (scene != scene_) {
            previous_ = scene_;
            scene_ = scene;
            sinceChange_ = 0;
            sceneLine(played, cache, screen);
        }
        if (sinceChange_ <= 2 && !previous_.empty()) {
            out_ << "change " << played << " " << sinceChange_ << " " << ms << " cpu " << cpuMs
                 << " " << scene_ << " from " << previous_ << "\n";
        }
        if (ms > 33) {
            out_ << "slow " << played << " " << ms << " " << scene_ << " cpu " << cpuMs;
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
    void sceneLine(double played, const platform::TextureCache& cache,
                   const platform::Screen& screen) {
        constexpr double kMiB = 1024.0 * 1024.0;
        const auto textures = cache.textures();
        out_ << "scene " << played << " " << scene_ << " rss " << residentMiB() << " anon "
             << anonymousMiB() << " textures " << textures.size() << " "
             << double(cache.heldBytes()) / kMiB << " glyph-pages "
             << (screen.atlas() ? screen.atlas()->pageCount() : 0);
#if defined(__GLIBC__)
        const struct mallinfo2 heap = mallinfo2();
        out_ << " heap " << double(heap.uordblks) / kMiB << " free " << double(heap.fordblks) / kMiB
             << " mapped " << double(heap.hblkhd) / kMiB;
#endif
        out_ << " large";
        for (const auto& [path, bytes] : textures) {
            if (bytes >= (std::size_t{2} << 20)) {
                out_ << " " << path << ":" << double(bytes) / kMiB;
            }
        }
        out_ << "\n";
    }

    std::ofstream out_;
    std::chrono::steady_clock::time_point start_;
    double cpuStart_ = 0;
    std::string scene_;
    std::string previous_;
    int sinceChange_ = 0;
    double nextSample_ = 0;
};

}  // namespace zhuxi::test
