#include "kel/graphics/map_surfaces.h"

#include <cmath>
#include <numbers>

#include "kel/formats/surface_names.h"

namespace kel {
namespace {

// Layer widths per second: the clouds drift slowly, the near layer twice as fast.
constexpr double kSkyFarSpeed = 1.0 / 16.0;
constexpr double kSkyNearSpeed = 1.0 / 8.0;
// The liquid warp's phase moves one radian a second.
constexpr double kLiquidPhaseSpeed = 1.0;

// The fraction of `cycles` in [0, 1), also for negative or huge times.
double cycle_fraction(double cycles) { return cycles - std::floor(cycles); }

}  // namespace

MapSurface map_surface_of(std::string_view texture_name) {
    if (bsp::is_sky_texture(texture_name)) return MapSurface::Sky;
    if (bsp::is_liquid_texture(texture_name)) return MapSurface::Liquid;
    return MapSurface::Lit;
}

SurfaceMotion surface_motion(double seconds) {
    if (!std::isfinite(seconds)) seconds = 0.0;
    constexpr double kTurn = 2.0 * std::numbers::pi;
    SurfaceMotion motion;
    motion.sky_far_scroll = float(cycle_fraction(seconds * kSkyFarSpeed));
    motion.sky_near_scroll = float(cycle_fraction(seconds * kSkyNearSpeed));
    motion.liquid_phase = float(kTurn * cycle_fraction(seconds * kLiquidPhaseSpeed / kTurn));
    return motion;
}

}  // namespace kel
