#pragma once

#include <functional>

#include "platform/core/ref.h"

namespace platform {
class AudioMixer;
class Component;
class SceneObject;
class Slider;
}  // namespace platform

namespace zhuxi {

/// The mixer level in dB for a stored volume `v` (0..1): steep and linear up to 0.1, gentle
/// above. The threshold is compared in single precision, so 0.1f itself is on the steep side.
float volumeDb(float v);

/// The panel fields every panel host declares first, in this order, under these names.
struct PanelFields {
    platform::Component& host;
    platform::Ref<platform::SceneObject>& Set;
    platform::Ref<platform::SceneObject>& Achievement;
    /// Taken from the world's audio device at set-up when the host has none.
    platform::AudioMixer*& AudioMixer;
    float& TheBlur;
    platform::Ref<platform::SceneObject>& SetButton;
    platform::Ref<platform::Slider>& BGMSlider;
    platform::Ref<platform::Slider>& SeSlider;
};

/// Where one host departs from the shared procedure. Empty hooks add nothing.
struct PanelHooks {
    /// Where the host keeps the content box of the achievements list (`Map`); set by `setUp`.
    platform::Ref<platform::SceneObject>* keptContent = nullptr;
    /// The list is marked each time the achievements panel opens (from `keptContent`), not
    /// at set-up.
    bool markOnOpen = false;
    /// Extra conditions of `UseSet(true)` and `UseSet(false)`.
    std::function<bool()> mayOpenSet;
    std::function<bool()> mayCloseSet;
    /// Runs before the first step of `UseSet(true)`.
    std::function<void()> beforeOpenSet;
    /// Runs after the sound of `UseSet(true)`.
    std::function<void()> afterOpenSetSound;
    /// Runs after the last step of `UseSet(false)` and of `UseAchievement(false)`.
    std::function<void()> afterClose;
};

/// The settings and achievements panels with the blur behind them and the per-frame upkeep,
/// written once for every host. A host builds one over its own fields whenever it needs it
/// (it holds references only) and forwards its operations:
///
///     void GetFlower::UseSet(bool open) { panels().UseSet(open); }
///
/// `GetFlower` needs no hooks. `MakeFlower` gates only the settings panel on its countdown:
///
///     hooks.mayOpenSet = hooks.mayCloseSet = [this] { return cd <= 0; };
///
/// `Map` (exploration/map.cpp) marks the list on opening and holds the player while the
/// settings panel is open.
class PanelProcedure {
public:
    explicit PanelProcedure(PanelFields fields, PanelHooks hooks = {});

    /// The host's start-step share: sliders from the store, the list's height and (unless
    /// `markOnOpen`) its marking. Missing parts are logged here, once.
    void setUp();
    void UseSet(bool open);
    void UseAchievement(bool open);
    /// Open the maker's two web pages in the system's browser.
    void list();
    void FB();
    /// Every frame: blur size, then mixer levels from the store, then slider values to it.
    void upkeep();

    /// The content box of the list under the achievements panel, or none.
    static platform::SceneObject* contentBoxOf(platform::SceneObject* achievementPanel);
    /// Shows the unlocked look of entry i where "Achievement" + (i + 1) reads 1.
    void mark(platform::SceneObject* content);

private:
    void blurBy(float delta);
    void playFindSnow(platform::SceneObject& panel);
    void hideWithBackRun(platform::SceneObject& object);

    PanelFields f_;
    PanelHooks hooks_;
};

}  // namespace zhuxi
