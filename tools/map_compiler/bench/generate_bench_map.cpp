// Writes a large test map for timing the map tools: a closed hall holding a grid of boxes on
// several levels, lit by a grid of lights, with a texture archive beside it.
//   mapc_genmap <out.map> [brush count]
//   mapc_genmap <out.map> pillars [pillar count]
// The second form writes a hall with one floor and one ceiling brush and a square grid of
// pillars between them (4,900 by default: 70 x 70), the case that stresses the leaf count.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string box(int x1, int y1, int z1, int x2, int y2, int z2, const char* tex) {
    char buf[1024];
    std::snprintf(buf, sizeof buf,
                  "{\n( %d 0 0 ) ( %d 1 0 ) ( %d 0 1 ) %s 0 0 0 1 1\n( %d 0 0 ) ( %d 0 1 ) ( %d 1 0 ) %s 0 0 0 1 1\n"
                  "( 0 %d 0 ) ( 0 %d 1 ) ( 1 %d 0 ) %s 0 0 0 1 1\n( 0 %d 0 ) ( 1 %d 0 ) ( 0 %d 1 ) %s 0 0 0 1 1\n"
                  "( 0 0 %d ) ( 1 0 %d ) ( 0 1 %d ) %s 0 0 0 1 1\n( 0 0 %d ) ( 0 1 %d ) ( 1 0 %d ) %s 0 0 0 1 1\n}\n",
                  x1, x1, x1, tex, x2, x2, x2, tex, y1, y1, y1, tex, y2, y2, y2, tex, z1, z1, z1, tex, z2, z2, z2, tex);
    return buf;
}

void write_wad(const std::string& path, const std::vector<const char*>& names) {
    std::vector<std::uint8_t> data(12, 0);
    std::vector<std::uint32_t> offsets;
    const std::uint32_t w = 64, h = 64;
    for (const char* name : names) {
        offsets.push_back(static_cast<std::uint32_t>(data.size()));
        std::uint8_t header[40] = {};
        std::strncpy(reinterpret_cast<char*>(header), name, 15);
        std::memcpy(header + 16, &w, 4);
        std::memcpy(header + 20, &h, 4);
        std::uint32_t next = 40;
        for (int level = 0; level < 4; ++level) {
            std::memcpy(header + 24 + 4 * level, &next, 4);
            next += (w >> level) * (h >> level);
        }
        data.insert(data.end(), header, header + 40);
        data.resize(data.size() + next - 40, static_cast<std::uint8_t>(offsets.size() * 40));
    }
    const std::uint32_t dir = static_cast<std::uint32_t>(data.size());
    for (size_t i = 0; i < names.size(); ++i) {
        std::uint8_t e[32] = {};
        const std::uint32_t size = 40 + w * h * 85 / 64;
        std::memcpy(e, &offsets[i], 4);
        std::memcpy(e + 4, &size, 4);
        std::memcpy(e + 8, &size, 4);
        e[12] = 0x44;
        std::strncpy(reinterpret_cast<char*>(e + 16), names[i], 15);
        data.insert(data.end(), e, e + 32);
    }
    std::memcpy(data.data(), "WAD2", 4);
    const std::uint32_t count = static_cast<std::uint32_t>(names.size());
    std::memcpy(data.data() + 4, &count, 4);
    std::memcpy(data.data() + 8, &dir, 4);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                                 static_cast<std::streamsize>(data.size()));
}

std::string wad_folder(const std::string& out) {
    const size_t slash = out.rfind('/');
    return slash == std::string::npos ? std::string(".") : out.substr(0, slash);
}

