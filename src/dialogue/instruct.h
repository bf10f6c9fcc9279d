#pragma once

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/component_registry.h"

namespace zhuxi {

/// A source of narration or instructions for the player's instruction runner: may start by
/// itself, can be tapped. One named "DOG" + N is dog N, gone once found.
class Instruct : public platform::Component {
public:
    std::vector<std::string> Talk;
    bool StartSay = false;
    bool LoopSay = false;
    float StartSayWait = 0;

    void start() override;
    void onTap() override;
    void update() override;

    void StartTalk();

private:
    std::string scene;

public:
    static void describe(platform::ComponentTypeBuilder<Instruct>& type) {
        type.field("Talk", &Instruct::Talk)
            .field("StartSay", &Instruct::StartSay)
            .field("LoopSay", &Instruct::LoopSay)
            .field("StartSayWait", &Instruct::StartSayWait)
            .operation("StartTalk", &Instruct::StartTalk);
    }
};

}  // namespace zhuxi
