/*
 * Turns the mapc_genmap command line into a GenmapOptions. The output path comes first, then an
 * optional kind word ("pillars" or "maze"), then an optional bare count, then flag and value pairs
 * whose allowed set depends on the kind. Numbers must be whole decimal strings inside fixed
 * ranges. The first bad argument ends parsing with an empty result and an error naming it, and
 * anything not given keeps the defaults of GenmapOptions and its option structs.
 */
#include "genmap_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace genmap {

// main prints this text after any parse error.
const char* genmap_usage() {
    return "usage: mapc_genmap <out.map> [brush count]\n"
           "       mapc_genmap <out.map> pillars [pillar count] [--pitch N] [--heights H,H,...]\n"
           "                   [--ceiling N] [--seed N]\n"
           "       mapc_genmap <out.map> maze [--size 1k|10k|100k|300k|FACES] [--seed N]\n"
           "  The first form writes a hall of rooms holding stacks of crates (5,000 brushes by default).\n"
           "  pillars: a sealed hall with a square grid of pillars 32 units wide (4,900 by default),\n"
           "    --pitch units from centre to centre (96), heights drawn from --heights by the seed\n"
           "    (128), under a ceiling --ceiling units high (the tallest pillar's height).\n"
           "  maze: rooms and corridors with doors, lights and pickups, sized for about that many\n"
           "    compiled faces (10k).\n"
           "  The texture archive bench.wad is written beside the map.\n";
}

namespace {

// Fails without touching out when the text is null or empty, has trailing characters (e.g. "12x"),
// overflows long long (errno set), or lies outside [low, high].
bool parse_number(const char* text, long long low, long long high, long long& out) {
    if (text == nullptr || *text == '\0') return false;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < low || value > high) return false;
    out = value;
    return true;
}

// The range check happens at long long width, so the cast to int keeps the value.
bool parse_int(const char* text, int low, int high, int& out) {
    long long value = 0;
    if (!parse_number(text, low, high, value)) return false;
    out = static_cast<int>(value);
    return true;
}

// Splits on commas and checks each piece as a height from 1 to 65536. Any empty piece fails, so
// "64,,96" and "64," are both rejected, and so is an empty string.
bool parse_heights(const std::string& text, std::vector<int>& out) {
    out.clear();
    size_t start = 0;
    // Using <= means the piece after the last comma is also parsed: for "64,96" the pieces are
    // "64" and then "96" (start 3, comma 5), and then start becomes 6 and the loop ends.
    while (start <= text.size()) {
        // A missing comma (npos) becomes the end of the text, so the last piece runs to the end.
        const size_t comma = std::min(text.find(',', start), text.size());
        int height = 0;
        if (!parse_int(text.substr(start, comma - start).c_str(), 1, 65536, height)) return false;
        out.push_back(height);
        start = comma + 1;
    }
    return !out.empty();
}

}  // namespace

std::optional<GenmapOptions> parse_genmap_options(int argc, const char* const* argv, std::string& error) {
    if (argc < 2) {
        error = "no output map given";
        return std::nullopt;
    }
    GenmapOptions options;
    options.out = argv[1];
    int i = 2;
    // The kind word is only recognised directly after the output path.
    if (i < argc && std::strcmp(argv[i], "pillars") == 0) {
        options.kind = MapKind::Pillars;
        ++i;
    } else if (i < argc && std::strcmp(argv[i], "maze") == 0) {
        options.kind = MapKind::Maze;
        ++i;
    }
    // A bare count right after the kind: brushes of the hall or pillars of the grid.
    if (i < argc && argv[i][0] != '-') {
        // A maze is sized with --size, so a bare count after "maze" is an error.
        if (options.kind == MapKind::Maze) {
            error = std::string("unexpected argument \"") + argv[i] + "\"";
            return std::nullopt;
        }
        // The reference picks the field for the kind, so one parse writes either the pillar count
        // or the hall's brush count.
        int& count = options.kind == MapKind::Pillars ? options.pillars.count : options.brushes;
        if (!parse_int(argv[i], 1, 10'000'000, count)) {
            error = std::string("not a count: \"") + argv[i] + "\"";
            return std::nullopt;
        }
        ++i;
    }
    for (; i < argc; ++i) {
        const std::string flag = argv[i];
        // --seed is accepted for every kind, and the other flags only for their own kind:
        // "--pitch" after "maze" is reported as unknown.
        const bool known = flag == "--seed" ||
                           (options.kind == MapKind::Pillars && (flag == "--pitch" || flag == "--heights" || flag == "--ceiling")) ||
                           (options.kind == MapKind::Maze && flag == "--size");
        if (!known) {
            error = "unknown option " + flag;
            return std::nullopt;
        }
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (value == nullptr) {
            error = flag + " needs a value";
            return std::nullopt;
        }
        bool ok = false;
        long long seed = 0;
        if (flag == "--seed") {
            // The seed may be 0 to 2^62. It is stored in both the pillar and maze options,
            // whatever the kind.
            ok = parse_number(value, 0, (1ll << 62), seed);
            options.pillars.seed = options.maze.seed = static_cast<std::uint64_t>(seed);
        } else if (flag == "--pitch") {
            ok = parse_int(value, 1, 65536, options.pillars.pitch);
        } else if (flag == "--heights") {
            ok = parse_heights(value, options.pillars.heights);
        } else if (flag == "--ceiling") {
            ok = parse_int(value, 1, 65536, options.pillars.ceiling);
        } else {
            // Only --size can reach this branch, because the known check allows no other flag.
            ok = parse_maze_size(value, options.maze.faces);
        }
        if (!ok) {
            error = "bad value for " + flag + ": \"" + value + "\"";
            return std::nullopt;
        }
        // Skips the value just used, so the loop's own increment moves on to the next flag.
        ++i;
    }
    return options;
}

}  // namespace genmap
