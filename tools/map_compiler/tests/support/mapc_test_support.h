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

// Writes map text beside "fixture.wad" (the fixture textures and `extra_textures`), runs qbsp
// and light on it and reads the result. Fails the test on error.
BspData compile_and_light_text(const std::string& name, const std::string& map_text,
                               const std::vector<TextureSpec>& extra_textures = {});

// The lightmap sample nearest to a point on a world face facing along `normal`, from the
// face's block in style slot `slot`: -1 when the face has no lightmap or no such slot.
int light_at(const BspData& bsp, Vec3 p, Vec3 normal, int slot = 0);
// The styles of the world face holding the point (255 = unused slot).
std::vector<int> styles_at(const BspData& bsp, Vec3 p, Vec3 normal);

// The contents of the leaf of model 0 holding a point.
std::int32_t contents_at(const BspData& bsp, Vec3 p);
// Contents at a point in clip hull `hull` (1 or 2) of model 0, as other tools trace it.
std::int32_t hull_contents(const BspData& bsp, int hull, Vec3 p);
// Writes "assets/maps/start.wad" under game_dir holding a grey palette: the engine reads its
// palette from there, relative to the working directory, when it loads a compiled map.
void write_engine_palette(const std::filesystem::path& game_dir);

// A face's polygon from its surface edges, in file order.
Winding face_polygon(const BspData& bsp, size_t face);
// A face's outward normal (its plane, flipped when side is set).
Vec3 face_normal(const BspData& bsp, size_t face);
std::string face_texture(const BspData& bsp, size_t face);

// An axis-aligned box brush in map-source text, every side with the texture.
std::string box_brush(double x0, double y0, double z0, double x1, double y1, double z1, const char* texture = "wall");

}  // namespace mapc::test
