#pragma once

#include <cstdint>
#include <string_view>

namespace platform {
class World;
}

namespace zhuxi {

/// The test key's window-size cycle: 852×480, 1280×720, 1600×900, 1920×1080 full screen.
/// Sets the size at step `Scr` (0 to 3) and moves `Scr` on; a refusal is logged for `who`.
void cycleWindowSize(platform::World& world, std::int32_t& Scr, std::string_view who);

}  // namespace zhuxi
