// The third and last level, assets/maps/depot.map: a long depot behind two locked doors, each
// opened by a key found on the way, then the boss door and the boss room with the exit.
#include <array>
#include <string>
#include <vector>

#include "generators.h"
#include "level_builder.h"
#include "level_dressing.h"

namespace art {

namespace {

const Keys kIndoorFog = {{"R", "40"}, {"G", "48"}, {"B", "64"}, {"Distance", "900"}};

std::vector<Room> rooms() {
    return {
        {{0, 0, 0, 512, 384, 192}, "floor_tile", "wall_metal", "ceil_panel"},             // loading bay
        {{208, 384, 0, 304, 416, 80}, "floor_tile", "trim_hazard", "trim_hazard"},       // door to the corridor
        {{192, 416, 0, 320, 1024, 128}, "floor_grate", "wall_brick", "ceil_panel"},      // corridor
        {{320, 640, 0, 352, 736, 80}, "floor_tile", "trim_hazard", "trim_hazard"},       // door to the office
        {{352, 512, 0, 704, 864, 160}, "floor_tile", "wall_metal", "ceil_panel"},        // office
        {{208, 1024, 0, 304, 1056, 80}, "floor_tile", "trim_hazard", "trim_hazard"},     // first locked door
        {{-128, 1056, 0, 640, 1568, 256}, "floor_grate", "wall_brick", "ceil_panel"},    // storage hall
        {{208, 1568, 0, 304, 1600, 80}, "floor_tile", "trim_hazard", "trim_hazard"},     // second locked door
        {{64, 1600, 0, 448, 1920, 160}, "floor_tile", "wall_metal", "ceil_panel"},       // antechamber
        {{144, 1920, 0, 368, 1952, 80}, "floor_tile", "trim_hazard", "trim_hazard"},     // boss door
        {{-256, 1952, 0, 768, 2592, 320}, "floor_tile", "wall_metal", "ceil_panel"},     // boss room
    };
}

std::vector<Brush> detail_solids() {
    std::vector<Brush> out;
    out.push_back(textured({16, 16, 0, 80, 80, 64}, "crate"));
    out.push_back(textured({80, 16, 0, 144, 80, 64}, "crate"));
    out.push_back(textured({632, 800, 0, 688, 848, 48}, "crate"));
    out.push_back(textured({496, 144, 16, 512, 208, 80}, "tech_panel"));
    out.push_back(textured({688, 656, 16, 704, 720, 80}, "tech_panel"));
    for (const Box& b : {Box{240, 176, 184, 272, 208, 192}, Box{240, 704, 120, 272, 736, 128},
                         Box{512, 672, 152, 544, 704, 160}, Box{240, 1296, 248, 272, 1328, 256},
                         Box{240, 1744, 152, 272, 1776, 160}, Box{240, 2256, 312, 272, 2288, 320}})
        out.push_back(textured(b, "light_panel"));
    return out;
}

// Trims, pipes, crates and a loading dock with steps: detail, off the routes.
Entity dressing() {
    std::vector<Brush> b;
    for (const Box& room : {Box{0, 0, 0, 512, 384, 192}, Box{352, 512, 0, 704, 864, 160},
                            Box{-128, 1056, 0, 640, 1568, 256}, Box{64, 1600, 0, 448, 1920, 160},
                            Box{-256, 1952, 0, 768, 2592, 320}}) {
        for (const Brush& t : ceiling_trim(room, 8, 8, "step_edge")) b.push_back(t);
    }
    for (const Box& room : {Box{0, 0, 0, 512, 384, 192}, Box{-128, 1056, 0, 640, 1568, 256}, Box{-256, 1952, 0, 768, 2592, 320}}) {
        for (const Brush& p : corner_pipes(room, 16, "wall_metal")) b.push_back(p);
    }
    // A third crate on the loading bay's pair.
    b.push_back(textured({40, 24, 64, 104, 72, 112}, "crate"));
    // Pipes along the corridor's east wall and the boss room's north wall.
    b.push_back(textured({308, 416, 96, 320, 1024, 108}, "wall_metal"));
    b.push_back(textured({-240, 2576, 272, 752, 2592, 288}, "wall_metal"));
    // Crates in the office's corner, and a loading dock with two steps along the storage hall's west wall.
    for (const Brush& c : crate_stack(368, 800, 0, 2, 48)) b.push_back(c);
    b.push_back(Brush{{-128, 1344, 0, -96, 1472, 36}, {"step_edge", "step_edge", "step_edge", "step_edge", "wall_metal", "step_edge"}});
    for (const Brush& st : steps_along_x(-64, 1344, 1472, 0, 2, 16, 12, -1, "floor_tile", "step_edge")) b.push_back(st);
    return detail_entity(std::move(b));
}

std::vector<Entity> entities() {
    std::vector<Entity> e;
    // Loading bay: the rifle for whoever left it behind, its ammunition and a first aid kit.
    e.push_back(point("info_player_start", 256, 64, 32, {{"angle", "90"}}));
    e.push_back(point("gun_pickup", 448, 320, 24, {{"Type", "1"}}));
    e.push_back(point("item_pickup", 64, 320, 24, {{"Type", "7"}}));
    e.push_back(point("item_pickup", 448, 64, 24, {{"Type", "0"}}));
    e.push_back(brush_entity("set_fog", {160, 256, 0, 352, 368, 128}, "trigger", kIndoorFog));
    e.push_back(point("door_default_y", 256, 392, 0));
    // Office, east of the corridor: the first key.
    e.push_back(point("door_default_x", 328, 688, 0));
    e.push_back(point("item_pickup", 640, 688, 24, {{"Type", "4"}}));
    e.push_back(point("item_pickup", 640, 560, 24, {{"Type", "8"}}));
    e.push_back(point("enemy_chaser", 560, 800, 30, {{"Drop", "3"}}));
    // Storage hall, behind the first locked door: dusty fog, a turret, two chasers and the second key.
    e.push_back(point("door_default_y", 256, 1032, 0, {{"IsLocked", "1"}}));
    e.push_back(brush_entity("set_fog", {192, 1088, 0, 320, 1152, 128}, "trigger",
                             {{"R", "56"}, {"G", "48"}, {"B", "40"}, {"Distance", "800"}}));
    e.push_back(point("turret", 560, 1488, 48));
    e.push_back(point("enemy_chaser", -32, 1216, 30, {{"Drop", "6"}}));
    e.push_back(point("enemy_chaser", 480, 1280, 30, {{"Random", "1"}}));
    e.push_back(point("item_pickup", -64, 1504, 24, {{"Type", "4"}}));
    e.push_back(point("item_pickup", 576, 1120, 24, {{"Type", "1"}}));
    Entity shelves;
    shelves.keys = {{"classname", "func_detail_wall"}};
    shelves.brushes.push_back(textured({-128, 1280, 0, 64, 1312, 96}, "wall_metal"));
    shelves.brushes.push_back(textured({448, 1280, 0, 640, 1312, 96}, "wall_metal"));
    e.push_back(shelves);
    Entity crates;
    crates.keys = {{"classname", "func_group"}};
    crates.brushes.push_back(textured({-112, 1072, 0, -48, 1136, 64}, "crate"));
    crates.brushes.push_back(textured({-48, 1072, 0, 16, 1136, 64}, "crate"));
    crates.brushes.push_back(textured({-96, 1080, 64, -32, 1128, 112}, "crate"));
    e.push_back(crates);
    e.push_back(brush_entity("bounding_collision", {-112, 1072, 64, 16, 1136, 200}, "trigger"));
    // Antechamber, behind the second locked door: the boss key.
    e.push_back(point("door_default_y", 256, 1576, 0, {{"IsLocked", "1"}}));
    e.push_back(point("item_pickup", 400, 1856, 24, {{"Type", "5"}}));
    e.push_back(point("item_pickup", 112, 1856, 24, {{"Type", "2"}}));
    e.push_back(point("enemy_chaser", 256, 1792, 30, {{"Drop", "1"}}));
    // Boss room: red fog, two turrets in the far corners, three chasers, pillars and the exit.
    e.push_back(point("door_boss_y", 264, 1936, 0));
    e.push_back(brush_entity("set_fog", {144, 1984, 0, 368, 2048, 128}, "trigger",
                             {{"R", "72"}, {"G", "24"}, {"B", "16"}, {"Distance", "700"}}));
    e.push_back(point("turret", -192, 2528, 48));
    e.push_back(point("turret", 704, 2528, 48));
    e.push_back(point("enemy_chaser", 0, 2304, 30, {{"Drop", "3"}}));
    e.push_back(point("enemy_chaser", 512, 2304, 30, {{"Random", "1"}}));
    e.push_back(point("enemy_chaser", 256, 2432, 30, {{"Drop", "1"}}));
    e.push_back(point("item_pickup", -192, 2016, 24, {{"Type", "3"}}));
    e.push_back(point("item_pickup", 704, 2016, 24, {{"Type", "1"}}));
    for (const Box& b : {Box{16, 2176, 0, 64, 2224, 192}, Box{448, 2176, 0, 496, 2224, 192}})
        e.push_back(brush_entity("func_door", b, "wall_metal", {{"texture", "assets/maps/start.wadwall_metal"}}));
    Entity banners;
    banners.keys = {{"classname", "func_detail_illusionary"}};
    banners.brushes.push_back(textured({-256, 2240, 128, -248, 2336, 288}, "trim_hazard"));
    banners.brushes.push_back(textured({760, 2240, 128, 768, 2336, 288}, "trim_hazard"));
    e.push_back(banners);
    e.push_back(brush_entity("info_level_end", {192, 2496, 0, 320, 2576, 96}, "trigger"));
    e.push_back(point("light", 256, 2400, 296, {{"light", "400"}, {"target", "exit_floor"}}));
    e.push_back(point("info_null", 256, 2536, 0, {{"targetname", "exit_floor"}}));
    for (const auto& l : std::vector<std::array<int, 4>>{
             {256, 192, 168, 350}, {96, 320, 150, 220}, {448, 96, 150, 220},
             {256, 960, 104, 220}, {528, 688, 136, 300},
             {256, 1312, 232, 400}, {544, 1152, 200, 300}, {-32, 1200, 160, 260},
             {256, 1760, 136, 300}, {400, 1856, 120, 200},
             {256, 2272, 296, 450}, {-128, 2080, 240, 300}, {640, 2080, 240, 300}, {-128, 2480, 240, 300},
             {640, 2480, 240, 300}})
        e.push_back(point("light", l[0], l[1], l[2], {{"light", std::to_string(l[3])}}));
    // A failing tube in the corridor, a flickering lamp over the dock, a warning light pulsing
    // before the boss door.
    e.push_back(styled_light(256, 720, 104, 260, kStyleFluorescent));
    e.push_back(styled_light(-32, 1440, 200, 300, kStyleFlicker));
    e.push_back(styled_light(256, 1896, 112, 240, kStyleWarningPulse));
    e.push_back(dressing());
    e.push_back(menu_camera(250, 200, 100, 222, -12));
    return e;
}

}  // namespace

void generate_depot_level(Output& out) {
    out.text("maps/depot.map", level_source({"Vorn: third level. Classic Quake map format; textures from start.wad.",
                                             "Depot", rooms(), detail_solids(), entities(),
                                             {{"_dirt", "1"}, {"_minlight", "32"}}}));
}

}  // namespace art
