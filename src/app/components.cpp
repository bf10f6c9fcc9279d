#include "app/components.h"

#include "audio/music.h"
#include "platform/audio/audio_components.h"
#include "story/setting.h"

namespace zhuxi {

void registerAllComponents(platform::ComponentRegistry& registry) {
    platform::registerAudioComponents(registry);
    registerStoryComponents(registry);
    registerMusicComponents(registry);
}

}  // namespace zhuxi
