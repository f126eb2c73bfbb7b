/*
 * Derives a face's geometry from the compiled lumps and maps its lightmap grid to world sample
 * points. face_frame gathers the oriented plane, texture axes and corners, and builds one edge
 * plane per side for inside_polygon. sample_points solves each texel's texture coordinates back
 * onto the plane, lifts the point off the face, and pulls off-face points toward the centre until
 * a trace reaches them.
 */
#include "face_samples.h"

#include <cmath>
#include <cstdlib>

#include "lighting.h"

namespace mapc {
namespace bsp = kel::bsp;
namespace {

Vec3 to_vec(const float v[3]) { return {v[0], v[1], v[2]}; }

// The point on the face plane with texture coordinates (u, v); false if the axes are degenerate.
bool texture_to_world(const FaceFrame& fr, double u, double v, Vec3& out) {
    const Vec3 r0 = fr.s, r1 = fr.t, r2 = fr.normal;
    const double b0 = u - fr.s_offset, b1 = v - fr.t_offset, b2 = fr.dist;
    const double det = dot(r0, cross(r1, r2));
    if (std::fabs(det) < 1e-9) return false;
    // Cramer's rule with the rows as the system's equations.
    const Vec3 c12 = cross(r1, r2), c20 = cross(r2, r0), c01 = cross(r0, r1);
    // The inverse of the matrix with rows s, t, n has columns t×n, n×s, s×t over the determinant,
    // which solves s·p + s_offset = u, t·p + t_offset = v, n·p = dist.
    out = (c12 * b0 + c20 * b1 + c01 * b2) * (1.0 / det);
    return true;
}

}  // namespace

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
        // A negative surfedge walks its edge backwards, so the face's corner is the edge's second
        // vertex.
        const bsp::Vertex& v = b.vertices[edge.v[e >= 0 ? 0 : 1]];
        fr.polygon.push_back({v.x, v.y, v.z});
    }
    for (size_t i = 0; i < fr.polygon.size(); ++i) {
        const Vec3 out = cross(fr.normal, fr.polygon[(i + 1) % fr.polygon.size()] - fr.polygon[i]);
        fr.edge_planes.push_back({out, dot(out, fr.polygon[i])});
    }
    return fr;
}

bool inside_polygon(const FaceFrame& fr, Vec3 p) {
    for (const auto& [out, offset] : fr.edge_planes)
        if (dot(out, p) - offset > 0.01) return false;
    // A face with no corners has no edge planes and contains nothing.
    return !fr.edge_planes.empty();
}

std::vector<std::pair<Vec3, bool>> sample_points(const LightTrace& trace, const FaceFrame& fr,
                                                 const LightmapGrid& grid) {
    const Vec3 centre = winding_center(fr.polygon) + fr.normal * 1.0;
    std::vector<std::pair<Vec3, bool>> points(grid.bytes());
    for (int t = 0; t < grid.size[1]; ++t) {
        for (int s = 0; s < grid.size[0]; ++s) {
            Vec3 p;
            auto& out = points[static_cast<size_t>(t * grid.size[0] + s)];
            if (!texture_to_world(fr, grid.mins[0] + kSampleSpacing * s, grid.mins[1] + kSampleSpacing * t, p)) continue;
            const bool on_face = inside_polygon(fr, p);
            p = p + fr.normal * 1.0;
            for (int step = 0; step < 8 && !on_face; ++step) {
                if (trace.clear(centre, p)) break;  // also fails when p is inside solid
                // Each step covers a quarter of the gap to the centre; after all eight steps,
                // about 0.75^8 ≈ 0.10 of it remains.
                p = p + (centre - p) * 0.25;
            }
            out = {p, true};
        }
    }
    return points;
}

}  // namespace mapc
