#pragma once
// The one list of map classes and keys that our code reads: the game's spawners (Vorn/src) and the
// map tools (tools/map_compiler: qbsp and light), each key with its type and the default the code
// uses when the key is absent. The editor's entity definitions (Vorn.fgd) must declare all of them
// with the same defaults; editor_config_test checks that, and that every key the code passes to its
// key accessors is listed here. Code that starts reading a class or key adds a row here.
#include <string_view>
#include <vector>

namespace editor {

enum class KeyType {
    Integer,  // read as a whole number (a choice list in the editor where the values are named)
    Number,   // read as a number, fractions allowed
    Text,     // names, paths, vectors
};

struct ReadKey {
    std::string_view name;
    KeyType type;
    std::string_view default_value;  // empty: the code has no default (an absent key means "none")
};

struct ReadClass {
    std::string_view name;
    bool brush;  // a brush entity (SolidClass) rather than a point entity
    std::vector<ReadKey> keys;
};

// Keys the editor or the compiler writes, never declared for the designer: the editor writes the
// class name and a point entity's origin; qbsp writes a brush entity's model and the map loader
// derives its half_extends from it.
inline constexpr std::string_view kKeysWrittenByTools[] = {"classname", "origin", "model", "half_extends"};

// The lighting keys follow the conventions of public map sources (falloff by delay, spotlights,
// styles, sun, ambient occlusion). light reads a brush entity's minimum light from either spelling.
inline std::vector<ReadKey> with_min_light(std::vector<ReadKey> keys) {
    keys.push_back({"_minlight", KeyType::Number, "0"});
    keys.push_back({"minlight", KeyType::Number, "0"});
    return keys;
}

inline const std::vector<ReadClass> kReadClasses = {
    // qbsp: texture archives; light: minimum light, angle term, sun, ambient occlusion.
    {"worldspawn", true,
     {{"wad", KeyType::Text, ""},
      {"light", KeyType::Number, "0"},
      {"_minlight", KeyType::Number, "0"},
      {"_anglescale", KeyType::Number, "0.5"},
      {"_anglesense", KeyType::Number, "0.5"},
      {"_sunlight", KeyType::Number, "0"},
      {"_sun_mangle", KeyType::Text, "0 -90 0"},
      {"_sunlight_mangle", KeyType::Text, "0 -90 0"},
      {"_dirt", KeyType::Integer, "0"},
      {"_dirtdepth", KeyType::Number, "128"},
      {"_dirtscale", KeyType::Number, "1"},
      {"_dirtgain", KeyType::Number, "1"},
      {"_dirtangle", KeyType::Number, "88"}}},
    // qbsp merges these into the world; light keeps their minimum light.
    {"func_group", true, with_min_light({})},
    {"func_detail", true, with_min_light({})},
    {"func_detail_wall", true, with_min_light({})},
    {"func_detail_illusionary", true, with_min_light({})},
    // The game's classes (Vorn/src/levels/spawners.cpp; the player start in game.cpp).
    {"info_player_start", false, {}},
    // The main menu's camera (Vorn/src/levels/screens/menu_camera.cpp).
    {"info_menu_camera", false, {{"angle", KeyType::Integer, "90"}, {"pitch", KeyType::Integer, "0"}}},
    {"turret", false, {}},
    {"enemy_chaser", false, {{"Drop", KeyType::Integer, "-1"}, {"Random", KeyType::Integer, "0"}}},
    {"item_pickup", false, {{"Type", KeyType::Integer, "0"}}},
    {"gun_pickup", false, {{"Type", KeyType::Integer, "0"}}},
    {"door_default_x", false, {{"IsLocked", KeyType::Integer, "0"}}},
    {"door_default_y", false, {{"IsLocked", KeyType::Integer, "0"}}},
    {"door_boss_x", false, {}},
    {"door_boss_y", false, {}},
    {"func_door", true, with_min_light({{"texture", KeyType::Text, "assets/textures/test.png"}})},
    {"set_fog", true,
     {{"R", KeyType::Integer, "255"},
      {"G", KeyType::Integer, "255"},
      {"B", KeyType::Integer, "255"},
      {"Distance", KeyType::Integer, "500"}}},
    {"bounding_collision", true, {}},
    {"info_level_end", true, {{"next_map", KeyType::Text, ""}}},
    // The game's point light (an integer there) and the lighting tool's light.
    {"light", false,
     {{"light", KeyType::Integer, "300"},
      {"_light", KeyType::Number, "300"},
      {"delay", KeyType::Integer, "0"},
      {"wait", KeyType::Number, "1"},
      {"_falloff", KeyType::Number, "0"},
      {"target", KeyType::Text, ""},
      {"targetname", KeyType::Text, ""},
      {"angle", KeyType::Number, "40"},
      {"_cone", KeyType::Number, "40"},
      {"_softangle", KeyType::Number, "0"},
      {"mangle", KeyType::Text, ""},
      {"style", KeyType::Integer, "0"},
      {"_anglescale", KeyType::Number, "0.5"},
      {"_anglesense", KeyType::Number, "0.5"},
      {"_dirt", KeyType::Integer, "0"}}},
    // What a spotlight's target names.
    {"info_null", false, {{"targetname", KeyType::Text, ""}}},
};

}  // namespace editor
