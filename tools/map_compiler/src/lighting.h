#pragma once
// Lightmaps of a compiled map from its "light" entities.
#include <string>
#include <vector>

#include "map_formats.h"
#include "geometry.h"

namespace mapc {

struct PointLight {
    Vec3 origin;
    double value = 300;  // brightness; also the distance at which it fades out
    double wait = 1;     // scales the fade distance
};

struct LightSettings {
    std::vector<PointLight> lights;
    double min_light = 0;  // floor of every sample, 0..255
};

struct LightStats {
    size_t lit_faces = 0;
    size_t samples = 0;
    size_t lights = 0;
    std::vector<std::string> warnings;
};

// Reads lights and the world's minimum light from entity text.
bool light_settings_from_entities(const std::string& entity_text, LightSettings& out, std::string& error);

// Whether the segment from a to b crosses no solid or sky leaf of the world's tree.
bool segment_clear(const BspData& bsp, Vec3 a, Vec3 b);

// More samples along one axis than any lighting lump could hold.
constexpr double kMaxGridSamples = 1 << 20;

// Texture-space sample grid of a face (16 units per sample).
struct LightmapGrid {
    double mins[2] = {0, 0};  // texturemins, multiples of 16
    int size[2] = {0, 0};     // samples along s and t; both 0 when the face has no usable grid
    size_t bytes() const { return static_cast<size_t>(size[0]) * static_cast<size_t>(size[1]); }
};
// No usable grid (size 0 x 0) when the face's texture coordinates are not finite or
// need more than kMaxGridSamples samples on an axis.
LightmapGrid lightmap_grid(const BspData& bsp, size_t face);

// Computes every face's lightmap, replacing the lighting lump and each face's offset and styles.
bool light_bsp(BspData& bsp, const LightSettings& settings, int threads, LightStats& stats, std::string& error);

}  // namespace mapc
