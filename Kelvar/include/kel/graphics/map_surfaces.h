#pragma once
// The kinds of map face the map pass draws with programs of their own: faces lit by their
// lightmap, liquids (warped in time) and sky (two scrolling layers seen at infinity). Liquids
// and sky are unlit: they show their texture at full brightness.
#include <cstdint>
#include <string_view>

namespace kel {

enum class MapSurface : std::uint8_t { Lit, Liquid, Sky };

// The kind of a face from its texture's name: "sky..." is sky, "*..." a liquid.
MapSurface map_surface_of(std::string_view texture_name);

// Where the moving surfaces stand at a time on the engine's clock, each kept within one period
// so that the shaders' floats stay exact however long the game runs.
struct SurfaceMotion {
    float sky_far_scroll = 0.0f;   // the far layer's offset, in widths of the layer
    float sky_near_scroll = 0.0f;  // the near layer's offset, twice as fast
    float liquid_phase = 0.0f;     // the phase of the liquid warp, radians
};
SurfaceMotion surface_motion(double seconds);

}  // namespace kel
