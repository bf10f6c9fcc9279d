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
#include <string>

#include "app/components.h"
#include "minigames/boss_scene.h"
#include "minigames/game_barrage.h"
#include "minigames/game_player.h"
#include "platform/audio/audio_device.h"
#include "platform/content/content_loader.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/physics/physics_world.h"
#include "platform/random/random.h"
#include "platform/render/bitmap.h"
#include "platform/render/font.h"
#include "platform/render/texture_cache.h"
#include "platform/render/window.h"
#include "platform/store/progress_store.h"
#include "platform/tween/tween_runner.h"
#include "platform/ui/screen.h"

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

/// Silent 16-bit mono PCM: the null audio device only needs the clips' lengths.
void writeSilence(const fs::path& file, double seconds) {
    fs::create_directories(file.parent_path());
    const std::uint32_t rate = 1000, bytes = static_cast<std::uint32_t>(seconds * rate) * 2;
    std::ofstream out(file, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out << "RIFF";
    u32(36 + bytes);
    out << "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out << "data";
    u32(bytes);
    out << std::string(bytes, '\0');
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

struct Battle {
    explicit Battle(bool drawn) {
        fs::remove_all(root);
        fs::copy(fs::path(ZHUXI_SOURCE_DIR) / "tests/fixtures/game", root,
                 fs::copy_options::recursive);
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
        log.addSink(sink);
        world.setSceneSource(&content);
        world.setService<platform::AudioDevice>(audio.get());
        world.setTweens(&tweens);
        world.setService<platform::TweenRunner>(&tweens);
        if (drawn && !openScreen()) {
            return;
        }
        if (!reachSecondWave()) {
            failure = "the battle did not reach its second wave";
        }
    }
    ~Battle() { fs::remove_all(root); }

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

    const fs::path root =
        fs::temp_directory_path() / ("zhuxi-boss-bench-" + std::to_string(getpid()));
    platform::ComponentRegistry registry;
    platform::Log log;
    std::shared_ptr<platform::MemoryLogSink> sink = std::make_shared<platform::MemoryLogSink>();
    platform::ProgressStore store{platform::makeMemoryStoreBackend()};
    platform::Random random{1};
    platform::ContentLoader content{root, registry};
    std::unique_ptr<platform::AudioDevice> audio = platform::makeNullAudioDevice({root, log});
    platform::TweenRunner tweens;
    std::unique_ptr<platform::Window> window;
    std::unique_ptr<platform::FontFamily> fonts;
    platform::TextureCache textures{root / "resources", log};
    std::unique_ptr<platform::Screen> screen;
    platform::World world{{registry, log, store, random}};
    platform::PhysicsWorld physics{world};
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
