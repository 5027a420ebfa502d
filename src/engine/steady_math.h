#pragma once
#include "engine/math.h"

namespace vorla::engine::steady {

// The trigonometry the rules' motion rests on, from the four basic operations alone. The C
// libraries of the desktop and the web build may round sin or acos differently in the last
// bit; IEEE addition, multiplication, division and square root round the same everywhere, so
// these give the same bits on every build (compiled without contraction into fused
// multiply-adds). Within an ulp or so of the exact value for the rules' arguments (|x| up to
// about a million radians).
double sin(double x);
double cos(double x);
// x in -1..1; outside, the nearer end.
double acos(double x);

// A turn of `radians` about the unit `axis`, as glm::angleAxis.
Quat angle_axis(float radians, Vec3 axis);
// The shortest-path spherical blend from a to b, as glm::slerp.
Quat slerp(Quat a, Quat b, float t);

} // namespace vorla::engine::steady
