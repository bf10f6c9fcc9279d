#include "animation/animation_components.h"

#include <string>
#include <vector>

#include "animation/floater.h"
#include "animation/in_out.h"
#include "platform/core/component_registry.h"

namespace zhuxi {

void registerAnimationComponents(platform::ComponentRegistry& registry) {
    const std::vector<std::string> eases = {"無",           "由慢到快",     "由快到慢",
                                            "由慢跳到快跳", "由快跳到慢跳", "由慢震到快震",
                                            "由快震到慢震", "亂跳"};
    const std::vector<std::string> begins = {"絕對", "相對"};

    registry.add<InOut>("InOut")
        .field("TheEase", &InOut::TheEase, eases)
        .field("TheAnime", &InOut::TheAnime, {"文字", "變色", "縮放", "位移", "旋轉", "音量"})
        .field("TheBegin", &InOut::TheBegin, begins)
        .field("begin_sca", &InOut::begin_sca)
        .field("begin_pos", &InOut::begin_pos)
        .field("begin_rot", &InOut::begin_rot)
        .field("begin_col", &InOut::begin_col)
        .field("begin_vol", &InOut::begin_vol)
        .field("time", &InOut::time)
        .field("The_rand_time", &InOut::The_rand_time)
        .field("Super_delay_time", &InOut::Super_delay_time)
        .field("delay_time", &InOut::delay_time)
        .field("autoback_time", &InOut::autoback_time)
        .field("delay_Oncetime", &InOut::delay_Oncetime)
        .field("Die", &InOut::Die)
        .field("NoMove", &InOut::NoMove)
        .field("Stopin", &InOut::Stopin)
        .field("Backin", &InOut::Backin)
        .field("Startin", &InOut::Startin)
        .field("SameOut", &InOut::SameOut)
        .field("theSe", &InOut::theSe)
        .operation("CheckStart", &InOut::CheckStart)
        .operation("Run_Anime", &InOut::Run_Anime)
        .operation("Back", &InOut::Back)
        .operation("NowBack", &InOut::NowBack)
        .operation("Anime", &InOut::Anime)
        .operation("BackEnd", &InOut::BackEnd)
        .operation("BackInClose", &InOut::BackInClose)
        .operation("CallFloater", &InOut::CallFloater);

    registry.add<Floater>("Floater")
        .field("TheEase", &Floater::TheEase, eases)
        .field("TheAnime", &Floater::TheAnime, {"變色", "位移", "縮放", "旋轉"})
        .field("TheBegin", &Floater::TheBegin, begins)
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

}  // namespace zhuxi
