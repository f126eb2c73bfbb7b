/*
 * Supports renderer tests that open a real window. has_display waits for an X server.
 * make_scratch_game_dir and ScratchGameDir build a throwaway game folder that links the engine's
 * shaders, textures and meshes and holds a start.wad with the ramp palette.
 * install_simple_asset_loaders replaces the ResourceManager's texture and mesh loaders with
 * stb_image and tinyobjloader readers, and the add_test_ functions register resources built in
 * memory; every resource these build, and its pixel or vertex block, is placed in the arena.
 * read_pixels and write_png read a framebuffer back bottom row first and save it top row first.
 */
#include "support/gl_test_window.h"

#include <epoxy/gl.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <stb_image.h>
#include <stb_image_write.h>
#include <tiny_obj_loader.h>

#include "kel/platform/arena.h"
#include "kel/resources/mesh_resource.h"
#include "kel/resources/resource_manager.h"
#include "kel/resources/texture_resource.h"
#include "support/bsp_writer.h"
#include "support/test_paths.h"

namespace kel::test {

bool has_display() {
    // An unset or empty DISPLAY means there is no X display, and the function returns false
    // without touching GLFW.
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] == '\0') return false;
    // A display server busy accepting other test processes can refuse a client for a moment:
    // wait until it answers, so the window tests never depend on that moment. GLFW then stays
    // initialised, and later initialisations (the renderer's) return at once.
    constexpr int kAttempts = 40;
    // The loop stops at the first successful glfwInit or after 40 tries spaced 250 ms apart, which
    // is about ten seconds.
    for (int attempt = 0; attempt < kAttempts && !glfwInit(); ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    return true;
}

// assets/maps is a real folder, but shaders, textures and meshes are directory symlinks into the
// source tree, so tests read the repository's files in place; create_directory_symlink throws if a
// link cannot be made.
std::filesystem::path make_scratch_game_dir(const std::string& tag) {
    const std::filesystem::path dir = make_temp_dir(tag);
    std::filesystem::create_directories(dir / "assets" / "maps");
    for (const char* kind : {"shaders", "textures", "meshes"}) {
        std::filesystem::create_directory_symlink(source_dir() / "Kelvar" / "assets" / kind, dir / "assets" / kind);
    }
    // start.wad gets one palette entry named "palette", filled from ramp_palette().
    WadWriter start;
    start.add_palette("palette", ramp_palette());
    start.write(dir / "assets" / "maps" / "start.wad");
    return dir;
}

// Members are initialised in declaration order, so m_dir holds the finished folder before
// ScopedWorkingDirectory is built from it.
ScratchGameDir::ScratchGameDir(const std::string& tag)
    : m_dir(make_scratch_game_dir(tag)), m_cwd(std::make_unique<ScopedWorkingDirectory>(m_dir)) {}

ScratchGameDir::~ScratchGameDir() {
    // m_cwd is released before remove_all, so the folder is left before it is deleted; the
    // error_code overload keeps a failed removal from throwing out of the destructor.
    m_cwd.reset();
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
}

namespace {

// Copies width*height*4 bytes of RGBA into a 4-aligned arena block; for example, 16 x 16 gives
// 1024 bytes. unpadded_width is set equal to width, so the caller's rows must have no padding, and
// `correction` becomes uv_correction_padding_x.
TextureResource* make_texture(int width, int height, const std::uint8_t* rgba, float correction) {
    auto* texture = arena_new<TextureResource>();
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * 4;
    texture->pixels = static_cast<std::uint8_t*>(arena_allocate(bytes, 4));
    std::memcpy(texture->pixels, rgba, bytes);
    texture->owns_pixels = true;
    texture->width = width;
    texture->height = height;
    texture->unpadded_width = width;
    texture->channels = 4;
    texture->uv_correction_padding_x = correction;
    return texture;
}

Resource* load_simple_texture(const std::string& path) {
    // This name is built in memory, not read from disk. Pixel i is at row i/16 and column i%16,
    // and bit 2 of each picks a 4 x 4 cell. A pixel is magenta where those bits differ: (x=4, y=0)
    // is magenta and (0, 0) is black.
    if (path == "missing_texture") {
        std::vector<std::uint8_t> rgba;
        for (int i = 0; i < 256; ++i) {
            const bool magenta = (((i / 16) >> 2) & 1) != (((i % 16) >> 2) & 1);
            rgba.insert(rgba.end(), {std::uint8_t(magenta ? 255 : 0), 0, std::uint8_t(magenta ? 255 : 0), 255});
        }
        TextureResource* texture = make_texture(16, 16, rgba.data(), 0.0f);
        // Only this texture gets unpadded_width 0 and correction 0; textures loaded from files
        // keep their width and 1.0.
        texture->unpadded_width = 0;
        return texture;
    }
    int width = 0, height = 0, channels = 0;
    // stb_image's flip flag is shared state, so it is cleared here to load rows top first whatever
    // an earlier caller set.
    stbi_set_flip_vertically_on_load(0);
    // Asking for 4 channels makes stb_image expand any file to RGBA; `channels` reports the file's
    // own count and is not used.
    stbi_uc* pixels = stbi_load(path.c_str(), &width, &height, &channels, 4);
    if (!pixels) return nullptr;
    TextureResource* texture = make_texture(width, height, pixels, 1.0f);
    // make_texture already copied the pixels into the arena, so stb_image's buffer is freed here.
    stbi_image_free(pixels);
    return texture;
}

Resource* load_simple_mesh(const std::string& path) {
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warning, error;
    // The final true asks tinyobjloader to triangulate. Materials, warnings and errors are
    // dropped, and a failed load or a file with no shape returns nullptr.
    if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warning, &error, path.c_str(), nullptr, true) ||
        shapes.empty()) {
        return nullptr;
    }
    std::vector<Vertex> vertices;
    // Only the first shape is read, and each index becomes its own vertex, so the mesh is an
    // unindexed triangle list: a quad face triangulated into 6 indices gives 6 vertices.
    for (const tinyobj::index_t& index : shapes[0].mesh.indices) {
        Vertex v;
        v.position = {attrib.vertices[3 * index.vertex_index], attrib.vertices[3 * index.vertex_index + 1],
                      attrib.vertices[3 * index.vertex_index + 2]};
        // A negative index means the OBJ gave no normal (or no UV below), and the Vertex keeps
        // what its default construction gives.
        if (index.normal_index >= 0) {
            v.normal = {attrib.normals[3 * index.normal_index], attrib.normals[3 * index.normal_index + 1],
                        attrib.normals[3 * index.normal_index + 2]};
        }
        if (index.texcoord_index >= 0) {
            v.uv = {attrib.texcoords[2 * index.texcoord_index], attrib.texcoords[2 * index.texcoord_index + 1]};
        }
        vertices.push_back(v);
    }
    auto* mesh = arena_new<MeshResource>();
    mesh->vertices = static_cast<Vertex*>(arena_allocate(vertices.size() * sizeof(Vertex), alignof(Vertex)));
    std::memcpy(mesh->vertices, vertices.data(), vertices.size() * sizeof(Vertex));
    mesh->vertex_count = vertices.size();
    return mesh;
}

}  // namespace

