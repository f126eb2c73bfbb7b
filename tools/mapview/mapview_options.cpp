/*
 * Turns mapview's command line into a MapviewOptions value, or prints the offending argument with
 * the usage text and returns nothing. parse_mapview_options starts from the struct's defaults,
 * with game_dir set to VORN_GAME_DIR. It walks argv once, and each flag consumes the values that
 * follow it. Non-flag words fill map_path and then output_path, in that order. The helpers accept
 * a number only when the whole text parses.
 */
#include "mapview_options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

const char* mapview_usage() {
    return "usage: mapview <map.bsp> <out.png> [--size WxH] [--frames N] [--pos X Y Z]\n"
           "               [--yaw DEG] [--pitch DEG] [--game-dir DIR] [--bench]\n"
           "               [--fog DISTANCE] [--skip-map-pass] [--count-background] [--no-cull]\n"
           "  Places the camera at info_player_start (eye height 24, facing its angle)\n"
           "  unless --pos / --yaw are given; yaw 0 looks along +X, 90 along +Y.\n"
           "  --game-dir is the folder holding assets/ (default: the repository's Vorn/).\n"
           "  --bench prints frames per second, CPU milliseconds and map faces drawn per frame.\n"
           "  --fog sets the fog distance (the game starts at 500); nothing wholly beyond it is\n"
           "    drawn, and pixels no face covers show the fog colour.\n"
           "  --skip-map-pass draws no map polygons (the rest of the frame as usual).\n"
           "  --count-background clears the scene to cyan and prints how many of its pixels\n"
           "    no polygon covered (cracks between faces, or views out of the map); it draws\n"
           "    everything up to the far plane, fog or not.\n"
           "  --no-cull draws every map face in the order the culled view would, for comparison.\n";
}

namespace {

bool parse_float(const char* text, float& out) {
    char* end = nullptr;
    out = std::strtof(text, &end);
    // end == text means no number was read at all. A nonzero *end means text trails it, so "2.5x"
    // fails.
    return end != text && *end == '\0';
}

bool parse_int(const char* text, int& out) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // The whole text must be digits, and the value must lie in 1..100000. For example, "0",
    // "100001" and "12a" all fail.
    if (end == text || *end != '\0' || value < 1 || value > 100000) return false;
    out = int(value);
    return true;
}

}  // namespace

std::optional<MapviewOptions> parse_mapview_options(int argc, char** argv) {
    MapviewOptions options;
    options.game_dir = VORN_GAME_DIR;
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // need(count) is true when at least count more arguments follow i. A flag that lacks them
        // matches no branch and ends in the final else as a bad argument.
        auto need = [&](int count) { return i + count < argc; };
        bool ok = true;
        if (std::strcmp(arg, "--size") == 0 && need(1)) {
            // "800x600" fills both fields, so sscanf returns 2. "800" fills one and is rejected.
            // Each side must lie in 1..16384.
            ok = std::sscanf(argv[++i], "%dx%d", &options.width, &options.height) == 2 && options.width > 0 &&
                 options.height > 0 && options.width <= 16384 && options.height <= 16384;
        } else if (std::strcmp(arg, "--frames") == 0 && need(1)) {
            ok = parse_int(argv[++i], options.frames);
        } else if (std::strcmp(arg, "--pos") == 0 && need(3)) {
            glm::vec3 p;
            ok = parse_float(argv[i + 1], p.x) && parse_float(argv[i + 2], p.y) && parse_float(argv[i + 3], p.z);
            options.position = p;
            // Skips the three coordinates just read, so the loop's ++i lands on the next flag.
            i += 3;
        } else if (std::strcmp(arg, "--yaw") == 0 && need(1)) {
            float yaw = 0.0f;
            ok = parse_float(argv[++i], yaw);
            options.yaw_degrees = yaw;
        } else if (std::strcmp(arg, "--pitch") == 0 && need(1)) {
            ok = parse_float(argv[++i], options.pitch_degrees);
        } else if (std::strcmp(arg, "--game-dir") == 0 && need(1)) {
            options.game_dir = argv[++i];
        } else if (std::strcmp(arg, "--bench") == 0) {
            options.bench = true;
        } else if (std::strcmp(arg, "--fog") == 0 && need(1)) {
            float distance = 0.0f;
            // Zero or a negative fog distance is refused.
            ok = parse_float(argv[++i], distance) && distance > 0.0f;
            options.fog_distance = distance;
        } else if (std::strcmp(arg, "--skip-map-pass") == 0) {
            options.skip_map_pass = true;
        } else if (std::strcmp(arg, "--count-background") == 0) {
            options.count_background = true;
        } else if (std::strcmp(arg, "--no-cull") == 0) {
            options.no_cull = true;
        } else if (arg[0] != '-' && positional < 2) {
            (positional++ == 0 ? options.map_path : options.output_path) = arg;
        } else {
            // Reached by an unknown flag, a flag missing its values, or a third positional word.
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "mapview: bad argument '%s'\n%s", arg, mapview_usage());
            return std::nullopt;
        }
    }
    // With too few paths, only the usage text is printed, with no bad-argument line.
    if (positional != 2) {
        std::fprintf(stderr, "%s", mapview_usage());
        return std::nullopt;
    }
    return options;
}
