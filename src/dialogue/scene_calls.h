#pragma once

#include <string>
#include <string_view>

namespace platform {
class SceneObject;
class UiText;
class World;
}  // namespace platform

namespace zhuxi {

/// Calls operation `operation` of the first component registered as `typeName` on `object`, at
/// once. The boxes' animations are another subsystem's components, reached by their story
/// names; false when the object, the component or the operation is missing.
bool callOperation(platform::SceneObject* object, std::string_view typeName,
                   std::string_view operation);

/// `Back` on the `InOut` of `object`; a missing one is logged against `what`.
void backOut(platform::World& world, platform::SceneObject* object, std::string_view what);

/// Shows or hides every child of "Canvas" named exactly `name`.
void setCanvasChildren(platform::World& world, std::string_view name, bool active);

/// Tweens the music player's volume to 0 over `seconds` (nothing without a music player).
void fadeMusicOut(platform::World& world, float seconds);

/// Types `text` into `target` from empty over `seconds`, rich text honoured.
void typeText(platform::UiText& target, const std::string& text, float seconds);

}  // namespace zhuxi
