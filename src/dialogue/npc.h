#pragma once

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace zhuxi {

/// A character: holds its first-visit and repeat lines, may start talking by itself once the
/// scene has started, talks when tapped, and stays away once its gone key is set. Its object's
/// name (not `Name`) builds its progress keys.
class NPC : public platform::Component {
public:
    std::string Name;
    std::vector<std::string> Talk;
    std::vector<std::string> LoopTalk;
    bool noLoop = false;
    bool StartSay = false;
    float StartSayWait = 0;

    void start() override;
    void onTap() override;
    void update() override;

    void waitOpen();
    void StartTalk();
    void waitTalk();

private:
    std::string scene;

public:
    static void describe(platform::ComponentTypeBuilder<NPC>& type) {
        type.field("Name", &NPC::Name)
            .field("Talk", &NPC::Talk)
            .field("LoopTalk", &NPC::LoopTalk)
            .field("noLoop", &NPC::noLoop)
            .field("StartSay", &NPC::StartSay)
            .field("StartSayWait", &NPC::StartSayWait)
            .operation("waitOpen", &NPC::waitOpen)
            .operation("StartTalk", &NPC::StartTalk)
            .operation("waitTalk", &NPC::waitTalk);
    }
};

}  // namespace zhuxi
