#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "platform/core/scene_source.h"

namespace platform {

class ComponentRegistry;

/// Scenes and templates from JSON files under a content folder:
/// scene NAME is `scenes/NAME.json`, template "Prefabs/Talk" is `resources/Prefabs/Talk.json`.
///
/// A scene file is {"objects": [object...]}; a template file is one object. An object is
///   {"name", "tag", "active", "position", "rotation", "scale",
///    "rect": {"anchorMin", "anchorMax", "pivot", "anchoredPosition", "size"},
///    "components": [{"type": "Name", "enabled": bool, <field>: <value>...}],
///    "children": [object...]}
/// or a template instance {"template": "Prefabs/Talk", <the keys above as overrides>,
///    "overrides": {"Child/Path": {<the keys above>}}}, where components of a type the instance
/// already has get their fields set and others are added, and children are appended.
/// References are {"ref": "path"}: inside a template, first a child path from the template's
/// root ("." is the root itself); then an object of the scene being built; then the world.
/// Files are read once and kept: content does not change while the game runs.
class ContentLoader : public SceneSource {
public:
    ContentLoader(std::filesystem::path root, const ComponentRegistry& registry);
    ~ContentLoader() override;

    bool hasScene(std::string_view name) const override;
    /// Whether a template file of that path exists (for optional templates).
    bool hasTemplate(std::string_view path) const;
    Result<std::vector<std::unique_ptr<SceneObject>>> buildScene(World& world,
                                                                 std::string_view name) override;
    Result<std::unique_ptr<SceneObject>> buildTemplate(World& world,
                                                       std::string_view path) override;

    const std::filesystem::path& root() const { return root_; }
    /// Names of every scene file, sorted.
    std::vector<std::string> sceneNames() const;

private:
    friend class ContentBuild;

    Result<std::shared_ptr<const nlohmann::json>> document(const std::string& relativePath);

    std::filesystem::path root_;
    const ComponentRegistry& registry_;
    std::map<std::string, std::shared_ptr<const nlohmann::json>, std::less<>> documents_;
};

}  // namespace platform
