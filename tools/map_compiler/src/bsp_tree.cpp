#include "bsp_tree.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

namespace mapc {

Volume Volume::box(const Bounds& b) {
    Volume v;
    for (int axis = 0; axis < 3; ++axis) {
        for (int sign = 0; sign < 2; ++sign) {
            Plane p;
            p.normal[axis] = sign == 0 ? 1 : -1;
            p.dist = sign == 0 ? b.maxs[axis] : -b.mins[axis];
            Winding w = base_winding(p);
            for (int other = 0; other < 3; ++other) {
                if (other == axis) continue;
                Plane hi;
                hi.normal[other] = 1;
                hi.dist = b.maxs[other];
                Plane lo;
                lo.normal[other] = -1;
                lo.dist = -b.mins[other];
                w = clip_front(w, hi.flipped(), 0.001);
                w = clip_front(w, lo.flipped(), 0.001);
            }
            v.sides.push_back({p, std::move(w), true});
        }
    }
    return v;
}

void Volume::split(const Plane& plane, Volume& front, Volume& back, Winding& cap) const {
    front.sides.clear();
    back.sides.clear();
    for (const Side& side : sides) {
        Winding f, b;
        split_winding(side.winding, plane, f, b, 0.001);
        if (!f.empty()) front.sides.push_back({side.plane, std::move(f), side.box});
        if (!b.empty()) back.sides.push_back({side.plane, std::move(b), side.box});
    }
    cap = base_winding(plane);
    for (const Side& side : sides) {
        if (cap.empty()) break;
        cap = clip_front(cap, side.plane.flipped(), 0.001);
    }
    if (cap.empty() || front.sides.empty() || back.sides.empty()) {
        // The plane misses the volume: it lies wholly on one side.
        cap.clear();
        const Vec3 c = interior_point();
        if (plane.distance_to(c) >= 0) { front = *this; back.sides.clear(); }
        else { back = *this; front.sides.clear(); }
        return;
    }
    back.sides.push_back({plane, cap, false});
    Winding reversed(cap.rbegin(), cap.rend());
    front.sides.push_back({plane.flipped(), std::move(reversed), false});
}

Bounds Volume::bounds() const {
    Bounds b;
    for (const Side& s : sides) b.add(winding_bounds(s.winding));
    return b;
}

Vec3 Volume::interior_point() const {
    Vec3 sum{};
    size_t count = 0;
    for (const Side& s : sides) {
        for (const Vec3& p : s.winding) { sum = sum + p; ++count; }
    }
    return count ? sum * (1.0 / static_cast<double>(count)) : sum;
}

namespace {

class TreeBuilder {
public:
    TreeBuilder(const std::vector<Brush>& brushes, const PlaneSet& planes) : m_brushes(brushes), m_planes(planes) {}

    int build(std::vector<FaceFragment>& faces, const Volume& volume, Vec3 fallback_point) {
        if (faces.empty()) return make_leaf(volume, fallback_point);
        const int split = choose_plane(faces);
        const Plane& plane = m_planes[split];
        const Vec3 here = volume.empty() ? fallback_point : volume.interior_point();

        const int index = static_cast<int>(m_tree.nodes.size());
        m_tree.nodes.emplace_back();
        m_tree.nodes[static_cast<size_t>(index)].plane = split;
        m_tree.nodes[static_cast<size_t>(index)].bounds = volume.bounds();

        std::vector<FaceFragment> front, back, on;
        for (FaceFragment& f : faces) {
            if ((f.plane >> 1) == (split >> 1)) { on.push_back(std::move(f)); continue; }
            switch (classify(f.winding, plane)) {
                case Side::Front: front.push_back(std::move(f)); break;
                case Side::Back: back.push_back(std::move(f)); break;
                case Side::On: on.push_back(std::move(f)); break;  // within epsilon of the plane
                case Side::Cross: {
                    Winding fw, bw;
                    split_winding(f.winding, plane, fw, bw);
                    if (!fw.empty()) front.push_back({std::move(fw), f.plane, f.brush, f.side});
                    if (!bw.empty()) back.push_back({std::move(bw), f.plane, f.brush, f.side});
                    break;
                }
            }
        }
        faces.clear();
        faces.shrink_to_fit();
        m_tree.nodes[static_cast<size_t>(index)].faces = std::move(on);

        Volume fv, bv;
        if (!volume.empty()) volume.split(plane, fv, bv, m_tree.nodes[static_cast<size_t>(index)].portal);
        const int f = build(front, fv, here);
        const int b = build(back, bv, here);
        m_tree.nodes[static_cast<size_t>(index)].children[0] = f;
        m_tree.nodes[static_cast<size_t>(index)].children[1] = b;
        return index;
    }

