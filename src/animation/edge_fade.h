#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace platform {
class UiGraphic;
}

namespace zhuxi {

/// Fades the children of its object in and out as they cross the edges of the clip they move
/// in (the nearest RectMask above), over `band` canvas units inside each edge, so that a roll
/// of credits never shows a line cut in half. A child wholly inside keeps its own colours.
class EdgeFade : public platform::Component {
public:
    float band = 120;

    void update() override;

private:
    struct Faded {
        platform::Ref<platform::SceneObject> child;
        std::vector<platform::Ref<platform::UiGraphic>> graphics;
        std::vector<float> alphas;
    };
    void collect();

    std::vector<Faded> children_;
    bool collected_ = false;
};

}  // namespace zhuxi
