// The second level, assets/maps/yard.map: a walled yard open to the sky, a shed with the key and a
// locked pump house with the boss key standing in it, and the boss door to the exit. Its end leads to the third level.
#include <array>
#include <string>
#include <vector>

#include "generators.h"
#include "level_builder.h"
#include "level_dressing.h"

namespace art {

namespace {

const Keys kIndoorFog = {{"R", "40"}, {"G", "48"}, {"B", "64"}, {"Distance", "900"}};
// Thin and pale, so that the sky still reads and the far ground fades into it.
const Keys kYardFog = {{"R", "132"}, {"G", "140"}, {"B", "152"}, {"Distance", "1600"}};

// The shed and the pump house stand in the yard: their walls and roofs are the solid left between
// their rooms and the yard's air around them.
constexpr Box kShedShell{-928, 608, 0, -512, 992, 192};
constexpr Box kPumpShell{-96, 1312, 0, 480, 1760, 224};
constexpr int kYardWest = -1088, kYardNorth = 1920, kSky = 320;

std::vector<Room> rooms() {
    return {
        {{0, 0, 0, 384, 256, 160}, "floor_tile", "wall_metal", "ceil_panel"},             // gatehouse
        {{144, 256, 0, 240, 288, 80}, "floor_tile", "trim_hazard", "trim_hazard"},       // door to the yard
        {{-512, 288, 0, 896, 1312, kSky}, "floor_tile", "wall_brick", "sky1"},           // yard
        {{kYardWest, 288, 0, -512, 608, kSky}, "floor_tile", "wall_brick", "sky1"},      // around the shed
        {{kYardWest, 992, 0, -512, 1312, kSky}, "floor_tile", "wall_brick", "sky1"},
        {{kYardWest, 608, 0, -928, 992, kSky}, "floor_tile", "wall_brick", "sky1"},
        {{-928, 608, 192, -512, 992, kSky}, "wall_metal", "wall_brick", "sky1"},        // over its roof
        {{kYardWest, 1312, 0, -96, kYardNorth, kSky}, "floor_tile", "wall_brick", "sky1"},  // around the pump house
        {{480, 1312, 0, 896, kYardNorth, kSky}, "floor_tile", "wall_brick", "sky1"},
        {{-96, 1760, 0, 480, kYardNorth, kSky}, "floor_tile", "wall_brick", "sky1"},
        {{-96, 1312, 224, 480, 1760, kSky}, "wall_metal", "wall_brick", "sky1"},        // over its roof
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

// Trims, pipes, crates and a loading platform with steps: detail, off the routes.
Entity dressing() {
    std::vector<Brush> b;
    for (const Box& room : {Box{0, 0, 0, 384, 256, 160}, Box{-896, 640, 0, -544, 960, 160},
                            Box{-64, 1344, 0, 448, 1728, 192}, Box{928, 576, 0, 1440, 1024, 224}}) {
        for (const Brush& t : ceiling_trim(room, 8, 8, "step_edge")) b.push_back(t);
    }
    // Parapets round the shed's and the pump house's roofs.
    for (const Box& shell : {kShedShell, kPumpShell}) {
        const Box top{shell.x0, shell.y0, shell.z1, shell.x1, shell.y1, shell.z1 + 16};
        for (const Brush& t : ceiling_trim(top, 8, 16, "trim_hazard")) b.push_back(t);
    }
    // A pipe along the gatehouse's yard wall and down the pump house's corners.
    b.push_back(textured({kYardWest, 288, 208, 896, 300, 220}, "wall_metal"));
    for (const Brush& p : corner_pipes({kPumpShell.x0 - 12, kPumpShell.y0 - 12, 0, kPumpShell.x1 + 12, kPumpShell.y1 + 12, 224},
                                       12, "wall_metal"))
        b.push_back(p);
    // Crates by the shed's south wall and a loading platform in the south-west corner.
    for (const Brush& c : crate_stack(-880, 560, 0, 2, 48)) b.push_back(c);
    b.push_back(Brush{{kYardWest, 288, 0, -960, 480, 36}, {"step_edge", "step_edge", "step_edge", "step_edge", "wall_metal", "step_edge"}});
    for (const Brush& st : steps_along_x(-928, 320, 448, 0, 2, 16, 12, -1, "floor_tile", "step_edge")) b.push_back(st);
    return detail_entity(std::move(b));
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
    pillar.brushes.push_back(textured({-160, 1008, 0, -96, 1072, 256}, "wall_brick"));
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
    banner.brushes.push_back(textured({880, 1040, 128, 888, 1136, 288}, "trim_hazard"));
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
             {-480, 800, 112, 220},  // over the shed's door
             {-736, 720, 120, 220},
             {192, 1536, 168, 350}, {-16, 1600, 120, 220}, {384, 1600, 120, 220},
             {1184, 800, 200, 380}, {1008, 640, 150, 220}, {1384, 800, 80, 200}})
        e.push_back(point("light", l[0], l[1], l[2], {{"light", std::to_string(l[3])}}));
    // A flickering lamp over the gate, warning lights pulsing at the pump house and the boss door, a
    // floodlight on the crates.
    e.push_back(styled_light(192, 304, 112, 240, kStyleFlicker));
    e.push_back(styled_light(176, 1290, 112, 260, kStyleWarningPulse));
    e.push_back(styled_light(872, 800, 112, 260, kStylePulse));
    for (Entity& spot : spotlight(872, 420, 280, 520, 60, "yard_crates", 464, 592, 0)) e.push_back(std::move(spot));
    e.push_back(dressing());
    e.push_back(menu_camera(-300, 600, 100, 137, -8));
    return e;
}

}  // namespace

void generate_yard_level(Output& out) {
    out.text("maps/yard.map", level_source({"Vorn: second level. Classic Quake map format; textures from start.wad.",
                                            "Yard", rooms(), detail_solids(), entities(),
                                            {{"_dirt", "1"}, {"_minlight", "56"}, {"_sunlight", "200"},
                                             {"_sun_mangle", "50 -58 0"}}}));
}

}  // namespace art
