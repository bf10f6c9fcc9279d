#pragma once

namespace zhuxi {

/// What the narration asks of the boss battle's director (minigames/game_barrage.h), which
/// implements it; the narration finds it on "Main Camera".
class BossBattle {
public:
    /// Advances the battle by one phase.
    virtual void NextGameWay() = 0;
    /// The boss stops swaying: it glides to the centre and fades out.
    virtual void stopSwaying() = 0;

protected:
    ~BossBattle() = default;
};

}  // namespace zhuxi
