/*
 * Opens and closes the settings and achievements panels for a host, with their sound, blur and
 * hiding run, and serves the panel's links and volume sliders. Each PanelHost call gets a
 * procedure from the virtual panels(), so a host adds its own hooks there. What must last between
 * calls, such as the blur and whether a slider was held, is kept in the host. setUp() has to come
 * before upkeep(), because it loads the stored volumes into the sliders and upkeep() writes the
 * slider values back to the store.
 */
#include "frontend/panels.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "animation/in_out.h"
#include "frontend/frontend_settings.h"
#include "platform/audio/audio_device.h"
#include "platform/audio/audio_source.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/render/camera_effects.h"
#include "platform/store/progress_store.h"
#include "platform/tween/object_tweens.h"
#include "platform/ui/controls.h"
#include "platform/ui/display.h"
#include "story/progress_keys.h"

namespace zhuxi {
namespace {

constexpr std::string_view kPanelSound = "Music/Se/FindSnow";
constexpr float kBlurStep = 16;
constexpr float kBlurSeconds = 0.5f;

std::string hostName(const platform::Component& host) {
    return "panel host on \"" + host.object().name() + "\" in scene \"" +
           host.world().activeSceneName() + "\"";
}

}  // namespace

// Maps a slider value to decibels in two pieces, steep near silence and flatter above: 0 gives
// -80, 0.1 gives -25, 0.5 gives 35 - 80 + 40.25 = -4.75 and 1 gives 70 - 80 + 14 = 4. The pieces
// nearly meet at 0.1 (-25 against about -24.4). The max() takes effect only above about 1.18,
// where the bracket turns negative.
float volumeDb(float v) {
    if (v > 0.1f) {
        return 70 * v - 80 + std::max(0.0f, 35 * (1.4f - v * v));
    }
    return 550 * v - 80;
}

PanelProcedure PanelHost::panels() {
    return PanelProcedure(*this);
}

void PanelHost::UseSet(bool open) {
    panels().UseSet(open);
}

void PanelHost::UseAchievement(bool open) {
    panels().UseAchievement(open);
}

void PanelHost::list() {
    panels().list();
}

void PanelHost::FB() {
    panels().FB();
}

// Holds the host by reference, so a procedure must not outlive it.
PanelProcedure::PanelProcedure(PanelHost& host, PanelHooks hooks)
    : host_(host), hooks_(std::move(hooks)) {}

// Follows children 2, 0, 0 and gives null as soon as a level is missing, so callers must test the
// result.
platform::SceneObject* PanelProcedure::contentBoxOf(platform::SceneObject* achievementPanel) {
    platform::SceneObject* scroll = achievementPanel ? achievementPanel->child(2) : nullptr;
    platform::SceneObject* viewport = scroll ? scroll->child(0) : nullptr;
    return viewport ? viewport->child(0) : nullptr;
}

void PanelProcedure::setUp() {
    platform::World& w = host_.world();
    platform::Log& log = w.log();
    const std::string where = hostName(host_);
    if (!host_.AudioMixer) {
        if (auto* device = w.service<platform::AudioDevice>()) {
            host_.AudioMixer = &device->mixer();
        }
    }
    const struct {
        bool present;
        const char* field;
    } required[] = {{bool(host_.Set), "Set"},
                    {bool(host_.Achievement), "Achievement"},
                    {bool(host_.SetButton), "SetButton"},
                    {bool(host_.BGMSlider), "BGMSlider"},
                    {bool(host_.SeSlider), "SeSlider"}};
    // A missing part is only reported; the code that uses it tests the field again and skips that
    // part.
    for (const auto& r : required) {
        if (!r.present) {
            log.error(where + ": " + r.field + " is not set; that part of the panels is off");
        }
    }
    if (!host_.object().getComponent<platform::BlurEffect>()) {
        log.error(where + ": no BlurEffect on the host's object; nothing is blurred");
    }

    platform::ProgressStore& store = w.store();
    if (host_.BGMSlider) {
        host_.BGMSlider->setValue(store.getFloat(keys::kBgmVolume));
    }
    if (host_.SeSlider) {
        host_.SeSlider->setValue(store.getFloat(keys::kSeVolume));
    }

    platform::SceneObject* content = contentBoxOf(host_.Achievement.get());
    // Kept even when null or incomplete, since the checks come after; mark() copes with a null
    // box.
    if (hooks_.keptContent) {
        *hooks_.keptContent = content;
    }
    if (!content || !content->child(0) || !content->rect()) {
        if (host_.Achievement) {
            log.error(where +
                      ": the achievements panel lacks child 2/0/0 (a content box with a "
                      "rect) holding the entries at child 0");
        }
        return;
    }
    const auto entries = static_cast<float>(content->child(0)->childCount());
    // The height follows the number of entries, so the box grows with the list: 10 entries give
    // 245 × 10 + 52 = 2502.
    content->rect()->sizeDelta = {0, 245 * entries + 52};
    // With markOnOpen the marking waits for UseAchievement(), which then picks up achievements won
    // since the scene began.
    if (!hooks_.markOnOpen) {
        mark(content);
    }
}

// Entry i shows achievement i + 1, so the order of the children must match the numbering of the
// keys. It only switches entries to their unlocked look; one whose stored value is not 1 is left
// as it stands, and is not locked again.
void PanelProcedure::mark(platform::SceneObject* content) {
    platform::SceneObject* entries = content ? content->child(0) : nullptr;
    if (!entries) {
        return;
    }
    platform::World& w = host_.world();
    for (std::size_t i = 0; i < entries->childCount(); ++i) {
        if (w.store().getInt(keys::achievement(static_cast<int>(i) + 1)) != 1) {
            continue;
        }
        platform::SceneObject* entry = entries->child(i);
        platform::SceneObject* locked = entry->child(3);
        platform::SceneObject* unlocked = entry->child(4);
        if (!locked || !unlocked) {
            w.log().error(hostName(host_) + ": achievement entry " + std::to_string(i) + " (\"" +
                          entry->name() + "\") lacks its looks at children 3 and 4");
            continue;
        }
        locked->setActive(false);
        unlocked->setActive(true);
    }
}

// Moves the host's TheBlur over half a second; upkeep() copies it to the effect. The tween may
// outlast the host, so both callbacks test the reference before they touch the raw pointer, which
// points into the host.
void PanelProcedure::blurBy(float delta) {
    float* blur = &host_.TheBlur;
    const platform::Ref<platform::Component> host(&host_);
    platform::tweenFloat(
        host_.object(), [host, blur] { return host ? *blur : 0.0f; },
        [host, blur](float v) {
            if (host) {
                *blur = v;
            }
        },
        *blur + delta, kBlurSeconds);
}

void PanelProcedure::playFindSnow(platform::SceneObject& panel) {
    if (auto* source = panel.getComponent<platform::AudioSource>()) {
        source->playOneShot(platform::AudioClip(std::string(kPanelSound)));
    } else {
        host_.world().log().error(hostName(host_) + ": panel \"" + panel.name() +
                                  "\" has no AudioSource for its sound");
    }
}

void PanelProcedure::hideWithBackRun(platform::SceneObject& object) {
    if (auto* inOut = object.getComponent<InOut>()) {
        inOut->Back();
    } else {
        // Without an InOut there is no run to play, so the object goes at once and the panel can
        // still be closed.
        host_.world().log().error(hostName(host_) + ": \"" + object.name() +
                                  "\" has no InOut to hide with; it is switched off");
        object.setActive(false);
    }
}

void PanelProcedure::UseSet(bool open) {
    if (!host_.Set) {
        return;
    }
    if (open) {
        // An open panel must not be opened again, or another 16 would be added to the blur. The
        // host's veto comes before any change, so a refused call leaves everything as it was.
        if (host_.Set->activeInHierarchy() || (hooks_.mayOpenSet && !hooks_.mayOpenSet())) {
            return;
        }
        if (hooks_.beforeOpenSet) {
            hooks_.beforeOpenSet();
        }
        host_.Set->setActive(true);
        blurBy(kBlurStep);
        playFindSnow(*host_.Set);
        if (hooks_.afterOpenSetSound) {
            hooks_.afterOpenSetSound();
        }
        if (host_.SetButton) {
            hideWithBackRun(*host_.SetButton);
        }
        return;
    }
    // The same guard for closing: a panel that is not showing must not take blur off.
    if (!host_.Set->activeInHierarchy() || (hooks_.mayCloseSet && !hooks_.mayCloseSet())) {
        return;
    }
    hideWithBackRun(*host_.Set);
    blurBy(-kBlurStep);
    playFindSnow(*host_.Set);
    if (host_.SetButton) {
        host_.SetButton->setActive(true);
    }
    if (hooks_.afterClose) {
        hooks_.afterClose();
    }
}

void PanelProcedure::UseAchievement(bool open) {
    if (!host_.Achievement) {
        return;
    }
    if (open) {
        if (host_.Achievement->activeInHierarchy()) {
            return;
        }
        // Marked before the panel is switched on, so it appears with the right looks from the
        // start.
        if (hooks_.markOnOpen) {
            mark(hooks_.keptContent ? hooks_.keptContent->get()
                                    : contentBoxOf(host_.Achievement.get()));
        }
        host_.Achievement->setActive(true);
        playFindSnow(*host_.Achievement);
        // Coming from the settings panel, the blur it added stays and its button remains hidden;
        // closing the achievements panel takes the blur off and brings the button back.
        if (host_.Set) {
            hideWithBackRun(*host_.Set);
        }
        return;
    }
    if (!host_.Achievement->activeInHierarchy()) {
        return;
    }
    hideWithBackRun(*host_.Achievement);
    blurBy(-kBlurStep);
    playFindSnow(*host_.Achievement);
    if (host_.SetButton) {
        host_.SetButton->setActive(true);
    }
    if (hooks_.afterClose) {
        hooks_.afterClose();
    }
}

namespace {

void openPage(const platform::Component& host, const std::string& url) {
    platform::World& w = host.world();
    auto* display = w.service<platform::Display>();
    // The empty address is tested first, so a link without a page is reported as such even where
    // there is no display service.
    if (url.empty()) {
        w.log().error(hostName(host) + ": this link has no page in the settings file");
    } else if (!display) {
        w.log().error(hostName(host) + ": no display service to open " + url + " with");
    } else if (!display->openUrl(url)) {
        w.log().error(hostName(host) + ": the system did not open " + url);
    }
}

}  // namespace

void PanelProcedure::list() {
    openPage(host_, frontendSettings(host_.world()).photoPageUrl);
}

void PanelProcedure::FB() {
    openPage(host_, frontendSettings(host_.world()).socialPageUrl);
}

void PanelProcedure::upkeep() {
    platform::World& w = host_.world();
    platform::ProgressStore& store = w.store();
    if (auto* blur = host_.object().getComponent<platform::BlurEffect>()) {
        blur->size = host_.TheBlur;
    }
    // A device that was not there during setUp() is still found here, but it is looked up again on
    // each call and not stored in the host.
    platform::AudioMixer* mixer = host_.AudioMixer;
    if (!mixer) {
        if (auto* device = w.service<platform::AudioDevice>()) {
            mixer = &device->mixer();
        }
    }
    if (mixer) {
        // The mixer is set from the store before the sliders are written to it, so a slider's
        // change is heard from the next call on.
        mixer->setFloat("BGM", volumeDb(store.getFloat(keys::kBgmVolume)));
        mixer->setFloat("Se", volumeDb(store.getFloat(keys::kSeVolume)));
    }
    // A drag changes the volume every frame, and a save costs more than a frame's work.
    const auto held = [](const platform::Ref<platform::Slider>& s) { return s && s->held(); };
    const bool slidersHeld = held(host_.BGMSlider) || held(host_.SeSlider);
    const platform::Save when = slidersHeld ? platform::Save::Soon : platform::Save::Now;
    if (host_.BGMSlider) {
        store.setFloat(keys::kBgmVolume, host_.BGMSlider->value, when);
    }
    if (host_.SeSlider) {
        store.setFloat(keys::kSeVolume, host_.SeSlider->value, when);
    }
    // True only on the first call after the last held slider is let go: the values stored with
    // Save::Soon during the drag are then saved without further delay.
    if (host_.slidersHeld_ && !slidersHeld) {
        store.saveNow();
    }
    host_.slidersHeld_ = slidersHeld;
}

}  // namespace zhuxi
