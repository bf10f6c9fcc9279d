#pragma once

#include <vector>

#include "platform/render/sprite.h"

namespace platform {

class World;

/// The pictures the live objects of a world may show, each once, in hierarchy order.
struct PicturesInUse {
    /// Of components on objects active in the hierarchy: what the next frame may draw.
    std::vector<Sprite> shown;
    /// Of the others (panels opened later, objects switched on by the story).
    std::vector<Sprite> later;
};

PicturesInUse picturesInUse(const World& world);

}  // namespace platform
