#pragma once

#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/ref.h"

namespace platform {
class AudioMixer;
class ComponentRegistry;
class SceneObject;
class Slider;
}  // namespace platform

namespace zhuxi {

class PanelProcedure;

/// The flower-picking scene's controller, on its camera: three taps pick three flowers, each
/// counted under "Flower", then the swipe game follows. One of the panel hosts.
class GetFlower : public platform::Component {
public:
    void start() override;
    void update() override;

    void TakeFlower(platform::SceneObject* who);
    void TakeOK();
    void ChangeScene();
    void UseSet(bool open);
    void UseAchievement(bool open);

    // Fields, in declaration order. Public ones are scene data.
    platform::Ref<platform::SceneObject> Set;
    platform::Ref<platform::SceneObject> Achievement;
    /// Not scene data: the panel procedure takes the audio device's mixer.
    platform::AudioMixer* AudioMixer = nullptr;

private:
    float TheBlur = 0;

public:
    platform::Ref<platform::SceneObject> SetButton;
    platform::Ref<platform::Slider> BGMSlider;
    platform::Ref<platform::Slider> SeSlider;
    /// Marks 0..2, then the flowers that belong to them.
    platform::Ref<platform::SceneObject> Flower;

private:
    bool take = false;

public:
    std::int32_t whichf = 0;

private:
    PanelProcedure panels();
};

}  // namespace zhuxi
