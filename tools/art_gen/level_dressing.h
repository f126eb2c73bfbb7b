#pragma once
// What makes a level's rooms read as places: detail brushes (trims, pipes, crate stacks, steps)
// and the lights a designer places by hand (animated lamps, spotlights, the menu's camera).
#include <string>
#include <vector>

#include "level_builder.h"

namespace art {

// Light styles the game animates (a light's "style").
constexpr int kStyleFlicker = 1;
constexpr int kStylePulse = 2;
constexpr int kStyleFluorescent = 10;
constexpr int kStyleWarningPulse = 11;

// A strip under the ceiling along every wall of `room`, `depth` deep and `height` high.
std::vector<Brush> ceiling_trim(const Box& room, int depth, int height, const char* texture);
// A square pipe of width `w` standing in each corner of `room`, floor to ceiling.
std::vector<Brush> corner_pipes(const Box& room, int w, const char* texture);
// Crates of `size` side by side along x from (x, y) on the floor, and one on top, smaller.
std::vector<Brush> crate_stack(int x, int y, int z, int count, int size);
// `count` steps of `rise` climbing along +x (dx > 0) or -x from `x`, each `run` deep, across y0..y1.
std::vector<Brush> steps_along_x(int x, int y0, int y1, int z, int count, int run, int rise, int dx,
                                 const char* top, const char* side);

// A func_detail entity holding `brushes`: part of the world, never splitting the rooms' leaves.
Entity detail_entity(std::vector<Brush> brushes);
// A lamp whose brightness follows an animated style.
Entity styled_light(int x, int y, int z, int value, int style);
// A light of `cone` degrees aimed at the info_null `target`, placed at (tx, ty, tz); both entities.
std::vector<Entity> spotlight(int x, int y, int z, int value, int cone, const std::string& target, int tx, int ty,
                              int tz);
// Where the main menu's camera stands over this level, looking along yaw and pitch (degrees).
Entity menu_camera(int x, int y, int z, int yaw, int pitch);

}  // namespace art
