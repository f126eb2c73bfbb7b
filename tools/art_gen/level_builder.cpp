// Writes a level layout as a map source: the solid world is the rest of the rooms' bounding box,
// cut into boxes on the grid of all box edges and merged.
#include "level_builder.h"

#include <algorithm>
#include <cstdio>

namespace art {

namespace {

// `mirror` flips the texture horizontally: the classic projection lays textures on
// faces looking along -X or +Y mirrored as seen from outside, so lettering needs it.
std::string plane(const int p2[3], const int a[3], const int b[3], const std::string& tex, bool mirror = false) {
    // The normal (p1 - p2) x (p3 - p2) = a x b points out of the brush.
    char line[256];
    std::snprintf(line, sizeof line, "( %d %d %d ) ( %d %d %d ) ( %d %d %d ) %s 0 0 0 %d 1\n", p2[0] + a[0] * 64,
                  p2[1] + a[1] * 64, p2[2] + a[2] * 64, p2[0], p2[1], p2[2], p2[0] + b[0] * 64, p2[1] + b[1] * 64,
                  p2[2] + b[2] * 64, tex.c_str(), mirror ? -1 : 1);
    return line;
}

std::string brush_text(const Brush& b) {
    const Box& x = b.box;
    const int X[3] = {1, 0, 0}, Y[3] = {0, 1, 0}, Z[3] = {0, 0, 1};
    const int hi[3] = {x.x1, x.y1, x.z1}, lo[3] = {x.x0, x.y0, x.z0};
    std::string s = "{\n";
    s += plane(hi, Y, Z, b.tex[0]);   // +X
    s += plane(lo, Z, Y, b.tex[1], true);   // -X
    s += plane(hi, Z, X, b.tex[2], true);   // +Y
    s += plane(lo, X, Z, b.tex[3]);   // -Y
    s += plane(hi, X, Y, b.tex[4]);   // +Z
    s += plane(lo, Y, X, b.tex[5]);   // -Z
    s += "}\n";
    return s;
}


// Picks the texture of a solid face from the room its centre looks into.
std::string face_texture(const std::vector<Room>& rooms, double cx, double cy, double cz, int axis, int sign) {
    double p[3] = {cx, cy, cz};
    p[axis] += sign * 1.0;
    for (const Room& r : rooms) {
        if (!r.box.contains(p[0], p[1], p[2])) continue;
        if (axis == 2) return sign > 0 ? r.floor : r.ceiling;
        return r.wall;
    }
    return "wall_brick";
}

std::vector<Brush> world_solids(const std::vector<Room>& rooms) {
    Box bounds{1 << 20, 1 << 20, 1 << 20, -(1 << 20), -(1 << 20), -(1 << 20)};
    for (const Room& r : rooms) {
        bounds.x0 = std::min(bounds.x0, r.box.x0 - 32);
        bounds.y0 = std::min(bounds.y0, r.box.y0 - 32);
        bounds.z0 = std::min(bounds.z0, r.box.z0 - 16);
        bounds.x1 = std::max(bounds.x1, r.box.x1 + 32);
        bounds.y1 = std::max(bounds.y1, r.box.y1 + 32);
        bounds.z1 = std::max(bounds.z1, r.box.z1 + 16);
    }
    std::vector<int> xs{bounds.x0, bounds.x1}, ys{bounds.y0, bounds.y1}, zs{bounds.z0, bounds.z1};
    for (const Room& r : rooms) {
        xs.insert(xs.end(), {r.box.x0, r.box.x1});
        ys.insert(ys.end(), {r.box.y0, r.box.y1});
        zs.insert(zs.end(), {r.box.z0, r.box.z1});
    }
    for (auto* v : {&xs, &ys, &zs}) {
        std::sort(v->begin(), v->end());
        v->erase(std::unique(v->begin(), v->end()), v->end());
    }
    const int nx = static_cast<int>(xs.size()) - 1, ny = static_cast<int>(ys.size()) - 1, nz = static_cast<int>(zs.size()) - 1;
    auto idx = [&](int i, int j, int k) { return (k * ny + j) * nx + i; };
    std::vector<char> solid(static_cast<std::size_t>(nx * ny * nz), 0);
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                const double cx = (xs[i] + xs[i + 1]) * 0.5, cy = (ys[j] + ys[j + 1]) * 0.5, cz = (zs[k] + zs[k + 1]) * 0.5;
                bool air = false;
                for (const Room& r : rooms) air = air || r.box.contains(cx, cy, cz);
                solid[idx(i, j, k)] = air ? 0 : 1;
            }
    // Texture of each cell face, from the room it looks into (cells never straddle a box edge).
    auto cell_key = [&](int i, int j, int k) {
        const double cx = (xs[i] + xs[i + 1]) * 0.5, cy = (ys[j] + ys[j + 1]) * 0.5, cz = (zs[k] + zs[k + 1]) * 0.5;
        return std::array<std::string, 6>{face_texture(rooms, xs[i + 1], cy, cz, 0, 1), face_texture(rooms, xs[i], cy, cz, 0, -1),
                                          face_texture(rooms, cx, ys[j + 1], cz, 1, 1), face_texture(rooms, cx, ys[j], cz, 1, -1),
                                          face_texture(rooms, cx, cy, zs[k + 1], 2, 1), face_texture(rooms, cx, cy, zs[k], 2, -1)};
    };
    std::vector<std::array<std::string, 6>> keys(solid.size());
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i)
                if (solid[idx(i, j, k)] == 1) keys[idx(i, j, k)] = cell_key(i, j, k);
    // Greedy merge of solid cells that show the same textures: grow along x, then y, then z.
    std::vector<Brush> out;
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                if (solid[idx(i, j, k)] != 1) continue;
                const auto& key = keys[idx(i, j, k)];
                auto same = [&](int ii, int jj, int kk) { return solid[idx(ii, jj, kk)] == 1 && keys[idx(ii, jj, kk)] == key; };
                int i1 = i + 1;
                while (i1 < nx && same(i1, j, k)) ++i1;
                int j1 = j + 1;
                auto row_free = [&](int jj, int kk) {
                    for (int ii = i; ii < i1; ++ii)
                        if (!same(ii, jj, kk)) return false;
                    return true;
                };
                while (j1 < ny && row_free(j1, k)) ++j1;
                int k1 = k + 1;
                auto layer_free = [&](int kk) {
                    for (int jj = j; jj < j1; ++jj)
                        if (!row_free(jj, kk)) return false;
                    return true;
                };
                while (k1 < nz && layer_free(k1)) ++k1;
                for (int kk = k; kk < k1; ++kk)
                    for (int jj = j; jj < j1; ++jj)
                        for (int ii = i; ii < i1; ++ii) solid[idx(ii, jj, kk)] = 2;
                out.push_back(Brush{Box{xs[i], ys[j], zs[k], xs[i1], ys[j1], zs[k1]}, key});
            }
    return out;
}

}  // namespace

