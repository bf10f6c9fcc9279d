// Scene changes one at a time, for measuring what they cost in a window.
//
//   zhuxi-scene-change --saves DIR
//       Plays the whole story headless with the bot and, as each scene change starts to build
//       the next scene, keeps the store as the next scene sees it: DIR/NN.db, and a line
//       "NN PREVIOUS FROM TO" in DIR/changes.tsv.
//   zhuxi-scene-change --saves DIR --change NN [--settle S] [--after N] [--window WxH]
//       In a window: FROM from save NN (entered from PREVIOUS), S seconds (default 2) to settle,
//       then the change to TO and N frames more (default 60), each 1/60 s without waiting for
//       the display (but paced at 60 a second). Writes "frame K WALL_MS CPU_MS" for the frames
//       from two before the change on (K = 0 is the frame that changes the scene; CPU is this
//       thread's), then the worst of them from K = 0 on and the median of the half second
//       before the change.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/game_run.h"
#include "app/game_session.h"
#include "app/options.h"
#include "platform/content/content_loader.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/store/progress_store.h"
#include "playthrough/headless_game.h"
#include "playthrough/play_bot.h"
#include "playthrough/window_game.h"
#include "story/setting.h"
#include "support/thread_cpu_time.h"

namespace {

namespace fs = std::filesystem;
using namespace zhuxi;

/// Builds scenes as the game's loader does, keeping the store each change starts from.
class SavingSceneSource : public platform::SceneSource {
public:
    SavingSceneSource(const fs::path& content, const platform::ComponentRegistry& registry,
                      fs::path dir)
        : loader_(content, registry), dir_(std::move(dir)), index_(dir_ / "changes.tsv") {}

    bool ok() const { return static_cast<bool>(index_); }

    bool hasScene(std::string_view name) const override { return loader_.hasScene(name); }

    platform::Result<std::vector<std::unique_ptr<platform::SceneObject>>> buildScene(
        platform::World& world, std::string_view name) override {
        const std::string from = world.activeSceneName();
        if (!from.empty()) {
            save(world, from, std::string(name));
        }
        if (from != name) {
            previous_ = from;
        }
        return loader_.buildScene(world, name);
    }

    platform::Result<std::unique_ptr<platform::SceneObject>> buildTemplate(
        platform::World& world, std::string_view path) override {
        return loader_.buildTemplate(world, path);
    }

private:
    void save(platform::World& world, const std::string& from, const std::string& to) {
        char number[16];
        std::snprintf(number, sizeof number, "%02d", count_++);
        const fs::path file = dir_ / (std::string(number) + ".db");
        fs::remove(file);
        platform::Log quiet;
        auto backend = platform::openPlatformStoreBackend(file, quiet);
        std::vector<platform::StoreRow> rows;
        for (const auto& [key, value] : world.store().rows()) {
            rows.push_back({key, &value});
        }
        backend->write(rows);
        backend->checkpoint();
        index_ << number << "\t" << (previous_.empty() ? "-" : previous_) << "\t" << from << "\t"
               << to << "\n"
               << std::flush;
    }

    platform::ContentLoader loader_;
    fs::path dir_;
    std::ofstream index_;
    std::string previous_;
    int count_ = 0;
};

int writeSaves(const fs::path& dir) {
    fs::create_directories(dir);
    test::HeadlessGame game("scene-change-saves");
    if (!game.session) {
        std::cerr << game.messages.str();
        return 1;
    }
    platform::World& world = game.session->world();
    SavingSceneSource source(ZHUXI_CONTENT_DIR, game.registry, dir);
    if (!source.ok()) {
        std::cerr << "zhuxi-scene-change: cannot write in " << dir << "\n";
        return 1;
    }
    world.setSceneSource(&source);
    test::PlayBot bot(world, *world.service<platform::TextureCache>(), test::wholeGamePlan());
    world.setInputSource(&bot);
    if (!world.loadSceneNow("Title")) {
        return 1;
    }
    constexpr int kLimit = 45 * 60 * 60;
    int frame = 0;
    for (; frame < kLimit && !test::gameFinished(world); ++frame) {
        game.session->step(kHeadlessFrameTime);
    }
    std::cerr << "zhuxi-scene-change: " << frame << " frames, saves in " << dir << "\n";
    return frame < kLimit ? 0 : 1;
}

constexpr std::chrono::microseconds kFrame{16667};

/// One measure of every frame of a run; frame `k` counts from the one that changes the scene.
struct FrameTimes {
    std::vector<double> ms;

