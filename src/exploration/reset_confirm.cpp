#include "exploration/reset_confirm.h"

#include "audio/sound_effects.h"
#include "platform/core/world.h"
#include "story/setting.h"

namespace zhuxi {

void ResetConfirm::update() {
    const platform::InputState& input = world().input();
    if (input.keyWentDown(platform::Key::Escape) || input.keyWentDown(platform::Key::Return)) {
        Cancel();
    }
}

void ResetConfirm::Cancel() {
    if (!answered_) {
        playEffect(world(), "Music/Se/Choose", 0.5f, 1);
        close();
    }
}

// The reset sounds its own effect.
void ResetConfirm::Clear() {
    if (!answered_) {
        Setting::ReSetAll(world());
        close();
    }
}

// A second press in the frame before the dialog leaves must not answer again.
void ResetConfirm::close() {
    answered_ = true;
    world().destroy(object());
}

}  // namespace zhuxi
