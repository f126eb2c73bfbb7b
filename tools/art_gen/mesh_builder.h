#pragma once
// Builds triangle meshes from boxes and prisms and writes them as OBJ text
// (positions, texture coordinates with v = 0 at the top row of the picture, normals).
#include <array>
#include <string>
#include <vector>

#include "atlas.h"

namespace art {

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

class MeshBuilder {
public:
    MeshBuilder(int texture_width, int texture_height) : m_tex_w(texture_width), m_tex_h(texture_height) {}

    // Axis-aligned box. Every face shows its region the right way round to a viewer outside the
    // box with +Z up; faces are ordered +X, -X, +Y, -Y, +Z, -Z.
    void box(Vec3 min, Vec3 max, const std::array<Region, 6>& regions);
    void box(Vec3 min, Vec3 max, const Region& region) { box(min, max, {region, region, region, region, region, region}); }
    // Prism with `sides` faces along the x axis from x0 to x1, centred on (y, z); the side faces
    // share `side` around the circumference, the end caps use `cap`.
    void prism_x(float x0, float x1, float y, float z, float radius, int sides, const Region& side, const Region& cap);

    std::size_t triangle_count() const { return m_faces.size(); }
    std::string obj(const std::string& object_name) const;

private:
    struct Corner {
        int position, uv, normal;
    };
    int add_position(Vec3 p);
    int add_uv(float u, float v);
    int add_normal(Vec3 n);
    // Quad a, b, c, d counter-clockwise seen from the front, with uv corners.
    void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 normal, const Region& r, float u0, float u1);

    int m_tex_w, m_tex_h;
    std::vector<Vec3> m_positions;
    std::vector<std::array<float, 2>> m_uvs;
    std::vector<Vec3> m_normals;
    std::vector<std::array<Corner, 3>> m_faces;
};

}  // namespace art
