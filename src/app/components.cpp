#include "app/components.h"

#include "audio/music.h"
#include "platform/audio/audio_components.h"
#include "platform/physics/collider.h"
#include "story/setting.h"

namespace zhuxi {

void registerAllComponents(platform::ComponentRegistry& registry) {
    platform::registerAudioComponents(registry);
    platform::registerPhysicsComponents(registry);
    registerStoryComponents(registry);
    registerMusicComponents(registry);
}

}  // namespace zhuxi
