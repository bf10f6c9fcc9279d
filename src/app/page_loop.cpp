#include "app/page_loop.h"

#include <emscripten.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "app/game_run.h"
#include "app/game_session.h"
#include "platform/math/number_text.h"

namespace zhuxi {
namespace {

// A headless run gives the browser its thread back this often.
constexpr double kHeadlessSliceMs = 40;

struct PageRun {
    std::unique_ptr<GameRun> run;
    std::ostream* messages = nullptr;
    bool firstFrameShown = false;
    // Pointer presses the game has seen, for the page's tests.
    int pointerPresses = 0;
};

PageRun* page = nullptr;

void end(PageRun& p) {
    emscripten_cancel_main_loop();
    const int code = p.run->finish(*p.messages);
    EM_ASM(
        {
            if (Module.runEnded)
                Module.runEnded($0);
        },
        code);
}

void step(PageRun& p) {
    p.run->step();
    if (p.run->session().world().input().pointerWentDown()) {
        ++p.pointerPresses;
    }
}

void frame(void* arg) {
    PageRun& p = *static_cast<PageRun*>(arg);
    if (p.run->finished()) {
        end(p);
        return;
    }
    if (p.run->quitRequested()) {
        // The page cannot close itself; it says the game closed, saved, and waits for a tap.
        emscripten_pause_main_loop();
        EM_ASM({
            if (Module.gameQuit)
                Module.gameQuit();
        });
        return;
    }
    const double started = emscripten_get_now();
    if (p.run->headless()) {
        do {
            step(p);
        } while (!p.run->finished() && !p.run->quitRequested() &&
                 emscripten_get_now() - started < kHeadlessSliceMs);
    } else {
        step(p);
    }
    const double work = emscripten_get_now() - started;
    EM_ASM(
        {
            if (Module.frameDone)
                Module.frameDone($0, $1);
        },
        work, p.firstFrameShown ? 0 : 1);
    p.firstFrameShown = true;
}

}  // namespace

void runInPage(std::unique_ptr<GameRun> run, std::ostream& messages) {
    page = new PageRun{std::move(run), &messages};
    // The loop unwinds main(); everything it needs lives in `page` from here on.
    emscripten_set_main_loop_arg(frame, page, 0, true);
}

}  // namespace zhuxi

// The scene being played, for the page's tests.
extern "C" EMSCRIPTEN_KEEPALIVE const char* zhuxi_active_scene() {
    static std::string name;
    name = zhuxi::page ? zhuxi::page->run->session().world().activeSceneName() : "";
    return name.c_str();
}

// The pointer as the game saw it in the last frame, and the presses it has seen, for the page's
// tests: "x y held presses".
extern "C" EMSCRIPTEN_KEEPALIVE const char* zhuxi_pointer() {
    static std::string text;
    text.clear();
    if (zhuxi::page) {
        const platform::InputState& input = zhuxi::page->run->session().world().input();
        const platform::Vec2 at = input.pointerPosition();
        text = platform::formatShortest(at.x) + " " + platform::formatShortest(at.y) + " " +
               (input.pointerHeld() ? "1 " : "0 ") + std::to_string(zhuxi::page->pointerPresses);
    }
    return text.c_str();
}

// Called by the page as it is hidden. A hidden page gets no frames, so this one frame takes the
// window's news at once: the game pauses and folds its store before the page copies it.
extern "C" EMSCRIPTEN_KEEPALIVE void zhuxi_page_hidden() {
    if (zhuxi::page && !zhuxi::page->run->finished() && !zhuxi::page->run->quitRequested()) {
        zhuxi::page->run->step();
    }
}

// Whether the game stands still, for the page's tests.
extern "C" EMSCRIPTEN_KEEPALIVE int zhuxi_suspended() {
    return zhuxi::page && zhuxi::page->run->session().world().suspended() ? 1 : 0;
}

// Called by the page after its "game closed" screen is tapped.
extern "C" EMSCRIPTEN_KEEPALIVE void zhuxi_return_to_title() {
    if (!zhuxi::page) {
        return;
    }
    platform::World& world = zhuxi::page->run->session().world();
    world.resumeAfterQuit();
    world.loadSceneNow("Title");
    emscripten_resume_main_loop();
}

// The allocator's figures, for the page's memory measurement: the bytes in use, and the top of
// the heap, which the wasm memory (it never shrinks) has to reach.
extern "C" EMSCRIPTEN_KEEPALIVE std::uint32_t zhuxi_heap_in_use() {
    return static_cast<std::uint32_t>(mallinfo().uordblks);
}

extern "C" EMSCRIPTEN_KEEPALIVE std::uint32_t zhuxi_heap_top() {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(sbrk(0)));
}
