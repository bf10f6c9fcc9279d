// Plays chapter one in a real window with the real pointer: the bot decides from what the
// window shows, and writes each press, move and release to standard output as window pixels
// (origin top left), for tools/x-pointer.py to perform on the X server. The game reads them
// back from the window like any mouse.
//
//   zhuxi-autoplay [--whole-game] [--frame-log FILE] [--window WxH] [--fixed-step]
//       --data-dir DIR | tools/x-pointer.py
//
// It plays chapter one, or with --whole-game the story to the end and back to the title.
// --frame-log writes the run's memory once a second and its slow frames to FILE.
// --fixed-step steps every frame by 1/60 s without waiting for the display, as fast as the
// machine draws.

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/frame_clock.h"
#include "app/game_session.h"
#include "app/options.h"
#include "platform/core/world.h"
#include "platform/render/texture_cache.h"
#include "platform/store/progress_store.h"
#include "playthrough/frame_log.h"
#include "playthrough/play_bot.h"
#include "playthrough/window_game.h"
#include "story/progress_keys.h"

int main(int argc, char** argv) {
    using namespace zhuxi;
    std::vector<std::string> args(argv + 1, argv + argc);
    const bool wholeGame = test::takeFlag(args, "--whole-game");
    const auto done = wholeGame ? test::gameFinished : test::chapterOneDone;
    std::unique_ptr<test::FrameLog> frameLog;
    if (const auto log = std::find(args.begin(), args.end(), "--frame-log"); log != args.end()) {
        if (log + 1 == args.end()) {
            std::cerr << "zhuxi-autoplay: --frame-log needs a file\n";
            return 2;
        }
        frameLog = std::make_unique<test::FrameLog>(*(log + 1));
        if (!frameLog->ok()) {
            std::cerr << "zhuxi-autoplay: cannot write " << *(log + 1) << "\n";
            return 1;
        }
        args.erase(log, log + 2);
    }
    ParsedOptions parsed = parseOptions(args, ZHUXI_CONTENT_DIR);
    for (const std::string& error : parsed.errors) {
        std::cerr << "zhuxi-autoplay: " << error << "\n";
    }
    if (!parsed.errors.empty()) {
        return 2;
    }
    const Options& options = parsed.options;

    test::WindowGame game(options, "zhuxi-autoplay", !options.fixedStep);
    if (!game.ok()) {
        return 1;
    }
    platform::Window* window = game.window.get();
    GameSession* session = game.session.get();
    platform::World& world = session->world();
    world.setInputSource(&window->input());
    test::PlayBot bot(world, *world.service<platform::TextureCache>(),
                      wholeGame ? test::wholeGamePlan() : test::chapterOnePlan());
    if (!world.loadSceneNow(options.scene)) {
        return 1;
    }

    FrameClock clock;
    double played = 0;
    // The diary goes out as it is written, so that a run stopped from outside still tells.
    std::size_t told = 0;
    std::vector<platform::InputEvent> events;
    constexpr double kLimit = 60 * 60;
    while (played < kLimit && !done(world) && !world.quitRequested() && !window->closeRequested()) {
        const float dt = options.fixedStep ? 1.0f / 60 : clock.next();
        if (frameLog) {
            frameLog->frameStart();
        }
        session->step(dt);
        played += dt;
        if (frameLog) {
            frameLog->frameEnd(played, world.activeSceneName(),
                               *world.service<platform::TextureCache>(), session->screen());
        }
        events.clear();
        bot.poll(played, events);
        const platform::Vec2 screen = world.screenSize();
        for (const platform::InputEvent& e : events) {
            const char* kind = e.kind == platform::InputEvent::Kind::PointerDown ? "down"
                               : e.kind == platform::InputEvent::Kind::PointerUp ? "up"
                                                                                 : "move";
            std::printf("%s %.0f %.0f\n", kind, e.position.x, screen.y - e.position.y);
        }
        std::fflush(stdout);
        for (; told < bot.diary().size(); ++told) {
            std::cerr << "  " << played << " s: " << bot.diary()[told] << "\n";
        }
    }
    platform::ProgressStore& store = session->store();
    std::cerr << "zhuxi-autoplay: " << played << " s played, in \"" << world.activeSceneName()
              << "\", StoryWay " << store.getInt(keys::kStoryWay) << ", Map \""
              << store.getString(keys::kMap) << "\", Flower " << store.getInt(keys::kFlower)
              << ", achievements";
    for (int n = 1; n <= 7; ++n) {
        std::cerr << " " << store.getInt(keys::achievement(n));
    }
    std::cerr << "\n";
    return done(world) ? 0 : 1;
}
