#pragma once
// Lightmaps of a compiled map from its "light" entities, sunlight and minimum light.
#include <string>
#include <vector>

#include "map_formats.h"
#include "geometry.h"
#include "light_settings.h"

namespace mapc {

struct LightStats {
    size_t lit_faces = 0;
    size_t samples = 0;
    size_t lights = 0;
    size_t dark_faces = 0;  // faces left without a lightmap since every sample is 0
    std::vector<std::string> warnings;
};

// More samples along one axis than any lighting lump could hold.
constexpr double kMaxGridSamples = 1 << 20;

// Texture units between neighbouring light samples.
constexpr double kSampleSpacing = 16.0;

// Texture-space sample grid of a face (kSampleSpacing units per sample).
struct LightmapGrid {
    double mins[2] = {0, 0};  // texturemins, multiples of 16
    int size[2] = {0, 0};     // samples along s and t; both 0 when the face has no usable grid
    size_t bytes() const { return static_cast<size_t>(size[0]) * static_cast<size_t>(size[1]); }
};
// No usable grid (size 0 x 0) when the face's texture coordinates are not finite or
// need more than kMaxGridSamples samples on an axis.
LightmapGrid lightmap_grid(const BspData& bsp, size_t face);

// Stored samples are the summed light, raised to the face's minimum, times this.
constexpr double kRangeScale = 0.5;

// Computes every face's lightmap, replacing the lighting lump and each face's offset and styles:
// one block per light style that reaches the face (style 0 first, at most 4), none for a face
// that stays black.
bool light_bsp(BspData& bsp, const LightSettings& settings, int threads, LightStats& stats, std::string& error);

}  // namespace mapc
