#pragma once
// Ambient occlusion ("dirt"): light reaching a sample is dimmed by how much geometry lies close
// around it, so corners and creases darken.
#include <vector>

#include "geometry.h"
#include "light_trace.h"

namespace mapc {

struct DirtSettings {
    bool world = false;          // worldspawn "_dirt" 1: every light is dimmed (a light's "_dirt" -1 opts out)
    double depth = 128;          // "_dirtdepth": geometry farther than this does not count
    double scale = 1;            // "_dirtscale"
    double gain = 1;             // "_dirtgain": exponent on the occlusion
    double angle_degrees = 88;   // "_dirtangle": half-angle of the cone of rays around the normal
};

// Unit directions of the occlusion rays, around +z, spread evenly over the cone.
std::vector<Vec3> dirt_rays(double angle_degrees);

// Share of light kept at a sample (1 in the open, towards 0 in a tight corner): each ray that
// meets solid within `depth` occludes by 1 - distance / depth; their mean, raised to `gain` and
// times `scale`, is taken away (at most all).
double dirt_factor(const LightTrace& trace, Vec3 p, Vec3 normal, const DirtSettings& dirt,
                   const std::vector<Vec3>& rays);

}  // namespace mapc
