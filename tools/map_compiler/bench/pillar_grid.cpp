/*
 * Lays out a sealed hall with a square grid of pillars and writes it as map source.
 * plan_pillar_grid checks the options, finds the grid's side and the hall's extent, and draws each
 * pillar's height from the option list with a seeded generator. pillar_grid_text then writes
 * worldspawn with the floor, the ceiling, four walls and the pillars, and puts a player start and
 * a light in the free corner before the first pillar.
 */
#include "pillar_grid.h"

#include <algorithm>

#include "seeded_random.h"

namespace genmap {

namespace {
constexpr int kWall = 16;
constexpr int kMaxExtent = 60000;  // keeps every coordinate well inside the tools' world bounds
}  // namespace

bool plan_pillar_grid(const PillarGridOptions& options, PillarGrid& grid, std::string& error) {
    grid = {};
    if (options.count < 1) {
        error = "the pillar count must be at least 1";
        return false;
    }
    // A pitch above 32 leaves a gap of at least one unit between pillars.
    if (options.pitch <= kPillarWidth) {
        error = "the pitch must exceed the pillar width (" + std::to_string(kPillarWidth) + ")";
        return false;
    }
    if (options.heights.empty()) {
        error = "no pillar heights given";
        return false;
    }
    const int tallest = *std::max_element(options.heights.begin(), options.heights.end());
    const int shortest = *std::min_element(options.heights.begin(), options.heights.end());
    // A ceiling of 0 or below falls back to the tallest pillar.
    grid.ceiling = options.ceiling > 0 ? options.ceiling : tallest;
    if (shortest < 1 || tallest > grid.ceiling) {
        error = "pillar heights must lie between 1 and the ceiling (" + std::to_string(grid.ceiling) + ")";
        return false;
    }
    if (grid.ceiling > kMaxExtent) {
        error = "the ceiling is too high";
        return false;
    }
    while (grid.side * grid.side < options.count) ++grid.side;
    const int gap = options.pitch - kPillarWidth;
    // A gap before the first pillar and after the last. With the defaults, 4900 pillars give a
    // side of 70 and 70 × 96 + 64 = 6784 units. The product is taken in long long so that large
    // counts cannot overflow.
    const long long extent = static_cast<long long>(grid.side) * options.pitch + gap;
    if (extent > kMaxExtent) {
        error = "the hall would be " + std::to_string(extent) + " units wide (at most " +
                std::to_string(kMaxExtent) + "): fewer pillars or a smaller pitch";
        return false;
    }
    grid.extent = static_cast<int>(extent);
    SeededRandom random(options.seed);
    for (int i = 0; i < grid.side; ++i) {
        // The grid fills column by column, x first, and stops at count, so only the last column
        // can be partly filled. For example, 5 pillars give side 3 with columns of 3 and 2.
        for (int j = 0; j < grid.side && static_cast<int>(grid.pillars.size()) < options.count; ++j) {
            const int x = gap + i * options.pitch, y = gap + j * options.pitch;
            // One draw per pillar, in placement order.
            const int height = options.heights[static_cast<size_t>(random.below(static_cast<int>(options.heights.size())))];
            grid.pillars.push_back({x, y, 0, x + kPillarWidth, y + kPillarWidth, height});
        }
    }
    return true;
}

std::string pillar_grid_text(const PillarGrid& grid) {
    const int e = grid.extent, h = grid.ceiling;
    std::string text = "// generated pillar grid\n{\n\"classname\" \"worldspawn\"\n\"wad\" \"";
    text += kArchiveName;
    text += "\"\n";
    text += box_brush({-kWall, -kWall, -kWall, e + kWall, e + kWall, 0}, "floor");
    text += box_brush({-kWall, -kWall, h, e + kWall, e + kWall, h + kWall}, "ceiling");
    // The x-facing walls run the full depth, corners included; the y-facing walls cover only 0 to
    // e between them.
    text += box_brush({-kWall, -kWall, 0, 0, e + kWall, h}, "wall");
    text += box_brush({e, -kWall, 0, e + kWall, e + kWall, h}, "wall");
    text += box_brush({0, -kWall, 0, e, 0, h}, "wall");
    text += box_brush({0, e, 0, e, e + kWall, h}, "wall");
    for (const Box& pillar : grid.pillars) text += box_brush(pillar, "box");
    text += "}\n";
    // The corner before the first pillar is always free: the gap is at least one unit.
    const int corner = std::max(1, (grid.pillars.empty() ? 32 : grid.pillars.front().x1) / 2);
    // With the defaults the gap is 64, so the start is at (32, 32), at height min(24, 64) = 24.
    text += point_entity("info_player_start", corner, corner, std::min(24, h / 2), {{"angle", "45"}});
    // Clamped to at least 1 so that very low halls still keep the light above the floor; at height
    // 128 it hangs at 96.
    text += point_entity("light", corner, corner, std::max(1, std::min(h - 8, 96)), {{"light", "300"}});
    return text;
}

}  // namespace genmap
