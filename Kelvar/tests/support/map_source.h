#pragma once
// Map sources written by tests for the real map tools: axis-aligned box brushes
// with one texture of the game's archive, and a sealed room around them.
#include <string>

#include <glm/vec3.hpp>

namespace kel::test {

// One brush from `lo` to `hi`, every face with `texture`.
std::string box_brush(glm::vec3 lo, glm::vec3 hi, const std::string& texture = "wall_brick");

// A sealed room with inside x 0..512, y 0..512, z 0..256 (16-unit walls), the
// `extra_brushes` in its worldspawn, textures from "start.wad" beside the map,
// an info_player_start at (64, 64, 32), then `extra_entities` (whole entities).
std::string sealed_room_source(const std::string& extra_brushes = {}, const std::string& extra_entities = {});

// The same room with its +x wall left out, so that qbsp finds a way out through x = 512.
std::string leaking_room_source();

}  // namespace kel::test
