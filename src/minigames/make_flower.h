#pragma once

#include <cstdint>

#include "frontend/panels.h"
#include "platform/math/vec.h"
#include "platform/ui/graphic.h"

namespace zhuxi {

/// The flower-making scene's controller, on its camera: a row of arrow notes played by swipes
/// against the clock. One of the panel hosts; its settings panel obeys the lock timer.
class MakeFlower : public PanelHost {
public:
    void start() override;
    void update() override;

    void MakeNote();
    void StartSe();
    void Right();
    void Wrong();
    void BackMap();

    // Fields, in declaration order after the panel host's. Public ones are scene data.
private:
    platform::Vec2 MouseStart;
    platform::Vec2 MouseNow;

public:
    platform::Ref<platform::SceneObject> NoteP;

private:
    /// 30 or more: the game has ended and the clock stands.
    float cd = 0.5f;

public:
    platform::Ref<platform::SceneObject> Bad;
    platform::Ref<platform::SceneObject> Good;
    platform::Ref<platform::UiImage> TimeLine;
    float time = 0;
    platform::Ref<platform::SceneObject> Flower;
    platform::Ref<platform::SceneObject> End;
    platform::Ref<platform::SceneObject> Teach;

    static void describe(platform::ComponentTypeBuilder<MakeFlower>& type) {
        describePanels(type);
        type.field("NoteP", &MakeFlower::NoteP)
            .field("Bad", &MakeFlower::Bad)
            .field("Good", &MakeFlower::Good)
            .field("TimeLine", &MakeFlower::TimeLine)
            .field("time", &MakeFlower::time)
            .field("Flower", &MakeFlower::Flower)
            .field("End", &MakeFlower::End)
            .field("Teach", &MakeFlower::Teach)
            .operation("MakeNote", &MakeFlower::MakeNote)
            .operation("StartSe", &MakeFlower::StartSe)
            .operation("Right", &MakeFlower::Right)
            .operation("Wrong", &MakeFlower::Wrong)
            .operation("BackMap", &MakeFlower::BackMap);
    }

protected:
    PanelProcedure panels() override;

private:
    std::int32_t startse = 0;

    bool panelOpen() const;
    void judgeSwipe();
    void fail();
    void showFace(const char* eyes, const char* mouth);
    void showEnd(std::size_t banner);
};

}  // namespace zhuxi
