// The second level, assets/maps/yard.map: a walled yard under grey fog, a shed with the key, a
// locked pump house with the boss key and the boss door to the exit. Its end leads to the third level.
#include <array>
#include <string>
#include <vector>

#include "generators.h"
#include "level_builder.h"

namespace art {

namespace {

const Keys kIndoorFog = {{"R", "40"}, {"G", "48"}, {"B", "64"}, {"Distance", "900"}};
const Keys kYardFog = {{"R", "96"}, {"G", "104"}, {"B", "112"}, {"Distance", "650"}};

std::vector<Room> rooms() {
    return {
        {{0, 0, 0, 384, 256, 160}, "floor_tile", "wall_metal", "ceil_panel"},             // gatehouse
        {{144, 256, 0, 240, 288, 80}, "floor_tile", "trim_hazard", "trim_hazard"},       // door to the yard
        {{-512, 288, 0, 896, 1312, 448}, "floor_grate", "wall_brick", "ceil_panel"},     // yard
        {{-544, 752, 0, -512, 848, 80}, "floor_tile", "trim_hazard", "trim_hazard"},     // door to the shed
        {{-896, 640, 0, -544, 960, 160}, "floor_tile", "wall_metal", "ceil_panel"},      // shed
        {{128, 1312, 0, 224, 1344, 80}, "floor_tile", "trim_hazard", "trim_hazard"},     // locked door
        {{-64, 1344, 0, 448, 1728, 192}, "floor_grate", "wall_metal", "ceil_panel"},     // pump house
        {{896, 688, 0, 928, 912, 80}, "floor_tile", "trim_hazard", "trim_hazard"},       // boss door
        {{928, 576, 0, 1440, 1024, 224}, "floor_tile", "wall_metal", "ceil_panel"},      // exit hall
    };
}

// Crates, wall panels and the fixtures under the ceilings.
std::vector<Brush> detail_solids() {
    std::vector<Brush> out;
    out.push_back(textured({16, 176, 0, 80, 240, 64}, "crate"));
    out.push_back(textured({-880, 656, 0, -816, 720, 64}, "crate"));
    out.push_back(textured({1376, 592, 0, 1424, 640, 48}, "crate"));
    out.push_back(textured({-896, 768, 16, -880, 832, 80}, "tech_panel"));
    out.push_back(textured({1424, 768, 16, 1440, 832, 80}, "tech_panel"));
    for (const Box& b : {Box{176, 112, 152, 208, 144, 160}, Box{-736, 784, 152, -704, 816, 160},
                         Box{176, 1520, 184, 208, 1552, 192}, Box{1168, 784, 216, 1200, 816, 224}})
        out.push_back(textured(b, "light_panel"));
    return out;
}

std::vector<Entity> entities() {
    std::vector<Entity> e;
    // Gatehouse: the player, ammunition and a little armour; the door opens onto the yard.
    e.push_back(point("info_player_start", 192, 64, 32, {{"angle", "90"}}));
    e.push_back(point("item_pickup", 320, 64, 24, {{"Type", "2"}}));
    e.push_back(point("item_pickup", 64, 112, 24, {{"Type", "6"}}));
    e.push_back(brush_entity("set_fog", {96, 160, 0, 288, 240, 128}, "trigger", kIndoorFog));
    e.push_back(point("door_default_y", 192, 264, 0));
    // The yard: fog hides its far walls; two chasers roam. One turret watches the way to the shed
    // and the pump house, the other the boss door; neither reaches the gate or the other's ground.
    e.push_back(brush_entity("set_fog", {96, 320, 0, 288, 400, 128}, "trigger", kYardFog));
    e.push_back(point("enemy_chaser", 0, 800, 30, {{"Drop", "7"}}));
    e.push_back(point("enemy_chaser", 600, 760, 30, {{"Random", "1"}}));
    e.push_back(point("turret", 848, 1040, 48));
    e.push_back(point("turret", -416, 1216, 48));
    e.push_back(point("item_pickup", -400, 400, 24, {{"Type", "1"}}));
    e.push_back(point("item_pickup", 704, 400, 24, {{"Type", "8"}}));
    // A low wall, a pillar and a stack of crates to take cover behind.
    Entity low_wall;
    low_wall.keys = {{"classname", "func_detail_wall"}};
    low_wall.brushes.push_back(textured({-256, 560, 0, 64, 576, 48}, "wall_brick"));
    e.push_back(low_wall);
    Entity pillar;
    pillar.keys = {{"classname", "func_detail"}};
    pillar.brushes.push_back(textured({-160, 1008, 0, -96, 1072, 448}, "wall_brick"));
    e.push_back(pillar);
    Entity crates;
    crates.keys = {{"classname", "func_group"}};
    crates.brushes.push_back(textured({400, 560, 0, 464, 624, 64}, "crate"));
    crates.brushes.push_back(textured({464, 560, 0, 528, 624, 64}, "crate"));
    crates.brushes.push_back(textured({432, 568, 64, 496, 616, 112}, "crate"));
    e.push_back(crates);
    // Nobody stands on the crate stack.
    e.push_back(brush_entity("bounding_collision", {400, 560, 64, 528, 624, 200}, "trigger"));
    // A hazard banner hanging from the yard's east wall: seen, never touched.
    Entity banner;
    banner.keys = {{"classname", "func_detail_illusionary"}};
    banner.brushes.push_back(textured({880, 1040, 160, 888, 1136, 320}, "trim_hazard"));
    e.push_back(banner);
    // Shed, west of the yard: the key and a chaser, lit by a spotlight on the key.
    e.push_back(point("door_default_x", -536, 800, 0));
    e.push_back(brush_entity("set_fog", {-672, 736, 0, -608, 864, 128}, "trigger", kIndoorFog));
    e.push_back(brush_entity("set_fog", {-480, 736, 0, -416, 864, 128}, "trigger", kYardFog));
    e.push_back(point("item_pickup", -800, 800, 24, {{"Type", "4"}}));
    e.push_back(point("enemy_chaser", -704, 688, 30, {{"Drop", "0"}}));
    e.push_back(point("light", -640, 800, 144, {{"light", "320"}, {"target", "shed_key"}}));
    e.push_back(point("info_null", -800, 800, 0, {{"targetname", "shed_key"}}));
    // Pump house, north behind the locked door: the boss key, big armour and a chaser.
    e.push_back(point("door_default_y", 176, 1320, 0, {{"IsLocked", "1"}}));
    e.push_back(brush_entity("set_fog", {112, 1376, 0, 240, 1440, 128}, "trigger",
                             {{"R", "32"}, {"G", "40"}, {"B", "72"}, {"Distance", "700"}}));
    e.push_back(brush_entity("set_fog", {112, 1216, 0, 240, 1280, 128}, "trigger", kYardFog));
    e.push_back(point("item_pickup", 384, 1664, 24, {{"Type", "5"}}));
    e.push_back(point("item_pickup", -16, 1664, 24, {{"Type", "3"}}));
    e.push_back(point("enemy_chaser", 192, 1616, 30, {{"Drop", "1"}}));
    // Exit hall, east behind the boss door: green fog, a chaser, a sealed gate and the exit.
    e.push_back(point("door_boss_x", 904, 800, 0));
    e.push_back(brush_entity("set_fog", {960, 736, 0, 1024, 864, 128}, "trigger",
                             {{"R", "24"}, {"G", "56"}, {"B", "32"}, {"Distance", "700"}}));
    e.push_back(point("enemy_chaser", 1216, 928, 30, {{"Random", "1"}}));
    e.push_back(point("item_pickup", 1008, 640, 24, {{"Type", "0"}}));
    e.push_back(brush_entity("func_door", {1104, 576, 0, 1120, 688, 112}, "wall_metal",
                             {{"texture", "assets/maps/start.wadwall_metal"}}));
    e.push_back(brush_entity("info_level_end", {1344, 736, 0, 1424, 864, 96}, "trigger",
                             {{"next_map", "depot.bsp"}}));
    for (const auto& l : std::vector<std::array<int, 4>>{
             {192, 128, 136, 300}, {320, 208, 120, 220},
             {192, 480, 400, 500}, {-256, 800, 400, 500}, {640, 800, 400, 500}, {192, 1152, 400, 500},
             {-288, 1184, 200, 300}, {672, 1184, 200, 300},
             {-736, 720, 120, 220},
             {192, 1536, 168, 350}, {-16, 1600, 120, 220}, {384, 1600, 120, 220},
             {1184, 800, 200, 380}, {1008, 640, 150, 220}, {1384, 800, 80, 200}})
        e.push_back(point("light", l[0], l[1], l[2], {{"light", std::to_string(l[3])}}));
    return e;
}

}  // namespace

void generate_yard_level(Output& out) {
    out.text("maps/yard.map", level_source({"Vorn: second level. Classic Quake map format; textures from start.wad.",
                                            "Yard", rooms(), detail_solids(), entities()}));
}

}  // namespace art
