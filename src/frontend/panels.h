#pragma once

#include <functional>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/core/ref.h"
#include "platform/ui/controls.h"

namespace platform {
class AudioMixer;
class SceneObject;
}  // namespace platform

namespace zhuxi {

/// The mixer level in dB for a stored volume `v` (0..1): steep and linear up to 0.1, gentle
/// above. The threshold is compared in single precision, so 0.1f itself is on the steep side.
float volumeDb(float v);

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

class PanelProcedure;

/// A scene controller that hosts the settings and achievements panels (Title, Map, GetFlower,
/// MakeFlower). The panel fields come first in every host, in this order, under these names.
class PanelHost : public platform::Component {
public:
    // The panel buttons' operations.
    void UseSet(bool open);
    void UseAchievement(bool open);
    void list();
    void FB();

    platform::Ref<platform::SceneObject> Set;
    platform::Ref<platform::SceneObject> Achievement;
    /// Not scene data: taken from the world's audio device at set-up when the host has none.
    platform::AudioMixer* AudioMixer = nullptr;

protected:
    friend class PanelProcedure;
    float TheBlur = 0;
    // A volume slider was held at the last upkeep.
    bool slidersHeld_ = false;

public:
    platform::Ref<platform::SceneObject> SetButton;
    platform::Ref<platform::Slider> BGMSlider;
    platform::Ref<platform::Slider> SeSlider;

    /// The panel fields scene data sets and the two panel operations every host has, first in
    /// the table of host `T`.
    template <class T>
    static void describePanels(platform::ComponentTypeBuilder<T>& type) {
        type.field("Set", &PanelHost::Set)
            .field("Achievement", &PanelHost::Achievement)
            .field("SetButton", &PanelHost::SetButton)
            .field("BGMSlider", &PanelHost::BGMSlider)
            .field("SeSlider", &PanelHost::SeSlider)
            .operation("UseSet", &PanelHost::UseSet)
            .operation("UseAchievement", &PanelHost::UseAchievement);
    }

protected:
    /// The procedure over this host's fields; a host that departs from it adds its hooks.
    virtual PanelProcedure panels();
};

/// The settings and achievements panels with the blur behind them and the per-frame upkeep,
/// written once for every host. A host builds one over its own fields whenever it needs it
/// (it holds references only). `Title` and `GetFlower` need no hooks. `MakeFlower` gates
/// only the settings panel on its countdown:
///
///     hooks.mayOpenSet = hooks.mayCloseSet = [this] { return cd <= 0; };
///
/// `Map` (exploration/map.cpp) marks the list on opening and holds the player while the
/// settings panel is open.
class PanelProcedure {
public:
    explicit PanelProcedure(PanelHost& host, PanelHooks hooks = {});

    /// The host's start-step share: sliders from the store, the list's height and (unless
    /// `markOnOpen`) its marking. Missing parts are logged here, once.
    void setUp();
    void UseSet(bool open);
    void UseAchievement(bool open);
    /// Open the maker's two web pages in the system's browser.
    void list();
    void FB();
    /// Every frame: blur size, then mixer levels from the store, then slider values to it
    /// (while a slider is held, saved a few times a second and when it is let go).
    void upkeep();

    /// The content box of the list under the achievements panel, or none.
    static platform::SceneObject* contentBoxOf(platform::SceneObject* achievementPanel);
    /// Shows the unlocked look of entry i where "Achievement" + (i + 1) reads 1.
    void mark(platform::SceneObject* content);

private:
    void blurBy(float delta);
    void playFindSnow(platform::SceneObject& panel);
    void hideWithBackRun(platform::SceneObject& object);

    PanelHost& host_;
    PanelHooks hooks_;
};

}  // namespace zhuxi
