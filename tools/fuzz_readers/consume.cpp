/*
 * Checks that a loaded resource and every loaded child keep the sizes their users rely on, and
 * reads each byte those users would read. consume_resource_tree dispatches on the handle's
 * resource type to a per-type reader, then recurses into the children. Each reader tests counts
 * and sizes first, calling invariant_broken, which prints and aborts, before touch sums the
 * claimed bytes. That way a buffer shorter than its sizes claim shows up as an AddressSanitizer
 * fault.
 */
#include "consume.h"

#include <cstdio>
#include <cstdlib>

#include "kel/resources/animation_resource.h"
#include "kel/resources/bsp_resource.h"
#include "kel/resources/gltf_resource.h"
#include "kel/resources/mesh_resource.h"
#include "kel/resources/texture_resource.h"
#include "kel/resources/wad_resource.h"

namespace fuzz {
namespace {

// Storing the sum in a volatile keeps the reads from being optimised away.
volatile std::uint8_t g_sink;

void touch(const void* data, std::size_t bytes) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < bytes; ++i) sum = std::uint8_t(sum + p[i]);
    g_sink = sum;
}

void consume_texture(const kel::TextureResource& t) {
    if (t.width < 0 || t.height < 0 || t.channels < 0) invariant_broken("texture with a negative size");
    // The product is taken in size_t, for example 64 * 64 * 4 = 16384 bytes.
    const std::size_t bytes = std::size_t(t.width) * std::size_t(t.height) * std::size_t(t.channels);
    // A zero-sized texture may have null pixels; touch then reads nothing.
    if (bytes > 0 && !t.pixels) invariant_broken("texture claims pixels but has none");
    touch(t.pixels, bytes);
}

void consume_mesh(const kel::MeshResource& m) {
    if (m.vertex_count > 0 && !m.vertices) invariant_broken("mesh claims vertices but has none");
    touch(m.vertices, std::size_t(m.vertex_count) * sizeof(kel::Vertex));
}

void consume_bsp(const kel::BspResource& map) {
    for (const kel::LightmapRecord& r : map.m_lightmaps) {
        if (r.width < 0 || r.height < 0 ||
            r.pixels.size() != std::size_t(r.width) * std::size_t(r.height) * std::size_t(r.channels))
            invariant_broken("lightmap record whose pixels do not match its size");
    }
    // Builds the world and per-model geometry the way consumers do, so their reads of the map's
    // arrays are exercised too.
    const std::vector<kel::Vertex> world = kel::world_triangles(map);
    touch(world.data(), world.size() * sizeof(kel::Vertex));
    for (std::uint64_t m = 0; m < map.m_num_models; ++m) {
        const std::vector<kel::Polygon> polygons = kel::model_polygons(map, m);
        for (const kel::Polygon& p : polygons) touch(p.data(), p.size() * sizeof(kel::Vertex));
    }
}

void consume_wad(const kel::WadResource& wad) {
    for (const kel::WadTexture& t : wad.m_wad_textures) {
        // Archive textures are expected as 4 bytes per pixel.
        if (t.width < 0 || t.height < 0 || t.pixels.size() != std::size_t(t.width) * std::size_t(t.height) * 4)
            invariant_broken("archive texture whose pixels do not match its size");
        touch(t.pixels.data(), t.pixels.size());
    }
}

void consume_gltf(const kel::GltfResource& model) {
    if (model.bone_count < 0) invariant_broken("negative bone count");
    // Both skeleton and bind_pose are indexed up to bone_count, so each must hold at least that
    // many joints.
    for (std::int32_t j = 0; j < model.bone_count; ++j) {
        touch(model.skeleton[j].inverse_bind_matrix, 16 * sizeof(float));
        touch(&model.bind_pose[j], sizeof(kel::JointTransform));
        for (std::int32_t child : model.skeleton[j].children)
            if (child < 0 || child >= model.bone_count) invariant_broken("bone child outside the skeleton");
    }
}

void consume_animation(const kel::AnimationResource& animation) {
    for (const kel::KeyframeSampler& s : animation.samplers) {
        if (s.key_count < 0) invariant_broken("negative key count");
        touch(s.times, std::size_t(s.key_count) * sizeof(float));
    }
    // Only the sampler record each channel points at is read, not its keys.
    for (const kel::KeyframeChannel& c : animation.channels) touch(c.sampler, sizeof(kel::KeyframeSampler));
}

}  // namespace

void invariant_broken(const char* what) {
    std::fprintf(stderr, "fuzz: a loaded resource breaks what its users rely on: %s\n", what);
    std::abort();
}

void consume_resource_tree(const kel::ResourceManager& manager, kel::ResourceHandle handle) {
    using kel::ResourceType;
    switch (handle.resource_type()) {
        case ResourceType::Texture: consume_texture(*manager.get<kel::TextureResource>(handle)); break;
        case ResourceType::Mesh: consume_mesh(*manager.get<kel::MeshResource>(handle)); break;
        case ResourceType::Bsp: consume_bsp(*manager.get<kel::BspResource>(handle)); break;
        case ResourceType::Wad: consume_wad(*manager.get<kel::WadResource>(handle)); break;
        case ResourceType::Gltf: consume_gltf(*manager.get<kel::GltfResource>(handle)); break;
        case ResourceType::Animation: consume_animation(*manager.get<kel::AnimationResource>(handle)); break;
        default: break;
    }
    if (const auto* children = manager.children_of(handle)) {
        // Recursion iterates over a copy of the child list, not the manager's own vector.
        const std::vector<kel::ResourceHandle> copy = *children;
        for (kel::ResourceHandle child : copy)
            if (manager.is_loaded(child)) consume_resource_tree(manager, child);
    }
}

}  // namespace fuzz
