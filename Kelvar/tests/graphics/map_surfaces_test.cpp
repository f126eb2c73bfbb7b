#include "kel/graphics/map_surfaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace kel {
namespace {

TEST(MapSurfaces, TextureNamesGiveTheKindOfSurface) {
    const struct {
        const char* name;
        MapSurface surface;
    } cases[] = {
        {"sky1", MapSurface::Sky},          {"SKY4", MapSurface::Sky},      {"Sky_void", MapSurface::Sky},
        {"sky", MapSurface::Sky},           {"*water1", MapSurface::Liquid}, {"*LAVA", MapSurface::Liquid},
        {"*teleport", MapSurface::Liquid},  {"*", MapSurface::Liquid},      {"wall_sky", MapSurface::Lit},
        {"sk", MapSurface::Lit},            {"skip", MapSurface::Lit},      {"+0slime", MapSurface::Lit},
        {"water*", MapSurface::Lit},        {"", MapSurface::Lit},
    };
    for (const auto& c : cases) EXPECT_EQ(map_surface_of(c.name), c.surface) << c.name;
}

TEST(MapSurfaces, MotionMovesSteadilyAndRepeatsOverItsPeriods) {
    const SurfaceMotion start = surface_motion(0.0);
    EXPECT_EQ(start.sky_far_scroll, 0.0f);
    EXPECT_EQ(start.sky_near_scroll, 0.0f);
    EXPECT_EQ(start.liquid_phase, 0.0f);
    // One second on: the far layer a sixteenth of its width, the near one twice that, the warp a radian.
    const SurfaceMotion second = surface_motion(1.0);
    EXPECT_FLOAT_EQ(second.sky_far_scroll, 1.0f / 16.0f);
    EXPECT_FLOAT_EQ(second.sky_near_scroll, 1.0f / 8.0f);
    EXPECT_FLOAT_EQ(second.liquid_phase, 1.0f);
    // Hours into a game the values stay within one period and as exact as at the start.
    const double turn = 2.0 * std::numbers::pi;
    const double hours = 16.0 * 8.0 * 3600.0 * 9.0;  // whole sky periods
    const SurfaceMotion late = surface_motion(hours + 1.0);
    EXPECT_NEAR(late.sky_far_scroll, second.sky_far_scroll, 1e-6f);
    EXPECT_NEAR(late.sky_near_scroll, second.sky_near_scroll, 1e-6f);
    EXPECT_NEAR(late.liquid_phase, float(std::fmod(hours + 1.0, turn)), 1e-4f);
    for (const double t : {0.0, 3.3, 15.99, 1.0e6, 1.0e9, -2.0}) {
        const SurfaceMotion m = surface_motion(t);
        EXPECT_GE(m.sky_far_scroll, 0.0f) << t;
        EXPECT_LT(m.sky_far_scroll, 1.0f) << t;
        EXPECT_GE(m.sky_near_scroll, 0.0f) << t;
        EXPECT_LT(m.sky_near_scroll, 1.0f) << t;
        EXPECT_GE(m.liquid_phase, 0.0f) << t;
        EXPECT_LT(m.liquid_phase, float(turn) + 1e-5f) << t;
    }
    // A clock gone wrong stands still instead of feeding the shaders NaN.
    const SurfaceMotion broken = surface_motion(std::nan(""));
    EXPECT_EQ(broken.sky_far_scroll, 0.0f);
    EXPECT_EQ(broken.liquid_phase, 0.0f);
}

}  // namespace
}  // namespace kel
