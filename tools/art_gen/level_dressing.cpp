/*
 * Builds detail brushes and hand-placed light entities, from the shared `textured` and `point`
 * helpers. Brush helpers derive boxes from a room box or an origin; entity helpers turn numbers
 * into key strings. `spotlight` returns a light and the `info_null` it aims at, linked by
 * `target`, so both must be added.
 */
#include "level_dressing.h"

#include <algorithm>
#include <utility>

namespace art {

// The two y-side strips span the full x width; the x-side strips are cut by `depth` at each end so
// corners don't overlap. For a room 0..384 in y with depth 8, those run y 8..376.
std::vector<Brush> ceiling_trim(const Box& r, int depth, int height, const char* texture) {
    const int z0 = r.z1 - height;
    return {textured({r.x0, r.y0, z0, r.x1, r.y0 + depth, r.z1}, texture),
            textured({r.x0, r.y1 - depth, z0, r.x1, r.y1, r.z1}, texture),
            textured({r.x0, r.y0 + depth, z0, r.x0 + depth, r.y1 - depth, r.z1}, texture),
            textured({r.x1 - depth, r.y0 + depth, z0, r.x1, r.y1 - depth, r.z1}, texture)};
}

std::vector<Brush> corner_pipes(const Box& r, int w, const char* texture) {
    return {textured({r.x0, r.y0, r.z0, r.x0 + w, r.y0 + w, r.z1}, texture),
            textured({r.x1 - w, r.y0, r.z0, r.x1, r.y0 + w, r.z1}, texture),
            textured({r.x0, r.y1 - w, r.z0, r.x0 + w, r.y1, r.z1}, texture),
            textured({r.x1 - w, r.y1 - w, r.z0, r.x1, r.y1, r.z1}, texture)};
}

std::vector<Brush> crate_stack(int x, int y, int z, int count, int size) {
    std::vector<Brush> out;
    for (int i = 0; i < count; ++i) out.push_back(textured({x + i * size, y, z, x + (i + 1) * size, y + size, z + size}, "crate"));
    // The top crate is inset `size / 8` on each side and is 3/4 as tall, resting on the first
    // crate. For size 48: inset 6, x+6..x+42, height 36.
    const int inset = size / 8;
    out.push_back(textured({x + inset, y + inset, z + size, x + size - inset, y + size - inset, z + size + size * 3 / 4},
                           "crate"));
    return out;
}

std::vector<Brush> steps_along_x(int x, int y0, int y1, int z, int count, int run, int rise, int dx, const char* top,
                                 const char* side) {
    std::vector<Brush> out;
    for (int i = 0; i < count; ++i) {
        // min/max keep the box valid when dx is negative. Step i is `rise * (i + 1)` high, so
        // steps rise away from `x`. For x=-64, run 16, dx=-1: -80..-64 at 12, then -96..-80 at 24.
        const int a = x + dx * run * i, b = a + dx * run;
        out.push_back(Brush{{std::min(a, b), y0, z, std::max(a, b), y1, z + rise * (i + 1)}, {side, side, side, side, top, side}});
    }
    return out;
}

Entity detail_entity(std::vector<Brush> brushes) {
    Entity e;
    e.keys = {{"classname", "func_detail"}};
    e.brushes = std::move(brushes);
    return e;
}

Entity styled_light(int x, int y, int z, int value, int style) {
    return point("light", x, y, z, {{"light", std::to_string(value)}, {"style", std::to_string(style)}});
}

std::vector<Entity> spotlight(int x, int y, int z, int value, int cone, const std::string& target, int tx, int ty,
                              int tz) {
    return {point("light", x, y, z,
                  {{"light", std::to_string(value)}, {"target", target}, {"angle", std::to_string(cone)}}),
            point("info_null", tx, ty, tz, {{"targetname", target}})};
}

Entity menu_camera(int x, int y, int z, int yaw, int pitch) {
    return point("info_menu_camera", x, y, z, {{"angle", std::to_string(yaw)}, {"pitch", std::to_string(pitch)}});
}

}  // namespace art