Brush textured(const Box& b, const char* all) { return Brush{b, {all, all, all, all, all, all}}; }

Entity point(const std::string& classname, int x, int y, int z, Keys extra) {
    Entity e;
    e.keys.push_back({"classname", classname});
    e.keys.push_back({"origin", std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z)});
    e.keys.insert(e.keys.end(), extra.begin(), extra.end());
    return e;
}

Entity brush_entity(const std::string& classname, const Box& b, const char* texture,
                    Keys extra) {
    Entity e;
    e.keys.push_back({"classname", classname});
    e.keys.insert(e.keys.end(), extra.begin(), extra.end());
    e.brushes.push_back(textured(b, texture));
    return e;
}


std::string level_source(const LevelLayout& layout) {
    // The editor reads the game and format from these first lines and writes them itself when it saves.
    std::string s = "// Game: Vorn\n// Format: Standard\n";
    s += "// " + layout.title + "\n";
    s += "// Written by art_gen --level from tools/art_gen/level*.cpp, the level's source: change it there.\n";
    s += "{\n\"classname\" \"worldspawn\"\n\"wad\" \"start.wad\"\n\"message\" \"" + layout.message + "\"\n";
    for (const auto& [k, v] : layout.world_keys) s += "\"" + k + "\" \"" + v + "\"\n";
    for (const Brush& b : world_solids(layout.rooms)) s += brush_text(b);
    for (const Brush& b : layout.details) s += brush_text(b);
    s += "}\n";
    for (const Entity& e : layout.entities) {
        s += "{\n";
        for (const auto& [k, v] : e.keys) s += "\"" + k + "\" \"" + v + "\"\n";
        for (const Brush& b : e.brushes) s += brush_text(b);
        s += "}\n";
    }
    return s;
}

}  // namespace art
