// Plays chapter one, or with --whole-game the story to the end and back to the title, headless
// with the bot, and writes the run's input to FILE for `zhuxi --input FILE` to replay. The bot
// plays on the screen --screen gives, so that a replay in a window or a page of that size taps
// where the bot did (the web page on an 844x390 phone at pixel ratio 2 is 1688x780). Prints the
// frames played.
//
//   zhuxi-record [--whole-game] [--screen WxH] --data-dir DIR FILE

#include <algorithm>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/components.h"
#include "app/game_session.h"
#include "app/options.h"
#include "platform/core/component_registry.h"
#include "platform/core/world.h"
#include "platform/input/input_script.h"
#include "platform/log/log.h"
#include "platform/render/texture_cache.h"
#include "playthrough/play_bot.h"

int main(int argc, char** argv) {
    using namespace zhuxi;
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool wholeGame = test::takeFlag(args, "--whole-game");
    if (args.empty() || args.back().starts_with("--")) {
        std::cerr << "usage: zhuxi-record [--whole-game] [--screen WxH] --data-dir DIR FILE\n";
        return 2;
    }
    const std::string file = args.back();
    args.pop_back();
    ParsedOptions parsed = parseOptions(args, ZHUXI_CONTENT_DIR);
    for (const std::string& error : parsed.errors) {
        std::cerr << "zhuxi-record: " << error << "\n";
    }
    if (!parsed.errors.empty()) {
        return 2;
    }
    Options options = parsed.options;
    if (!options.dataDir) {
        std::cerr << "zhuxi-record: --data-dir is needed (the run starts from a new store)\n";
        return 2;
    }
    options.headless = true;

    platform::ComponentRegistry registry;
    registerAllComponents(registry);
    auto log = std::make_shared<platform::MemoryLogSink>();
    std::unique_ptr<GameSession> session =
        GameSession::open(options, registry, nullptr, std::cerr, log);
    if (!session) {
        return 1;
    }
    platform::World& world = session->world();
    test::PlayBot bot(world, *world.service<platform::TextureCache>(),
                      wholeGame ? test::wholeGamePlan() : test::chapterOnePlan());
    world.setInputSource(&bot);
    std::ostringstream recording;
    platform::InputRecorder recorder(recording);
    world.setInputObserver(
        [&recorder](double time, const platform::InputEvent& e) { recorder.record(time, e); });
    if (!world.loadSceneNow(options.scene)) {
        return 1;
    }

    const auto done = wholeGame ? test::gameFinished : test::chapterOneDone;
    constexpr int kLimit = 45 * 60 * 60;
    int frame = 0;
    for (; frame < kLimit && !done(world); ++frame) {
        session->step(1.0f / 60);
    }
    if (frame == kLimit) {
        std::cerr << "zhuxi-record: the bot did not get to the end; its diary:\n";
        for (const std::string& line : bot.diary()) {
            std::cerr << "  " << line << "\n";
        }
        return 1;
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << recording.str();
    if (!out.flush()) {
        std::cerr << "zhuxi-record: cannot write " << file << "\n";
        return 1;
    }
    std::cout << frame << "\n";
    return 0;
}