int write_pillar_grid(const std::string& out, int wanted) {
    constexpr int kPillar = 32, kGap = 64, kHeight = 128, kWall = 16;
    int grid = 1;
    while (grid * grid < wanted) ++grid;
    const int extent = grid * (kPillar + kGap) + kGap;
    std::string text = "// generated pillar grid\n{\n\"classname\" \"worldspawn\"\n\"wad\" \"bench.wad\"\n";
    text += box(-kWall, -kWall, -kWall, extent + kWall, extent + kWall, 0, "floor");
    text += box(-kWall, -kWall, kHeight, extent + kWall, extent + kWall, kHeight + kWall, "ceiling");
    text += box(-kWall, -kWall, 0, 0, extent + kWall, kHeight, "wall");
    text += box(extent, -kWall, 0, extent + kWall, extent + kWall, kHeight, "wall");
    text += box(0, -kWall, 0, extent, 0, kHeight, "wall");
    text += box(0, extent, 0, extent, extent + kWall, kHeight, "wall");
    int made = 0;
    for (int i = 0; i < grid && made < wanted; ++i) {
        for (int j = 0; j < grid && made < wanted; ++j, ++made) {
            const int x = kGap + i * (kPillar + kGap), y = kGap + j * (kPillar + kGap);
            text += box(x, y, 0, x + kPillar, y + kPillar, kHeight, "box");
        }
    }
    text += "}\n{\n\"classname\" \"info_player_start\"\n\"origin\" \"32 32 24\"\n}\n";
    text += "{\n\"classname\" \"light\"\n\"origin\" \"32 32 96\"\n\"light\" \"300\"\n}\n";
    std::ofstream(out, std::ios::binary) << text;
    write_wad(wad_folder(out) + "/bench.wad", {"floor", "ceiling", "wall", "box"});
    std::printf("%s: %d pillars (%d x %d grid)\n", out.c_str(), made, grid, grid);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: mapc_genmap <out.map> [brush count]\n");
        return 2;
    }
    const std::string out = argv[1];
    if (argc > 2 && std::strcmp(argv[2], "pillars") == 0) return write_pillar_grid(out, argc > 3 ? std::atoi(argv[3]) : 4900);
    const int wanted = argc > 2 ? std::atoi(argv[2]) : 5000;
    // A square grid of rooms joined by doorways; every room has its own floor and ceiling tile,
    // and a stack of crates (eight touching boxes) standing on its floor. Rooms come first, so a
    // brush count below the grid's capacity only leaves out crates.
    constexpr int kCell = 256, kHeight = 192, kWall = 16, kDoor = 64, kPerCell = 16;
    int grid = 1;
    while (grid * grid * kPerCell + 4 < wanted) ++grid;  // the last rooms may get fewer crates
    const int extent = grid * kCell;

    std::string text = "// generated benchmark map\n{\n\"classname\" \"worldspawn\"\n\"wad\" \"bench.wad\"\n\"light\" \"10\"\n";
    int made = 0;
    auto add = [&](int x1, int y1, int z1, int x2, int y2, int z2, const char* tex) {
        if (made >= wanted) return;
        text += box(x1, y1, z1, x2, y2, z2, tex);
        ++made;
    };
    // Outer walls.
    add(-kWall, -kWall, 0, 0, extent, kHeight, "wall");
    add(extent - kWall, -kWall, 0, extent, extent, kHeight, "wall");
    add(0, -kWall, 0, extent - kWall, 0, kHeight, "wall");
    add(-kWall, extent - kWall, 0, extent - kWall, extent, kHeight, "wall");
    for (int cx = 0; cx < grid; ++cx) {
        for (int cy = 0; cy < grid; ++cy) {
            const int x = cx * kCell, y = cy * kCell;
            add(x, y, -kWall, x + kCell, y + kCell, 0, "floor");
            add(x, y, kHeight, x + kCell, y + kCell, kHeight + kWall, "ceiling");
            const int mid = kCell / 2;
            if (cx + 1 < grid) {  // east wall with a doorway: two sides and a lintel
                const int wx = x + kCell - kWall;
                add(wx, y, 0, x + kCell, y + mid - kDoor / 2, kHeight, "wall");
                add(wx, y + mid + kDoor / 2, 0, x + kCell, y + kCell, kHeight, "wall");
                add(wx, y + mid - kDoor / 2, 128, x + kCell, y + mid + kDoor / 2, kHeight, "wall");
            }
            if (cy + 1 < grid) {  // north wall
                const int wy = y + kCell - kWall;
                add(x, wy, 0, x + mid - kDoor / 2, y + kCell, kHeight, "wall");
                add(x + mid + kDoor / 2, wy, 0, x + kCell - kWall, y + kCell, kHeight, "wall");
                add(x + mid - kDoor / 2, wy, 128, x + mid + kDoor / 2, y + kCell, kHeight, "wall");
            }
        }
    }
    for (int cx = 0; cx < grid; ++cx) {
        for (int cy = 0; cy < grid; ++cy) {
            const int x = cx * kCell, y = cy * kCell;
            const int bx = x + 48 + (cx * 7 + cy * 3) % 5 * 8, by = y + 48 + (cx * 3 + cy * 5) % 5 * 8;
            for (int i = 0; i < 8; ++i) {
                const int ox = (i & 1) * 32, oy = (i >> 1 & 1) * 32, oz = (i >> 2 & 1) * 32;
                add(bx + ox, by + oy, oz, bx + ox + 32, by + oy + 32, oz + 32, "box");
            }
        }
    }
    text += "}\n";
    for (int cx = 0; cx < grid; cx += 2) {
        for (int cy = 0; cy < grid; cy += 2) {
            char buf[160];
            std::snprintf(buf, sizeof buf, "{\n\"classname\" \"light\"\n\"origin\" \"%d %d %d\"\n\"light\" \"350\"\n}\n",
                          cx * kCell + kCell / 2 + 40, cy * kCell + kCell / 2 + 40, kHeight - 32);
            text += buf;
        }
    }
    std::ofstream(out, std::ios::binary) << text;
    const size_t slash = out.rfind('/');
    write_wad((slash == std::string::npos ? std::string(".") : out.substr(0, slash)) + "/bench.wad",
              {"floor", "ceiling", "wall", "box"});
    std::printf("%s: %d brushes, %d x %d rooms\n", out.c_str(), made, grid, grid);
    return 0;
}
