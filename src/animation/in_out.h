#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/math/vec.h"
#include "platform/tween/tween.h"

namespace platform {
class AudioSource;
class Random;
class SceneObject;
class UiGraphic;
class UiText;
}  // namespace platform

namespace zhuxi {

/// Appear-and-disappear animation of one property of its object. An appear run tweens the
/// property from its begin value to the rest pose (the values captured at creation); a back run
/// tweens it from where it is to the begin value, and may then deactivate or destroy the object.
/// An object named "child" deactivates or destroys its parent instead. Times are in seconds.
class InOut : public platform::Component {
public:
    /// The animated property.
    enum class Type : std::int32_t { 文字, 變色, 縮放, 位移, 旋轉, 音量 };
    /// The easing choice.
    enum class Type2 : std::int32_t {
        無,
        由慢到快,
        由快到慢,
        由慢跳到快跳,
        由快跳到慢跳,
        由慢震到快震,
        由快震到慢震,
        亂跳,
    };
    /// Begin values are the values themselves, or offsets from the current values.
    enum class Type3 : std::int32_t { 絕對, 相對 };

    // Fields, in declaration order.
    Type2 TheEase = Type2::無;
    Type TheAnime = Type::文字;
    Type3 TheBegin = Type3::絕對;
    platform::Vec3 begin_sca;
    /// For UI elements x and y are anchored-position units.
    platform::Vec3 begin_pos;
    platform::Vec3 begin_rot;
    platform::Color begin_col;
    /// Volume at the start of an appear run, and the volume set on enable.
    float begin_vol = 0;
    float time = 0.1f;
    /// Half-width of the random offset added to each run's duration; when positive, each run
    /// also starts the object's Floater as it ends.
    float The_rand_time = 0;
    /// One-shot wait before the next run; the current pose stays meanwhile.
    float Super_delay_time = 0;
    /// Wait before a run, showing the begin values meanwhile.
    float delay_time = 0;
    /// When positive, a back run is requested this long after each appear run starts.
    float autoback_time = 0;
    bool delay_Oncetime = true;
    bool Die = true;
    bool NoMove = true;
    /// Runs apply the begin values at once and build no tween.
    bool Stopin = false;
    /// The next run is a back run, after which the object is deactivated.
    bool Backin = false;
    bool Startin = true;
    bool SameOut = true;
    platform::AudioClip theSe;

    void onCreate() override;
    void onEnable() override;
    void update() override;

    void CheckStart();
    void Run_Anime();
    void Back();
    void NowBack();

private:
    void Anime();
    void BackEnd();
    void BackInClose();
    void CallFloater();

    float Now_vol = 0;
    float New_vol = 0;
    std::string Now_tex;
    platform::Color Now_col;
    platform::Vec3 Now_sca;
    platform::Vec3 Now_pos;
    platform::Vec3 Now_rot;
    bool back = false;
    bool relatively = false;
    float wait_ani_time = 0;

    /// The silent run that shows the begin values before a delayed run: the delayed run makes
    /// the clean-up of its own, and one made here would end the object before it has moved.
    bool preview_ = false;

public:
    /// The names scene data gives the easing choices and the begin modes, here and in Floater.
    static std::vector<std::string> easeNames() {
        return {"無",           "由慢到快",     "由快到慢",     "由慢跳到快跳",
                "由快跳到慢跳", "由慢震到快震", "由快震到慢震", "亂跳"};
    }
    static std::vector<std::string> beginNames() { return {"絕對", "相對"}; }

    static void describe(platform::ComponentTypeBuilder<InOut>& type) {
        type.field("TheEase", &InOut::TheEase, easeNames())
            .field("TheAnime", &InOut::TheAnime, {"文字", "變色", "縮放", "位移", "旋轉", "音量"})
            .field("TheBegin", &InOut::TheBegin, beginNames())
            .field("begin_sca", &InOut::begin_sca)
            .field("begin_pos", &InOut::begin_pos)
            .field("begin_rot", &InOut::begin_rot)
            .field("begin_col", &InOut::begin_col)
            .field("begin_vol", &InOut::begin_vol)
            .field("time", &InOut::time)
            .field("The_rand_time", &InOut::The_rand_time)
            .field("Super_delay_time", &InOut::Super_delay_time)
            .field("delay_time", &InOut::delay_time)
            .field("autoback_time", &InOut::autoback_time)
            .field("delay_Oncetime", &InOut::delay_Oncetime)
            .field("Die", &InOut::Die)
            .field("NoMove", &InOut::NoMove)
            .field("Stopin", &InOut::Stopin)
            .field("Backin", &InOut::Backin)
            .field("Startin", &InOut::Startin)
            .field("SameOut", &InOut::SameOut)
            .field("theSe", &InOut::theSe)
            .operation("CheckStart", &InOut::CheckStart)
            .operation("Run_Anime", &InOut::Run_Anime)
            .operation("Back", &InOut::Back)
            .operation("NowBack", &InOut::NowBack)
            .operation("Anime", &InOut::Anime)
            .operation("BackEnd", &InOut::BackEnd)
            .operation("BackInClose", &InOut::BackInClose)
            .operation("CallFloater", &InOut::CallFloater);
    }
};

// What the animation components share.

/// The graphic whose colour an animation moves: the object's own UI image, else its own UI
/// text, else the first child's UI image, else the first child's UI text; none otherwise.
platform::UiGraphic* colourTargetOf(const platform::SceneObject& object);
/// The object's own UI text, else its first child's; none otherwise.
platform::UiText* textTargetOf(const platform::SceneObject& object);
/// The object's own audio source, or none.
platform::AudioSource* audioPlayerOf(const platform::SceneObject& object);

/// A tween of the graphic's colour that stops writing once the graphic is gone.
platform::TweenHandle tweenColourOf(platform::UiGraphic& graphic, platform::Color to,
                                    float duration);

/// `time` plus a random offset drawn from [-randTime, randTime], never below 0.1 s.
float drawDuration(platform::Random& random, float time, float randTime);

}  // namespace zhuxi
