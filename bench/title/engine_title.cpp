// The title workload as a scene of ours, run by the game's own session in a window: a
// full-screen picture, one 40 px line of text and looping Ogg music; workload 2 adds 300
// moving 32x32 sprites and a counter text. raw_title.cpp is the same work straight on SDL2.
// Beside them, the game's real Title, started as the game starts it.
//
//   zhuxi-title-engine --prepare DIR BUILT_CONTENT   writes the workloads' content into DIR
//   zhuxi-title-engine DIR WORKLOAD FRAMES            runs one (prints first-frame, then figures)
//   zhuxi-title-engine --title BUILT_CONTENT DATA_DIR FRAMES   runs the real Title

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "app/components.h"
#include "app/frame_clock.h"
#include "app/game_run.h"
#include "app/game_session.h"
#include "app/options.h"
#include "platform/core/component_registry.h"
#include "platform/core/world.h"
#include "platform/render/bitmap.h"
#include "platform/render/window.h"
#include "platform/ui/graphic.h"
#include "title/bench_measure.h"

namespace {

namespace fs = std::filesystem;
using platform::Vec3;

constexpr int kSprites = 300;

/// Moves its object at a fixed velocity (world units a second), bouncing off the screen's edges.
struct BenchMover : platform::Component {
    float vx = 1;
    float vy = 1;
    void update() override {
        const float dt = world().time().deltaTime;
        Vec3 p = object().localPosition();
        p.x += vx * dt;
        p.y += vy * dt;
        if (p.x < -9.6f || p.x > 9.6f) {
            vx = -vx;
        }
        if (p.y < -5.4f || p.y > 5.4f) {
            vy = -vy;
        }
        object().setLocalPosition(p);
    }
};

/// Makes the 300 sprites from their template, each with its own start and velocity.
struct BenchSwarm : platform::Component {
    void onCreate() override {
        for (int i = 0; i < kSprites; ++i) {
            platform::SceneObject* s = world().instantiate("Bench/Sprite", &object());
            if (!s) {
                return;
            }
            s->setLocalPosition(
                {float(i * 37 % 1920) / 100 - 9.6f, float(i * 53 % 1080) / 100 - 5.4f, 0});
            auto* m = s->getComponent<BenchMover>();
            m->vx = float(i % 7 - 3) * 0.6f + 0.3f;
            m->vy = float(i % 5 - 2) * 0.6f + 0.3f;
        }
    }
};

/// Shows the number of frames drawn so far.
struct BenchCounter : platform::Component {
    int frames = 0;
    void update() override {
        if (auto* text = object().getComponent<platform::UiText>()) {
            text->text = std::to_string(++frames);
        }
    }
};

std::string sceneOf(int workload) {
    std::string scene = R"({"objects": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
   "components": [{"type": "Camera", "orthographicSize": 5.4, "backgroundColor": [0, 0, 0, 1]}]},
  {"name": "Background", "components": [{"type": "SpriteRenderer", "sprite": "BG/Title"}]},
  {"name": "Music", "components": [{"type": "AudioSource", "clip": "Music/BGM/Fernhollow",
    "loop": true, "playOnAwake": true, "output": "BGM"}]},)";
    if (workload == 2) {
        scene += R"(
  {"name": "Sprites", "components": [{"type": "BenchSwarm"}]},)";
    }
    scene += R"(
  {"name": "Canvas", "rect": {"size": [1920, 1080]}, "components": [{"type": "Canvas"}],
   "children": [
    {"name": "Line", "rect": {"anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5],
      "size": [1800, 60]},
     "components": [{"type": "Text", "text": "—— 一束野百合，等爸爸回家 ——", "fontSize": 40,
       "alignment": "MiddleCenter", "color": [1, 1, 1, 1]}]})";
    if (workload == 2) {
        scene += R"(,
    {"name": "Counter", "rect": {"anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
      "anchoredPosition": [20, -20], "size": [400, 60]},
     "components": [{"type": "Text", "text": "0", "fontSize": 40, "color": [1, 1, 1, 1]},
                    {"type": "BenchCounter"}]})";
    }
    return scene + "]}]}\n";
}

