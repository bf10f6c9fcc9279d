#pragma once

#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/math/vec.h"

namespace platform {
class AudioMixer;
class ComponentRegistry;
class SceneObject;
class Slider;
class UiImage;
}  // namespace platform

namespace zhuxi {

class PanelProcedure;

/// The flower-making scene's controller, on its camera: a row of arrow notes played by swipes
/// against the clock. One of the panel hosts; its settings panel obeys the lock timer.
class MakeFlower : public platform::Component {
public:
    void start() override;
    void update() override;

    void MakeNote();
    void StartSe();
    void Right();
    void Wrong();
    void BackMap();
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

private:
    platform::Vec2 MouseStart;
    platform::Vec2 MouseNow;

public:
    platform::Ref<platform::SceneObject> NoteP;

private:
    /// 30 or more: the game has ended and the clock stands.
    float cd = 0.5f;

public:
    platform::Ref<platform::SceneObject> Bad;
    platform::Ref<platform::SceneObject> Good;
    platform::Ref<platform::UiImage> TimeLine;
    float time = 0;
    platform::Ref<platform::SceneObject> Flower;
    platform::Ref<platform::SceneObject> End;
    platform::Ref<platform::SceneObject> Teach;

private:
    std::int32_t startse = 0;

    PanelProcedure panels();
    bool panelOpen() const;
    void judgeSwipe();
    void fail();
    void showFace(const char* eyes, const char* mouth);
    void showEnd(std::size_t banner);
};

}  // namespace zhuxi
