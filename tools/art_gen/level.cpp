// The first level's source, assets/maps/start.map (classic Quake map format).
//
// The layout is given as air boxes (rooms, corridors, door openings); the solid world is the rest
// of their bounding box, cut into boxes on the grid of all box edges and merged. Stairs, the
// platform and trims are extra brushes inside the air. Point and brush entities follow.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "generators.h"

namespace art {

namespace {

struct Box {
    int x0, y0, z0, x1, y1, z1;
    bool contains(double x, double y, double z) const {
        return x > x0 && x < x1 && y > y0 && y < y1 && z > z0 && z < z1;
    }
};

struct Room {
    Box box;
    const char* floor;
    const char* wall;
    const char* ceiling;
};

// Air. Door openings use the frame textures so their sides read as door frames.
const std::vector<Room>& rooms() {
    static const std::vector<Room> r = {
        {{0, 0, 0, 512, 512, 192}, "floor_tile", "wall_metal", "ceil_panel"},              // start room
        {{208, 512, 0, 304, 544, 80}, "floor_tile", "trim_hazard", "trim_hazard"},        // door to the corridor
        {{512, 208, 0, 544, 304, 80}, "floor_tile", "trim_hazard", "trim_hazard"},        // door to the armoury
        {{544, 96, 0, 800, 416, 160}, "floor_grate", "wall_brick", "ceil_panel"},         // armoury
        {{192, 544, 0, 320, 1056, 128}, "floor_grate", "wall_brick", "ceil_panel"},       // corridor
        {{-256, 1056, 0, 768, 1568, 288}, "floor_tile", "wall_brick", "ceil_panel"},      // hall
        {{-288, 1264, 0, -256, 1360, 80}, "floor_tile", "trim_hazard", "trim_hazard"},    // locked door
        {{-800, 1120, 0, -288, 1504, 160}, "floor_grate", "wall_metal", "ceil_panel"},    // key room
        {{144, 1568, 0, 368, 1600, 80}, "floor_tile", "trim_hazard", "trim_hazard"},      // boss door
        {{-64, 1600, 0, 576, 2112, 224}, "floor_tile", "wall_metal", "ceil_panel"},       // exit room
    };
    return r;
}

struct Brush {
    Box box;
    std::array<std::string, 6> tex;  // +X, -X, +Y, -Y, +Z, -Z
};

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

Brush textured(const Box& b, const char* all) { return Brush{b, {all, all, all, all, all, all}}; }

// Picks the texture of a solid face from the room its centre looks into.
std::string face_texture(double cx, double cy, double cz, int axis, int sign) {
    double p[3] = {cx, cy, cz};
    p[axis] += sign * 1.0;
    for (const Room& r : rooms()) {
        if (!r.box.contains(p[0], p[1], p[2])) continue;
        if (axis == 2) return sign > 0 ? r.floor : r.ceiling;
        return r.wall;
    }
    return "wall_brick";
}

std::vector<Brush> world_solids() {
    Box bounds{1 << 20, 1 << 20, 1 << 20, -(1 << 20), -(1 << 20), -(1 << 20)};
    for (const Room& r : rooms()) {
        bounds.x0 = std::min(bounds.x0, r.box.x0 - 32);
        bounds.y0 = std::min(bounds.y0, r.box.y0 - 32);
        bounds.z0 = std::min(bounds.z0, r.box.z0 - 16);
        bounds.x1 = std::max(bounds.x1, r.box.x1 + 32);
        bounds.y1 = std::max(bounds.y1, r.box.y1 + 32);
        bounds.z1 = std::max(bounds.z1, r.box.z1 + 16);
    }
    std::vector<int> xs{bounds.x0, bounds.x1}, ys{bounds.y0, bounds.y1}, zs{bounds.z0, bounds.z1};
    for (const Room& r : rooms()) {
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
                for (const Room& r : rooms()) air = air || r.box.contains(cx, cy, cz);
                solid[idx(i, j, k)] = air ? 0 : 1;
            }
    // Texture of each cell face, from the room it looks into (cells never straddle a box edge).
    auto cell_key = [&](int i, int j, int k) {
        const double cx = (xs[i] + xs[i + 1]) * 0.5, cy = (ys[j] + ys[j + 1]) * 0.5, cz = (zs[k] + zs[k + 1]) * 0.5;
        return std::array<std::string, 6>{face_texture(xs[i + 1], cy, cz, 0, 1), face_texture(xs[i], cy, cz, 0, -1),
                                          face_texture(cx, ys[j + 1], cz, 1, 1), face_texture(cx, ys[j], cz, 1, -1),
                                          face_texture(cx, cy, zs[k + 1], 2, 1), face_texture(cx, cy, zs[k], 2, -1)};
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

// Brushes inside the air: the hall's stairs and raised platform, trims, crates and wall panels.
std::vector<Brush> detail_solids() {
    std::vector<Brush> out;
    // Platform along the hall's east wall, 96 units up.
    out.push_back(Brush{{512, 1056, 0, 768, 1568, 96}, {"wall_metal", "wall_metal", "wall_metal", "wall_metal", "floor_grate", "wall_metal"}});
    // Eight steps of 12 units, each 24 deep, climbing east to the platform.
    for (int i = 0; i < 8; ++i)
        out.push_back(Brush{{320 + 24 * i, 1184, 0, 344 + 24 * i, 1312, 12 * (i + 1)},
                            {"step_edge", "step_edge", "step_edge", "step_edge", "floor_tile", "step_edge"}});
    // Low lip along the platform edge where an invisible wall stops the player.
    out.push_back(textured({504, 1056, 96, 512, 1184, 104}, "trim_hazard"));
    out.push_back(textured({504, 1312, 96, 512, 1568, 104}, "trim_hazard"));
    // Crates in the start room and the armoury.
    out.push_back(textured({32, 32, 0, 96, 96, 64}, "crate"));
    out.push_back(textured({32, 96, 0, 96, 160, 64}, "crate"));
    out.push_back(textured({40, 48, 64, 88, 112, 112}, "crate"));
    out.push_back(textured({720, 320, 0, 784, 384, 64}, "crate"));
    // Wall panels and light fixtures (thin slabs on the walls and ceilings).
    out.push_back(textured({448, 496, 16, 512, 512, 80}, "tech_panel"));
    out.push_back(textured({-800, 1280, 16, -784, 1344, 80}, "tech_panel"));
    out.push_back(textured({224, 2096, 16, 288, 2112, 80}, "tech_panel"));
    for (const Box& b : {Box{240, 240, 184, 272, 272, 192}, Box{240, 752, 120, 272, 784, 128}, Box{240, 912, 120, 272, 944, 128},
                         Box{112, 1296, 280, 144, 1328, 288}, Box{400, 1296, 280, 432, 1328, 288},
                         Box{-560, 1296, 152, -528, 1328, 160}, Box{656, 240, 152, 688, 272, 160},
                         Box{240, 1840, 216, 272, 1872, 224}})
        out.push_back(textured(b, "light_panel"));
    return out;
}

struct Entity {
    std::vector<std::pair<std::string, std::string>> keys;
    std::vector<Brush> brushes;
};

Entity point(const std::string& classname, int x, int y, int z, std::vector<std::pair<std::string, std::string>> extra = {}) {
    Entity e;
    e.keys.push_back({"classname", classname});
    e.keys.push_back({"origin", std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z)});
    e.keys.insert(e.keys.end(), extra.begin(), extra.end());
    return e;
}

Entity brush_entity(const std::string& classname, const Box& b, const char* texture,
                    std::vector<std::pair<std::string, std::string>> extra = {}) {
    Entity e;
    e.keys.push_back({"classname", classname});
    e.keys.insert(e.keys.end(), extra.begin(), extra.end());
    e.brushes.push_back(textured(b, texture));
    return e;
}

std::vector<Entity> entities() {
    std::vector<Entity> e;
    // Start room: the player, the shotgun, a little armour.
    e.push_back(point("info_player_start", 256, 96, 32, {{"angle", "90"}}));
    e.push_back(point("gun_pickup", 256, 320, 24, {{"Type", "0"}}));
    e.push_back(point("item_pickup", 416, 416, 24, {{"Type", "2"}}));
    e.push_back(brush_entity("set_fog", {160, 32, 0, 352, 224, 128}, "trigger",
                             {{"R", "40"}, {"G", "48"}, {"B", "64"}, {"Distance", "900"}}));
    e.push_back(point("door_default_y", 256, 520, 0));
    e.push_back(point("door_default_x", 520, 256, 0));
    // Armoury (unlocked door on the start room's east side).
    e.push_back(point("item_pickup", 640, 160, 24, {{"Type", "6"}}));
    e.push_back(point("item_pickup", 704, 160, 24, {{"Type", "0"}}));
    e.push_back(point("item_pickup", 640, 352, 24, {{"Type", "8"}}));
    e.push_back(point("enemy_chaser", 736, 224, 32, {{"Drop", "6"}}));
    // Corridor and hall: a turret and a chaser guard the stairs; key and rifle wait on the platform.
    e.push_back(brush_entity("set_fog", {192, 640, 0, 320, 704, 128}, "trigger",
                             {{"R", "40"}, {"G", "48"}, {"B", "64"}, {"Distance", "900"}}));
    e.push_back(point("turret", -200, 1480, 48));
    e.push_back(point("enemy_chaser", 96, 1440, 32));
    e.push_back(point("item_pickup", 640, 1184, 120, {{"Type", "4"}}));
    e.push_back(point("gun_pickup", 640, 1312, 120, {{"Type", "1"}}));
    e.push_back(point("item_pickup", 640, 1440, 120, {{"Type", "7"}}));
    e.push_back(brush_entity("bounding_collision", {504, 1056, 96, 512, 1184, 160}, "trigger"));
    e.push_back(brush_entity("bounding_collision", {504, 1312, 96, 512, 1568, 160}, "trigger"));
    e.push_back(point("door_default_x", -280, 1312, 0, {{"IsLocked", "1"}}));
    e.push_back(point("door_boss_y", 264, 1584, 0));
    e.push_back(brush_entity("set_fog", {-224, 1248, 0, -160, 1376, 128}, "trigger",
                             {{"R", "40"}, {"G", "48"}, {"B", "64"}, {"Distance", "900"}}));
    // Key room, behind the locked door: red fog, the boss key and two chasers.
    e.push_back(brush_entity("set_fog", {-384, 1248, 0, -320, 1376, 128}, "trigger",
                             {{"R", "72"}, {"G", "24"}, {"B", "16"}, {"Distance", "600"}}));
    e.push_back(point("item_pickup", -736, 1312, 24, {{"Type", "5"}}));
    e.push_back(point("item_pickup", -736, 1184, 24, {{"Type", "1"}}));
    e.push_back(point("item_pickup", -736, 1440, 24, {{"Type", "3"}}));
    e.push_back(point("enemy_chaser", -560, 1216, 32, {{"Drop", "2"}}));
    e.push_back(point("enemy_chaser", -560, 1408, 32, {{"Random", "1"}}));
    // Exit room, behind the boss door: green fog, a turret, a chaser, a sealed gate and the exit.
    e.push_back(brush_entity("set_fog", {144, 1632, 0, 368, 1696, 128}, "trigger",
                             {{"R", "24"}, {"G", "56"}, {"B", "32"}, {"Distance", "700"}}));
    e.push_back(point("turret", 440, 1976, 48));
    e.push_back(point("enemy_chaser", 64, 1888, 32, {{"Random", "1"}}));
    e.push_back(point("item_pickup", 480, 1696, 24, {{"Type", "3"}}));
    e.push_back(point("item_pickup", 32, 1696, 24, {{"Type", "0"}}));
    // The gate is drawn with the wall texture from the map's archive (registered as archive path + name).
    e.push_back(brush_entity("func_door", {-64, 1792, 0, -48, 1904, 112}, "wall_metal",
                             {{"texture", "assets/maps/start.wadwall_metal"}}));
    e.push_back(brush_entity("info_level_end", {192, 2016, 0, 320, 2096, 96}, "trigger"));
    // Lights under the ceiling fixtures and along the way.
    for (const auto& l : std::vector<std::array<int, 4>>{
             {256, 256, 168, 350}, {96, 400, 150, 250}, {420, 100, 150, 250},
             {256, 768, 104, 260}, {256, 928, 104, 260},
             {128, 1312, 250, 400}, {416, 1312, 250, 400}, {-128, 1160, 200, 300}, {640, 1312, 220, 300},
             {-544, 1312, 136, 320}, {-720, 1200, 120, 220}, {-720, 1424, 120, 220},
             {672, 256, 136, 300},
             {256, 1856, 200, 380}, {0, 1700, 150, 260}, {512, 2040, 150, 260}, {256, 2056, 80, 200}})
        e.push_back(point("light", l[0], l[1], l[2], {{"light", std::to_string(l[3])}}));
    return e;
}

}  // namespace

void generate_level(Output& out) {
    // The editor reads the game and format from these first lines and writes them itself when it saves.
    std::string s = "// Game: Vorn\n// Format: Standard\n";
    s += "// Vorn: first level. Classic Quake map format; textures from start.wad.\n";
    s += "// Generated by art_gen as a starting point; edit it in TrenchBroom (see the README).\n";
    s += "{\n\"classname\" \"worldspawn\"\n\"wad\" \"start.wad\"\n\"message\" \"Outpost\"\n";
    for (const Brush& b : world_solids()) s += brush_text(b);
    for (const Brush& b : detail_solids()) s += brush_text(b);
    s += "}\n";
    for (const Entity& e : entities()) {
        s += "{\n";
        for (const auto& [k, v] : e.keys) s += "\"" + k + "\" \"" + v + "\"\n";
        for (const Brush& b : e.brushes) s += brush_text(b);
        s += "}\n";
    }
    out.text("maps/start.map", s);
}

void generate_config(Output& out) {
    out.text("Game.ini",
             "; Start-up settings of Vorn.\n"
             "[Window]\n"
             "width = 1280\n"
             "height = 720\n"
             "\n"
             "[Game]\n"
             "; A map source (.map) is compiled with the map tools before it is loaded.\n"
             "map = assets/maps/start.map\n");
}

}  // namespace art
