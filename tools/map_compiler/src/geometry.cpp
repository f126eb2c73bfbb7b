/*
 * Convex polygon work in doubles. base_winding makes a huge square on a plane, and callers cut it
 * down with split_winding or clip_front. classify and split_winding use the same epsilon to sort
 * each vertex into front, back or on, and split_winding passes both halves through clean_winding,
 * which relies on winding_area. plane_from_points snaps nearly axial normals and nearly whole
 * distances, so split_winding can place split points on axial planes exactly.
 */
#include "geometry.h"

#include <algorithm>

namespace mapc {

Winding base_winding(const Plane& plane, double extent) {
    // Pick the axis most along the normal, then build an "up" vector in the plane.
    int major = 0;
    double best = -1;
    for (int i = 0; i < 3; ++i) {
        const double a = std::fabs(plane.normal[i]);
        if (a > best) { best = a; major = i; }
    }
    Vec3 up{};
    // Seeding with x when z dominates (else z) keeps the seed away from the normal, so the
    // projection below never collapses. For normal (0,0,1), up becomes (1,0,0) and right (0,-1,0),
    // and the corners run (E,E), (E,-E), (-E,-E), (-E,E), which is clockwise seen from above.
    if (major == 2) up.x = 1; else up.z = 1;
    up = normalized(up - plane.normal * dot(up, plane.normal));
    const Vec3 right = cross(up, plane.normal);
    const Vec3 org = plane.normal * plane.dist;
    const Vec3 u = up * extent;
    const Vec3 r = right * extent;
    return {org - r + u, org + r + u, org + r - u, org - r - u};
}

Side classify(const Winding& w, const Plane& plane, double eps) {
    bool front = false, back = false;
    for (const Vec3& p : w) {
        const double d = plane.distance_to(p);
        if (d > eps) front = true;
        else if (d < -eps) back = true;
    }
    if (front && back) return Side::Cross;
    if (front) return Side::Front;
    if (back) return Side::Back;
    return Side::On;
}

void split_winding(const Winding& w, const Plane& plane, Winding& front, Winding& back, double eps) {
    front.clear();
    back.clear();
    const size_t n = w.size();
    // Reused between calls (this runs for every cut of the compile): no allocation per split.
    thread_local std::vector<double> dists;
    thread_local std::vector<int> sides;
    dists.resize(n);
    sides.resize(n);
    int counts[3] = {0, 0, 0};
    for (size_t i = 0; i < n; ++i) {
        dists[i] = plane.distance_to(w[i]);
        // Side codes are 0 front, 1 back and 2 within eps of the plane; the codes index counts.
        sides[i] = dists[i] > eps ? 0 : (dists[i] < -eps ? 1 : 2);
        counts[sides[i]]++;
    }
    if (counts[0] == 0 && counts[1] == 0) return;  // on the plane
    // With no vertex behind, the whole polygon goes to the front as it is, on-plane vertices
    // included and without cleaning.
    if (counts[1] == 0) { front = w; return; }
    if (counts[0] == 0) { back = w; return; }
    front.reserve(n + 2);
    back.reserve(n + 2);
    for (size_t i = 0; i < n; ++i) {
        const Vec3& p = w[i];
        if (sides[i] == 2) { front.push_back(p); back.push_back(p); continue; }
        (sides[i] == 0 ? front : back).push_back(p);
        const size_t j = (i + 1) % n;
        // A new point is needed only where an edge goes strictly from one side to the other; an
        // on-plane neighbour adds itself on its own turn.
        if (sides[j] == 2 || sides[j] == sides[i]) continue;
        const Vec3& q = w[j];
        // The two distances have opposite signs beyond eps, so the denominator is never zero;
        // distances 3 and -1 give t = 0.75.
        const double t = dists[i] / (dists[i] - dists[j]);
        Vec3 mid;
        for (int k = 0; k < 3; ++k) {
            // Exact values on axial planes avoid drift of split points.
            if (plane.normal[k] == 1) mid[k] = plane.dist;
            else if (plane.normal[k] == -1) mid[k] = -plane.dist;
            else mid[k] = p[k] + t * (q[k] - p[k]);
        }
        front.push_back(mid);
        back.push_back(mid);
    }
    if (!clean_winding(front)) front.clear();
    if (!clean_winding(back)) back.clear();
}

Winding clip_front(const Winding& w, const Plane& plane, double eps) {
    Winding f, b;
    // split_winding would send an on-plane polygon to neither side, so it is kept here before
    // splitting.
    if (classify(w, plane, eps) == Side::On) return w;
    split_winding(w, plane, f, b, eps);
    return f;
}

Vec3 winding_center(const Winding& w) {
    Vec3 c{};
    for (const Vec3& p : w) c = c + p;
    return w.empty() ? c : c * (1.0 / static_cast<double>(w.size()));
}

double winding_area(const Winding& w) {
    Vec3 total{};
    for (size_t i = 2; i < w.size(); ++i) total = total + cross(w[i - 1] - w[0], w[i] - w[0]);
    return 0.5 * length(total);
}

Bounds winding_bounds(const Winding& w) {
    Bounds b;
    for (const Vec3& p : w) b.add(p);
    return b;
}

Plane winding_plane(const Winding& w) {
    // Polygons are clockwise seen from the front, as the compiled format stores faces.
    Vec3 n{};
    // The product is taken as (later - first) x (earlier - first), so clockwise points give a
    // normal towards the front.
    for (size_t i = 2; i < w.size(); ++i) n = n + cross(w[i] - w[0], w[i - 1] - w[0]);
    n = normalized(n);
    return {n, dot(n, w[0])};
}

bool clean_winding(Winding& w) {
    // In place: kept points move to the front.
    size_t kept = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        // A point within 0.001 of the last kept one is dropped; the loop after this drops trailing
        // points that close back onto the first.
        if (kept > 0 && length(w[i] - w[kept - 1]) < 0.001) continue;
        w[kept++] = w[i];
    }
    while (kept > 1 && length(w[0] - w[kept - 1]) < 0.001) --kept;
    w.resize(kept);
    return w.size() >= 3 && winding_area(w) > 0.001;
}

bool plane_from_points(Vec3 p1, Vec3 p2, Vec3 p3, Plane& out) {
    const Vec3 n = cross(p1 - p2, p3 - p2);
    const double l = length(n);
    if (l < 1e-9) return false;
    out.normal = n * (1.0 / l);
    // Snap nearly axial normals so that axial planes stay exact.
    for (int i = 0; i < 3; ++i) {
        // Only a component within 1e-9 of ±1 snaps, and then the other two components become
        // exactly 0.
        if (std::fabs(out.normal[i]) > 1 - 1e-9) {
            const double s = out.normal[i] > 0 ? 1 : -1;
            out.normal = Vec3{};
            out.normal[i] = s;
        }
    }
    out.dist = dot(out.normal, p2);
    // A distance within 1e-6 of a whole number is rounded to it, so 63.9999999 becomes 64.
    if (std::fabs(out.dist - std::round(out.dist)) < 1e-6) out.dist = std::round(out.dist);
    return true;
}

}  // namespace mapc
