#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/core/result.h"

namespace platform {

class SceneObject;
class World;

/// Builds scenes and templates from content. What it returns is detached from the world's
/// tree: no hooks have run and the world attaches it.
class SceneSource {
public:
    virtual ~SceneSource() = default;
    virtual bool hasScene(std::string_view name) const = 0;
    /// The scene's root objects in file order, or why the scene cannot be built.
    virtual Result<std::vector<std::unique_ptr<SceneObject>>> buildScene(World& world,
                                                                         std::string_view name) = 0;
    /// One instance of the template at resource path `path` ("Prefabs/Talk").
    virtual Result<std::unique_ptr<SceneObject>> buildTemplate(World& world,
                                                               std::string_view path) = 0;
};

}  // namespace platform
