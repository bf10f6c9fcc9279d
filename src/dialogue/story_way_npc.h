#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace zhuxi {

/// Shows one group of objects by the story step: its children are groups named by step
/// numbers in ascending order, and the first group numbered at or above the step is shown.
class StoryWayNPC : public platform::Component {
public:
    std::string scene;

    void start() override;

    static void describe(platform::ComponentTypeBuilder<StoryWayNPC>& type) {
        type.field("scene", &StoryWayNPC::scene);
    }
};

}  // namespace zhuxi
