// Monkey input in a real window, for memory soaks: random taps, drags and Space presses in one
// scene, loaded again whenever the game leaves it. With --fixed-step every frame steps 1/60 s
// without waiting for the display, so game time runs as fast as the machine draws; without it
// the game runs in real time, as it is played.
//
//   zhuxi-soak --scene Boss --seconds 10800 [--fixed-step] [--seed N] [--window WxH]
//              --data-dir DIR
//
// Once every 10 s of game time it writes "mem GAME_SECONDS WALL_SECONDS MIB SCENE HEAP_MIB
// FREE_MIB": the resident memory, then what the C library's heap has handed out and what it
// holds freed (both 0 where it cannot tell), which tells a leak from memory kept for reuse.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "app/frame_clock.h"
#include "app/game_session.h"
#include "app/options.h"
#include "platform/core/world.h"
#include "platform/input/input_source.h"
#include "playthrough/frame_log.h"
#include "playthrough/window_game.h"

namespace {

using platform::InputEvent;

/// A player who taps, drags and presses Space at random every 0.1 to 1.2 s.
class MonkeyInput : public platform::InputSource {
public:
    MonkeyInput(platform::World& world, std::uint32_t seed) : world_(world), random_(seed) {}

    void poll(double time, std::vector<InputEvent>& out) override {
        if (time < next_) {
            return;
        }
        const platform::Vec2 screen = world_.screenSize();
        if (dragSteps_ > 0) {
            at_.x = std::clamp(at_.x + uniform(-120, 120), 0.0f, screen.x - 1);
            at_.y = std::clamp(at_.y + uniform(-80, 80), 0.0f, screen.y - 1);
            out.push_back(
                {--dragSteps_ > 0 ? InputEvent::Kind::PointerMove : InputEvent::Kind::PointerUp,
                 at_});
            next_ = time + (dragSteps_ > 0 ? 0.05 : uniform(0.1f, 1.2f));
            return;
        }
        if (keyHeld_) {
            keyHeld_ = false;
            out.push_back({InputEvent::Kind::KeyUp, {}, platform::Key::Space});
            next_ = time + uniform(0.1f, 1.2f);
            return;
        }
        if (tapHeld_) {
            tapHeld_ = false;
            out.push_back({InputEvent::Kind::PointerUp, at_});
            next_ = time + uniform(0.1f, 1.2f);
            return;
        }
        const float kind = uniform(0, 1);
        if (kind < 0.85f) {
            at_ = {uniform(0, screen.x - 1), uniform(0, screen.y - 1)};
            out.push_back({InputEvent::Kind::PointerDown, at_});
            if (kind < 0.5f) {
                tapHeld_ = true;
            } else {
                dragSteps_ = 2 + static_cast<int>(uniform(0, 7));
            }
            next_ = time + (kind < 0.5f ? 1.0 / 60 : 0.05);
        } else {
            keyHeld_ = true;
            out.push_back({InputEvent::Kind::KeyDown, {}, platform::Key::Space});
            next_ = time + 1.0 / 60;
        }
    }

private:
    float uniform(float low, float high) {
        return std::uniform_real_distribution<float>(low, high)(random_);
    }

    platform::World& world_;
    std::mt19937 random_;
    double next_ = 1;
    platform::Vec2 at_;
    int dragSteps_ = 0;
    bool tapHeld_ = false;
    bool keyHeld_ = false;
};

struct HeapMiB {
    double inUse = 0;
    double free = 0;
};

HeapMiB heapMiB() {
#if defined(__GLIBC__)
    const struct mallinfo2 heap = mallinfo2();
    return {double(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0),
            double(heap.fordblks) / (1024.0 * 1024.0)};
#else
    return {};
#endif
}

}  // namespace

int main(int argc, char** argv) {
    using namespace zhuxi;
    ParsedOptions parsed =
        parseOptions(std::vector<std::string>(argv + 1, argv + argc), ZHUXI_CONTENT_DIR);
    for (const std::string& error : parsed.errors) {
        std::cerr << "zhuxi-soak: " << error << "\n";
    }
    if (!parsed.errors.empty()) {
        return 2;
    }
    const Options& options = parsed.options;
    test::WindowGame game(options, "zhuxi-soak", !options.fixedStep);
    if (!game.ok()) {
        return 1;
    }
    platform::World& world = game.session->world();
    MonkeyInput monkey(world, options.seed);
    world.setInputSource(&monkey);
    if (!world.loadSceneNow(options.scene)) {
        return 1;
    }
    const double seconds = options.seconds.value_or(600);
    const auto start = std::chrono::steady_clock::now();
    double played = 0, nextSample = 0;
    int returns = 0;
    std::vector<InputEvent> windowEvents;
    FrameClock clock;
    while (played < seconds && !game.window->closeRequested()) {
        // The window's own events still come in, for its close and the system's quit.
        windowEvents.clear();
        game.window->input().poll(played, windowEvents);
        const float dt = options.fixedStep ? 1.0f / 60 : clock.next();
        game.session->step(dt);
        played += dt;
        // The monkey lost the battle, won it or quit: back into the scene.
        if (world.activeSceneName() != options.scene) {
            world.loadScene(options.scene);
            ++returns;
        }
        if (played >= nextSample) {
            const double wall =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const HeapMiB heap = heapMiB();
            std::printf("mem %.0f %.0f %.1f %s %.1f %.1f\n", played, wall, test::residentMiB(),
                        world.activeSceneName().c_str(), heap.inUse, heap.free);
            std::fflush(stdout);
            nextSample += 10;
        }
    }
    std::cerr << "zhuxi-soak: " << played << " s played in \"" << options.scene
              << "\", back into it " << returns << " times\n";
    return 0;
}
