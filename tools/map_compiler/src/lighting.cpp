#include "lighting.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <thread>

#include "bsp_emitter.h"
#include "map_formats.h"

namespace mapc {
namespace {

constexpr double kSampleSpacing = 16.0;
constexpr double kRangeScale = 0.5;
constexpr double kAngleScale = 0.5;

bool parse_vec(const std::string& s, Vec3& out) {
    const char* p = s.c_str();
    for (int i = 0; i < 3; ++i) {
        char* end = nullptr;
        out[i] = std::strtod(p, &end);
        if (end == p) return false;
        p = end;
    }
    return true;
}

bool parse_number(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end != s.c_str() && std::isfinite(out);
}

Vec3 to_vec(const float v[3]) { return {v[0], v[1], v[2]}; }

struct FaceFrame {
    Vec3 normal;
    double dist = 0;
    Vec3 s, t;
    double s_offset = 0, t_offset = 0;
    Winding polygon;
};

FaceFrame face_frame(const BspData& b, size_t face) {
    const bsp::Face& f = b.faces[face];
    FaceFrame fr;
    const bsp::Plane& p = b.planes[f.plane];
    fr.normal = to_vec(p.normal);
    fr.dist = p.distance;
    if (f.side) { fr.normal = -fr.normal; fr.dist = -fr.dist; }
    const bsp::TexInfo& ti = b.texinfo[f.texinfo];
    fr.s = to_vec(ti.s);
    fr.t = to_vec(ti.t);
    fr.s_offset = ti.s_offset;
    fr.t_offset = ti.t_offset;
    for (int i = 0; i < f.edge_count; ++i) {
        const std::int32_t e = b.surfedges[static_cast<size_t>(f.first_edge + i)];
        const bsp::Edge& edge = b.edges[static_cast<size_t>(std::abs(e))];
        const bsp::Vertex& v = b.vertices[edge.v[e >= 0 ? 0 : 1]];
        fr.polygon.push_back({v.x, v.y, v.z});
    }
    return fr;
}

// The point on the face plane with texture coordinates (u, v); false if the axes are degenerate.
bool texture_to_world(const FaceFrame& fr, double u, double v, Vec3& out) {
    const Vec3 r0 = fr.s, r1 = fr.t, r2 = fr.normal;
    const double b0 = u - fr.s_offset, b1 = v - fr.t_offset, b2 = fr.dist;
    const double det = dot(r0, cross(r1, r2));
    if (std::fabs(det) < 1e-9) return false;
    // Cramer's rule with the rows as the system's equations.
    const Vec3 c12 = cross(r1, r2), c20 = cross(r2, r0), c01 = cross(r0, r1);
    out = (c12 * b0 + c20 * b1 + c01 * b2) * (1.0 / det);
    return true;
}

// `steps` bounds the walk: a damaged tree may loop back on itself.
bool line_clear(const BspData& b, int node, Vec3 p1, Vec3 p2, size_t& steps) {
    while (node >= 0) {
        if (steps == 0) return true;
        --steps;
        const bsp::Node& n = b.nodes[static_cast<size_t>(node)];
        const bsp::Plane& pl = b.planes[static_cast<size_t>(n.plane)];
        const Vec3 normal = to_vec(pl.normal);
        const double front = dot(p1, normal) - pl.distance;
        const double back = dot(p2, normal) - pl.distance;
        constexpr double eps = 0.1;
        if (front >= -eps && back >= -eps) { node = n.children[0]; continue; }
        if (front < eps && back < eps) { node = n.children[1]; continue; }
        const double frac = front / (front - back);
        const Vec3 mid = p1 + (p2 - p1) * frac;
        const int side = front < 0 ? 1 : 0;
        if (!line_clear(b, n.children[side], p1, mid, steps)) return false;
        node = n.children[side ^ 1];
        p1 = mid;
    }
    const size_t leaf = static_cast<size_t>(-1 - node);
    if (leaf >= b.leaves.size()) return true;
    const std::int32_t c = b.leaves[leaf].contents;
    return c != bsp::CONTENTS_SOLID && c != bsp::CONTENTS_SKY;
}

bool point_in_solid(const BspData& b, Vec3 p) {
    int node = b.models[0].head_nodes[0];
    for (size_t steps = b.nodes.size(); node >= 0; --steps) {
        if (steps == 0) return false;  // a loop in a damaged tree
        const bsp::Node& n = b.nodes[static_cast<size_t>(node)];
        const bsp::Plane& pl = b.planes[static_cast<size_t>(n.plane)];
        node = n.children[dot(p, to_vec(pl.normal)) - pl.distance >= 0 ? 0 : 1];
    }
    const size_t leaf = static_cast<size_t>(-1 - node);
    return leaf < b.leaves.size() && b.leaves[leaf].contents == bsp::CONTENTS_SOLID;
}

std::vector<std::uint8_t> light_face(const BspData& b, size_t face, const LightSettings& settings,
                                     const LightmapGrid& grid) {
    const FaceFrame fr = face_frame(b, face);
    const Vec3 centre = winding_center(fr.polygon) + fr.normal * 1.0;
    std::vector<std::uint8_t> out(grid.bytes());
    // Lights that can reach the face at all: in front of its plane and within range.
    std::vector<const PointLight*> near;
    for (const PointLight& l : settings.lights) {
        const double plane_dist = dot(l.origin, fr.normal) - fr.dist;
        if (plane_dist <= 0) continue;
        if (l.value > 0 && plane_dist * l.wait > l.value) continue;
        near.push_back(&l);
    }
    for (int t = 0; t < grid.size[1]; ++t) {
        for (int s = 0; s < grid.size[0]; ++s) {
            Vec3 p;
            double total = 0;
            if (texture_to_world(fr, grid.mins[0] + kSampleSpacing * s, grid.mins[1] + kSampleSpacing * t, p)) {
                p = p + fr.normal * 1.0;
                // Samples off the face's edge may sit inside a neighbouring wall: pull them in.
                for (int step = 0; step < 8; ++step) {
                    if (!point_in_solid(b, p) && segment_clear(b, centre, p)) break;
                    p = p + (centre - p) * 0.25;
                }
                for (const PointLight* l : near) {
                    const Vec3 to_light = l->origin - p;
                    const double dist = length(to_light);
                    double add = l->value - dist * l->wait;
                    if (l->value > 0 ? add <= 0 : add >= 0) continue;
                    const double cosine = dist > 0 ? dot(to_light, fr.normal) / dist : 1.0;
                    add *= (1.0 - kAngleScale) + kAngleScale * cosine;
                    if (!segment_clear(b, p, l->origin)) continue;
                    total += add;
                }
            }
            double value = total * kRangeScale;
            if (std::isnan(value)) value = 0;  // NaN coordinates in a damaged map
            value = std::clamp(std::max(value, settings.min_light), 0.0, 255.0);
            out[static_cast<size_t>(t * grid.size[0] + s)] = static_cast<std::uint8_t>(value);
        }
    }
    return out;
}

}  // namespace

bool light_settings_from_entities(const std::string& text, LightSettings& out, std::string& error) {
    std::vector<EntityKeys> entities;
    if (!read_entity_keys(text, entities, error)) {
        error = "entity text: " + error;
        return false;
    }
    out = LightSettings{};
    for (const EntityKeys& e : entities) {
        const std::string cls = entity_value(e, "classname");
        if (cls == "worldspawn") {
            double v = 0;
            if (parse_number(entity_value(e, "_minlight"), v) || parse_number(entity_value(e, "light"), v))
                out.min_light = std::clamp(v, 0.0, 255.0);
            continue;
        }
        if (cls.rfind("light", 0) != 0) continue;
        PointLight l;
        if (!parse_vec(entity_value(e, "origin"), l.origin)) continue;
        double v;
        if (parse_number(entity_value(e, "light"), v) || parse_number(entity_value(e, "_light"), v)) l.value = v;
        if (parse_number(entity_value(e, "wait"), v) && v > 0) l.wait = v;
        out.lights.push_back(l);
    }
    return true;
}

bool segment_clear(const BspData& b, Vec3 a, Vec3 c) {
    if (b.models.empty()) return true;
    // A well-formed tree is walked with at most one step per node.
    size_t steps = 2 * b.nodes.size() + 16;
    return line_clear(b, b.models[0].head_nodes[0], a, c, steps);
}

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
    std::vector<std::vector<std::uint8_t>> maps(count);
    std::vector<char> has_map(count, 0);
    std::vector<LightmapGrid> grids(count);
    std::uint64_t lighting_bytes = 0;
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
        if (lighting_bytes > bsp::MAX_MAP_LIGHTING) {
            error = "lighting would need more than " + std::to_string(bsp::MAX_MAP_LIGHTING) + " bytes (at face " +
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
        for (std::int16_t c : n.children) {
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

    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t f; (f = next.fetch_add(1)) < count;)
            if (has_map[f]) maps[f] = light_face(b, f, settings, grids[f]);
    };
    const int n = std::max(1, threads);
    std::vector<std::thread> pool;
    for (int i = 1; i < n; ++i) pool.emplace_back(worker);
    worker();
    for (auto& t : pool) t.join();

    b.lighting.clear();
    for (size_t f = 0; f < count; ++f) {
        bsp::Face& face = b.faces[f];
        std::memset(face.styles, 255, 4);
        if (!has_map[f]) {
            face.light_offset = -1;
            continue;
        }
        face.styles[0] = 0;
        while (b.lighting.size() % 4) b.lighting.push_back(0);  // blocks start on 4 bytes, as usual
        face.light_offset = static_cast<std::int32_t>(b.lighting.size());
        b.lighting.insert(b.lighting.end(), maps[f].begin(), maps[f].end());
        ++stats.lit_faces;
        stats.samples += maps[f].size();
    }
    stats.lights = settings.lights.size();
    if (b.lighting.size() > bsp::MAX_MAP_LIGHTING) {
        error = "lighting needs " + std::to_string(b.lighting.size()) + " bytes (limit " +
                std::to_string(bsp::MAX_MAP_LIGHTING) + ")";
        return false;
    }
    return true;
}

}  // namespace mapc
