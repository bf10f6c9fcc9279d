/*
 * Gathers the registration of all component groups in one call, by handing the same registry to
 * each group's own function in turn, the platform's groups before the game's.
 */
#include "app/components.h"

#include "animation/animation_components.h"
#include "audio/music.h"
#include "dialogue/dialogue_components.h"
#include "exploration/exploration_components.h"
#include "frontend/frontend_components.h"
#include "minigames/minigame_components.h"
#include "platform/audio/audio_components.h"
#include "platform/physics/collider.h"
#include "platform/render/render_components.h"
#include "platform/ui/ui_components.h"
#include "story/setting.h"

namespace zhuxi {

void registerAllComponents(platform::ComponentRegistry& registry) {
    platform::registerAudioComponents(registry);
    platform::registerPhysicsComponents(registry);
    platform::registerRenderComponents(registry);
    platform::registerUiComponents(registry);
    // Each call adds its group to the registry passed in, so a new group of game components needs
    // its call in this list.
    registerStoryComponents(registry);
    registerMusicComponents(registry);
    registerDialogueComponents(registry);
    registerAnimationComponents(registry);
    registerExplorationComponents(registry);
    registerFrontendComponents(registry);
    registerMinigameComponents(registry);
}

}  // namespace zhuxi
