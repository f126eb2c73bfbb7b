// The first level, assets/maps/start.map: an outpost of rooms behind doors, a locked key room
// and a boss door before the exit. Its end leads to the second level.
#include <array>
#include <string>
#include <vector>

#include "generators.h"
#include "level_builder.h"
#include "level_dressing.h"

namespace art {

namespace {

// Air. Door openings use the frame textures so their sides read as door frames.
std::vector<Room> rooms() {
    return {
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

// Trims under the ceilings, pipes and crates: detail, so the rooms' shapes stay as the routes know them.
Entity dressing() {
    std::vector<Brush> b;
    for (const Box& room : {Box{0, 0, 0, 512, 512, 192}, Box{544, 96, 0, 800, 416, 160}, Box{192, 544, 0, 320, 1056, 128},
                            Box{-256, 1056, 0, 768, 1568, 288}, Box{-800, 1120, 0, -288, 1504, 160},
                            Box{-64, 1600, 0, 576, 2112, 224}}) {
        for (const Brush& t : ceiling_trim(room, 8, 8, "step_edge")) b.push_back(t);
    }
    for (const Box& room : {Box{-256, 1056, 0, 768, 1568, 288}, Box{-64, 1600, 0, 576, 2112, 224}}) {
        for (const Brush& p : corner_pipes(room, 16, "wall_metal")) b.push_back(p);
    }
    // Two pipes along the corridor's west wall, and a conduit along the hall's north wall.
    b.push_back(textured({192, 544, 96, 204, 1056, 108}, "wall_metal"));
    b.push_back(textured({192, 544, 80, 200, 1056, 88}, "tech_panel"));
    b.push_back(textured({-240, 1552, 240, 752, 1568, 256}, "wall_metal"));
    // Crates waiting along the key room's south wall and in the exit room's far corner.
    for (const Brush& c : crate_stack(-480, 1120, 0, 2, 48)) b.push_back(c);
    for (const Brush& c : crate_stack(496, 2048, 0, 1, 48)) b.push_back(c);
    return detail_entity(std::move(b));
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
    e.push_back(brush_entity("info_level_end", {192, 2016, 0, 320, 2096, 96}, "trigger",
                             {{"next_map", "yard.bsp"}}));
    // Lights under the ceiling fixtures and along the way.
    for (const auto& l : std::vector<std::array<int, 4>>{
             {256, 256, 168, 350}, {96, 400, 150, 250}, {420, 100, 150, 250},
             {256, 928, 104, 260},
             {128, 1312, 250, 520}, {416, 1312, 250, 520}, {-128, 1160, 200, 300},
             {-232, 1200, 150, 260}, {-232, 1440, 150, 260}, {96, 1080, 150, 240},  // wall lamps in the hall
             {440, 1152, 40, 160}, {440, 1344, 40, 160},  // low lamps on the stairs' sides
             {490, 1248, 140, 300},  // over the top of the stairs
             {-544, 1312, 136, 320}, {-720, 1200, 120, 220}, {-720, 1424, 120, 220},
             {672, 256, 136, 300},
             {256, 1856, 200, 380}, {0, 1700, 150, 260}, {512, 2040, 150, 260}, {256, 2056, 80, 200}})
        e.push_back(point("light", l[0], l[1], l[2], {{"light", std::to_string(l[3])}}));
    // A failing tube in the corridor, a warning light pulsing over the boss door, a spotlight on the
    // platform's rifle.
    e.push_back(styled_light(256, 768, 104, 260, kStyleFluorescent));
    e.push_back(styled_light(264, 1544, 104, 240, kStyleWarningPulse));
    for (Entity& spot : spotlight(640, 1312, 272, 420, 50, "platform_rifle", 640, 1312, 96)) e.push_back(std::move(spot));
    e.push_back(dressing());
    e.push_back(menu_camera(180, 1470, 150, 325, -14));
    return e;
}

}  // namespace

void generate_level(Output& out) {
    out.text("maps/start.map", level_source({"Vorn: first level. Classic Quake map format; textures from start.wad.",
                                             "Outpost", rooms(), detail_solids(), entities(),
                                             {{"_dirt", "1"}, {"_minlight", "32"}}}));
    generate_yard_level(out);
    generate_depot_level(out);
}

void generate_config(Output& out) {
    out.text("Game.ini",
             "; Start-up settings of Vorn.\n"
             "[Window]\n"
             "width = 1280\n"
             "height = 720\n"
             "\n"
             "[Game]\n"
             "; The committed compiled level: a player's start compiles nothing. Naming a map\n"
             "; source (.map) here compiles it with the map tools before it is loaded.\n"
             "map = assets/maps/start.bsp\n"
             "\n"
             "; Defaults of the settings screen; the player's own choices are kept in\n"
             "; $XDG_CONFIG_HOME/vorn/settings.ini (or ~/.config/vorn/settings.ini).\n"
             "[Settings]\n"
             "mouse_sensitivity = 100\n"
             "gamepad_sensitivity = 100\n"
             "invert_look = 0\n"
             "field_of_view = 80\n"
             "master_volume = 100\n"
             "music_volume = 100\n"
             "effects_volume = 100\n"
             "picture_height = 360\n"
             "fullscreen = 0\n"
             "vsync = 0\n"
             "show_frame_rate = 0\n"
             "reload_on_save = 1\n");
}

}  // namespace art
