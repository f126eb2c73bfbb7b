#pragma once
// Texture axes of a brush side in the classic and the Valve 220 formats.
#include "map_source.h"

namespace mapc {

struct TexVecs {
    Vec3 s, t;
    double s_offset = 0, t_offset = 0;
};

// The texture vectors (s = dot(p, s) + s_offset, likewise t) of a side with the given plane normal.
TexVecs texture_vectors(const TextureProjection& projection, Vec3 normal);

}  // namespace mapc
