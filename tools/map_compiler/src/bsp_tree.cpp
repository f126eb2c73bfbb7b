/*
 * Builds a binary space partition tree over a model's face fragments and then collapses branches
 * that hold only solid space. build_tree wraps the model in a padded box Volume and hands it, with
 * the fragments, to TreeBuilder. TreeBuilder recursively picks a split plane from the planes the
 * faces lie on and keeps the faces lying on that plane at the node. It splits the remaining faces
 * and the volume, and stores the volume's cross-section as the node's portal. Once no faces remain
 * it makes a leaf whose contents come from the brushes at the volume's centre. prune_solid merges
 * nodes whose two children are solid leaves and renumbers what is left depth first.
 */
#include "bsp_tree.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>

namespace mapc {

// Six outward-facing sides, two per axis: the + side lies at maxs, the - side at distance -mins.
// Each side is a plane's base winding trimmed to the box on the other two axes. Sides are flagged
// box so that leaves can tell whether they reach the outer box.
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

// Each side's winding is divided between the two halves. The cap is the plane's base winding
// clipped by every side, which gives the cross-section that closes both halves.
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
    // When the cap vanishes, or one half gets no sides, the plane does not cut the volume. The
    // whole volume goes to the side holding its interior point, and the cap is left empty; build
    // stores that empty cap as the node's portal.
    if (cap.empty() || front.sides.empty() || back.sides.empty()) {
        // The plane misses the volume: it lies wholly on one side.
        cap.clear();
        const Vec3 c = interior_point();
        if (plane.distance_to(c) >= 0) { front = *this; back.sides.clear(); }
        else { back = *this; front.sides.clear(); }
        return;
    }
    // The back half gets the plane as it is and the front half gets it flipped, with the winding
    // reversed, so each half's new side faces outward like the box sides. Neither counts as a box
    // side.
    back.sides.push_back({plane, cap, false});
    Winding reversed(cap.rbegin(), cap.rend());
    front.sides.push_back({plane.flipped(), std::move(reversed), false});
}

Bounds Volume::bounds() const {
    Bounds b;
    for (const Side& s : sides) b.add(winding_bounds(s.winding));
    return b;
}

// This is the average of every side's vertices, with a corner counted once for each side it
// belongs to. Because each point lies on the convex volume, the average lies within it. A volume
// with no sides gives the zero vector.
Vec3 Volume::interior_point() const {
    Vec3 sum{};
    size_t count = 0;
    for (const Side& s : sides) {
        for (const Vec3& p : s.winding) { sum = sum + p; ++count; }
    }
    return count ? sum * (1.0 / static_cast<double>(count)) : sum;
}

namespace {

// Nodes longer than this along an axis are halved by volume before faces count.
constexpr double kMidSplitSize = 2048;

// Scores of a split plane: faces lying on it count for, faces it cuts count against three times
// as much, an axial plane gains as much as one face on it, and the balance of faces between the
// two sides only breaks ties (measured on the public maps and a generated pillar grid: weighing
// balance more makes deeper cuts through floors and walls and more leaves).
struct SplitWeights {
    // Example: an axial plane with 4 faces on it, 1 face cut, and 3 faces in front against 1
    // behind scores 5000*4 - 15000 - 2 + 5000 = 9998.
    long facing = 5000, split = 15000, balance = 1, axial = 5000;
};

class TreeBuilder {
public:
    TreeBuilder(const std::vector<Brush>& brushes, const PlaneSet& planes) : m_brushes(brushes), m_planes(planes) {}

