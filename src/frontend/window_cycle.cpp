/*
 * Steps the window through a fixed table of sizes, with the current step held by the caller.
 */
#include "frontend/window_cycle.h"

#include <string>

#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/ui/display.h"

namespace zhuxi {
namespace {

struct WindowSize {
    int width, height;
    bool fullScreen;
};
constexpr WindowSize kWindowCycle[] = {
    {852, 480, false}, {1280, 720, false}, {1600, 900, false}, {1920, 1080, true}};

}  // namespace

void cycleWindowSize(platform::World& world, std::int32_t& Scr, std::string_view who) {
    // The mask keeps the index within the four entries and wraps step 3 to 0, so a table of
    // another length needs another wrap. Scr moves on before the size is tried, so a refused size
    // is passed over next time.
    const WindowSize size = kWindowCycle[Scr & 3];
    Scr = (Scr + 1) & 3;
    auto* display = world.service<platform::Display>();
    if (display && !display->setResolution(size.width, size.height, size.fullScreen)) {
        world.log().error(std::string(who) + ": the window refused " + std::to_string(size.width) +
                          "x" + std::to_string(size.height));
    }
}

}  // namespace zhuxi
