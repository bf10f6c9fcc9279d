/*
 * Drives one box of text from the progress store's state. Each update retries a failing save on a
 * timer, counts down the recovery message and hands show the text that applies, or null to hide
 * the box.
 */
#include "frontend/save_notice.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/store/progress_store.h"
#include "platform/ui/graphic.h"

namespace zhuxi {

// Kept from the start: it is made before the first scene loads.
void SaveNotice::onCreate() {
    world().keepAcrossScenes(object());
}

void SaveNotice::start() {
    if (world().store().foundDamaged()) {
        recoveredLeft_ = RecoveredSeconds;
    }
    retryIn_ = RetrySeconds;
    show(nullptr);
}

void SaveNotice::update() {
    platform::ProgressStore& store = world().store();
    const float dt = world().time().deltaTime;
    // The timer runs down only while saves fail; each retry then waits a full RetrySeconds.
    if (!store.saving() && (retryIn_ -= dt) <= 0) {
        retryIn_ = RetrySeconds;
        store.saveNow();
    }
    recoveredLeft_ -= dt;
    show(!store.saving() ? &CannotSave : recoveredLeft_ > 0 ? &Recovered : nullptr);
}

void SaveNotice::show(const std::string* text) {
    if (Message && text && Message->text != *text) {
        Message->text = *text;
    }
    if (Box && Box->activeSelf() != (text != nullptr)) {
        Box->setActive(text != nullptr);
    }
}

}  // namespace zhuxi
