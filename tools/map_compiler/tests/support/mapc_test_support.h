#pragma once
// Helpers for the map tool tests: a generated texture archive, fixture compilation and
// geometry read back from compiled maps.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "map_formats.h"
#include "geometry.h"

namespace mapc::test {

struct TextureSpec {
    std::string name;
    int width, height;
};

// Writes a WAD2 archive with mip textures of the given sizes (patterned pixels).
void write_wad(const std::filesystem::path& path, const std::vector<TextureSpec>& textures);

// The textures the fixture maps use, with their sizes.
const std::vector<TextureSpec>& fixture_textures();

// Copies a fixture map into a fresh folder with "fixture.wad" beside it; returns the map's path.
std::filesystem::path stage_fixture(const std::string& name);

// Runs a command line (arguments passed without a shell); returns the exit status, output in `output`.
int run_tool(const std::vector<std::string>& args, std::string& output);

// Compiles a fixture with the qbsp binary and reads the result. Fails the test on error.
BspData compile_fixture(const std::string& name, std::filesystem::path* bsp_path = nullptr);

// A face's polygon from its surface edges, in file order.
Winding face_polygon(const BspData& bsp, size_t face);
// A face's outward normal (its plane, flipped when side is set).
Vec3 face_normal(const BspData& bsp, size_t face);
std::string face_texture(const BspData& bsp, size_t face);

}  // namespace mapc::test
