/*
 * Computes the texture s and t vectors and offsets of a brush side. Valve-format projections use
 * the side's own axes, divided by the scale. Classic ones take the u and v axes of the table entry
 * whose normal best matches the plane normal, rotate them and then scale them.
 */
#include "texture_projection.h"

namespace mapc {
namespace {

// Closest-axis table of the classic format: normal direction, u axis, v axis.
const Vec3 kBaseAxes[6][3] = {
    {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}},   {{0, 0, -1}, {1, 0, 0}, {0, -1, 0}},
    {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}},   {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
    {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},   {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
};

}  // namespace

TexVecs texture_vectors(const TextureProjection& tp, Vec3 normal) {
    TexVecs out;
    // A zero scale counts as 1, so the divisions below never divide by zero.
    const double su = tp.scale[0] == 0 ? 1 : tp.scale[0];
    const double sv = tp.scale[1] == 0 ? 1 : tp.scale[1];
    if (tp.valve) {
        out.s = tp.axis[0] * (1.0 / su);
        out.t = tp.axis[1] * (1.0 / sv);
        out.s_offset = tp.shift[0];
        out.t_offset = tp.shift[1];
        return out;
    }
    int best = 0;
    // Because best_dot starts at 0 and the test is a strict >, ties keep the earlier entry, and a
    // normal with no positive dot keeps entry 0.
    double best_dot = 0;
    for (int i = 0; i < 6; ++i) {
        const double d = dot(normal, kBaseAxes[i][0]);
        if (d > best_dot) { best_dot = d; best = i; }
    }
    Vec3 vecs[2] = {kBaseAxes[best][1], kBaseAxes[best][2]};

    double sinv, cosv;
    const double r = tp.rotation;
    // Right angles get exact values, which avoids rounding from sin and cos.
    if (r == 0) { sinv = 0; cosv = 1; }
    else if (r == 90) { sinv = 1; cosv = 0; }
    else if (r == 180) { sinv = 0; cosv = -1; }
    else if (r == 270) { sinv = -1; cosv = 0; }
    else {
        const double a = r / 180.0 * M_PI;
        sinv = std::sin(a);
        cosv = std::cos(a);
    }
    // Rotate within the axis plane: the components the two axes use.
    int sv_i = 0, tv_i = 0;
    // Each base axis has one nonzero component, and its index picks the coordinate the rotation
    // mixes. For entry 0, u=(1,0,0) gives sv_i 0 and v=(0,-1,0) gives tv_i 1.
    for (int i = 0; i < 3; ++i) if (vecs[0][i] != 0) { sv_i = i; break; }
    for (int i = 0; i < 3; ++i) if (vecs[1][i] != 0) { tv_i = i; break; }
    for (Vec3& v : vecs) {
        const double ns = cosv * v[sv_i] - sinv * v[tv_i];
        const double nt = sinv * v[sv_i] + cosv * v[tv_i];
        v[sv_i] = ns;
        v[tv_i] = nt;
    }
    // A scale of 2 halves the vector, so texture coordinates grow half as fast.
    out.s = vecs[0] * (1.0 / su);
    out.t = vecs[1] * (1.0 / sv);
    out.s_offset = tp.shift[0];
    out.t_offset = tp.shift[1];
    return out;
}

}  // namespace mapc
