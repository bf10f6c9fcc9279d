#pragma once

#include <cstdint>

#include "animation/in_out.h"
#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/math/vec.h"

namespace zhuxi {

/// Idle motion: swings one property endlessly between the rest value captured at creation and
/// an end value, each half of a cycle with a fresh random length. With an InOut on the same
/// object it waits for the InOut's appear run. Its tweens belong to it: switching it off stops
/// the motion where it stands, and the next cycle is not started. Times are in seconds.
class Floater : public platform::Component {
public:
    /// The animated property (numbered apart from InOut's).
    enum class Type : std::int32_t { 變色, 位移, 縮放, 旋轉 };
    /// The easing choice; the same names and values as InOut's, with curves of its own.
    using Type2 = InOut::Type2;
    /// End values are the values themselves, or offsets from the rest values.
    enum class Type3 : std::int32_t { 絕對, 相對 };

    // Fields, in declaration order.
    Type2 TheEase = Type2::無;
    Type TheAnime = Type::變色;
    Type3 TheBegin = Type3::絕對;
    platform::Color end_col;
    /// For an absolute UI element, half the screen size in pixels is added to x and y once, at
    /// creation.
    platform::Vec3 end_pos;
    platform::Vec3 end_rot;
    platform::Vec3 end_sca;
    /// Base length of each half of a cycle.
    float time = 0.1f;
    float The_rand_time = 0;
    bool SameOut = true;

private:
    platform::Vec3 Now_sca;
    platform::Vec3 Now_pos;
    platform::Vec3 Now_rot;
    platform::Color Now_col;

public:
    /// The cycles are started by the object's InOut as its runs end, not by this component.
    bool Wait_InOut_Randtime = false;

    void onCreate() override;
    /// One cycle, and the delayed call of the next: each call from outside a cycle starts one
    /// more chain of cycles.
    void Anime();

    static void describe(platform::ComponentTypeBuilder<Floater>& type) {
        type.field("TheEase", &Floater::TheEase, InOut::easeNames())
            .field("TheAnime", &Floater::TheAnime, {"變色", "位移", "縮放", "旋轉"})
            .field("TheBegin", &Floater::TheBegin, InOut::beginNames())
            .field("end_col", &Floater::end_col)
            .field("end_pos", &Floater::end_pos)
            .field("end_rot", &Floater::end_rot)
            .field("end_sca", &Floater::end_sca)
            .field("time", &Floater::time)
            .field("The_rand_time", &Floater::The_rand_time)
            .field("SameOut", &Floater::SameOut)
            .field("Wait_InOut_Randtime", &Floater::Wait_InOut_Randtime)
            .operation("Anime", &Floater::Anime);
    }
};

}  // namespace zhuxi
