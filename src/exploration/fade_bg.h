#pragma once

#include "platform/core/component.h"

namespace zhuxi {

/// Scenery that turns translucent while the player stands in its trigger.
class FadeBG : public platform::Component {
public:
    void onTriggerEnter(platform::Collider& other) override;
    void onTriggerExit(platform::Collider& other) override;

private:
    void fadeTo(const platform::Collider& other, float alpha);
};

}  // namespace zhuxi
