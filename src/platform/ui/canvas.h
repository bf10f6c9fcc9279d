#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/math/vec.h"
#include "platform/render/render_device.h"

namespace platform {

class SceneObject;
class World;

/// How a canvas with a reference size fits a screen: it scales to match the screen's height,
/// so a 1920x1080 layout fills any 16:9 screen exactly and wider screens gain width.
struct CanvasFit {
    float scale = 1;
    /// The canvas's size in canvas units.
    Vec2 size;
};
CanvasFit fitCanvas(Vec2 screenPixels, Vec2 referenceSize);

/// A screen-space canvas: the root of a UI tree. Its object is placed so that positions of UI
/// objects under it are screen pixels with the origin at the bottom left (as the pointer is),
/// while sizes and anchored positions inside it are canvas units of the reference size.
class Canvas : public Component {
public:
    Vec2 referenceResolution{1920, 1080};
    /// Canvases with higher orders draw later and take taps first.
    std::int32_t sortingOrder = 0;

    void onCreate() override;
    void update() override;
    /// Canvas units to pixels.
    float scaleFactor() const { return scale_; }
    /// Places the canvas for a screen of `screenPixels`.
    void fit(Vec2 screenPixels);

private:
    float scale_ = 1;

public:
    static void describe(ComponentTypeBuilder<Canvas>& type) {
        type.field("referenceResolution", &Canvas::referenceResolution)
            .field("sortingOrder", &Canvas::sortingOrder);
    }
};

/// A UI object's rectangle in its own plane: x, y of the lower left corner, width, height.
FloatRect localRect(const SceneObject& object);

/// The active canvases of the scene, in drawing order (later on top).
std::vector<Canvas*> canvasesInDrawingOrder(const World& world);

/// The same for a painter that asks every frame: the scene's canvases are kept between frames
/// and looked for again only when the hierarchy changed.
class CanvasesInDrawingOrder {
public:
    const std::vector<Canvas*>& of(const World& world);

private:
    /// Each object's first canvas, in hierarchy order.
    std::vector<Canvas*> all_;
    std::uint64_t stamp_ = 0;
    std::vector<Canvas*> active_;
};

}  // namespace platform
