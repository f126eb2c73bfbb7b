#include "tjunction.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

namespace mapc {
namespace {

constexpr double kCell = 64.0;
constexpr size_t kMaxFanVertices = 64;  // longer polygons are cut, as engines of the format expect

std::int64_t cell_coord(double v) { return static_cast<std::int64_t>(std::floor(v / kCell)); }

std::int64_t cell_key(std::int64_t x, std::int64_t y, std::int64_t z) {
    return (x * 73856093ll) ^ (y * 19349663ll) ^ (z * 83492791ll);
}

// Whether b lies on the line through a and c (within the epsilon).
bool collinear(Vec3 a, Vec3 b, Vec3 c) {
    const Vec3 d = c - a;
    const double len = length(d);
    if (len < 1e-9) return true;
    return length(cross(b - a, d)) / len < kTJunctionEpsilon;
}

// Points of the grid lying inside the segment a-b, sorted from a to b.
class PointGrid {
public:
    PointGrid(const std::vector<Vec3>& points, const std::vector<int>& used) : m_points(points) {
        for (int i : used) {
            const Vec3& p = points[static_cast<size_t>(i)];
            m_cells[cell_key(cell_coord(p.x), cell_coord(p.y), cell_coord(p.z))].push_back(i);
        }
    }

    void points_inside(int ia, int ib, std::vector<std::pair<double, int>>& out) {
        out.clear();
        const Vec3 a = m_points[static_cast<size_t>(ia)], b = m_points[static_cast<size_t>(ib)];
        const Vec3 d = b - a;
        const double len = length(d);
        if (len < 2 * kTJunctionEpsilon) return;
        const Vec3 dir = d * (1.0 / len);
        std::int64_t lo[3], hi[3];
        double cells = 1;
        for (int k = 0; k < 3; ++k) {
            lo[k] = cell_coord(std::min(a[k], b[k]) - kTJunctionEpsilon);
            hi[k] = cell_coord(std::max(a[k], b[k]) + kTJunctionEpsilon);
            cells *= static_cast<double>(hi[k] - lo[k] + 1);
        }
        auto visit = [&](std::int64_t x, std::int64_t y, std::int64_t z) {
            auto it = m_cells.find(cell_key(x, y, z));
            if (it == m_cells.end()) return;
            for (int i : it->second) {
                if (i == ia || i == ib) continue;
                const Vec3 p = m_points[static_cast<size_t>(i)];
                const int cx = static_cast<int>(cell_coord(p.x)), cy = static_cast<int>(cell_coord(p.y)),
                          cz = static_cast<int>(cell_coord(p.z));
                if (cx != x || cy != y || cz != z) continue;  // another cell with the same hash
                const double t = dot(p - a, dir);
                if (t <= kTJunctionEpsilon || t >= len - kTJunctionEpsilon) continue;
                if (length(p - (a + dir * t)) >= kTJunctionEpsilon) continue;
                out.emplace_back(t, i);
            }
        };
        if (cells <= 512) {
            for (std::int64_t x = lo[0]; x <= hi[0]; ++x)
                for (std::int64_t y = lo[1]; y <= hi[1]; ++y)
                    for (std::int64_t z = lo[2]; z <= hi[2]; ++z) visit(x, y, z);
        } else {
            // A long slanted edge: walk along it, visiting the cells around each step once.
            m_seen.clear();
            const int steps = static_cast<int>(std::ceil(len / (kCell * 0.5)));
            for (int s = 0; s <= steps; ++s) {
                const Vec3 p = a + dir * (len * s / steps);
                const std::int64_t px = cell_coord(p.x), py = cell_coord(p.y), pz = cell_coord(p.z);
                for (std::int64_t x = px - 1; x <= px + 1; ++x)
                    for (std::int64_t y = py - 1; y <= py + 1; ++y)
                        for (std::int64_t z = pz - 1; z <= pz + 1; ++z) {
                            if (x < lo[0] || x > hi[0] || y < lo[1] || y > hi[1] || z < lo[2] || z > hi[2]) continue;
                            if (!m_seen.insert(cell_key(x, y, z)).second) continue;
                            visit(x, y, z);
                        }
            }
        }
        std::sort(out.begin(), out.end());
        // One point per place along the edge.
        out.erase(std::unique(out.begin(), out.end(),
                              [](const auto& p, const auto& q) { return q.first - p.first < kTJunctionEpsilon; }),
                  out.end());
    }

private:
    const std::vector<Vec3>& m_points;
    std::unordered_map<std::int64_t, std::vector<int>> m_cells;
    std::unordered_set<std::int64_t> m_seen;
};

const Vec3& at(const std::vector<Vec3>& points, const std::vector<int>& poly, size_t i) {
    return points[static_cast<size_t>(poly[i % poly.size()])];
}

// A fan from vertex i draws the polygon when neither of its two neighbours continues in a
// straight line away from it: then every fan triangle's edge on the boundary is one polygon edge.
bool fan_from(const std::vector<int>& poly, const std::vector<Vec3>& points, size_t i) {
    const size_t n = poly.size();
    if (n <= 3) return true;
    if (collinear(at(points, poly, i), at(points, poly, i + 1), at(points, poly, i + 2))) return false;
    if (collinear(at(points, poly, i + n - 2), at(points, poly, i + n - 1), at(points, poly, i))) return false;
    return true;
}

double area_of(const std::vector<int>& poly, const std::vector<Vec3>& points) {
    Winding w;
    for (int i : poly) w.push_back(points[static_cast<size_t>(i)]);
    return winding_area(w);
}

void make_fan_ready(const std::vector<int>& poly, const std::vector<Vec3>& points, int depth,
                    std::vector<std::vector<int>>& out, TJunctionStats* stats) {
    const size_t n = poly.size();
    if (n <= kMaxFanVertices || depth > 12) {
        for (size_t i = 0; i < n; ++i) {
            if (!fan_from(poly, points, i)) continue;
            std::vector<int> rotated(poly.begin() + static_cast<std::ptrdiff_t>(i), poly.end());
            rotated.insert(rotated.end(), poly.begin(), poly.begin() + static_cast<std::ptrdiff_t>(i));
            out.push_back(std::move(rotated));
            return;
        }
        if (depth > 12) {  // cannot happen for convex polygons; keep the face as it is
            out.push_back(poly);
            return;
        }
    }
    // No start vertex will do (or too many vertices): cut along a diagonal between two vertices
    // that share no boundary line, as near the middle as possible, and repair each piece.
    for (size_t offset = n / 2; offset >= 2; --offset) {
        for (size_t i = 0; i < n; ++i) {
            const size_t j = (i + offset) % n;
            std::vector<int> a, b;
            for (size_t k = i; k != j; k = (k + 1) % n) a.push_back(poly[k]);
            a.push_back(poly[j]);
            for (size_t k = j; k != i; k = (k + 1) % n) b.push_back(poly[k]);
            b.push_back(poly[i]);
            if (a.size() < 3 || b.size() < 3) continue;
            if (area_of(a, points) < 0.5 || area_of(b, points) < 0.5) continue;
            // The diagonal must not lie along the boundary: its ends may not share a straight run.
            bool along_boundary = false;
            for (const auto* piece : {&a, &b}) {
                bool straight = true;
                for (size_t k = 1; k + 1 < piece->size() && straight; ++k)
                    straight = collinear(at(points, *piece, 0), at(points, *piece, k), at(points, *piece, piece->size() - 1));
                along_boundary |= straight;
            }
            if (along_boundary) continue;
            if (stats && depth == 0) ++stats->faces_split;
            make_fan_ready(a, points, depth + 1, out, stats);
            make_fan_ready(b, points, depth + 1, out, stats);
            return;
        }
        if (offset == 2) break;
    }
    out.push_back(poly);
}

}  // namespace

bool fan_safe(const std::vector<int>& polygon, const std::vector<Vec3>& points) {
    return fan_from(polygon, points, 0);
}

std::vector<std::vector<std::vector<int>>> fix_tjunctions(const std::vector<std::vector<int>>& polygons,
                                                          const std::vector<Vec3>& points, TJunctionStats* stats) {
    std::vector<int> used;
    {
        std::vector<char> seen(points.size(), 0);
        for (const auto& poly : polygons)
            for (int i : poly)
                if (!seen[static_cast<size_t>(i)]) {
                    seen[static_cast<size_t>(i)] = 1;
                    used.push_back(i);
                }
    }
    PointGrid grid(points, used);
    std::vector<std::vector<std::vector<int>>> result(polygons.size());
    std::vector<std::pair<double, int>> inside;
    std::vector<int> full;
    for (size_t f = 0; f < polygons.size(); ++f) {
        const auto& poly = polygons[f];
        full.clear();
        for (size_t i = 0; i < poly.size(); ++i) {
            full.push_back(poly[i]);
            grid.points_inside(poly[i], poly[(i + 1) % poly.size()], inside);
            for (const auto& [t, p] : inside) full.push_back(p);
            if (stats) stats->points_added += inside.size();
        }
        make_fan_ready(full, points, 0, result[f], stats);
    }
    return result;
}

}  // namespace mapc
