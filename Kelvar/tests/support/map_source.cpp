/*
 * Writes map source text for brush-based map tools. box_brush emits six axis-aligned planes, each
 * given by three points. room_worldspawn stacks such boxes into a floor, a ceiling and walls
 * inside a worldspawn entity it leaves open. sealed_room_source and leaking_room_source close that
 * entity and add a player start; the sealed room also gets a light and the caller's extra text.
 */
#include "support/map_source.h"

#include <sstream>

namespace kel::test {

std::string box_brush(glm::vec3 lo, glm::vec3 hi, const std::string& texture) {
    // Each face line ends with the texture name, then offsets 0 0, rotation 0 and scale 1 1.
    const std::string t = " " + texture + " 0 0 0 1 1\n";
    std::ostringstream out;
    // The order of a face's three points sets which way its plane faces, so the lo and hi faces of
    // each axis list their points in opposite orders.
    out << "{\n"
        << "( " << lo.x << " 0 0 ) ( " << lo.x << " 1 0 ) ( " << lo.x << " 0 1 )" << t
        << "( " << hi.x << " 0 0 ) ( " << hi.x << " 0 1 ) ( " << hi.x << " 1 0 )" << t
        << "( 0 " << lo.y << " 0 ) ( 0 " << lo.y << " 1 ) ( 1 " << lo.y << " 0 )" << t
        << "( 0 " << hi.y << " 0 ) ( 1 " << hi.y << " 0 ) ( 0 " << hi.y << " 1 )" << t
        << "( 0 0 " << lo.z << " ) ( 1 0 " << lo.z << " ) ( 0 1 " << lo.z << " )" << t
        << "( 0 0 " << hi.z << " ) ( 0 1 " << hi.z << " ) ( 1 0 " << hi.z << " )" << t
        << "}\n";
    return out.str();
}

namespace {

// The room's worldspawn, open (no closing brace): floor, ceiling and walls, the +x one if asked.
std::string room_worldspawn(bool east_wall) {
    std::string map = "{\n\"classname\" \"worldspawn\"\n\"wad\" \"start.wad\"\n";
    map += box_brush({-16, -16, -16}, {528, 528, 0});   // floor
    map += box_brush({-16, -16, 256}, {528, 528, 272});  // ceiling
    map += box_brush({-16, -16, 0}, {0, 528, 256});      // walls
    if (east_wall) map += box_brush({512, -16, 0}, {528, 528, 256});
    // The south and north walls span only x 0..512, because the west and east walls already cover
    // the corners from y -16 to 528.
    map += box_brush({0, -16, 0}, {512, 0, 256});
    map += box_brush({0, 512, 0}, {512, 528, 256});
    return map;
}

}  // namespace

std::string sealed_room_source(const std::string& extra_brushes, const std::string& extra_entities) {
    std::string map = room_worldspawn(true);
    map += extra_brushes;
    map += "}\n{\n\"classname\" \"info_player_start\"\n\"origin\" \"64 64 32\"\n}\n";
    map += "{\n\"classname\" \"light\"\n\"origin\" \"256 256 200\"\n\"light\" \"300\"\n}\n";
    map += extra_entities;
    return map;
}

std::string leaking_room_source() {
    return room_worldspawn(false) + "}\n{\n\"classname\" \"info_player_start\"\n\"origin\" \"64 64 32\"\n}\n";
}

}  // namespace kel::test
