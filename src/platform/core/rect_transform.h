#pragma once

#include "platform/math/vec.h"

namespace platform {

/// Layout of a UI element inside its parent's rectangle, in canvas units.
struct RectTransform {
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    /// The pivot's offset from the anchor reference point.
    Vec2 anchoredPosition;
    /// Size beyond the span of the anchors; the whole size when both anchors coincide.
    Vec2 sizeDelta{100, 100};
};

}  // namespace platform