int prepare(const fs::path& dir, const fs::path& built) {
    fs::remove_all(dir);
    fs::create_directories(dir / "scenes");
    fs::create_directories(dir / "resources/Bench");
    fs::create_directory_symlink(fs::absolute(built / "resources/BG"), dir / "resources/BG");
    fs::create_directory_symlink(fs::absolute(built / "resources/Music"), dir / "resources/Music");
    fs::create_directory_symlink(fs::absolute(built / "fonts"), dir / "fonts");
    for (int w : {1, 2}) {
        std::ofstream(dir / "scenes" / ("Workload" + std::to_string(w) + ".json")) << sceneOf(w);
    }
    std::ofstream(dir / "resources/Bench/Sprite.json")
        << R"({"name": "Dot", "components": [{"type": "SpriteRenderer", "sprite": "Bench/dot"},)"
        << R"( {"type": "BenchMover"}]})"
        << "\n";
    platform::Bitmap dot(32, 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const bool inside = (x - 16) * (x - 16) + (y - 16) * (y - 16) < 225;
            dot.at(x, y) = {255, std::uint8_t(120 + 4 * y), std::uint8_t(60 + 5 * x),
                            std::uint8_t(inside ? 255 : 0)};
        }
    }
    return platform::savePng(dot, dir / "resources/Bench/dot.png") ? 0 : 1;
}

/// The game's own start and frames (its run, window and clock), on its own content.
int realTitle(const fs::path& content, const fs::path& data, int frames) {
    zhuxi::Options options;
    options.contentDir = content;
    options.dataDir = data;
    options.frames = frames;
    platform::ComponentRegistry registry;
    zhuxi::registerAllComponents(registry);
    int exitCode = 0;
    std::unique_ptr<zhuxi::GameRun> run =
        zhuxi::GameRun::open(options, registry, std::cerr, exitCode);
    if (!run) {
        return exitCode;
    }
    if (run->headless()) {
        std::cerr << "zhuxi-title-engine: needs a window\n";
        return 1;
    }
    zhuxi::bench::FrameCpu cpu;
    for (int frame = 1; !run->finished(); ++frame) {
        run->step();
        if (frame == 1) {
            zhuxi::bench::reportFirstFrame();
        }
        cpu.frameDone(frame);
    }
    cpu.report();
    return run->finish(std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace zhuxi;
    // As the game's own clock, it starts with the program: the first frame is not held back.
    FrameClock clock;
    if (argc == 4 && std::string(argv[1]) == "--prepare") {
        return prepare(argv[2], argv[3]);
    }
    if (argc == 5 && std::string(argv[1]) == "--title") {
        return realTitle(argv[2], argv[3], std::stoi(argv[4]));
    }
    if (argc != 4) {
        std::cerr << "usage: zhuxi-title-engine --prepare DIR BUILT_CONTENT | DIR WORKLOAD FRAMES"
                     " | --title BUILT_CONTENT DATA_DIR FRAMES\n";
        return 2;
    }
    const fs::path dir = argv[1];
    const int workload = std::stoi(argv[2]);
    const int frames = std::stoi(argv[3]);

    platform::WindowSettings settings;
    settings.title = "title workload (engine)";
    auto opened = platform::openWindow(settings);
    if (!opened) {
        std::cerr << "zhuxi-title-engine: needs a window: " << opened.error() << "\n";
        return 1;
    }
    std::unique_ptr<platform::Window> window = std::move(*opened);
    platform::ComponentRegistry registry;
    registerAllComponents(registry);
    registry.add<BenchMover>("BenchMover");
    registry.add<BenchSwarm>("BenchSwarm");
    registry.add<BenchCounter>("BenchCounter");
    Options options;
    options.contentDir = dir;
    options.dataDir = dir / "data";
    std::unique_ptr<GameSession> session =
        GameSession::open(options, registry, window.get(), std::cerr);
    if (!session || !session->world().loadSceneNow("Workload" + std::to_string(workload))) {
        return 1;
    }
    bench::FrameCpu cpu;
    for (int frame = 1; frame <= frames; ++frame) {
        session->step(clock.next());
        if (frame == 1) {
            bench::reportFirstFrame();
        }
        cpu.frameDone(frame);
    }
    cpu.report();
    return 0;
}
