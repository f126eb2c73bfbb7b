#include "crate_hall.h"

#include "map_text.h"

namespace genmap {

CrateHall crate_hall(int wanted) {
    // A square grid of rooms joined by doorways; every room has its own floor and ceiling tile,
    // and a stack of crates (eight touching boxes) standing on its floor. Rooms come first, so a
    // brush count below the grid's capacity only leaves out crates.
    constexpr int kCell = 256, kHeight = 192, kWall = 16, kDoor = 64, kPerCell = 16;
    CrateHall hall;
    int& grid = hall.side;
    grid = 1;
    while (grid * grid * kPerCell + 4 < wanted) ++grid;  // the last rooms may get fewer crates
    const int extent = grid * kCell;

    std::string& text = hall.text;
    text = "// generated benchmark map\n{\n\"classname\" \"worldspawn\"\n\"wad\" \"";
    text += kArchiveName;
    text += "\"\n\"light\" \"10\"\n";
    auto add = [&](int x1, int y1, int z1, int x2, int y2, int z2, const char* tex) {
        if (hall.brushes >= wanted) return;
        text += box_brush({x1, y1, z1, x2, y2, z2}, tex);
        ++hall.brushes;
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
            text += point_entity("light", cx * kCell + kCell / 2 + 40, cy * kCell + kCell / 2 + 40, kHeight - 32,
                                 {{"light", "350"}});
        }
    }
    return hall;
}

}  // namespace genmap
