#pragma once
// What one light gives a sample: falloff by distance, spotlight cone, angle to the surface.
#include "geometry.h"

namespace mapc {

// Falloff kinds, selected by a light's "delay" key.
enum class Falloff { Linear = 0, Inverse = 1, InverseSquare = 2, None = 3, InverseSquareOffset = 5 };

// Inverse falloffs are measured in units of this distance (a light of value L gives L there).
constexpr double kFalloffUnit = 128.0;

struct PointLight {
    Vec3 origin;
    double value = 300;            // brightness ("light"); negative lights subtract
    double wait = 1;               // scales the distance
    Falloff falloff = Falloff::Linear;
    double falloff_distance = 0;   // "_falloff": linear lights reach exactly this far; 0 = value / wait
    double angle_scale = 0.5;      // weight of the angle to the surface
    int style = 0;
    bool dirt = false;             // dimmed by ambient occlusion (see dirt.h)
    // Spotlight: a cone around `direction` (unit), full inside `cos_inner`, nothing outside
    // `cos_outer`, a linear fade in cosine between.
    bool spot = false;
    Vec3 direction;
    double cos_outer = -1, cos_inner = -1;
};

// Brightness before the angle and cone terms at distance `d` (0 when out of reach).
double falloff_value(const PointLight& light, double d);

// Farthest distance at which the light still gives at least `gate` (infinite for `None`).
double light_reach(const PointLight& light, double gate);

// Cone factor 0..1 for a sample in direction `to_sample` (unit) from the light; 1 without a cone.
double spot_factor(const PointLight& light, Vec3 to_sample);

// Angle term for a surface whose normal makes cosine `c` with the direction to the light.
inline double angle_factor(double angle_scale, double c) { return c <= 0 ? 0.0 : (1.0 - angle_scale) + angle_scale * c; }

// Unit direction from "yaw pitch" in degrees (pitch 90 points up).
Vec3 direction_from_angles(double yaw, double pitch);

}  // namespace mapc
