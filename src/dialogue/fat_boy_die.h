#pragma once

#include "platform/core/component.h"

namespace zhuxi {

/// Of its two children, shows child 1 once achievement 2 is owned, child 0 before.
class FatBoyDie : public platform::Component {
public:
    void start() override;
};

}  // namespace zhuxi
