#pragma once

#include <string>
#include <string_view>

#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/ref.h"

namespace zhuxi {

/// Every scene's music director: makes the persistent music and effect players once, the talk
/// and instruct boxes in scenes with a player, and picks the scene's music on its first frame.
class Music : public platform::Component {
public:
    /// Resource paths of the two player templates.
    static std::string theBGM;
    static std::string theSe;

    /// The scene whose music this component last chose; scene data leaves it empty.
    std::string b_s;
    /// The music player's source; taken from "BGM(Clone)" when the scene leaves it unset.
    platform::Ref<platform::AudioSource> AudioSource;

    void onCreate() override;
    void update() override;

    void wait_Play();

private:
    std::string n_s;

public:
    static void describe(platform::ComponentTypeBuilder<Music>& type) {
        type.field("b_s", &Music::b_s)
            .field("AudioSource", &Music::AudioSource)
            .operation("wait_Play", &Music::wait_Play);
    }
};

/// The clip the music table gives scene `scene` ("Oldtemple" for "Mpark1"); empty for a scene with
/// no row, which keeps whatever plays.
std::string_view musicClipOf(std::string_view scene);

void registerMusicComponents(platform::ComponentRegistry& registry);

}  // namespace zhuxi
