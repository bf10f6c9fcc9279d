#pragma once

#include <vector>

namespace platform {

/// The master stage where we cannot see the mix sample by sample (the web's audio graph):
/// a curve for a wave shaper. Samples up to `kSoftClipKnee` pass unchanged; louder ones bend
/// smoothly towards `kMasterCeiling` and never reach it.
inline constexpr float kSoftClipKnee = 0.7f;

float softClip(float sample);

/// `points` values of `softClip` over inputs evenly spread from -range to +range (a shaper's
/// curve maps its input's -1..1 onto it, so the mix is scaled by 1/range before it).
std::vector<float> softClipCurve(int points, float range);

}  // namespace platform
