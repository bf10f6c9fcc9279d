// One run of an InOut: its sound, its duration, its tweens and curves, what it schedules.

#include <optional>
#include <string>

#include "animation/floater.h"
#include "animation/in_out.h"
#include "platform/audio/audio_source.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/tween/object_tweens.h"
#include "platform/ui/graphic.h"

namespace zhuxi {
namespace {

using platform::Ease;

/// The curves an easing choice gives; none leaves a tween on the default curve of its kind.
struct EaseColumns {
    std::optional<Ease> back;
    std::optional<Ease> mirror;
};

// The pair is ordered back first, then mirror, and mirror holds the opposite curve. For 由慢到快 that
// is OutCirc and InCirc; for 亂跳 both are InOutBounce. Without an easing, text is set to Linear
// outright, while other kinds get an empty pair, which Anime() takes as "set no curve".
EaseColumns easeColumns(InOut::Type2 ease, bool text) {
    switch (ease) {
        case InOut::Type2::無:
            if (text) {
                return {Ease::Linear, Ease::Linear};
            }
            return {};
        case InOut::Type2::由慢到快:
            return {Ease::OutCirc, Ease::InCirc};
        case InOut::Type2::由快到慢:
            return {Ease::InCirc, Ease::OutCirc};
        case InOut::Type2::由慢跳到快跳:
            return {Ease::OutBounce, Ease::InBounce};
        case InOut::Type2::由快跳到慢跳:
            return {Ease::InBounce, Ease::OutBounce};
        case InOut::Type2::由慢震到快震:
            return {Ease::OutElastic, Ease::InElastic};
        case InOut::Type2::由快震到慢震:
            return {Ease::InElastic, Ease::OutElastic};
        case InOut::Type2::亂跳:
            return {Ease::InOutBounce, Ease::InOutBounce};
    }
    // Reached when the value matches no case, such as a number cast to the enum: the tweens keep
    // their default curves.
    return {};
}

platform::TweenHandle tweenTextOf(platform::UiText& text, std::string to, float duration) {
    // The closures run long after this call returns, so they hold a Ref and test it on each use.
    // Once the text is gone the getter gives an empty string and the setter does nothing.
    const platform::Ref<platform::UiText> ref(&text);
    return platform::tweenText(
        text.object(), [ref] { return ref ? ref->text : std::string(); },
        [ref](std::string s) {
            if (ref) {
                ref->text = std::move(s);
            }
        },
        std::move(to), duration);
}

/// The world position the UI object would have at anchored position `anchored`, so that a
/// back run ends where the matching appear run starts.
platform::Vec3 worldPointAtAnchored(platform::SceneObject& object, platform::Vec2 anchored) {
    // Needs an object with a RectTransform, since rect() is dereferenced untested; Anime() calls
    // this only after finding one.
    platform::RectTransform& rect = *object.rect();
    const platform::Vec2 was = rect.anchoredPosition;
    // The object is moved for a moment because its world position can only be read where it
    // stands. The old anchored position must be put back before returning, or the object would
    // jump to the end of its run.
    rect.anchoredPosition = anchored;
    const platform::Vec3 point = object.position();
    rect.anchoredPosition = was;
    return point;
}

}  // namespace

platform::TweenHandle tweenColourOf(platform::UiGraphic& graphic, platform::Color to,
                                    float duration) {
    return platform::tweenColorOf(graphic, to, duration);
}

// Makes one run, in one of two directions. With back set, the object goes from where it is to its
// begin values; otherwise it is put at its begin values and tweened to the Now_ values. Stopin
// still applies the begin values of an appear run but starts no sound and no tween. The switches
// only fill the two handles, and the curves are set on them afterwards.
void InOut::Anime() {
    platform::SceneObject& o = object();

    if (!theSe.empty() && !Stopin) {
        platform::AudioSource* player = audioPlayerOf(o);
        // A player of the object's own that has no clip yet is passed over for the parent's.
        // Without a parent, nothing sounds.
        if (!player || player->clip().empty()) {
            player = o.parent() ? audioPlayerOf(*o.parent()) : nullptr;
        }
        if (player) {
            player->setClip(theSe);
            player->play();
        }
    }

    // Backin turns the run into a back run whatever was set before, and the end of this method
    // then leaves back set.
    if (Backin) {
        back = true;
    }

    // Drawn once per run, so that the tweens and the Floater's start below share the same length
    // even when it is random.
    const float d = drawDuration(world().random(), time, The_rand_time);
    if (!Stopin) {
        wait_ani_time = d;
    }

    if (The_rand_time > 0 && o.getComponent<Floater>()) {
        invoke("CallFloater", d);
    }

    platform::TimelineHandle timeline = platform::makeTimeline(o);
    platform::TweenHandle backTween;
    platform::TweenHandle appearTween;
    const bool relative = TheBegin == Type3::相對;
    // The volume tweens read and write Now_vol; the component may go before its object.
    const platform::Ref<InOut> self(this);
    // Captures o and d by reference, so it may only be called within this method. The closures it
    // hands to the tween hold self by value and outlive the call.
    const auto volumeTween = [&](float to) {
        return platform::tweenFloat(
            o, [self] { return self ? self->Now_vol : 0.0f; },
            [self](float v) {
                if (self) {
                    self->Now_vol = v;
                }
            },
            to, d);
    };

    if (back) {
        if (!Stopin) {
            switch (TheAnime) {
                case Type::文字:
                    if (platform::UiText* text = textTargetOf(o)) {
                        backTween = tweenTextOf(*text, "", d);
                    }
                    break;
                case Type::變色:
                    if (platform::UiGraphic* graphic = colourTargetOf(o)) {
                        backTween = tweenColourOf(
                            *graphic, relative ? graphic->color + begin_col : begin_col, d);
                    }
                    break;
                case Type::縮放:
                    backTween = platform::tweenLocalScale(
                        o, relative ? o.localScale() + begin_sca : begin_sca, d);
                    break;
                case Type::位移: {
                    platform::Vec3 end;
                    if (const platform::RectTransform* rect = o.rect()) {
                        const platform::Vec2 anchored =
                            relative ? rect->anchoredPosition + begin_pos.xy() : begin_pos.xy();
                        // begin_pos is an anchored position for a UI object, while tweenPosition
                        // moves in world space, so the end has to be converted first.
                        end = worldPointAtAnchored(o, anchored);
                    } else {
                        end = relative ? o.position() + begin_pos : begin_pos;
                    }
                    backTween = platform::tweenPosition(o, end, d);
                    break;
                }
                case Type::旋轉:
                    backTween = platform::tweenRotation(
                        o, relative ? o.eulerAngles() + begin_rot : begin_rot, d);
                    break;
                case Type::音量:
                    if (audioPlayerOf(o)) {
                        // Takes back the rise of a finished appear run: with begin_vol 0.2 and
                        // New_vol 0.6 that run ended at 0.8, and this one falls to 0.2 again.
                        appearTween = volumeTween(Now_vol - New_vol);
                    }
                    break;
            }
            timeline.insert(0, backTween);
        }
    } else {
        // Absolute begin values are set every time; relative ones only while the offset is
        // not already in place.
        const bool setBegin = !relative || !relatively;
        bool onTimeline = true;
        switch (TheAnime) {
            case Type::文字:
                if (platform::UiText* text = textTargetOf(o)) {
                    // Cleared even with Stopin, in which case the text stays blank, as no tween
                    // types it in.
                    text->text.clear();
                    if (!Stopin) {
                        appearTween = tweenTextOf(*text, Now_tex, d);
                    }
                }
                break;
            case Type::變色:
                if (platform::UiGraphic* graphic = colourTargetOf(o)) {
                    if (setBegin) {
                        graphic->color = relative ? graphic->color + begin_col : begin_col;
                    }
                    if (!Stopin) {
                        appearTween = tweenColourOf(*graphic, Now_col, d);
                    }
                }
                break;
            case Type::縮放:
                if (setBegin) {
                    o.setLocalScale(relative ? o.localScale() + begin_sca : begin_sca);
                }
                if (!Stopin) {
                    appearTween = platform::tweenLocalScale(o, Now_sca, d);
                }
                break;
            case Type::位移:
                if (setBegin) {
                    if (platform::RectTransform* rect = o.rect()) {
                        // Begin and end are in different spaces here: begin_pos is anchored for a
                        // UI object, but the tween below goes to Now_pos as a world position.
                        rect->anchoredPosition =
                            relative ? rect->anchoredPosition + begin_pos.xy() : begin_pos.xy();
                    } else {
                        o.setPosition(relative ? o.position() + begin_pos : begin_pos);
                    }
                }
                if (!Stopin) {
                    appearTween = platform::tweenPosition(o, Now_pos, d);
                }
                break;
            case Type::旋轉:
                if (setBegin) {
                    // A turn of zero length: in place at the next tween update, before the
                    // appear tween reads its start.
                    platform::tweenRotation(o, relative ? o.eulerAngles() + begin_rot : begin_rot,
                                            0);
                }
                if (!Stopin) {
                    appearTween = platform::tweenRotation(o, Now_rot, d);
                }
                break;
            case Type::音量:
                // The volume tween runs by itself and is kept off the timeline.
                onTimeline = false;
                if (audioPlayerOf(o)) {
                    // Must come before the tween is made, because its target is worked out from
                    // Now_vol: begin_vol 0.2 with New_vol 0.6 gives 0.8.
                    Now_vol = begin_vol;
                    if (!Stopin) {
                        appearTween = volumeTween(Now_vol + New_vol);
                    }
                }
                break;
        }
        if (onTimeline) {
            // An appear tween starts 0.01 s into the timeline, so one with a d of 0.5 ends at 0.51
            // s; a back tween starts at 0.
            timeline.insert(0.01f, appearTween);
        }
        // The delay counts from this call and not from the end of the appear tween: with d at 0.5
        // and autoback_time at 2, the object rests for about 1.5 s before Back.
        if (autoback_time > 0) {
            invoke("Back", autoback_time);
        }
    }

    const EaseColumns columns = easeColumns(TheEase, TheAnime == Type::文字);
    if (columns.back) {
        backTween.setEase(*columns.back);
    }
    // SameOut gives the appear tween the opposite curve of the back tween. For 由慢到快 the back tween
    // has OutCirc, and the appear tween has InCirc with SameOut or OutCirc without it.
    if (const auto appearEase = SameOut ? columns.mirror : columns.back) {
        appearTween.setEase(*appearEase);
    }

    if (back && Startin) {
        if (Backin) {
            return;
        }
        if (!preview_) {
            invoke("BackEnd", time);
        }
    }
    // The next call is then an appear run again. With Stopin the flag is kept, since no back tween
    // was started.
    if (!Backin && !Stopin) {
        back = false;
    }
}

}  // namespace zhuxi
