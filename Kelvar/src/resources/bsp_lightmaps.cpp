// Per-face lightmap images: one texel per sample of the lighting tool's grid, so
// the light lands where the tool computed it. The rule and the shader lookup are
// written down in LIGHTMAPS.md beside this file.
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <limits>

#include "kel/core/log.h"
#include "kel/core/profile.h"
#include "kel/resources/bsp_resource.h"

namespace kel {
namespace {

constexpr std::uint8_t kUnusedStyle = 255;
// Far above what any tool writes (classic tools stop at 18 samples); keeps the
// integer arithmetic below safe for any float in the file.
constexpr double kMaxSamplesPerAxis = 4096.0;

// Texture coordinate as the lighting tools compute it: in double, rounded to float.
float texture_coordinate(const bsp::Vertex& p, const float axis[3], float offset) {
    const double value = double(p.x) * axis[0] + double(p.y) * axis[1] + double(p.z) * axis[2] +
                         double(offset);
    return static_cast<float>(value);
}

struct FaceBounds {
    float box_min[3] = {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                        std::numeric_limits<float>::infinity()};
    float box_max[3] = {-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity()};
    float st_min[2] = {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
    float st_max[2] = {-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
};

FaceBounds face_bounds(const BspResource& map, const bsp::Face& face) {
    FaceBounds b;
    const bsp::TexInfo& info = map.m_texture_info[face.texinfo];
    for (std::int32_t j = 0; j < face.edge_count; ++j) {
        const std::int32_t e = map.m_ledges[face.first_edge + std::int64_t(j)];
        const bsp::Edge& edge = map.m_edges[e < 0 ? -std::int64_t(e) : e];
        for (const std::uint32_t vi : edge.v) {
            const bsp::Vertex& p = map.m_vertices[vi];
            const float xyz[3] = {p.x, p.y, p.z};
            for (int a = 0; a < 3; ++a) {
                b.box_min[a] = std::min(b.box_min[a], xyz[a]);
                b.box_max[a] = std::max(b.box_max[a], xyz[a]);
            }
            const float st[2] = {texture_coordinate(p, info.s, info.s_offset),
                                 texture_coordinate(p, info.t, info.t_offset)};
            for (int a = 0; a < 2; ++a) {
                b.st_min[a] = std::min(b.st_min[a], st[a]);
                b.st_max[a] = std::max(b.st_max[a], st[a]);
            }
        }
    }
    return b;
}

std::int32_t truncated_texels(float extent) {
    const float scaled = extent * 0.0625f;
    if (!std::isfinite(scaled) || scaled <= 0.0f) return 0;
    return scaled >= 65536.0f ? 65536 : static_cast<std::int32_t>(scaled);
}

// The coarse box size of the old layout: the face's extent on its plane's axes / 16.
void set_box_size(LightmapRecord& record, const FaceBounds& b, std::int32_t plane_type) {
    const float d[3] = {b.box_max[0] - b.box_min[0], b.box_max[1] - b.box_min[1],
                        b.box_max[2] - b.box_min[2]};
    float w = 0.0f, h = 0.0f;
    switch (plane_type) {
        case 0: case 3: w = d[1]; h = d[2]; break;
        case 1: case 4: w = d[0]; h = d[2]; break;
        case 2: case 5: w = d[0]; h = d[1]; break;
        default: log(LOG_ERROR, "INVALID PLANE TYPE PARSED BY BSP PARSER"); break;
    }
    record.box_width = truncated_texels(w);
    record.box_height = truncated_texels(h);
}

// Style blocks stored for the face: the styles up to the first unused slot. A lit
// face that names no style still owns one block.
std::uint64_t stored_style_blocks(const bsp::Face& face) {
    std::uint64_t count = 0;
    while (count < 4 && face.styles[count] != kUnusedStyle) ++count;
    return std::max<std::uint64_t>(count, 1);
}

}  // namespace

bool build_lightmap_records(BspResource& map) {
    KEL_PROFILE_FUNCTION();
    map.m_lightmaps.clear();
    // Faces may point at the same samples; all images together stay within what the
    // lighting lump holds (at least a classic lump's worth), whatever the offsets say.
    const std::uint64_t sample_limit = std::max<std::uint64_t>(bsp::MAX_MAP_LIGHTING, map.m_num_light_maps);
    std::uint64_t sample_budget = sample_limit;
    for (std::uint64_t f = 0; f < map.m_num_faces; ++f) {
        const bsp::Face& face = map.m_faces[f];
        if (face.light_offset == -1) continue;
        if (face.edge_count == 0) {
            log_format(LOG_WARNING, "face %" PRIu64 " has a lightmap but no edges; light ignored", f);
            continue;
        }
        const FaceBounds b = face_bounds(map, face);

        double grid_min[2], samples[2];
        for (int a = 0; a < 2; ++a) {
            grid_min[a] = std::floor(double(b.st_min[a] / 16.0f));
            samples[a] = std::ceil(double(b.st_max[a] / 16.0f)) - grid_min[a] + 1.0;
        }
        const bool grid_ok = std::isfinite(grid_min[0]) && std::isfinite(grid_min[1]) &&
                             samples[0] >= 1.0 && samples[0] <= kMaxSamplesPerAxis &&
                             samples[1] >= 1.0 && samples[1] <= kMaxSamplesPerAxis;
        const std::uint64_t block_size = grid_ok ? std::uint64_t(samples[0]) * std::uint64_t(samples[1]) : 0;
        const std::uint64_t blocks = stored_style_blocks(face);
        const std::uint64_t first =
            face.light_offset < 0 ? std::numeric_limits<std::uint64_t>::max() : std::uint64_t(face.light_offset);
        if (!grid_ok || first > map.m_num_light_maps || blocks * block_size > map.m_num_light_maps - first) {
            log_format(LOG_ERROR,
                       "face %" PRIu64 ": its light samples (offset %" PRId32 ") lie outside the "
                       "lighting lump of %" PRIu64 " bytes",
                       f, face.light_offset, map.m_num_light_maps);
            map.m_lightmaps.clear();
            return false;
        }

        if (block_size > sample_budget) {
            log_format(LOG_ERROR,
                       "face %" PRIu64 ": the faces' lightmaps together need more than %" PRIu64 " samples",
                       f, sample_limit);
            map.m_lightmaps.clear();
            return false;
        }
        sample_budget -= block_size;

        LightmapRecord record;
        record.face_index = static_cast<std::int32_t>(f);
        record.width = static_cast<std::int32_t>(samples[0]);
        record.height = static_cast<std::int32_t>(samples[1]);
        record.channels = 4;
        set_box_size(record, b, map.m_planes[face.plane].type);

        // One channel per style block: the renderer scales each by its style's
        // brightness of the moment (switchable styles stay fully on).
        record.pixels.assign(block_size * 4, 0);
        const std::uint8_t* light = map.m_light_maps.data() + first;
        for (std::uint64_t k = 0; k < blocks; ++k) {
            record.styles[k] = face.styles[k] == kUnusedStyle ? 0 : face.styles[k];  // a face naming none: style 0
            for (std::uint64_t i = 0; i < block_size; ++i) record.pixels[i * 4 + k] = light[k * block_size + i];
        }

        // Sample (i, j) sits at texture coordinates texture_mins + 16 * (i, j); texel
        // centres are at (i + 0.5) / width, hence the + 8 texels.
        record.texture_mins = glm::vec2(float(grid_min[0] * 16.0), float(grid_min[1] * 16.0));
        const glm::vec2 raw = map.texture_size(map.m_texture_info[face.texinfo].texture);
        const glm::vec2 size(raw.x > 0.0f ? raw.x : 1.0f, raw.y > 0.0f ? raw.y : 1.0f);
        const glm::vec2 span(16.0f * float(record.width), 16.0f * float(record.height));
        record.uv_to_lightmap = glm::vec4(size / span, (8.0f - record.texture_mins) / span);

        map.m_lightmaps.push_back(std::move(record));
    }
    return true;
}

}  // namespace kel
