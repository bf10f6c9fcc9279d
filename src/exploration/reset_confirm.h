#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace zhuxi {

/// The question asked before the hidden tap gesture runs the full reset (story, achievements,
/// dogs). 取消 is the default: its button, the back key and Return keep everything; 清除 runs
/// the reset. Made from "Prefabs/ResetConfirm" under the canvas by the player, who takes no
/// input while it is open; it destroys itself once answered.
class ResetConfirm : public platform::Component {
public:
    void update() override;
    void Cancel();
    void Clear();

private:
    void close();
    bool answered_ = false;

public:
    static void describe(platform::ComponentTypeBuilder<ResetConfirm>& type) {
        type.operation("Cancel", &ResetConfirm::Cancel).operation("Clear", &ResetConfirm::Clear);
    }
};

}  // namespace zhuxi
