#include "engine/steady_math.h"

#include <cmath>
#include <limits>

namespace vorla::engine::steady {
namespace {

// pi/2 split Cody-Waite style: the high part has its low bits zero, so k * pio2_hi is exact
// for the k the rules meet, and the reduced angle keeps its precision.
constexpr double pio2_hi = 1.57079632673412561417e+00;
constexpr double pio2_lo = 6.07710050650619224932e-11;
constexpr double two_over_pi = 6.36619772367581382433e-01;
constexpr double pi = 3.14159265358979311600e+00;
constexpr double pi_over_6 = 5.23598775598298815658e-01;
constexpr double sqrt3 = 1.73205080756887719318e+00;
constexpr double tan_pi_over_12 = 2.67949192431122695575e-01;

// Taylor series on |r| <= pi/4, Horner form, to well past double precision.
double sin_kernel(double r) {
    const double z = r * r;
    double p = 1.0 / 1307674368000.0; // 1/15!
    p = p * -z + 1.0 / 6227020800.0;  // 1/13!
    p = p * -z + 1.0 / 39916800.0;
    p = p * -z + 1.0 / 362880.0;
    p = p * -z + 1.0 / 5040.0;
    p = p * -z + 1.0 / 120.0;
    p = p * -z + 1.0 / 6.0;
    return r - r * z * p;
}

double cos_kernel(double r) {
    const double z = r * r;
    double p = 1.0 / 20922789888000.0; // 1/16!
    p = p * -z + 1.0 / 87178291200.0;  // 1/14!
    p = p * -z + 1.0 / 479001600.0;
    p = p * -z + 1.0 / 3628800.0;
    p = p * -z + 1.0 / 40320.0;
    p = p * -z + 1.0 / 720.0;
    p = p * -z + 1.0 / 24.0;
    p = p * -z + 1.0 / 2.0;
    return 1.0 - z * p;
}

// x = k pi/2 + r with |r| <= pi/4 (a little over, at worst): r, and k's quadrant.
double reduce(double x, int& quadrant) {
    const double k = std::nearbyint(x * two_over_pi);
    quadrant = static_cast<int>(static_cast<long long>(k) & 3);
    return (x - k * pio2_hi) - k * pio2_lo;
}

// atan on 0..1: shifted by pi/6 above tan(pi/12), then the series on |z| <= 0.27.
double atan_unit(double y) {
    double offset = 0;
    if (y > tan_pi_over_12) {
        y = (y * sqrt3 - 1.0) / (y + sqrt3);
        offset = pi_over_6;
    }
    const double z = y * y;
    double p = 0;
    for (int n = 29; n >= 3; n -= 2) p = (n % 4 == 1 ? 1.0 : -1.0) / n + p * z;
    return offset + (y + y * z * p);
}

} // namespace

double sin(double x) {
    if (!std::isfinite(x)) return std::numeric_limits<double>::quiet_NaN();
    int q = 0;
    const double r = reduce(x, q);
    switch (q) {
    case 0: return sin_kernel(r);
    case 1: return cos_kernel(r);
    case 2: return -sin_kernel(r);
    default: return -cos_kernel(r);
    }
}

double cos(double x) {
    if (!std::isfinite(x)) return std::numeric_limits<double>::quiet_NaN();
    int q = 0;
    const double r = reduce(x, q);
    switch (q) {
    case 0: return cos_kernel(r);
    case 1: return -sin_kernel(r);
    case 2: return -cos_kernel(r);
    default: return sin_kernel(r);
    }
}

double acos(double x) {
    if (!(x > -1)) return pi;
    if (x >= 1) return 0;
    // acos x = 2 atan(sqrt((1 - x) / (1 + x))), the argument folded onto 0..1.
    const double t = std::sqrt((1.0 - x) / (1.0 + x));
    const double half = t <= 1 ? atan_unit(t) : pio2_hi + pio2_lo - atan_unit(1.0 / t);
    return 2 * half;
}

Quat angle_axis(float radians, Vec3 axis) {
    const double half = static_cast<double>(radians) * 0.5;
    const float s = static_cast<float>(sin(half));
    return Quat(static_cast<float>(cos(half)), axis.x * s, axis.y * s, axis.z * s);
}

Quat slerp(Quat a, Quat b, float t) {
    float cos_theta = glm::dot(a, b);
    if (cos_theta < 0) {
        b = -b;
        cos_theta = -cos_theta;
    }
    // Nearly the same turn: a straight blend, as the sines' ratio would lose its digits.
    if (cos_theta > 1 - std::numeric_limits<float>::epsilon())
        return Quat(a.w * (1 - t) + b.w * t, a.x * (1 - t) + b.x * t, a.y * (1 - t) + b.y * t, a.z * (1 - t) + b.z * t);
    const float angle = static_cast<float>(acos(cos_theta));
    const float wa = static_cast<float>(sin(static_cast<double>((1 - t) * angle)));
    const float wb = static_cast<float>(sin(static_cast<double>(t * angle)));
    const float s = static_cast<float>(sin(static_cast<double>(angle)));
    return (wa * a + wb * b) / s;
}

} // namespace vorla::engine::steady
