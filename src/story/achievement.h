#pragma once

namespace platform {
class World;
}

namespace zhuxi {

/// Awards achievement `n`: the "Win" sound, the popup under "Canvas", the key. Callers decide
/// whether an achievement already owned is granted again.
void grantAchievement(platform::World& world, int n);

}  // namespace zhuxi