    // Returns a node index, or a negative leaf reference. When an earlier split missed the volume,
    // the volume is empty and the parent's point stands in for its centre.
    int build(std::vector<FaceFragment>& faces, const Volume& volume, Vec3 fallback_point) {
        if (faces.empty()) return make_leaf(volume, fallback_point);
        const int split = choose_plane(faces, volume.empty() ? Bounds{} : volume.bounds());
        const Plane& plane = m_planes[split];
        const Vec3 here = volume.empty() ? fallback_point : volume.interior_point();

        // The node is reserved before recursing, so each parent precedes its children. It is
        // reached through its index afterwards because the recursive emplace_back calls can
        // reallocate nodes.
        const int index = static_cast<int>(m_tree.nodes.size());
        m_tree.nodes.emplace_back();
        m_tree.nodes[static_cast<size_t>(index)].plane = split;
        m_tree.nodes[static_cast<size_t>(index)].bounds = volume.bounds();

        std::vector<FaceFragment> front, back, on;
        for (FaceFragment& f : faces) {
            // A face on either plane of the split's pair stays at this node whichever way it
            // faces.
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
        // The parent's face list is freed before recursing, so memory does not grow with the depth
        // of the tree.
        faces.clear();
        faces.shrink_to_fit();
        m_tree.nodes[static_cast<size_t>(index)].faces = std::move(on);

        Volume fv, bv;
        // The cap of the split becomes the node's portal.
        if (!volume.empty()) volume.split(plane, fv, bv, m_tree.nodes[static_cast<size_t>(index)].portal);
        const int f = build(front, fv, here);
        const int b = build(back, bv, here);
        m_tree.nodes[static_cast<size_t>(index)].children[0] = f;
        m_tree.nodes[static_cast<size_t>(index)].children[1] = b;
        return index;
    }

    Tree take() { return std::move(m_tree); }

private:
    // A leaf touches the box when any side of its volume comes from the outer box.
    int make_leaf(const Volume& volume, Vec3 fallback_point) {
        TreeLeaf leaf;
        const Vec3 p = volume.empty() ? fallback_point : volume.interior_point();
        leaf.bounds = volume.empty() ? Bounds{} : volume.bounds();
        leaf.contents = contents_at(p);
        for (const Volume::Side& side : volume.sides) leaf.touches_box |= side.box;
        m_tree.leaves.push_back(leaf);
        return leaf_ref(static_cast<int>(m_tree.leaves.size()) - 1);
    }

    // Returns the highest contents, by the enum's ordering, among visible brushes that contain p,
    // or Empty when none does. Brushes that cannot raise the current best are skipped before the
    // point test.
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

    // The split plane for a node, from the planes its faces lie on:
    //  - structural faces first: faces of func_detail* brushes offer planes only when no
    //    structural face is left in the node;
    //  - a node larger than kMidSplitSize along some axis is split on the axial plane that best
    //    balances its volume;
    //  - otherwise the plane with the best score: many faces lying on it, few faces cut, the
    //    faces balanced between the sides, axial planes preferred.
    int choose_plane(const std::vector<FaceFragment>& faces, const Bounds& box) {
        bool any_structural = false;
        // A single structural face anywhere in the node is enough to exclude every detail face
        // from offering a plane.
        for (const FaceFragment& f : faces) any_structural |= !m_brushes[static_cast<size_t>(f.brush)].detail;
        m_on_count.clear();
        std::vector<int> candidates;
        for (const FaceFragment& f : faces) {
            if (any_structural && m_brushes[static_cast<size_t>(f.brush)].detail) continue;
            // plane & ~1 maps both planes of a pair to the even one. m_on_count counts faces per
            // pair, and candidates keeps the pairs in the order they were first seen.
            auto [it, inserted] = m_on_count.emplace(f.plane & ~1, 0);
            if (inserted) candidates.push_back(f.plane & ~1);
            ++it->second;
        }

        if (!box.empty()) {
            int axis = 0;
            for (int k = 1; k < 3; ++k)
                if (box.maxs[k] - box.mins[k] > box.maxs[axis] - box.mins[axis]) axis = k;
            // Example: a box spanning x from 0 to 4096 and 256 on y and z. A plane at x=2048 gives
            // 2*2048² = 8,388,608 on x, against 3072² + 1024² = 10,485,760 for a plane at x=1024,
            // so the middle wins. The y and z terms are the same for every candidate.
            if (box.maxs[axis] - box.mins[axis] > kMidSplitSize) {
                // Sum of squared extents of the two halves (smaller: more even halves).
                int best = -1;
                double best_value = 0;
                for (int c : candidates) {
                    const Plane& p = m_planes[c];
                    const int type = PlaneSet::type_of(p);
                    if (type >= 3) continue;
                    const double d = p.dist;
                    // Planes within 1 unit of the box's ends would leave a sliver and are skipped.
                    if (d <= box.mins[type] + 1 || d >= box.maxs[type] - 1) continue;
                    double value = 0;
                    for (int k = 0; k < 3; ++k) {
                        const double ext = box.maxs[k] - box.mins[k];
                        if (k == type) value += (box.maxs[k] - d) * (box.maxs[k] - d) + (d - box.mins[k]) * (d - box.mins[k]);
                        else value += 2 * ext * ext;
                    }
                    if (best < 0 || value < best_value) { best = c; best_value = value; }
                }
                // When no axial candidate lies inside the box, the plane is chosen by score
                // instead.
                if (best >= 0) return best;
            }
        }

        // Evaluate the planes with the most faces on them (axial ones first among equals).
        const size_t kMaxCandidates = m_max_candidates;
        // Keeps the planes with the most faces on them, putting axial planes first among equal
        // counts and then the lower index, so the result does not depend on hash order.
        if (candidates.size() > kMaxCandidates) {
            std::partial_sort(candidates.begin(), candidates.begin() + kMaxCandidates, candidates.end(),
                              [&](int a, int b) {
                                  const int ca = m_on_count[a], cb = m_on_count[b];
                                  if (ca != cb) return ca > cb;
                                  const bool aa = PlaneSet::type_of(m_planes[a]) < 3, ab = PlaneSet::type_of(m_planes[b]) < 3;
                                  if (aa != ab) return aa;
                                  return a < b;
                              });
            candidates.resize(kMaxCandidates);
        }

        // Face boxes are cached once per call so each candidate reuses them; the buffer only grows
        // and is reused across nodes.
        if (m_bounds.size() < faces.size()) m_bounds.resize(faces.size());
        for (size_t i = 0; i < faces.size(); ++i) m_bounds[i] = winding_bounds(faces[i].winding);

        int best = candidates.front();
        long best_score = 0;
        bool have = false;
        for (int c : candidates) {
            const Plane& p = m_planes[c];
            const int type = PlaneSet::type_of(p);
            long front = 0, back = 0, splits = 0, on = 0;
            for (size_t i = 0; i < faces.size(); ++i) {
                // Faces on the candidate's own pair count as on without being classified.
                if ((faces[i].plane & ~1) == c) { ++on; continue; }
                Side s;
                if (type < 3) {
                    // For an axial plane the face's box decides the side. Example: a box on x from
                    // 0 to 64 against x=32 gives lo=-32 and hi=32, so the face crosses.
                    const double lo = m_bounds[i].mins[type] - p.dist, hi = m_bounds[i].maxs[type] - p.dist;
                    if (lo > -kOnEpsilon && hi > kOnEpsilon) s = Side::Front;
                    else if (hi < kOnEpsilon && lo < -kOnEpsilon) s = Side::Back;
                    else if (lo >= -kOnEpsilon && hi <= kOnEpsilon) s = Side::On;
                    else s = Side::Cross;
                } else {
                    // The face's box first: most faces lie wholly on one side of it.
                    double lo = -p.dist, hi = -p.dist;
                    // lo and hi bound the signed distance from the plane over the face's box. Only
                    // a box that straddles the plane needs the exact classify of the winding.
                    for (int k = 0; k < 3; ++k) {
                        const double a = p.normal[k] * m_bounds[i].mins[k], b = p.normal[k] * m_bounds[i].maxs[k];
                        lo += std::min(a, b);
                        hi += std::max(a, b);
                    }
                    if (lo > kOnEpsilon) s = Side::Front;
                    else if (hi < -kOnEpsilon) s = Side::Back;
                    else s = classify(faces[i].winding, p);
                }
                if (s == Side::Front) ++front;
                else if (s == Side::Back) ++back;
                else if (s == Side::Cross) ++splits;
                else ++on;
            }
            // A face within epsilon of the plane (on) adds to the score the same way as a face
            // lying on the plane itself.
            long score = m_weights.facing * on - m_weights.split * splits - m_weights.balance * std::labs(front - back);
            if (type < 3) score += m_weights.axial;
            // The strict > keeps the earliest candidate among equal scores.
            if (!have || score > best_score) { best_score = score; best = c; have = true; }
        }
        return best;
    }

    const std::vector<Brush>& m_brushes;
    const PlaneSet& m_planes;
    Tree m_tree;
    std::vector<Bounds> m_bounds;
    std::unordered_map<int, int> m_on_count;
    SplitWeights m_weights;

public:
    // Set by build_tree before building.
    size_t m_max_candidates = 48;
};

}  // namespace

// The faces are taken by value because build consumes them.
Tree build_tree(std::vector<FaceFragment> faces, const std::vector<Brush>& brushes, const PlaneSet& planes,
                const Bounds& model_bounds, size_t max_candidates) {
    TreeBuilder builder(brushes, planes);
    builder.m_max_candidates = max_candidates;
    Bounds box = model_bounds;
    // A model with no bounds gets a box around the origin, which becomes -16..16 after padding.
    if (box.empty()) box.add(Vec3{});
    for (int i = 0; i < 3; ++i) { box.mins[i] -= 16; box.maxs[i] += 16; }
    const Volume volume = Volume::box(box);
    // The box's interior point is the fallback for any empty volume under the root.
    const int root = builder.build(faces, volume, volume.interior_point());
    Tree tree = builder.take();
    tree.root = root;
    return tree;
}

namespace {

// Negative references are leaves; nodes are never solid.
bool solid_leaf(const Tree& tree, int ref) {
    return ref < 0 && tree.leaves[static_cast<size_t>(leaf_of(ref))].contents == Contents::Solid;
}

// Works in post-order, so collapses cascade upward: a node whose two subtrees have both collapsed
// into solid leaves collapses in turn.
int prune_node(Tree& tree, int ref, size_t& removed) {
    if (ref < 0) return ref;
    TreeNode& node = tree.nodes[static_cast<size_t>(ref)];
    for (int c = 0; c < 2; ++c) {
        const int child = prune_node(tree, node.children[c], removed);
        tree.nodes[static_cast<size_t>(ref)].children[c] = child;
    }
    const TreeNode& n = tree.nodes[static_cast<size_t>(ref)];
    // The node is replaced by its front solid leaf. The node and its back leaf stay in the arrays
    // but are no longer referenced until relayout drops them.
    if (solid_leaf(tree, n.children[0]) && solid_leaf(tree, n.children[1])) {
        ++removed;
        return n.children[0];
    }
    return ref;
}

// Copies the subtree at ref into out, depth first, front before back.
int relayout(Tree& tree, int ref, Tree& out) {
    // Leaves and nodes are moved out of tree, so the source is left in a moved-from state. The
    // copy holds only entries reachable from ref, renumbered in visiting order.
    if (ref < 0) {
        out.leaves.push_back(std::move(tree.leaves[static_cast<size_t>(leaf_of(ref))]));
        return leaf_ref(static_cast<int>(out.leaves.size()) - 1);
    }
    const int index = static_cast<int>(out.nodes.size());
    out.nodes.push_back(std::move(tree.nodes[static_cast<size_t>(ref)]));
    const int front = out.nodes[static_cast<size_t>(index)].children[0];
    const int back = out.nodes[static_cast<size_t>(index)].children[1];
    const int f = relayout(tree, front, out);
    const int b = relayout(tree, back, out);
    out.nodes[static_cast<size_t>(index)].children[0] = f;
    out.nodes[static_cast<size_t>(index)].children[1] = b;
    return index;
}

}  // namespace

// Returns the number of collapsed nodes. Only when some node was collapsed is the tree rebuilt,
// which discards the unreferenced entries and renumbers the rest.
size_t prune_solid(Tree& tree) {
    size_t removed = 0;
    tree.root = prune_node(tree, tree.root, removed);
    if (removed == 0) return 0;
    Tree out;
    out.root = relayout(tree, tree.root, out);
    tree = std::move(out);
    return removed;
}

}  // namespace mapc
