#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "platform/core/component_registry.h"

namespace platform {

/// A picture by resource path ("UI/Flower/boy_eye1" is
/// `<content>/resources/UI/Flower/boy_eye1.png`). Empty: no picture. Pictures have their pivot at
/// the centre and 100 pixels to a world unit.
struct Sprite {
    std::string path;

    bool empty() const { return path.empty(); }
    friend bool operator==(const Sprite&, const Sprite&) = default;
};

inline constexpr float kSpritePixelsPerUnit = 100;

/// A component that shows a sprite an animator can set (sprite renderers, UI images).
class SpriteTarget {
public:
    virtual ~SpriteTarget() = default;
    virtual void showSprite(const Sprite& sprite) = 0;
};

/// A component whose pictures stay loaded while it lives, whether it shows them now or later.
class SpriteUser {
public:
    virtual ~SpriteUser() = default;
    /// Adds every picture the component may show.
    virtual void addSprites(std::vector<const Sprite*>& out) const = 0;
};

/// Scene data writes a sprite as its resource path, or null for none.
template <>
struct FieldTraits<Sprite> {
    static Result<Sprite> read(const nlohmann::json& v, const FieldContext&);
};
template <>
struct FieldTraits<std::vector<Sprite>> {
    static Result<std::vector<Sprite>> read(const nlohmann::json& v, const FieldContext&);
};

}  // namespace platform
