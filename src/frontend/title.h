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

/// The title screen's controller, on its camera: first-run volumes, the panels, the settings
/// button after the opening, the start of the game and the test keys.
class Title : public platform::Component {
public:
    void start() override;
    void update() override;

    void Play();
    void UseSet(bool open);
    void UseAchievement(bool open);
    void list();
    void FB();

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

private:
    friend void registerFrontendComponents(platform::ComponentRegistry& registry);

    void ChangeScene();
    void wait_11Second();
    PanelProcedure panels();

    std::int32_t Scr = 0;
};

}  // namespace zhuxi
