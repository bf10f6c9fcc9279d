#pragma once

#include <string>
#include <vector>

#include "platform/core/component.h"

namespace platform {
class ComponentRegistry;
class World;
}  // namespace platform

namespace zhuxi {

/// The two resets and the record of the scene last left. Its object survives scene changes
/// once its scene has started; the operations need no instance.
class Setting : public platform::Component {
public:
    /// Created empty; nothing fills or reads it.
    static std::vector<std::string> AllTalk;
    /// The scene last left through a scene exit or a move command; empty (none) at start.
    static std::string before_scene;

    /// The progress reset: a new game.
    static void ReSet(platform::World& world);
    /// The full reset: achievements and dogs too, then the progress reset.
    static void ReSetAll(platform::World& world);

    void start() override;
};

void registerStoryComponents(platform::ComponentRegistry& registry);

}  // namespace zhuxi
