/*
 * Per-light terms of a sample's brightness. falloff_value gives the brightness at a distance, and
 * light_reach inverts it for a threshold. spot_factor weighs the cone, and direction_from_angles
 * turns yaw and pitch into a vector. Distance is scaled by wait, except for linear lights with
 * "_falloff" set and for None, which ignores distance.
 */
#include "light_sources.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mapc {
namespace {

// Inverse falloffs would grow without bound at the light itself: distances count as at least this.
constexpr double kMinFalloffDistance = 1.0;

}  // namespace

double falloff_value(const PointLight& l, double d) {
    const double x = l.wait * d;
    switch (l.falloff) {
        case Falloff::Linear:
            // With "_falloff" set, wait is ignored: value 300, falloff 200 and d 50 give 300 *
            // 0.75 = 225. Without it, d 100 gives 300 - 1 * 100 = 200, and a negative light rises
            // towards 0.
            if (l.falloff_distance > 0) return d >= l.falloff_distance ? 0.0 : l.value * (1.0 - d / l.falloff_distance);
            return l.value >= 0 ? std::max(l.value - x, 0.0) : std::min(l.value + x, 0.0);
        case Falloff::Inverse:
            return l.value * kFalloffUnit / std::max(x, kMinFalloffDistance);
        case Falloff::InverseSquare: {
            const double g = std::max(x, kMinFalloffDistance);
            return l.value * kFalloffUnit * kFalloffUnit / (g * g);
        }
        case Falloff::InverseSquareOffset: {
            // The offset of one unit keeps this finite at the light: x 0 gives the full value and
            // x 128 a quarter of it.
            const double g = x + kFalloffUnit;
            return l.value * kFalloffUnit * kFalloffUnit / (g * g);
        }
        case Falloff::None:
            return l.value;
    }
    return 0.0;
}

double light_reach(const PointLight& l, double gate) {
    const double v = std::fabs(l.value);
    const double w = l.wait;
    switch (l.falloff) {
        case Falloff::Linear:
            return l.falloff_distance > 0 ? l.falloff_distance : v / w;
        case Falloff::Inverse:
            return v * kFalloffUnit / (gate * w);
        case Falloff::InverseSquare:
            // Solves value * 128² / x² = gate for x, then divides by wait; value 300 and gate 3
            // give 128 * 10 = 1280.
            return kFalloffUnit * std::sqrt(v / gate) / w;
        case Falloff::InverseSquareOffset:
            return std::max(0.0, kFalloffUnit * std::sqrt(v / gate) - kFalloffUnit) / w;
        case Falloff::None:
            return std::numeric_limits<double>::infinity();
    }
    return 0.0;
}

double spot_factor(const PointLight& l, Vec3 to_sample) {
    if (!l.spot) return 1.0;
    const double c = dot(l.direction, to_sample);
    if (c <= l.cos_outer) return 0.0;
    // With no soft edge, cos_inner equals cos_outer, so any c above it returns here and the
    // division below never sees zero.
    if (c >= l.cos_inner) return 1.0;
    return (c - l.cos_outer) / (l.cos_inner - l.cos_outer);
}

Vec3 direction_from_angles(double yaw, double pitch) {
    const double y = yaw * M_PI / 180.0, p = pitch * M_PI / 180.0;
    // Yaw 0 and pitch 0 give (1, 0, 0), and pitch 90 gives about (0, 0, 1) whatever the yaw.
    return {std::cos(y) * std::cos(p), std::sin(y) * std::cos(p), std::sin(p)};
}

}  // namespace mapc
