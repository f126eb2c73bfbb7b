#pragma once
// Command line of mapview.
#include <optional>
#include <string>
#include <glm/vec3.hpp>

struct MapviewOptions {
    std::string map_path;
    std::string output_path;
    int width = 1280;
    int height = 720;
    int frames = 3;
    std::optional<glm::vec3> position;  // default: "info_player_start" at eye height
    std::optional<float> yaw_degrees;   // 0 looks along +X, 90 along +Y
    float pitch_degrees = 0.0f;         // positive looks up
    std::string game_dir;               // working directory holding assets/
    bool bench = false;                 // print frame timings
    std::optional<float> fog_distance;  // default: the renderer's
    bool skip_map_pass = false;         // upload the map but draw no polygons (benchmark baseline)
    bool count_background = false;      // clear to cyan and count the pixels nothing covered (cracks)
    bool no_cull = false;               // draw every map face, not only those the camera may see
};

const char* mapview_usage();
// Empty (with a message on stderr) when the arguments are not understood.
std::optional<MapviewOptions> parse_mapview_options(int argc, char** argv);
