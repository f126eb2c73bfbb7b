#pragma once
// Double-precision vectors, planes and convex polygons used by both tools.
#include <array>
#include <cmath>
#include <vector>

namespace mapc {

struct Vec3 {
    double x = 0, y = 0, z = 0;
    double operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    double& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator-(Vec3 a) { return {-a.x, -a.y, -a.z}; }
inline Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(Vec3 a) { return std::sqrt(dot(a, a)); }
inline Vec3 normalized(Vec3 a) {
    const double l = length(a);
    return l > 0 ? a * (1.0 / l) : Vec3{};
}

struct Plane {
    Vec3 normal;
    double dist = 0;
    double distance_to(Vec3 p) const { return dot(normal, p) - dist; }
    Plane flipped() const { return {-normal, -dist}; }
};

struct Bounds {
    Vec3 mins{1e30, 1e30, 1e30};
    Vec3 maxs{-1e30, -1e30, -1e30};
    bool empty() const { return mins.x > maxs.x; }
    void add(Vec3 p) {
        for (int i = 0; i < 3; ++i) {
            mins[i] = std::min(mins[i], p[i]);
            maxs[i] = std::max(maxs[i], p[i]);
        }
    }
    void add(const Bounds& b) {
        if (!b.empty()) { add(b.mins); add(b.maxs); }
    }
    bool overlaps(const Bounds& b, double eps) const {
        for (int i = 0; i < 3; ++i)
            if (mins[i] > b.maxs[i] + eps || maxs[i] < b.mins[i] - eps) return false;
        return true;
    }
};

using Winding = std::vector<Vec3>;

constexpr double kOnEpsilon = 0.01;   // points this close to a plane lie on it
constexpr double kWorldExtent = 65536.0;

// A large square on the plane, clockwise seen from the plane's front.
Winding base_winding(const Plane& plane, double extent = kWorldExtent);

enum class Side { Front, Back, On, Cross };

// Where a polygon lies relative to a plane.
Side classify(const Winding& w, const Plane& plane, double eps = kOnEpsilon);

// Splits a polygon by a plane. A polygon lying on the plane goes to neither side.
void split_winding(const Winding& w, const Plane& plane, Winding& front, Winding& back,
                   double eps = kOnEpsilon);

// Keeps the part in front of the plane (empty if none); an on-plane polygon is kept.
Winding clip_front(const Winding& w, const Plane& plane, double eps = kOnEpsilon);

Vec3 winding_center(const Winding& w);
double winding_area(const Winding& w);
Bounds winding_bounds(const Winding& w);
// Plane through the polygon with its winding normal (polygon must not be degenerate).
Plane winding_plane(const Winding& w);
// Drops repeated points; returns false when fewer than three remain or the area is tiny.
bool clean_winding(Winding& w);

// Plane through three points, normal (p1 - p2) x (p3 - p2); false if they are collinear.
bool plane_from_points(Vec3 p1, Vec3 p2, Vec3 p3, Plane& out);

}  // namespace mapc
