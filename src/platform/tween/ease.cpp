/*
 * Turns normalised time into eased progress. evaluate() settles both ends itself and passes only
 * times strictly between 0 and 1 to curve(), which picks the formula in double precision. Power,
 * elastic and bounce curves share helpers, and in-out forms join two half-curves at t = 0.5, where
 * both give 0.5. Nothing here keeps state, so calls can come in any order.
 */
#include "platform/tween/ease.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kBackOvershoot = 1.70158;
constexpr double kElasticPeriod = 0.3;

// Four parabolas of equal steepness, each shifted to its own lowest point. As n is d squared,
// neighbours meet at exactly 1: at t = 1/d the first gives n/d² = 1 and the second 0.25 + 0.75 =
// 1. Changing n, d or an offset alone opens a jump.
double outBounce(double t) {
    constexpr double n = 7.5625;
    constexpr double d = 2.75;
    if (t < 1 / d) {
        return n * t * t;
    }
    if (t < 2 / d) {
        t -= 1.5 / d;
        return n * t * t + 0.75;
    }
    if (t < 2.5 / d) {
        t -= 2.25 / d;
        return n * t * t + 0.9375;
    }
    t -= 2.625 / d;
    return n * t * t + 0.984375;
}

// Penner's elastic with amplitude 1: the phase shift is a quarter period.
double outElastic(double t, double period) {
    return std::pow(2, -10 * t) * std::sin((t - period / 4) * (2 * kPi) / period) + 1;
}

// The out curve reversed in time and value: equal to 1 - outElastic(1 - t, period).
double inElastic(double t, double period) {
    return -std::pow(2, 10 * (t - 1)) * std::sin((t - 1 - period / 4) * (2 * kPi) / period);
}

// In-out curves built from a power curve mirrored at the middle.
double inOutPower(double t, int power) {
    return t < 0.5 ? std::pow(2 * t, power) / 2 : 1 - std::pow(2 - 2 * t, power) / 2;
}

double curve(Ease ease, double t) {
    constexpr double s = kBackOvershoot;
    // Each in-out half is scaled to half height, so it needs a larger constant to still overshoot
    // by about a tenth of the full range.
    constexpr double s2 = kBackOvershoot * 1.525;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine:
            return std::sin(t * kPi / 2);
        case Ease::InOutSine:
            return (1 - std::cos(kPi * t)) / 2;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad:
            return inOutPower(t, 2);
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic:
            return 1 - std::pow(1 - t, 3);
        case Ease::InOutCubic:
            return inOutPower(t, 3);
        case Ease::InQuart:
            return std::pow(t, 4);
        case Ease::OutQuart:
            return 1 - std::pow(1 - t, 4);
        case Ease::InOutQuart:
            return inOutPower(t, 4);
        case Ease::InQuint:
            return std::pow(t, 5);
        case Ease::OutQuint:
            return 1 - std::pow(1 - t, 5);
        case Ease::InOutQuint:
            return inOutPower(t, 5);
        // At t = 0 this would give 2^-10, about 0.001, so the exact ends come from evaluate().
        case Ease::InExpo:
            return std::pow(2, 10 * t - 10);
        case Ease::OutExpo:
            return 1 - std::pow(2, -10 * t);
        case Ease::InOutExpo:
            return t < 0.5 ? std::pow(2, 20 * t - 10) / 2 : (2 - std::pow(2, 10 - 20 * t)) / 2;
        // The circle formulas need t within 0..1, or the square root would get a negative number.
        case Ease::InCirc:
            return 1 - std::sqrt(1 - t * t);
        case Ease::OutCirc:
            return std::sqrt(1 - (t - 1) * (t - 1));
        case Ease::InOutCirc:
            return t < 0.5 ? (1 - std::sqrt(1 - 4 * t * t)) / 2
                           : (std::sqrt(1 - (2 - 2 * t) * (2 - 2 * t)) + 1) / 2;
        case Ease::InBack:
            return (s + 1) * t * t * t - s * t * t;
        case Ease::OutBack:
            return 1 + (s + 1) * std::pow(t - 1, 3) + s * (t - 1) * (t - 1);
        case Ease::InOutBack:
            return t < 0.5 ? (4 * t * t * ((s2 + 1) * 2 * t - s2)) / 2
                           : ((2 * t - 2) * (2 * t - 2) * ((s2 + 1) * (2 * t - 2) + s2) + 2) / 2;
        case Ease::InElastic:
            return inElastic(t, kElasticPeriod);
        case Ease::OutElastic:
            return outElastic(t, kElasticPeriod);
        case Ease::InOutElastic:
            // Each half is the in or out curve squeezed into half the time.
            return t < 0.5 ? inElastic(2 * t, kElasticPeriod * 1.5) / 2
                           : (outElastic(2 * t - 1, kElasticPeriod * 1.5) + 1) / 2;
        case Ease::InBounce:
            return 1 - outBounce(1 - t);
        case Ease::OutBounce:
            return outBounce(t);
        case Ease::InOutBounce:
            return t < 0.5 ? (1 - outBounce(1 - 2 * t)) / 2 : (1 + outBounce(2 * t - 1)) / 2;
    }
    // Reached only by a value that is no enumerator; it then moves linearly.
    return t;
}

}  // namespace

float evaluate(Ease ease, float t) {
    // The formulas only come close to the ends (expo, elastic); the contract is exact ends.
    if (!(t > 0)) {
        return 0;
    }
    if (t >= 1) {
        return 1;
    }
    // The result is not clamped, since back and elastic curves must be able to pass 0 and 1.
    return static_cast<float>(curve(ease, std::clamp<double>(t, 0, 1)));
}

}  // namespace platform
