/*
 * Turns progress t, meant to run from 0 to 1 and not clamped here, into eased progress that starts
 * at about 0 and ends at about 1.
 */
#include "engine/ease.h"

#include "engine/steady_math.h"

#include <numbers>

namespace vorla::engine {
namespace {

// Makes in_back dip to about -0.1 near t = 0.42.
constexpr float overshoot = 1.70158f;
constexpr float half_pi = std::numbers::pi_v<float> / 2;

// The same bits on every build, whatever its C library's sinf and cosf.
float steady_sin(float x) { return static_cast<float>(steady::sin(x)); }
float steady_cos(float x) { return static_cast<float>(steady::cos(x)); }

float in_back(float t) { return t * t * ((overshoot + 1) * t - overshoot); }
// in_back turned about the middle, 1 - in_back(1 - t), so it peaks near 1.1 before settling.
float out_back(float t) {
    t -= 1;
    return t * t * ((overshoot + 1) * t + overshoot) + 1;
}
float in_out_back(float t) {
    // Each half is scaled by 0.5, so the larger factor (about 2.59) keeps the dip near 0.1.
    const float s = overshoot * 1.525f;
    t *= 2;
    if (t < 1) return 0.5f * (t * t * ((s + 1) * t - s));
    t -= 2;
    return 0.5f * (t * t * ((s + 1) * t + s) + 2);
}

} // namespace

float evaluate(Ease ease, float t) {
    switch (ease) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1 - steady_cos(t * half_pi);
    case Ease::OutSine: return steady_sin(t * half_pi);
    case Ease::InOutSine: return -0.5f * (steady_cos(std::numbers::pi_v<float> * t) - 1);
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return -t * (t - 2);
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: {
        const float u = t - 1;
        return u * u * u + 1;
    }
    case Ease::InOutCubic:
        if (t < 0.5f) return 4 * t * t * t;
        else {
            // The halves meet at 0.5; t = 0.75 gives u = -0.5 and 0.9375.
            const float u = 2 * t - 2;
            return 0.5f * u * u * u + 1;
        }
    case Ease::InBack: return in_back(t);
    case Ease::OutBack: return out_back(t);
    case Ease::InOutBack: return in_out_back(t);
    }
    // A value outside the enumerators eases linearly.
    return t;
}

} // namespace vorla::engine