// Both lambdas capture nothing and ignore the manager argument; they replace whatever Texture and
// Mesh loaders were set before.
void install_simple_asset_loaders(ResourceManager& resources) {
    resources.set_loader(ResourceType::Texture,
                         [](ResourceManager&, const std::string& path) { return load_simple_texture(path); });
    resources.set_loader(ResourceType::Mesh,
                         [](ResourceManager&, const std::string& path) { return load_simple_mesh(path); });
}

ResourceHandle add_test_texture(ResourceManager& resources, const std::string& path, int width, int height,
                                const std::vector<std::uint8_t>& rgba, float uv_correction) {
    // The resource is registered directly under a handle made from the path and type, so no loader
    // is called for it.
    const ResourceHandle handle = make_resource_handle(path, ResourceType::Texture);
    resources.add_resource(handle, make_texture(width, height, rgba.data(), uv_correction), path, {});
    return handle;
}

ResourceHandle add_solid_texture(ResourceManager& resources, const std::string& path, std::uint8_t r,
                                 std::uint8_t g, std::uint8_t b) {
    // A 1 x 1 opaque texture with the default uv_correction of 1.0.
    return add_test_texture(resources, path, 1, 1, {r, g, b, 255});
}

ResourceHandle add_test_mesh(ResourceManager& resources, const std::string& path,
                             const std::vector<Vertex>& vertices) {
    // The caller's vertices are copied into arena memory, so the vector may go away once this
    // returns.
    auto* mesh = arena_new<MeshResource>();
    mesh->vertices = static_cast<Vertex*>(arena_allocate(vertices.size() * sizeof(Vertex), alignof(Vertex)));
    std::memcpy(mesh->vertices, vertices.data(), vertices.size() * sizeof(Vertex));
    mesh->vertex_count = vertices.size();
    const ResourceHandle handle = make_resource_handle(path, ResourceType::Mesh);
    resources.add_resource(handle, mesh, path, {});
    return handle;
}

std::vector<Rgba> read_pixels(unsigned int framebuffer, int width, int height) {
    // The vector is sized before reading; for example, 640 x 360 gives 230400 Rgba entries.
    std::vector<Rgba> pixels(std::size_t(width) * std::size_t(height));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    // For the default framebuffer (0), the back buffer is read, that is, the picture drawn before
    // the next swap.
    if (framebuffer == 0) glReadBuffer(GL_BACK);
    // Pack alignment 1 writes rows with no padding, which matches the flat Rgba vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// Row y of the input becomes row height-1-y of the output; with height 4, bottom row 0 becomes row
// 3. The stride is width*4 bytes, and the function returns false when stbi_write_png fails.
bool write_png(const std::filesystem::path& path, int width, int height, const std::vector<Rgba>& pixels) {
    std::vector<Rgba> flipped(pixels.size());
    for (int y = 0; y < height; ++y) {
        std::memcpy(&flipped[std::size_t(height - 1 - y) * width], &pixels[std::size_t(y) * width],
                    std::size_t(width) * sizeof(Rgba));
    }
    return stbi_write_png(path.string().c_str(), width, height, 4, flipped.data(), width * 4) != 0;
}

}  // namespace kel::test
