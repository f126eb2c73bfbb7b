#pragma once
// Convex brushes built from map planes, with the contents and surface rules of special textures.
#include <string>
#include <vector>

#include "map_source.h"
#include "plane_set.h"
#include "texture_projection.h"

namespace mapc {

enum class Contents { Empty, Water, Slime, Lava, Sky, Solid };

// How a brush takes part in hiding other brushes' faces.
enum class BrushKind {
    Normal,       // world and grouped brushes
    DetailWall,   // visible, but hides only faces of other detail-wall brushes
    Illusionary,  // visible, hides nothing, not solid
    NonVisual,    // clip, trigger, hint, origin: no faces, hides nothing
};

struct BrushFace {
    int plane = 0;        // oriented index into the PlaneSet, normal pointing out of the brush
    Winding winding;
    std::string texture;
    TexVecs tex;
    bool visible = true;  // false for faces dropped by their texture (skip, clip, trigger ...)
    bool special = false; // sky and liquids: no lightmap, no subdivision
    double min_light = 0; // the entity's "_minlight" (0 = none), carried to light
};

struct Brush {
    std::vector<BrushFace> faces;
    Bounds bounds;
    Contents contents = Contents::Solid;
    BrushKind kind = BrushKind::Normal;
    bool clip = false;    // textured "clip": not drawn, not in the point hull, solid in the clip hulls
    bool detail = false;  // of a func_detail* entity: its faces split the tree only after structural ones
    int entity = 0, number = 0, line = 0;

    bool hides_faces() const { return kind == BrushKind::Normal || kind == BrushKind::DetailWall; }
};

// Coordinates a compiled map can hold (its node and leaf boxes are 16-bit).
constexpr double kMaxWorldCoord = 32767.0;

// Texture names whose faces are never drawn.
bool is_dropped_texture(const std::string& name);
bool is_special_texture(const std::string& name);

// Builds a brush from its sides. False (with a reason naming the side's line where there is one)
// for a brush that encloses no volume, has a side whose points lie on a line, is open (a side is
// missing, so it would reach the edge of the world) or reaches beyond the world's bounds.
bool build_brush(const MapBrush& source, PlaneSet& planes, Brush& out, std::string& reason);

// Whether a point lies inside the brush, farther than eps behind every side (a negative eps
// also accepts points that far in front of a side).
bool point_inside(const Brush& brush, const PlaneSet& planes, Vec3 p, double eps = 0.1);

}  // namespace mapc
