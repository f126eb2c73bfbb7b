#include "lighting.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <thread>

#include "bsp_emitter.h"
#include "dirt.h"
#include "face_samples.h"
#include "kel/formats/surface_names.h"
#include "light_trace.h"
#include "map_formats.h"

namespace mapc {
namespace {

// Light below this (before the range scale) is not worth a trace: lights whose falloff never
// ends are cut off where they fall under it.
constexpr double kLightGate = 0.5;
// Sunlight is looked for this far towards the sky.
constexpr double kSunTraceDistance = 65536.0;
constexpr int kMaxFaceStyles = 4;
constexpr std::uint8_t kNoStyle = 255;

// One face's light: the summed light of each style, before the range scale.
struct StyleSamples {
    int style = 0;
    std::vector<double> light;
};

struct FaceLight {
    std::uint8_t styles[kMaxFaceStyles] = {kNoStyle, kNoStyle, kNoStyle, kNoStyle};
    std::vector<std::uint8_t> blocks;  // one grid per used style, in slot order
    bool dropped_style = false;        // more than four styles reached the face
};

// The slot of a style, added when there is room (style 0 always has slot 0).
std::vector<double>* style_slot(std::vector<StyleSamples>& slots, int style, size_t samples, bool& dropped) {
    for (StyleSamples& s : slots)
        if (s.style == style) return &s.light;
    if (slots.size() == kMaxFaceStyles) {
        dropped = true;
        return nullptr;
    }
    slots.push_back({style, std::vector<double>(samples, 0.0)});
    return &slots.back().light;
}

double distance_to_box(const Bounds& box, Vec3 p) {
    double sum = 0;
    for (int a = 0; a < 3; ++a) {
        const double out = std::max({box.mins[a] - p[a], p[a] - box.maxs[a], 0.0});
        sum += out * out;
    }
    return std::sqrt(sum);
}

// What every face's lighting reads: the map, its line tests, the settings and what is derived
// from them once.
struct LightingInputs {
    const BspData& bsp;
    const LightTrace& trace;
    const LightSettings& settings;
    std::vector<FaceFrame> sky_faces;  // for sunlight
    std::vector<Vec3> dirt_rays;
};

// Ambient occlusion of a face's samples, worked out for a sample when a light first asks.
class SampleDirt {
public:
    SampleDirt(const LightingInputs& in, const FaceFrame& fr, size_t samples)
        : m_in(in), m_frame(fr), m_factor(samples, -1.0) {}
    double at(size_t i, Vec3 p) {
        if (m_factor[i] < 0)
            m_factor[i] = dirt_factor(m_in.trace, p, m_frame.normal, m_in.settings.dirt, m_in.dirt_rays);
        return m_factor[i];
    }

private:
    const LightingInputs& m_in;
    const FaceFrame& m_frame;
    std::vector<double> m_factor;  // -1 until worked out
};

void add_point_lights(const LightingInputs& in, const FaceFrame& fr, const std::vector<std::pair<Vec3, bool>>& points,
                      SampleDirt& dirt, std::vector<StyleSamples>& slots, bool& dropped) {
    const LightSettings& settings = in.settings;
    const LightTrace& trace = in.trace;
    Bounds box;
    for (const auto& [p, valid] : points)
        if (valid) box.add(p);
    if (box.empty()) return;
    for (const PointLight& l : settings.lights) {
        // Only lights in front of the face's plane and within reach of its samples.
        const double plane_dist = dot(l.origin, fr.normal) - fr.dist;
        const double reach = light_reach(l, kLightGate);
        if (plane_dist <= 0 || distance_to_box(box, l.origin) > reach) continue;
        const double reach_squared = reach * reach;
        std::vector<double>* slot = nullptr;
        for (size_t i = 0; i < points.size(); ++i) {
            if (!points[i].second) continue;
            const Vec3 p = points[i].first;
            const Vec3 to_light = l.origin - p;
            const double dist_squared = dot(to_light, to_light);
            if (dist_squared > reach_squared) continue;
            const double dist = std::sqrt(dist_squared);
            const Vec3 dir = dist > 0 ? to_light * (1.0 / dist) : fr.normal;
            double add = falloff_value(l, dist) * angle_factor(l.angle_scale, dot(dir, fr.normal)) * spot_factor(l, -dir);
            if (std::fabs(add) < kLightGate || !trace.clear(p, l.origin)) continue;
            if (l.dirt) add *= dirt.at(i, p);
            if (!slot && !(slot = style_slot(slots, l.style, points.size(), dropped))) break;
            (*slot)[i] += add;
        }
    }
}

// Whether a trace that stopped at `hit` stopped at the sky: a sky leaf, or a solid one entered
// through a sky face (compilers may fill the space behind the sky as solid).
bool hit_sky(const std::vector<FaceFrame>& sky_faces, std::int32_t contents, Vec3 hit) {
    if (contents == bsp::CONTENTS_SKY) return true;
    if (contents != bsp::CONTENTS_SOLID) return false;
    for (const FaceFrame& sky : sky_faces) {
        if (std::fabs(dot(hit, sky.normal) - sky.dist) > 0.5) continue;
        if (inside_polygon(sky, hit - sky.normal * (dot(hit, sky.normal) - sky.dist))) return true;
    }
    return false;
}

// Sunlight reaches the samples that see a sky face against its direction.
void add_sunlight(const LightingInputs& in, const FaceFrame& fr, const std::vector<std::pair<Vec3, bool>>& points,
                  SampleDirt& dirt, std::vector<double>& light) {
    const LightSettings& settings = in.settings;
    if (settings.sun_light == 0) return;
    const double factor = settings.sun_light * angle_factor(settings.angle_scale, -dot(settings.sun_direction, fr.normal));
    if (factor == 0) return;
    for (size_t i = 0; i < points.size(); ++i) {
        if (!points[i].second) continue;
        const Vec3 p = points[i].first;
        Vec3 hit;
        const std::int32_t contents = in.trace.first_hit(p, p - settings.sun_direction * kSunTraceDistance, hit);
        if (hit_sky(in.sky_faces, contents, hit)) light[i] += factor * (settings.dirt.world ? dirt.at(i, p) : 1.0);
    }
}

FaceLight light_face(const LightingInputs& in, size_t face, const LightmapGrid& grid, double min_light) {
    const FaceFrame fr = face_frame(in.bsp, face);
    const std::vector<std::pair<Vec3, bool>> points = sample_points(in.trace, fr, grid);
    std::vector<StyleSamples> slots;
    slots.push_back({0, std::vector<double>(points.size(), 0.0)});
    FaceLight out;
    SampleDirt dirt(in, fr, points.size());
    add_point_lights(in, fr, points, dirt, slots, out.dropped_style);
    add_sunlight(in, fr, points, dirt, slots[0].light);
    for (double& v : slots[0].light) v = std::max(v, min_light);

    int used = 0;
    for (const StyleSamples& slot : slots) {
        std::vector<std::uint8_t> bytes(slot.light.size());
        bool any = false;
        for (size_t i = 0; i < bytes.size(); ++i) {
            double v = slot.light[i] * kRangeScale;
            if (std::isnan(v)) v = 0;  // NaN coordinates in a damaged map
            bytes[i] = static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
            any = any || bytes[i] != 0;
        }
        if (!any) continue;
        out.styles[used++] = static_cast<std::uint8_t>(slot.style);
        out.blocks.insert(out.blocks.end(), bytes.begin(), bytes.end());
    }
    return out;
}

// Minimum light of every face: the world's, its model's entity's or its texture info's, the highest.
std::vector<double> face_min_light(const BspData& b, const LightSettings& settings) {
    std::vector<double> out(b.faces.size(), settings.min_light);
    for (size_t m = 0; m < b.models.size() && m < settings.model_min_light.size(); ++m) {
        const auto& model = b.models[m];
        for (std::int64_t f = model.first_face; f < std::int64_t(model.first_face) + model.face_count; ++f)
            if (f >= 0 && static_cast<size_t>(f) < out.size())
                out[static_cast<size_t>(f)] = std::max(out[static_cast<size_t>(f)], settings.model_min_light[m]);
    }
    for (size_t f = 0; f < out.size(); ++f) {
        const size_t ti = b.faces[f].texinfo;
        if (ti < settings.texinfo_min_light.size()) out[f] = std::max(out[f], settings.texinfo_min_light[ti]);
    }
    return out;
}

}  // namespace

LightmapGrid lightmap_grid(const BspData& b, size_t face) {
    const bsp::Face& f = b.faces[face];
    const bsp::TexInfo& ti = b.texinfo[f.texinfo];
    LightmapGrid g;
    for (int axis = 0; axis < 2; ++axis) {
        const float* v = axis == 0 ? ti.s : ti.t;
        const float off = axis == 0 ? ti.s_offset : ti.t_offset;
        float lo = std::numeric_limits<float>::infinity(), hi = -std::numeric_limits<float>::infinity();
        for (int i = 0; i < f.edge_count; ++i) {
            const std::int32_t e = b.surfedges[static_cast<size_t>(f.first_edge + i)];
            const bsp::Vertex& p = b.vertices[b.edges[static_cast<size_t>(std::abs(e))].v[e >= 0 ? 0 : 1]];
            // In double, rounded to float: the engine places the grid the same way.
            const float val = static_cast<float>(double(p.x) * v[0] + double(p.y) * v[1] + double(p.z) * v[2] +
                                                 double(off));
            lo = std::min(lo, val);
            hi = std::max(hi, val);
        }
        const double bmin = std::floor(double(lo / 16.0f)), bmax = std::ceil(double(hi / 16.0f));
        const double samples = bmax - bmin + 1;
        if (!(samples >= 1 && samples <= kMaxGridSamples)) return LightmapGrid{};  // NaN, inf or absurd
        g.mins[axis] = bmin * kSampleSpacing;
        g.size[axis] = static_cast<int>(samples);
    }
    return g;
}

bool light_bsp(BspData& b, const LightSettings& settings, int threads, LightStats& stats, std::string& error) {
    if (b.models.empty() || b.nodes.empty()) {
        error = "the map has no models or nodes";
        return false;
    }
    const bsp::References references{b.vertices.size(), b.planes.size(), b.textures.size(), b.edges,
                                     b.surfedges,       b.texinfo,       b.faces,           b.models};
    if (!bsp::check_references(references, error)) return false;
    const size_t count = b.faces.size();
    std::vector<char> has_map(count, 0);
    std::vector<LightmapGrid> grids(count);
    std::uint64_t lighting_bytes = 0;
    // Past a classic lump, each face may take on average what a classic tool allows one face
    // (18 x 18 samples in 4 styles), so that damaged texture axes cannot make us allocate without
    // bound; real maps stay far below it.
    const std::uint64_t lighting_limit =
        std::max<std::uint64_t>(bsp::MAX_MAP_LIGHTING, std::uint64_t(count) * 18 * 18 * 4);
    for (size_t f = 0; f < count; ++f) {
        const bsp::Face& face = b.faces[f];
        if (b.texinfo[face.texinfo].flags & TEX_SPECIAL || face.edge_count == 0) continue;
        grids[f] = lightmap_grid(b, f);
        if (grids[f].size[0] == 0) {
            error = "face " + std::to_string(f) + " has no usable lightmap grid (its texture axes or corners are "
                    "not finite or span too much)";
            return false;
        }
        // Checked before any light is computed, so a damaged map cannot make us allocate without bound.
        lighting_bytes = (lighting_bytes + 3) / 4 * 4 + grids[f].bytes();
        if (lighting_bytes > lighting_limit) {
            error = "lighting would need more than " + std::to_string(lighting_limit) + " bytes (at face " +
                    std::to_string(f) + ")";
            return false;
        }
        if (grids[f].size[0] > 18 || grids[f].size[1] > 18) {
            stats.warnings.push_back("face " + std::to_string(f) + " has a lightmap of " +
                                     std::to_string(grids[f].size[0]) + " x " + std::to_string(grids[f].size[1]) +
                                     " samples (more than 18)");
        }
        has_map[f] = 1;
    }
    for (const auto& n : b.nodes) {
        if (static_cast<size_t>(n.plane) >= b.planes.size()) { error = "a node refers to a missing plane"; return false; }
        for (const std::int32_t c : n.children) {
            if (c >= 0 ? static_cast<size_t>(c) >= b.nodes.size() : static_cast<size_t>(-1 - c) >= b.leaves.size()) {
                error = "a node refers to a missing child";
                return false;
            }
        }
    }
    if (b.models[0].head_nodes[0] < 0 || static_cast<size_t>(b.models[0].head_nodes[0]) >= b.nodes.size()) {
        error = "the world model has no head node";
        return false;
    }

    const LightTrace trace(b);
    const std::vector<double> min_light = face_min_light(b, settings);
    LightingInputs inputs{b, trace, settings, {}, dirt_rays(settings.dirt.angle_degrees)};
    std::vector<FaceFrame>& sky_faces = inputs.sky_faces;
    if (settings.sun_light != 0) {
        for (size_t f = 0; f < count; ++f) {
            const bsp::TexInfo& ti = b.texinfo[b.faces[f].texinfo];
            if (ti.texture < b.textures.size() && kel::bsp::is_sky_texture(texture_name(b.textures[ti.texture])))
                sky_faces.push_back(face_frame(b, f));
        }
    }
    std::vector<FaceLight> lit(count);
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t f; (f = next.fetch_add(1)) < count;)
            if (has_map[f]) lit[f] = light_face(inputs, f, grids[f], min_light[f]);
    };
    const int n = std::max(1, threads);
    std::vector<std::thread> pool;
    for (int i = 1; i < n; ++i) pool.emplace_back(worker);
    worker();
    for (auto& t : pool) t.join();

    b.lighting.clear();
    size_t crowded_faces = 0;
    for (size_t f = 0; f < count; ++f) {
        bsp::Face& face = b.faces[f];
        std::memcpy(face.styles, lit[f].styles, 4);
        face.light_offset = -1;
        if (!has_map[f]) continue;
        if (lit[f].dropped_style) ++crowded_faces;
        if (lit[f].blocks.empty()) {
            ++stats.dark_faces;
            continue;
        }
        while (b.lighting.size() % 4) b.lighting.push_back(0);  // blocks start on 4 bytes, as usual
        face.light_offset = static_cast<std::int32_t>(b.lighting.size());
        b.lighting.insert(b.lighting.end(), lit[f].blocks.begin(), lit[f].blocks.end());
        ++stats.lit_faces;
        stats.samples += lit[f].blocks.size();
    }
    if (crowded_faces > 0) {
        stats.warnings.push_back(std::to_string(crowded_faces) + " faces are reached by more than 4 light styles; "
                                 "the later styles were left out there");
    }
    stats.lights = settings.lights.size();
    if (b.lighting.size() > std::uint64_t(std::numeric_limits<std::int32_t>::max())) {
        error = "lighting needs " + std::to_string(b.lighting.size()) + " bytes, more than light offsets address";
        return false;
    }
    return true;
}

}  // namespace mapc