    Tree take() { return std::move(m_tree); }

private:
    int make_leaf(const Volume& volume, Vec3 fallback_point) {
        TreeLeaf leaf;
        const Vec3 p = volume.empty() ? fallback_point : volume.interior_point();
        leaf.bounds = volume.empty() ? Bounds{} : volume.bounds();
        leaf.contents = contents_at(p);
        for (const Volume::Side& side : volume.sides) leaf.touches_box |= side.box;
        m_tree.leaves.push_back(leaf);
        return leaf_ref(static_cast<int>(m_tree.leaves.size()) - 1);
    }

    Contents contents_at(Vec3 p) const {
        Contents best = Contents::Empty;
        for (const Brush& b : m_brushes) {
            if (b.kind == BrushKind::NonVisual || b.kind == BrushKind::Illusionary) continue;
            if (b.contents <= best) continue;
            // A leaf's centre may lie on the seam of two touching brushes: on a side counts as in.
            if (point_inside(b, m_planes, p, -0.01)) best = b.contents;
        }
        return best;
    }

    int choose_plane(const std::vector<FaceFragment>& faces) {
        std::vector<int> candidates;
        {
            std::unordered_set<int> seen;
            for (const FaceFragment& f : faces)
                if (seen.insert(f.plane & ~1).second) candidates.push_back(f.plane & ~1);
        }
        bool any_axial = false;
        for (int c : candidates) any_axial |= PlaneSet::type_of(m_planes[c]) < 3;
        constexpr size_t kMaxCandidates = 40;
        std::vector<int> tried;
        const size_t step = std::max<size_t>(1, candidates.size() / kMaxCandidates);
        for (size_t i = 0; i < candidates.size(); i += step) {
            if (any_axial && PlaneSet::type_of(m_planes[candidates[i]]) >= 3) continue;
            tried.push_back(candidates[i]);
        }
        if (tried.empty()) tried.push_back(candidates.front());

        if (m_bounds.size() < faces.size()) m_bounds.resize(faces.size());
        for (size_t i = 0; i < faces.size(); ++i) m_bounds[i] = winding_bounds(faces[i].winding);

        int best = tried.front();
        long best_score = -1;
        for (int c : tried) {
            const Plane& p = m_planes[c];
            const int type = PlaneSet::type_of(p);
            long front = 0, back = 0, splits = 0;
            for (size_t i = 0; i < faces.size(); ++i) {
                if ((faces[i].plane & ~1) == c) continue;
                Side s;
                if (type < 3) {
                    const double lo = m_bounds[i].mins[type] - p.dist, hi = m_bounds[i].maxs[type] - p.dist;
                    if (lo > -kOnEpsilon && hi > kOnEpsilon) s = Side::Front;
                    else if (hi < kOnEpsilon && lo < -kOnEpsilon) s = Side::Back;
                    else if (lo >= -kOnEpsilon && hi <= kOnEpsilon) s = Side::On;
                    else s = Side::Cross;
                } else {
                    s = classify(faces[i].winding, p);
                }
                if (s == Side::Front) ++front;
                else if (s == Side::Back) ++back;
                else if (s == Side::Cross) ++splits;
            }
            const long score = 5 * splits + std::labs(front - back);
            if (best_score < 0 || score < best_score) { best_score = score; best = c; }
        }
        return best;
    }

    const std::vector<Brush>& m_brushes;
    const PlaneSet& m_planes;
    Tree m_tree;
    std::vector<Bounds> m_bounds;
};

}  // namespace

Tree build_tree(std::vector<FaceFragment> faces, const std::vector<Brush>& brushes, const PlaneSet& planes,
                const Bounds& model_bounds) {
    TreeBuilder builder(brushes, planes);
    Bounds box = model_bounds;
    if (box.empty()) box.add(Vec3{});
    for (int i = 0; i < 3; ++i) { box.mins[i] -= 16; box.maxs[i] += 16; }
    const Volume volume = Volume::box(box);
    const int root = builder.build(faces, volume, volume.interior_point());
    Tree tree = builder.take();
    tree.root = root;
    return tree;
}

}  // namespace mapc
