#pragma once
// Helpers for tests that open a real window (under Xvfb in CI): fixed assets
// served without the engine's image and mesh loaders, synthetic resources,
// and pixel read-backs.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kel/resources/resource.h"
#include "kel/resources/vertex.h"

namespace kel {
class ResourceManager;
}

namespace kel::test {

// True when an X display is named to open windows on; waits (up to ten seconds) until its
// server accepts a client, so a busy display fails no test. Window tests skip without one.
bool has_display();

// A scratch game folder: the engine's own shaders, textures and meshes (Kelvar/assets/)
// linked under assets/, and assets/maps/start.wad with the ramp palette of bsp_writer.h.
std::filesystem::path make_scratch_game_dir(const std::string& tag);

class ScopedWorkingDirectory;

// A scratch game folder, made the working directory while this lives; left and
// removed with it.
class ScratchGameDir {
public:
    explicit ScratchGameDir(const std::string& tag);
    ~ScratchGameDir();
    ScratchGameDir(const ScratchGameDir&) = delete;
    ScratchGameDir& operator=(const ScratchGameDir&) = delete;
    const std::filesystem::path& path() const { return m_dir; }

private:
    std::filesystem::path m_dir;
    std::unique_ptr<ScopedWorkingDirectory> m_cwd;
};

// Texture loads decode files with stb_image ("missing_texture": the 16 x 16
// magenta/black checker) and mesh loads read the first OBJ shape, so renderer
// tests do not depend on the engine's own image and mesh loaders.
void install_simple_asset_loaders(ResourceManager& resources);

// Registers a texture / mesh built in memory under a made-up path.
ResourceHandle add_test_texture(ResourceManager& resources, const std::string& path, int width, int height,
                                const std::vector<std::uint8_t>& rgba, float uv_correction = 1.0f);
ResourceHandle add_solid_texture(ResourceManager& resources, const std::string& path, std::uint8_t r,
                                 std::uint8_t g, std::uint8_t b);
ResourceHandle add_test_mesh(ResourceManager& resources, const std::string& path,
                             const std::vector<Vertex>& vertices);

struct Rgba {
    std::uint8_t r, g, b, a;
};

// RGBA8 pixels of the bound read framebuffer, bottom row first.
std::vector<Rgba> read_pixels(unsigned int framebuffer, int width, int height);
// Writes bottom-row-first pixels as a PNG (top row first), for looking at.
bool write_png(const std::filesystem::path& path, int width, int height, const std::vector<Rgba>& pixels);

}  // namespace kel::test
