/*
 * Turns a parsed map brush into a convex set of polygons and decides its kind and contents from
 * its textures. build_brush first derives a plane from each side's three points, rejecting
 * unusable planes and dropping duplicates. It then cuts a starting polygon on each plane by every
 * other plane to get that side's face. Faces keep oriented indices into the shared PlaneSet, which
 * point_inside uses to test points against the same planes.
 */
#include "brush.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "kel/formats/surface_names.h"

namespace mapc {
namespace {

std::string lower(std::string s) {
    // Cast through unsigned char because std::tolower is undefined for negative values other than
    // EOF.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Expects a lower-cased name. Lava is tested before slime, so a name holding both is lava; any
// other liquid name is water.
Contents liquid_contents(const std::string& lname) {
    if (lname.find("lava") != std::string::npos) return Contents::Lava;
    if (lname.find("slime") != std::string::npos) return Contents::Slime;
    return Contents::Water;
}

}  // namespace

bool is_dropped_texture(const std::string& name) {
    const std::string l = lower(name);
    // Exact, case-insensitive match: "CLIP" is dropped, but "clipwall" is not.
    return l == "clip" || l == "trigger" || l == "skip" || l == "hint" || l == "hintskip" || l == "origin";
}

bool is_special_texture(const std::string& name) {
    return kel::bsp::is_sky_texture(name) || kel::bsp::is_liquid_texture(name);
}

bool build_brush(const MapBrush& source, PlaneSet& planes, Brush& out, std::string& reason) {
    out.faces.clear();
    out.line = source.line;
    out.number = source.number;
    std::vector<Plane> brush_planes;
    std::vector<const BrushSide*> sides;
    for (const BrushSide& side : source.sides) {
        Plane p;
        if (!plane_from_points(side.points[0], side.points[1], side.points[2], p)) {
            // Its plane is unknown: leaving the side out would open the brush to the world's edge.
            reason = "has a side whose three points lie on one line (line " + std::to_string(side.line) + ")";
            return false;
        }
        // Beyond the world's extent (or not finite): no brush of the world can use it.
        if (!(std::fabs(p.dist) <= kWorldExtent)) {
            reason = "lies outside the world: a side's plane is beyond " + std::to_string(int(kWorldExtent)) +
                     " units from the origin (line " + std::to_string(side.line) + ")";
            return false;
        }
        bool duplicate = false;
        for (const Plane& q : brush_planes) {
            // Normals parallel within 1e-6 and distances within 0.01 make a duplicate, and only
            // the first such side is kept, texture included. The same plane facing the other way
            // means a brush with no thickness.
            if (dot(p.normal, q.normal) > 1 - 1e-6 && std::fabs(p.dist - q.dist) < 0.01) duplicate = true;
            if (dot(p.normal, q.normal) < -1 + 1e-6 && std::fabs(p.dist + q.dist) < 0.01) {
                reason = "has two opposite sides on one plane (line " + std::to_string(side.line) + ")";
                return false;
            }
        }
        if (duplicate) continue;
        brush_planes.push_back(p);
        sides.push_back(&side);
    }

    bool any_clip = false, any_nonvisual = false, any_sky = false;
    Contents liquid = Contents::Empty;
    for (size_t i = 0; i < brush_planes.size(); ++i) {
        Winding w = base_winding(brush_planes[i]);
        for (size_t j = 0; j < brush_planes.size() && !w.empty(); ++j) {
            if (j == i) continue;
            // Each other plane, flipped, trims the polygon; the loop stops once nothing is left.
            w = clip_front(w, brush_planes[j].flipped(), 0.001);
        }
        const std::string& tex = sides[i]->texture;
        const std::string l = lower(tex);
        // Texture flags are gathered before the empty-winding test, so a side that does not touch
        // the brush still affects kind and contents. The first liquid side decides which liquid.
        if (l == "clip") any_clip = true;
        if (l == "trigger" || l == "hint" || l == "origin") any_nonvisual = true;
        if (kel::bsp::is_sky_texture(tex)) any_sky = true;
        if (kel::bsp::is_liquid_texture(tex) && liquid == Contents::Empty) liquid = liquid_contents(l);
        if (w.empty()) continue;  // a side that does not touch the brush
        for (Vec3& v : w) {
            for (int k = 0; k < 3; ++k) {
                // Coordinates within 0.001 of a whole number are snapped to it, so 63.9996 becomes
                // 64.
                const double r = std::round(v[k]);
                if (std::fabs(v[k] - r) < 0.001) v[k] = r;
            }
        }
        if (!clean_winding(w)) continue;
        for (const Vec3& v : w) {
            for (int k = 0; k < 3; ++k) {
                if (std::fabs(v[k]) < kWorldExtent - 1) continue;
                // Still reaching the edge of the starting polygon: no side closes the brush here.
                reason = "is open: no side closes it beyond its side at line " + std::to_string(sides[i]->line) +
                         " (a side is missing)";
                return false;
            }
        }
        BrushFace face;
        face.plane = planes.find_or_add(brush_planes[i]);
        face.winding = std::move(w);
        face.texture = tex;
        face.tex = texture_vectors(sides[i]->projection, brush_planes[i].normal);
        face.visible = !is_dropped_texture(tex);
        face.special = is_special_texture(tex);
        out.bounds.add(winding_bounds(face.winding));
        out.faces.push_back(std::move(face));
    }
    // Four faces are the fewest that can close a convex volume.
    if (out.faces.size() < 4) {
        reason = "encloses no volume";
        return false;
    }
    for (int k = 0; k < 3; ++k) {
        if (out.bounds.mins[k] >= -kMaxWorldCoord && out.bounds.maxs[k] <= kMaxWorldCoord) continue;
        char where[160];
        std::snprintf(where, sizeof where, "reaches beyond the world's bounds (%g to %g on %c, the limit is +-%g)",
                      out.bounds.mins[k], out.bounds.maxs[k], "xyz"[k], kMaxWorldCoord);
        reason = where;
        return false;
    }
    // A clip brush that also has a trigger, hint or origin side is non-visual but not clip. Clip
    // and non-visual sides take precedence over liquids, and liquids take precedence over sky.
    out.clip = any_clip && !any_nonvisual;
    if (any_clip || any_nonvisual) {
        out.kind = BrushKind::NonVisual;
        out.contents = Contents::Empty;
        for (BrushFace& f : out.faces) f.visible = false;
    } else if (liquid != Contents::Empty) {
        out.contents = liquid;
    } else if (any_sky) {
        out.contents = Contents::Sky;
    }
    return true;
}

bool point_inside(const Brush& brush, const PlaneSet& planes, Vec3 p, double eps) {
    // The box test, widened by |eps|, rejects far points before any plane is checked. A point
    // passes only when its distance to every face is below -eps. With eps 0.1, a point 0.05 behind
    // a face is rejected; with eps -0.1, a point 0.05 in front is accepted.
    const double slack = std::fabs(eps);
    for (int i = 0; i < 3; ++i)
        if (p[i] < brush.bounds.mins[i] - slack || p[i] > brush.bounds.maxs[i] + slack) return false;
    for (const BrushFace& f : brush.faces)
        if (planes[f.plane].distance_to(p) > -eps) return false;
    return true;
}

}  // namespace mapc
