#pragma once

#include "platform/core/component.h"
#include "platform/core/component_registry.h"
#include "platform/math/vec.h"

namespace zhuxi {

/// The small ▼ of the talk and narration boxes. The player shows it exactly while the box takes
/// the next key or press and hides it on that press; here it only bobs, `depth` canvas units
/// down and back every `period` seconds from where it was laid out, starting at rest each time
/// it is shown. Purely a picture: it changes no timing.
class ContinueMark : public platform::Component {
public:
    float depth = 10;
    float period = 0.9f;

    void onCreate() override;
    void onEnable() override;
    void update() override;

    static void describe(platform::ComponentTypeBuilder<ContinueMark>& type) {
        type.field("depth", &ContinueMark::depth).field("period", &ContinueMark::period);
    }

private:
    platform::Vec2 rest_;
    double shownAt_ = 0;
};

}  // namespace zhuxi
