#pragma once

#include <string_view>

namespace platform {
class SceneObject;
}

namespace zhuxi {

/// The list a shown line or an offered choice comes from.
enum class ScriptList { Talk, LoopTalk, Instruct };

/// Told of every line the two runners show and every choice they offer or take. The game plays
/// the same without one; tools that study the story (the explorer) set one as a world service.
class ScriptWatch {
public:
    virtual ~ScriptWatch() = default;
    /// Line `index` of `list` on `speaker` began to type, spoken as `speakerName`.
    virtual void lineShown(const platform::SceneObject& speaker, ScriptList list, int index,
                           std::string_view speakerName) = 0;
    /// The options command at `index` opened its `options` buttons.
    virtual void choiceOffered(const platform::SceneObject& speaker, ScriptList list, int index,
                               int options) = 0;
    /// Option `option` (1-based) of the choice offered last was taken.
    virtual void choiceTaken(int option) = 0;
};

}  // namespace zhuxi
