#include "platform/audio/openal/openal_web_master.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <vector>

#include "platform/audio/soft_clip.h"

// The context's listener gain node goes to the destination; the shaper goes in between. The
// mix is scaled down by `range` first so that sums far over full scale still fall on the curve.
// No oversampling: its filter would overshoot the curve's bound.
// clang-format off
EM_JS(int, zhuxi_install_web_master, (const float* curve, int points, float range), {
    if (typeof AL === 'undefined' || !AL.currentCtx || !AL.currentCtx.gain) {
        return 0;
    }
    var ctx = AL.currentCtx;
    var audio = ctx.audioCtx;
    var scale = audio.createGain();
    scale.gain.value = 1 / range;
    var shaper = audio.createWaveShaper();
    shaper.curve = HEAPF32.slice(curve >> 2, (curve >> 2) + points);
    shaper.oversample = 'none';
    ctx.gain.disconnect();
    ctx.gain.connect(scale);
    scale.connect(shaper);
    shaper.connect(audio.destination);
    ctx.master = shaper;
    return 1;
});
// clang-format on
#endif

namespace platform {

bool installWebMaster() {
#ifdef __EMSCRIPTEN__
    // Sixteen times full scale keeps the bend smooth for any mix the game makes; beyond it the
    // curve's last value holds, still under the ceiling.
    constexpr float kRange = 16;
    const std::vector<float> curve = softClipCurve(16385, kRange);
    return zhuxi_install_web_master(curve.data(), static_cast<int>(curve.size()), kRange) == 1;
#else
    return false;
#endif
}

}  // namespace platform
