// One frame of the boss battle at its busiest: the second wave, with both projectile chains, the
// lightning, the storm's tweens and particles and the rain. The logic alone, and with the frame
// drawn on the accelerated renderer (SDL_VIDEODRIVER=offscreen works without a display). The
// scene and its templates are the game tests' stand-ins (tests/fixtures/game).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/components.h"
#include "minigames/boss_scene.h"
#include "minigames/game_barrage.h"
#include "minigames/game_player.h"
#include "platform/audio/wav_writer.h"
#include "platform/render/bitmap.h"
#include "platform/render/font.h"
#include "platform/render/window.h"
#include "platform/ui/screen.h"
#include "support/game_content_folder.h"
#include "support/test_world.h"

namespace zhuxi {
namespace {

namespace fs = std::filesystem;

constexpr float kFrame = 1.0f / 60.0f;
// The game's own size: the screen's height sets the projectiles' speed, so both variants play
// the same battle.
constexpr int kWidth = 1920, kHeight = 1080;
// The wave lasts 960 frames; timing starts once the avatar is back in play and hazards fill
// the sky, and stops before the wave's end.
constexpr int kWarmupFrames = 180;
constexpr int kTimedFrames = 720;

/// A silent clip: the null audio device only needs its length.
void writeSilence(const fs::path& file, double seconds) {
    fs::create_directories(file.parent_path());
    const std::vector<std::int16_t> silence(static_cast<std::size_t>(seconds * 1000));
    platform::WavWriter(file, 1, 1000, platform::WavSamples::Int16).write(std::span(silence));
}

platform::Bitmap picture(int w, int h, std::uint8_t shade) {
    platform::Bitmap b(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            b.at(x, y) = {shade, std::uint8_t(4 * y), std::uint8_t(255 - 3 * x), 255};
        }
    }
    return b;
}

struct Battle : test::GameContentFolder, test::TestWorld {
    explicit Battle(bool drawn)
        : GameContentFolder(fs::temp_directory_path() /
                            ("zhuxi-boss-bench-" + std::to_string(getpid()))),
          TestWorld(root) {
        fs::create_directories(root / "scenes");
        std::ofstream(root / "scenes/Boss.json") << zhuxi::test::bossSceneJson();
        for (const auto& [clip, seconds] : {std::pair{"Music/BGM/Title", 1.0},
                                            {"Music/BGM/Rain", 120.0},
                                            {"Music/Se/Rain", 120.0},
                                            {"Music/Se/explosion", 30.0},
                                            {"Music/Se/Next", 0.4},
                                            {"Music/Se/Choose", 0.4},
                                            {"Music/Se/Popup", 0.4},
                                            {"Music/Se/Win", 0.4},
                                            {"Music/BGM/Happy", 30.0},
                                            {"Music/BGM/Oldtemple", 30.0}}) {
            writeSilence(root / "resources" / (std::string(clip) + ".wav"), seconds);
        }
        registerAllComponents(registry);
        if (drawn && !openScreen()) {
            return;
        }
        if (!reachSecondWave()) {
            failure = "the battle did not reach its second wave";
        }
    }
    // The window goes before the test world's textures: they give up theirs first.
    ~Battle() {
        world.setRenderer(nullptr);
        screen.reset();
        textures.setDevice(nullptr);
    }

    bool openScreen() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        platform::WindowSettings s;
        s.width = kWidth;
        s.height = kHeight;
        s.vsync = false;
        auto opened = platform::openWindow(s);
        if (!opened) {
            failure = opened.error();
            return false;
        }
        window = std::move(*opened);
        auto font = platform::openGameFont(ZHUXI_FONTS_DIR);
        if (!font) {
            failure = font.error();
            return false;
        }
        fonts = std::move(*font);
        textures.setDevice(&window->device());
        textures.put("UI/Boss/boss", picture(256, 256, 200));
        for (int i = 1; i <= 3; ++i) {
            textures.put("UI/Boss/b" + std::to_string(i), picture(64, 64, std::uint8_t(60 * i)));
        }
        screen = std::make_unique<platform::Screen>(&window->device(), textures, fonts.get());
        world.setService<platform::TextureCache>(&textures);
        world.setRenderer(screen.get());
        return true;
    }

    /// As the tests drive it: the first wave on its cue, its narrated pause, then the second.
    bool reachSecondWave() {
        if (!world.loadSceneNow("Boss")) {
            return false;
        }
        for (int f = 0; f < 61; ++f) {
            frame();
        }
        director().NextGameWay();
        for (int f = 0; f < 60 * 30 && director().GameWay != 3; ++f) {
            frame();
        }
        // Whatever falls on the avatar, the wave goes on.
        world.find("Player")->getComponent<GamePlayer>()->hp = 1000;
        for (int f = 0; f < kWarmupFrames; ++f) {
            frame();
        }
        return director().GameWay == 3;
    }

    void frame() {
        world.step(kFrame);
        audio->update(world);
    }

    GameBarrage& director() { return *world.find("Main Camera")->getComponent<GameBarrage>(); }
    int rootsNamed(const std::string& name) const {
        int n = 0;
        for (const auto& r : world.roots()) {
            n += r->name() == name && !r->destroyed() ? 1 : 0;
        }
        return n;
    }
    int errors() const {
        int n = 0;
        for (const std::string& line : sink->lines()) {
            n += line.rfind("error: ", 0) == 0 ? 1 : 0;
        }
        return n;
    }

    std::unique_ptr<platform::Window> window;
    std::unique_ptr<platform::FontFamily> fonts;
    std::unique_ptr<platform::Screen> screen;
    std::string failure;
};

/// Each iteration is one frame: a fixed count keeps every timed frame inside the wave.
void BossSecondWaveFrame(benchmark::State& state, bool drawn) {
    Battle b(drawn);
    if (!b.failure.empty()) {
        state.SkipWithError(b.failure.c_str());
        return;
    }
    const int errorsBefore = b.errors();
    for (auto _ : state) {
        b.frame();
    }
    if (b.director().GameWay != 3) {
        state.SkipWithError("the timed frames ran past the second wave");
    }
    state.counters["projectiles"] = b.rootsNamed("Barrage(Clone)");
    state.counters["bolts"] = b.rootsNamed("Thunder(Clone)");
    state.counters["errors"] = b.errors() - errorsBefore;
}

BENCHMARK_CAPTURE(BossSecondWaveFrame, logic, false)
    ->Iterations(kTimedFrames)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BossSecondWaveFrame, accelerated, true)
    ->Iterations(kTimedFrames)
    ->Unit(benchmark::kMicrosecond);
// Mesa's software GL (the offscreen driver's usual renderer) draws in threads of its own.
BENCHMARK_CAPTURE(BossSecondWaveFrame, accelerated, true)
    ->Iterations(kTimedFrames)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zhuxi
