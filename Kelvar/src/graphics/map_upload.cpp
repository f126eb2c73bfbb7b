// GPU copy of a compiled map: surface textures, every face polygon in one
// buffer grouped by surface texture, the lightmaps packed into one atlas, and
// the brush-model meshes drawn by the mesh pass.
#include <algorithm>
#include <set>
#include <map>
#include <tuple>
#include <utility>

#include "graphics/gl_includes.h"
#include "kel/core/log.h"
#include "kel/graphics/lightmap_atlas.h"
#include "kel/graphics/renderer.h"
#include "kel/resources/bsp_resource.h"
#include "kel/resources/resource_manager.h"

namespace kel {

namespace {

// Vertex of the map buffer: the map vertex's position, normal and texture
// coordinate, and its face's lightmap transform, atlas rectangle and the light
// style of each lightmap channel.
struct MapVertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 uv;
    glm::vec4 lightmap_transform;
    std::uint16_t lightmap_rect[4];
    std::uint8_t light_styles[4];
};
static_assert(sizeof(MapVertex) == 60);

// A face of a lit map that has no lightmap got no light at all (lighting tools leave
// such faces out): it reads this one black texel. Faces flagged special by the tools
// stay full bright.
constexpr glm::vec4 kDarkTransform{1.0f, 1.0f, 0.0f, 0.0f};
constexpr std::uint8_t kNormalStyleOnly[4] = {0, 255, 255, 255};

bool face_is_dark(const BspResource& map, std::int32_t face) {
    const bsp::Face& f = map.m_faces[face];
    return map.m_num_light_maps > 0 && f.light_offset == -1 &&
           (map.m_texture_info[f.texinfo].flags & 1u) == 0;  // not sky or liquid
}

const LightmapRecord* find_lightmap_record(const BspResource& map, std::int32_t face) {
    const auto it = std::lower_bound(map.m_lightmaps.begin(), map.m_lightmaps.end(), face,
                                     [](const LightmapRecord& r, std::int32_t f) { return r.face_index < f; });
    return it != map.m_lightmaps.end() && it->face_index == face ? &*it : nullptr;
}

// The map buffer of `count` vertices, filled in place by `fill` (through a mapping of the
// buffer where the driver gives one, so that the vertices are written once).
template <class Fill>
GpuMesh upload_map_vertices(std::size_t count, Fill fill) {
    GpuMesh gpu;
    const GLsizeiptr bytes = GLsizeiptr(count * sizeof(MapVertex));
    glCreateBuffers(1, &gpu.buffer);
    glNamedBufferData(gpu.buffer, bytes, nullptr, GL_STATIC_DRAW);
    if (count > 0) {
        void* mapped = glMapNamedBufferRange(gpu.buffer, 0, bytes, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
        if (mapped) {
            fill(static_cast<MapVertex*>(mapped));
            if (!glUnmapNamedBuffer(gpu.buffer)) mapped = nullptr;  // contents lost: write them again
        }
        if (!mapped) {
            std::vector<MapVertex> vertices(count);
            fill(vertices.data());
            glNamedBufferSubData(gpu.buffer, 0, bytes, vertices.data());
        }
    }
    glCreateVertexArrays(1, &gpu.vertex_array);
    const GLuint vao = gpu.vertex_array;
    glVertexArrayVertexBuffer(vao, 0, gpu.buffer, 0, sizeof(MapVertex));
    const struct {
        GLuint location;
        GLint components;
        GLuint offset;
    } floats[] = {{0, 3, offsetof(MapVertex, position)},
                  {1, 3, offsetof(MapVertex, normal)},
                  {2, 2, offsetof(MapVertex, uv)},
                  {3, 4, offsetof(MapVertex, lightmap_transform)}};
    for (const auto& a : floats) {
        glEnableVertexArrayAttrib(vao, a.location);
        glVertexArrayAttribFormat(vao, a.location, a.components, GL_FLOAT, GL_FALSE, a.offset);
        glVertexArrayAttribBinding(vao, a.location, 0);
    }
    glEnableVertexArrayAttrib(vao, 4);
    glVertexArrayAttribIFormat(vao, 4, 4, GL_UNSIGNED_SHORT, offsetof(MapVertex, lightmap_rect));
    glVertexArrayAttribBinding(vao, 4, 0);
    glEnableVertexArrayAttrib(vao, 5);
    glVertexArrayAttribIFormat(vao, 5, 4, GL_UNSIGNED_BYTE, offsetof(MapVertex, light_styles));
    glVertexArrayAttribBinding(vao, 5, 0);
    return gpu;
}

// Copies every placed lightmap, framed by its border, into one RGBA picture and uploads it.
GLuint upload_lightmap_atlas(const BspResource& map, const LightmapAtlasLayout& layout) {
    if (layout.size.x <= 0 || layout.size.y <= 0) return 0;
    std::vector<std::uint8_t> pixels(std::size_t(layout.size.x) * std::size_t(layout.size.y) * 4, 0);
    std::vector<std::uint8_t> rgba;
    for (std::size_t n = 0; n < map.m_lightmaps.size(); ++n) {
        if (!layout.placed[n]) continue;
        const LightmapRecord& record = map.m_lightmaps[n];
        const std::size_t channels = std::size_t(std::max(record.channels, 1));
        const std::uint8_t* image = record.pixels.data();
        if (channels != 4) {
            const std::size_t texels = std::size_t(record.width) * std::size_t(record.height);
            rgba.resize(texels * 4);
            for (std::size_t t = 0; t < texels; ++t) {
                const std::uint8_t* in = image + t * channels;
                rgba[t * 4 + 0] = in[0];
                rgba[t * 4 + 1] = in[channels > 1 ? 1 : 0];
                rgba[t * 4 + 2] = in[channels > 2 ? 2 : 0];
                rgba[t * 4 + 3] = 255;
            }
            image = rgba.data();
        }
        write_lightmap_with_border(pixels, layout.size.x, image, {record.width, record.height}, layout.origins[n]);
    }
    GLuint atlas = 0;
    glCreateTextures(GL_TEXTURE_2D, 1, &atlas);
    glTextureStorage2D(atlas, 1, GL_RGBA8, layout.size.x, layout.size.y);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTextureSubImage2D(atlas, 0, 0, 0, layout.size.x, layout.size.y, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glTextureParameteri(atlas, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTextureParameteri(atlas, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return atlas;
}

bool record_is_usable(const LightmapRecord& record) {
    return record.width > 0 && record.height > 0 && record.channels > 0 &&
           record.pixels.size() >= std::size_t(record.width) * std::size_t(record.height) * std::size_t(record.channels);
}

}  // namespace

void Renderer::load_bsp(ResourceHandle handle) {
    if (m_map.is_valid()) clear_map_data();
    m_map = handle;
    const BspResource& map = *m_resources->get<BspResource>(handle);

    // Every surface texture the archives supplied. A slot whose texture is missing
    // stays empty and its faces get the checkerboard; it does not end the list.
    // A texture shared by two slots is uploaded once so no GL name is deleted
    // twice later.
    std::set<std::uint32_t> uploaded;
    const std::uint64_t slots = map.m_texture_handles.size();
    for (std::uint64_t slot = 0; slot < slots; ++slot) {
        const ResourceHandle texture = map.m_texture_handles[slot];
        if (texture.id == 0 || !uploaded.insert(texture.id).second) continue;
        m_map_textures.push_back(upload_texture(texture));
        m_map_texture_ids.push_back(texture.id);
    }

    upload_map_geometry(map);
    prepare_map_culling(map);

    for (std::uint64_t model = 1; model < map.m_num_models; ++model) {
        if (map.m_model_meshes[model].is_valid()) upload_mesh(map.m_model_meshes[model]);
    }
    log_format(LOG_INFO, "Uploaded map: %zu polygons, %zu textures, %zu lightmaps", m_map_polygon_textures.size(),
               m_map_textures.size(), map.m_lightmaps.size());
}

void Renderer::upload_map_geometry(const BspResource& map) {
    // Lightmaps: one atlas, each face's image at its own rectangle.
    std::vector<glm::ivec2> sizes;
    sizes.reserve(map.m_lightmaps.size());
    for (const LightmapRecord& record : map.m_lightmaps) {
        sizes.push_back(record_is_usable(record) ? glm::ivec2(record.width, record.height) : glm::ivec2(0));
    }
    sizes.push_back(glm::ivec2(1));  // the dark texel, last
    GLint max_texture_size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture_size);
    // Rectangles travel as 16-bit integers in the vertex buffer.
    const LightmapAtlasLayout layout = pack_lightmap_atlas(sizes, std::clamp<GLint>(max_texture_size, 1, 65535));
    for (std::size_t n = 0; n < map.m_lightmaps.size(); ++n) {
        if (!layout.placed[n] && sizes[n] != glm::ivec2(0)) {
            log_format(LOG_WARNING, "Lightmap of face %d does not fit the lightmap atlas; the face is drawn unlit",
                       map.m_lightmaps[n].face_index);
        }
    }
    m_map_lightmap_atlas = upload_lightmap_atlas(map, layout);
    m_map_lightmap_atlas_size = layout.size;

    // One group of vertices per surface texture, kind of surface and number of
    // light styles (one, or more), in the order they first appear; within a group,
    // faces in file order. A first walk places every face in its group, the second
    // writes the vertices straight to their places in the buffer.
    const GLuint missing = texture_name(m_missing_texture.id);
    std::vector<MapDraw> group_draws;
    std::vector<std::int32_t> group_sizes;
    std::map<std::tuple<GLuint, bool, MapSurface>, std::size_t> group_of_key;
    m_map_face_ranges.assign(map.m_num_faces, MapFaceRange{});
    // The kind of surface of each texture slot, from its name.
    std::vector<MapSurface> slot_surfaces(map.m_num_textures);
    for (std::uint32_t slot = 0; slot < slot_surfaces.size(); ++slot) {
        slot_surfaces[slot] = map_surface_of(map.texture_name(slot));
    }

    // What a face's vertices carry besides their own position, normal and uv.
    struct FaceLight {
        std::int32_t face;
        glm::vec4 transform;
        std::uint16_t rect[4];
        const std::uint8_t* styles;
    };
    std::vector<FaceLight> placed_faces;
    Polygon polygon;
    std::vector<Vertex> triangles;
    const auto face_triangles = [&](std::int32_t face) {
        face_polygon(map, face, polygon);
        triangles.clear();
        if (polygon.size() >= 3) triangulate_polygon(polygon, triangles);
    };

    if (map.m_num_models > 0) {
        const bsp::Model& world = map.m_models[0];
        placed_faces.reserve(std::size_t(std::max(world.face_count, 0)));
        for (std::int32_t i = 0; i < world.face_count; ++i) {
            const std::int32_t face = world.first_face + i;
            if (map.m_faces[face].edge_count < 2) continue;
            face_triangles(face);
            if (triangles.empty()) continue;

            const std::uint32_t slot = std::uint32_t(std::max(triangles.front().texture_index, 0));
            const std::uint32_t texture_id = slot < map.m_texture_handles.size() ? map.m_texture_handles[slot].id : 0;
            const GLuint texture = texture_id != 0 ? texture_name(texture_id) : missing;
            const MapSurface surface = slot < slot_surfaces.size() ? slot_surfaces[slot] : MapSurface::Lit;

            glm::vec4 transform(0.0f);
            glm::ivec4 rect(0);
            // Full-bright faces read nothing from the atlas, but their lookup still
            // lands inside it: on the dark texel's border.
            glm::ivec4 vertex_rect(layout.origins.back(), 0, 0);
            const std::uint8_t* styles = kNormalStyleOnly;
            // Sky and liquids are drawn unlit by programs of their own, whatever light the map stores.
            const bool lit = surface == MapSurface::Lit;
            if (const LightmapRecord* record = lit ? find_lightmap_record(map, face) : nullptr) {
                const std::size_t n = std::size_t(record - map.m_lightmaps.data());
                if (layout.placed[n]) {
                    transform = record->uv_to_lightmap;
                    rect = {layout.origins[n], record->width, record->height};
                    styles = record->styles;
                }
            } else if (lit && face_is_dark(map, face) && layout.placed.back()) {
                transform = kDarkTransform;
                rect = {layout.origins.back(), 1, 1};
            }
            if (rect.z > 0) vertex_rect = rect;

            const bool one_style = styles[1] == 255 && styles[2] == 255 && styles[3] == 255;
            auto [it, added] = group_of_key.try_emplace({texture, one_style, surface}, group_draws.size());
            if (added) {
                group_draws.push_back({texture, 0, 0, one_style, surface});
                group_sizes.push_back(0);
            }
            std::int32_t& group_size = group_sizes[it->second];
            m_map_face_ranges[std::size_t(face)] = {std::int32_t(it->second), group_size,
                                                    std::int32_t(triangles.size())};
            group_size += std::int32_t(triangles.size());
            placed_faces.push_back({face, transform,
                                    {std::uint16_t(vertex_rect.x), std::uint16_t(vertex_rect.y),
                                     std::uint16_t(vertex_rect.z), std::uint16_t(vertex_rect.w)},
                                    styles});
            m_map_polygon_textures.push_back(texture);
            m_map_polygon_lightmap_rects.push_back(rect);
            m_map_polygon_vertex_counts.push_back(triangles.size());
        }
    }

    // Lit faces draw first, then liquids, the sky last: most of the sky's faces
    // lie behind walls drawn before it, whose depth hides them for nothing.
    std::vector<std::size_t> order(group_draws.size());
    for (std::size_t g = 0; g < order.size(); ++g) order[g] = g;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return group_draws[a].surface < group_draws[b].surface; });
    std::vector<std::int32_t> draw_of_group(group_draws.size());
    std::size_t vertex_count = 0;
    for (const std::size_t g : order) {
        draw_of_group[g] = std::int32_t(m_map_draws.size());
        MapDraw draw = group_draws[g];
        draw.first_vertex = std::int32_t(vertex_count);
        draw.vertex_count = group_sizes[g];
        m_map_draws.push_back(draw);
        vertex_count += std::size_t(group_sizes[g]);
    }
    // Face ranges so far count from the start of their group's run.
    for (MapFaceRange& range : m_map_face_ranges) {
        if (range.draw < 0) continue;
        range.draw = draw_of_group[std::size_t(range.draw)];
        range.first_vertex += m_map_draws[std::size_t(range.draw)].first_vertex;
    }
    m_map_vertex_count = vertex_count;
    m_map_geometry = upload_map_vertices(vertex_count, [&](MapVertex* out) {
        for (const FaceLight& f : placed_faces) {
            face_triangles(f.face);
            MapVertex* at = out + m_map_face_ranges[std::size_t(f.face)].first_vertex;
            for (const Vertex& v : triangles) {
                *at++ = {v.position, v.normal, v.uv, f.transform, {f.rect[0], f.rect[1], f.rect[2], f.rect[3]},
                         {f.styles[0], f.styles[1], f.styles[2], f.styles[3]}};
            }
        }
    });
}

}  // namespace kel
