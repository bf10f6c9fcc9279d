#pragma once

#include <string>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/ref.h"
#include "platform/ui/graphic.h"

namespace platform {
class SceneObject;
}  // namespace platform

namespace zhuxi {

/// The small notice at the top of every scene that progress is not being saved (shown while
/// saves fail, which it retries now and then) or that a damaged store was replaced (shown
/// once, for a few seconds). It never takes a tap.
class SaveNotice : public platform::Component {
public:
    void onCreate() override;
    void start() override;
    void update() override;

    platform::Ref<platform::SceneObject> Box;
    platform::Ref<platform::UiText> Message;
    std::string CannotSave;
    std::string Recovered;
    float RecoveredSeconds = 6;
    float RetrySeconds = 2;

    static void describe(platform::ComponentTypeBuilder<SaveNotice>& type) {
        type.field("Box", &SaveNotice::Box)
            .field("Message", &SaveNotice::Message)
            .field("CannotSave", &SaveNotice::CannotSave)
            .field("Recovered", &SaveNotice::Recovered)
            .field("RecoveredSeconds", &SaveNotice::RecoveredSeconds)
            .field("RetrySeconds", &SaveNotice::RetrySeconds);
    }

private:
    void show(const std::string* text);

    float recoveredLeft_ = 0;
    float retryIn_ = 0;
};

}  // namespace zhuxi