    double at(int change, int k) const { return ms[static_cast<std::size_t>(change + k)]; }
    /// The frame from the change on that took longest.
    int worstFrom(int change) const {
        return static_cast<int>(std::max_element(ms.begin() + change, ms.end()) - ms.begin()) -
               change;
    }
    /// The median of the last half second before the change: what the machine gives now.
    double usual(int change) const {
        std::vector<double> settled(ms.begin() + change - 30, ms.begin() + change);
        std::nth_element(settled.begin(), settled.begin() + 15, settled.end());
        return settled[15];
    }
};

struct Change {
    std::string previous, from, to;
};

std::optional<Change> readChange(const fs::path& dir, const std::string& number) {
    std::ifstream index(dir / "changes.tsv");
    for (std::string line; std::getline(index, line);) {
        std::istringstream fields(line);
        std::string n;
        Change c;
        if (fields >> n >> c.previous >> c.from >> c.to && n == number) {
            if (c.previous == "-") {
                c.previous.clear();
            }
            return c;
        }
    }
    return std::nullopt;
}

int playChange(const fs::path& dir, const std::string& number, double settle, int after,
               Options options) {
    const std::optional<Change> change = readChange(dir, number);
    if (!change) {
        std::cerr << "zhuxi-scene-change: no change " << number << " in " << dir << "\n";
        return 2;
    }
    const fs::path data =
        fs::temp_directory_path() / ("zhuxi-scene-change-" + std::to_string(::getpid()));
    fs::remove_all(data);
    fs::create_directories(data);
    fs::copy_file(dir / (number + ".db"), data / "progress.db");
    options.dataDir = data;
    options.contentDir = ZHUXI_CONTENT_DIR;
    int status = 1;
    {
        test::WindowGame game(options, "zhuxi-scene-change", /*vsync=*/false);
        if (game.ok()) {
            platform::World& world = game.session->world();
            Setting::before_scene = change->previous;
            if (world.loadSceneNow(change->from)) {
                const int settleFrames = static_cast<int>(settle * 60);
                FrameTimes wall, cpu;
                for (int frame = 0; frame < settleFrames + 1 + after; ++frame) {
                    if (frame == settleFrames) {
                        Setting::before_scene = change->from;
                        world.loadScene(change->to);
                    }
                    const auto start = std::chrono::steady_clock::now();
                    const double cpuStart = test::threadCpuMs();
                    game.session->step(kHeadlessFrameTime);
                    cpu.ms.push_back(test::threadCpuMs() - cpuStart);
                    wall.ms.push_back(std::chrono::duration<double, std::milli>(
                                          std::chrono::steady_clock::now() - start)
                                          .count());
                    // Paced as a display at 60 Hz would: a held frame still lasts 1/60 s.
                    std::this_thread::sleep_until(start + kFrame);
                }
                for (int k = -2; k <= after; ++k) {
                    std::printf("frame %d %.2f %.2f\n", k, wall.at(settleFrames, k),
                                cpu.at(settleFrames, k));
                }
                const int worstWall = wall.worstFrom(settleFrames);
                const int worstCpu = cpu.worstFrom(settleFrames);
                std::printf(
                    "worst %.2f at %d, cpu %.2f at %d, %s->%s now %s, usual %.2f cpu %.2f\n",
                    wall.at(settleFrames, worstWall), worstWall, cpu.at(settleFrames, worstCpu),
                    worstCpu, change->from.c_str(), change->to.c_str(),
                    world.activeSceneName().c_str(), wall.usual(settleFrames),
                    cpu.usual(settleFrames));
                status = world.activeSceneName() == change->to ? 0 : 1;
            }
        }
    }
    fs::remove_all(data);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::optional<fs::path> saves;
    std::optional<std::string> change;
    double settle = 2;
    int after = 60;
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--saves" && hasValue) {
            saves = args[++i];
        } else if (args[i] == "--change" && hasValue) {
            change = args[++i];
        } else if (args[i] == "--settle" && hasValue) {
            settle = std::stod(args[++i]);
        } else if (args[i] == "--after" && hasValue) {
            after = std::stoi(args[++i]);
        } else {
            rest.push_back(args[i]);
        }
    }
    ParsedOptions parsed = parseOptions(rest, ZHUXI_CONTENT_DIR);
    for (const std::string& error : parsed.errors) {
        std::cerr << "zhuxi-scene-change: " << error << "\n";
    }
    if (!saves || !parsed.errors.empty() || after < 0 || settle < 0.5) {
        std::cerr << "usage: zhuxi-scene-change --saves DIR [--change NN [--settle S] [--after "
                     "N] [--window WxH]]\n";
        return 2;
    }
    return change ? playChange(*saves, *change, settle, after, parsed.options) : writeSaves(*saves);
}
