/*
 * Swings one property out to an end value and home again in cycles that schedule each other.
 * onCreate records the rest values and decides who starts the first cycle: this component at once,
 * a delayed call, or the InOut on the same object. Anime then builds one timeline with an outbound
 * and a homeward tween and invokes itself for when both are over. The homeward tween aims at the
 * recorded rest values, so random lengths cause no drift.
 */
#include "animation/floater.h"

#include <optional>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/tween/object_tweens.h"
#include "platform/ui/graphic.h"

namespace zhuxi {
namespace {

using platform::Ease;

// The outbound curve and the two choices for the way home. returnSameOut is the time mirror of
// outbound, so the way home retraces the way out; returnOwn repeats the outbound curve. An empty
// entry leaves the tween's default easing.
struct FloaterEases {
    std::optional<Ease> outbound;
    std::optional<Ease> returnSameOut;
    std::optional<Ease> returnOwn;
};

FloaterEases floaterEases(Floater::Type2 ease) {
    switch (ease) {
        case Floater::Type2::無:
            return {};
        case Floater::Type2::由慢到快:
            return {Ease::InCirc, Ease::OutCirc, Ease::InCirc};
        case Floater::Type2::由快到慢:
            return {Ease::OutCirc, Ease::InCirc, Ease::OutCirc};
        case Floater::Type2::由慢跳到快跳:
            return {Ease::InBounce, Ease::OutBounce, Ease::InBounce};
        case Floater::Type2::由快跳到慢跳:
            return {Ease::OutBounce, Ease::InBounce, Ease::OutBounce};
        case Floater::Type2::由慢震到快震:
            return {Ease::OutElastic, Ease::InElastic, Ease::OutElastic};
        case Floater::Type2::由快震到慢震:
            return {Ease::InElastic, Ease::OutElastic, Ease::InElastic};
        case Floater::Type2::亂跳:
            return {Ease::InOutBounce, Ease::InOutBounce, Ease::InOutBounce};
    }
    return {};
}

}  // namespace

void Floater::onCreate() {
    platform::SceneObject& o = object();
    Now_sca = o.localScale();
    Now_pos = o.position();
    Now_rot = o.eulerAngles();
    if (const platform::UiGraphic* graphic = colourTargetOf(o)) {
        Now_col = graphic->color;
    }

    // This changes end_pos itself, so running it twice would add the offset twice. The division is
    // on whole numbers: a width of 1081 adds 540.
    if (TheBegin == Type3::絕對 && o.rect()) {
        const platform::Vec2 screen = world().screenSize();
        end_pos.x += static_cast<float>(static_cast<int>(screen.x) / 2);
        end_pos.y += static_cast<float>(static_cast<int>(screen.y) / 2);
    }

    if (const InOut* inOut = o.getComponent<InOut>()) {
        if (inOut->The_rand_time == 0) {
            // The InOut's length is fixed here, so its end can be computed: time 0.5 and
            // delay_time 0.2 start the first cycle after 0.7 s. With a random length it cannot,
            // hence the flag below.
            invoke("Anime", inOut->time + inOut->delay_time);
        } else {
            Wait_InOut_Randtime = true;
        }
    } else {
        Anime();
    }
}

void Floater::Anime() {
    platform::SceneObject& o = object();
    // One draw serves both halves. With d = 0.7 the way out takes 0 to 0.7 s, the way home 0.7 to
    // 1.4 s, and the next cycle is called at 1.4 s. drawDuration's floor of 0.1 keeps a cycle at
    // 0.2 s or more.
    const float d = drawDuration(world().random(), time, The_rand_time);

    platform::TimelineHandle timeline = platform::makeTimeline(o).setOwner(*this);
    platform::TweenHandle outbound;
    platform::TweenHandle homeward;
    const bool relative = TheBegin == Type3::相對;
    switch (TheAnime) {
        case Type::變色:
            if (platform::UiGraphic* graphic = colourTargetOf(o)) {
                outbound = tweenColourOf(*graphic, relative ? Now_col + end_col : end_col, d);
                homeward = tweenColourOf(*graphic, Now_col, d);
            }
            break;
        case Type::位移:
            outbound = platform::tweenPosition(o, relative ? Now_pos + end_pos : end_pos, d);
            homeward = platform::tweenPosition(o, Now_pos, d);
            break;
        case Type::縮放:
            outbound = platform::tweenLocalScale(o, relative ? Now_sca + end_sca : end_sca, d);
            homeward = platform::tweenLocalScale(o, Now_sca, d);
            break;
        case Type::旋轉:
            outbound = platform::tweenRotation(o, relative ? Now_rot + end_rot : end_rot, d);
            homeward = platform::tweenRotation(o, Now_rot, d);
            break;
    }
    timeline.insert(0, outbound).insert(d, homeward);

    const FloaterEases eases = floaterEases(TheEase);
    if (eases.outbound) {
        outbound.setEase(*eases.outbound);
    }
    if (const auto back = SameOut ? eases.returnSameOut : eases.returnOwn) {
        homeward.setEase(*back);
    }

    invoke("Anime", 2 * d);
}

}  // namespace zhuxi
