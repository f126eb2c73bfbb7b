#include "vis_flow.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <deque>
#include <thread>

namespace mapc {
namespace {

// Points this close to a plane lie on it. Portals meet along shared edges, so the tolerance
// is wider than the compiler's.
constexpr double kVisEpsilon = 0.1;

// A portal as the flow crosses it: from the leaf whose list holds it into `to`, the plane's
// normal pointing into `to`.
struct FlowPortal {
    Winding winding;
    Plane plane;
    int to = 0;
    std::vector<std::uint64_t> flood;  // leaves some line through this portal might reach
    std::vector<std::uint64_t> vis;    // leaves the full flow reached
    size_t flood_count = 0;
    Vec3 centre;         // of a sphere holding the winding
    double radius = 0;
    std::atomic<int> state{0};  // 0 waiting, 1 in progress, 2 vis complete
};

enum { kWaiting = 0, kWorking = 1, kDone = 2 };

bool test_bit(const std::vector<std::uint64_t>& bits, int i) {
    return (bits[static_cast<size_t>(i) / 64] >> (i % 64)) & 1u;
}
void set_bit(std::vector<std::uint64_t>& bits, int i) { bits[static_cast<size_t>(i) / 64] |= std::uint64_t{1} << (i % 64); }

// Clips w to the front of the plane into out. Returns w when nothing is cut away, nullptr when
// nothing is left (a polygon lying on the plane is cut away), otherwise &out.
const Winding* clip_front_into(const Winding* w, const Plane& plane, Winding& out) {
    const size_t n = w->size();
    double dists[64];
    std::vector<double> many;
    double* d = dists;
    if (n > 64) {
        many.resize(n);
        d = many.data();
    }
    int front = 0, back = 0;
    for (size_t i = 0; i < n; ++i) {
        d[i] = plane.distance_to((*w)[i]);
        if (d[i] > kVisEpsilon) ++front;
        else if (d[i] < -kVisEpsilon) ++back;
    }
    if (front == 0) return nullptr;
    if (back == 0) return w;
    out.clear();
    for (size_t i = 0; i < n; ++i) {
        const Vec3& p = (*w)[i];
        const double di = d[i];
        if (di >= -kVisEpsilon) out.push_back(p);
        if (di <= kVisEpsilon && di >= -kVisEpsilon) continue;
        const size_t j = (i + 1) % n;
        const double dj = d[j];
        if (dj <= kVisEpsilon && dj >= -kVisEpsilon) continue;
        if ((di > 0) == (dj > 0)) continue;
        const Vec3& q = (*w)[j];
        const double t = di / (di - dj);
        Vec3 mid;
        for (int k = 0; k < 3; ++k) {
            // Exact on axial planes, so that portals meeting there share their points.
            if (plane.normal[k] == 1) mid[k] = plane.dist;
            else if (plane.normal[k] == -1) mid[k] = -plane.dist;
            else mid[k] = p[k] + t * (q[k] - p[k]);
        }
        out.push_back(mid);
    }
    return out.size() >= 3 ? &out : nullptr;
}

class PortalGraph {
public:
    explicit PortalGraph(const PortalFile& file) : m_leaf_count(file.leaf_count) {
        m_words = (static_cast<size_t>(std::max(m_leaf_count, 0)) + 63) / 64;
        m_leaf_portals.resize(static_cast<size_t>(std::max(m_leaf_count, 0)));
        m_portals = std::vector<FlowPortal>(file.portals.size() * 2);
        for (size_t i = 0; i < file.portals.size(); ++i) {
            const LeafPortal& lp = file.portals[i];
            const Plane facing_first = winding_plane(lp.winding);  // faces leaves[0]
            // Out of leaves[0] into leaves[1], and back.
            FlowPortal& out = m_portals[2 * i];
            out.winding = lp.winding;
            out.plane = facing_first.flipped();
            out.to = lp.leaves[1];
            FlowPortal& back = m_portals[2 * i + 1];
            back.winding.assign(lp.winding.rbegin(), lp.winding.rend());
            back.plane = facing_first;
            back.to = lp.leaves[0];
            for (FlowPortal* f : {&out, &back}) {
                f->centre = winding_center(f->winding);
                for (const Vec3& v : f->winding) f->radius = std::max(f->radius, length(v - f->centre));
            }
            m_leaf_portals[static_cast<size_t>(lp.leaves[0])].push_back(static_cast<int>(2 * i));
            m_leaf_portals[static_cast<size_t>(lp.leaves[1])].push_back(static_cast<int>(2 * i + 1));
        }
    }

    void flood_all(unsigned threads) {
        run_parallel(threads, m_portals.size(), [&](size_t p) { flood(p); });
    }

    void flow_all(unsigned threads, size_t budget) {
        m_budget = budget;
        // Portals that might see least go first: their finished results then narrow the flows
        // of the wider ones.
        std::vector<size_t> order(m_portals.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return m_portals[a].flood_count < m_portals[b].flood_count; });
        run_parallel(threads, order.size(), [&](size_t k) { flow(order[k]); });
    }

    VisRows leaf_rows(VisMode mode) const {
        VisRows rows;
        rows.leaf_count = m_leaf_count;
        rows.words = m_words;
        rows.bits.assign(static_cast<size_t>(std::max(m_leaf_count, 0)) * m_words, 0);
        for (int leaf = 0; leaf < m_leaf_count; ++leaf) {
            std::uint64_t* row = &rows.bits[static_cast<size_t>(leaf) * m_words];
            row[leaf / 64] |= std::uint64_t{1} << (leaf % 64);
            for (int p : m_leaf_portals[static_cast<size_t>(leaf)]) {
                const FlowPortal& portal = m_portals[static_cast<size_t>(p)];
                const std::vector<std::uint64_t>& seen = mode == VisMode::Full ? portal.vis : portal.flood;
                for (size_t w = 0; w < m_words; ++w) row[w] |= seen[w];
            }
        }
        return rows;
    }

private:
    struct FlowState {
        FlowPortal& base;
        size_t steps = 0;  // leaves entered so far
    };

    struct Frame {
        Plane plane;  // plane of the portal entered by, facing the leaf it leads into
        const Winding* source = nullptr;
        const Winding* pass = nullptr;  // null in the first leaf: no opening narrows it yet
        std::vector<std::uint64_t> mightsee;
        Winding source_buffer;
        Winding pass_buffers[2];
        std::vector<Plane> separators;  // between source and pass, once found
        bool separators_found = false;
        double share = 0;  // steps this visit may still take
        // Past the budget: the planes bounding the lines through source and pass, and the
        // flood between them.
        std::vector<Plane> beam_planes;
        std::vector<std::uint64_t> beam_flooded;
        std::vector<int> beam_pending;

        // A buffer for a clip's result that does not hold its input.
        Winding& spare_for(const Winding* input) { return input == &pass_buffers[0] ? pass_buffers[1] : pass_buffers[0]; }
    };

    template <class Work>
    void run_parallel(unsigned threads, size_t count, Work work) {
        std::atomic<size_t> next{0};
        const auto worker = [&] {
            for (size_t i = next++; i < count; i = next++) work(i);
        };
        const unsigned n = std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>(std::max<size_t>(count, 1))));
        std::vector<std::thread> pool;
        for (unsigned t = 1; t < n; ++t) pool.emplace_back(worker);
        worker();
        for (std::thread& t : pool) t.join();
    }

    // Whether some line through p could pass q next: q at least partly in front of p, with p at
    // least partly behind q.
    static bool could_pass_next(const FlowPortal& p, const FlowPortal& q) {
        // Wholly behind p, or p wholly in front of q, by their spheres: the common case.
        if (p.plane.distance_to(q.centre) + q.radius <= kVisEpsilon) return false;
        if (q.plane.distance_to(p.centre) - p.radius >= -kVisEpsilon) return false;
        bool ahead = false;
        for (const Vec3& v : q.winding)
            if (p.plane.distance_to(v) > kVisEpsilon) { ahead = true; break; }
        if (!ahead) return false;
        for (const Vec3& v : p.winding)
            if (q.plane.distance_to(v) < -kVisEpsilon) return true;
        return false;
    }

    // Every leaf reachable from p through chains of portals that could pass next after p. Only
    // the portals of leaves the flood reaches are tested.
    void flood(size_t index) {
        FlowPortal& p = m_portals[index];
        p.flood.assign(m_words, 0);
        p.vis.assign(m_words, 0);
        std::vector<int> stack{p.to};
        set_bit(p.flood, p.to);
        while (!stack.empty()) {
            const int leaf = stack.back();
            stack.pop_back();
            for (int q : m_leaf_portals[static_cast<size_t>(leaf)]) {
                const FlowPortal& next = m_portals[static_cast<size_t>(q)];
                if (static_cast<size_t>(q) == index || test_bit(p.flood, next.to) || !could_pass_next(p, next)) continue;
                set_bit(p.flood, next.to);
                stack.push_back(next.to);
            }
        }
        for (std::uint64_t w : p.flood) p.flood_count += static_cast<size_t>(std::popcount(w));
    }

    void flow(size_t index) {
        FlowPortal& p = m_portals[index];
        p.state.store(kWorking, std::memory_order_relaxed);
        // A deque: frames point into each other's buffers, so they must not move as it grows.
        thread_local std::deque<Frame> frames;
        if (frames.empty()) frames.resize(16);
        Frame& head = frames[0];
        head.plane = p.plane;
        head.source = &p.winding;
        head.pass = nullptr;
        head.mightsee = p.flood;
        set_bit(p.vis, p.to);
        FlowState state{p, 0};
        head.share = static_cast<double>(m_budget);
        recurse(state, frames, p.to, 0);
        p.state.store(kDone, std::memory_order_release);
    }

    // Follows the flow of the base portal through `leaf`, entered by frames[depth]'s portal.
    void recurse(FlowState& state, std::deque<Frame>& frames, int leaf, size_t depth) {
        FlowPortal& base = state.base;
        ++state.steps;
        // The budget left for this leaf is shared by the portals that might lead on, so that no
        // early branch uses it all; what a branch leaves unused goes to the ones after it.
        int ways = 0;
        for (int pi : m_leaf_portals[static_cast<size_t>(leaf)])
            ways += test_bit(frames[depth].mightsee, m_portals[static_cast<size_t>(pi)].to);
        double remaining = frames[depth].share - 1;
        if (frames.size() <= depth + 1) frames.resize(frames.size() * 2);
        frames[depth].separators_found = false;
        for (int pi : m_leaf_portals[static_cast<size_t>(leaf)]) {
            Frame& prev = frames[depth];
            Frame& here = frames[depth + 1];
            const FlowPortal& p = m_portals[static_cast<size_t>(pi)];
            if (!test_bit(prev.mightsee, p.to)) continue;
            const double share = remaining / ways--;

            // What can still be seen past p: what could be seen so far, and what p itself can see.
            const bool done = p.state.load(std::memory_order_acquire) == kDone;
            const std::vector<std::uint64_t>& reach = done ? p.vis : p.flood;
            here.mightsee.resize(m_words);
            std::uint64_t more = 0;
            for (size_t w = 0; w < m_words; ++w) {
                here.mightsee[w] = prev.mightsee[w] & reach[w];
                more |= here.mightsee[w] & ~base.vis[w];
            }
            if (!more && test_bit(base.vis, p.to)) continue;

            here.plane = p.plane;
            here.share = share;
            // The part of p in front of the base portal, and the part of the source behind p.
            const Winding* pass = clip_front_into(&p.winding, frames[0].plane, here.pass_buffers[0]);
            if (!pass) continue;
            here.source = clip_front_into(prev.source, p.plane.flipped(), here.source_buffer);
            if (!here.source) continue;

            if (!prev.pass) {
                // Leaves next to the base portal's leaf: only a coplanar portal hides them.
                here.pass = pass;
                set_bit(base.vis, p.to);
                remaining -= go_on(state, frames, pi, depth + 1);
                continue;
            }

            pass = clip_front_into(pass, prev.plane, here.spare_for(pass));
            if (!pass) continue;
            // The separators between the source and the opening into this leaf serve every
            // portal out of it, so they are found once per visit.
            if (!prev.separators_found) {
                prev.separators.clear();
                add_separators(*prev.source, *prev.pass, false, prev.separators);
                add_separators(*prev.pass, *prev.source, true, prev.separators);
                prev.separators_found = true;
            }
            for (const Plane& separator : prev.separators) {
                pass = clip_front_into(pass, separator, here.spare_for(pass));
                if (!pass) break;
            }
            if (!pass) continue;

            here.pass = pass;
            set_bit(base.vis, p.to);
            remaining -= go_on(state, frames, pi, depth + 1);
        }
    }

    // Follows the flow through portal `pi` into the next leaf while the chain's share of the
    // budget lasts, and returns the leaves entered; past it, what a flood between the chain's
    // bounding planes reaches counts as seen (the rows stay safe, only less tight).
    double go_on(FlowState& state, std::deque<Frame>& frames, int pi, size_t depth) {
        if (m_budget == 0 || frames[depth].share >= 1) {
            const size_t before = state.steps;
            recurse(state, frames, m_portals[static_cast<size_t>(pi)].to, depth);
            return static_cast<double>(state.steps - before);
        }
        mark_reachable_in_beam(state.base, frames[depth], m_portals[static_cast<size_t>(pi)].to);
        return 0;
    }

    // Past the budget: from `leaf`, where the chain stopped, the leaves it might still see are
    // flooded through the portals that some line through its source and pass could cross, and
    // count as seen. A line goes from leaf to leaf only through portals, so every leaf it reaches
    // is flooded. A portal wholly behind one of the planes that bound those lines, or behind the
    // pass, is out of reach; the test is per plane, so it may let through a portal that no line
    // crosses, never the reverse.
    void mark_reachable_in_beam(FlowPortal& base, Frame& frame, int leaf) {
        if (!frame.pass) {
            for (size_t w = 0; w < m_words; ++w) base.vis[w] |= frame.mightsee[w];
            return;
        }
        std::vector<Plane>& bounds = frame.beam_planes;
        bounds.assign(1, frame.plane);
        add_separators(*frame.source, *frame.pass, false, bounds);
        add_separators(*frame.pass, *frame.source, true, bounds);
        // A plane that shuts out one portal often shuts out its neighbours: it moves to the front.
        const auto shut_out = [&](size_t i) {
            std::swap(bounds[0], bounds[i]);
            return false;
        };
        const auto in_beam = [&](const FlowPortal& q) {
            for (size_t i = 0; i < bounds.size(); ++i) {
                const Plane& plane = bounds[i];
                const double centre = plane.distance_to(q.centre);
                if (centre + q.radius <= -kVisEpsilon) return shut_out(i);
                if (centre - q.radius > -kVisEpsilon) continue;  // wholly in front
                bool ahead = false;
                for (const Vec3& v : q.winding) {
                    if (plane.distance_to(v) > -kVisEpsilon) { ahead = true; break; }
                }
                if (!ahead) return shut_out(i);
            }
            return true;
        };
        // The flood ends once every leaf the chain might still add is in.
        size_t unseen = 0;
        for (size_t w = 0; w < m_words; ++w)
            unseen += static_cast<size_t>(std::popcount(frame.mightsee[w] & ~base.vis[w]));
        if (unseen == 0) return;
        std::vector<std::uint64_t>& flooded = frame.beam_flooded;
        flooded.assign(m_words, 0);
        set_bit(flooded, leaf);
        std::vector<int>& pending = frame.beam_pending;
        pending.assign(1, leaf);
        while (!pending.empty()) {
            const int from = pending.back();
            pending.pop_back();
            for (int qi : m_leaf_portals[static_cast<size_t>(from)]) {
                const FlowPortal& q = m_portals[static_cast<size_t>(qi)];
                if (test_bit(flooded, q.to) || !test_bit(frame.mightsee, q.to) || !in_beam(q)) continue;
                set_bit(flooded, q.to);
                if (!test_bit(base.vis, q.to)) {
                    set_bit(base.vis, q.to);
                    if (--unseen == 0) return;
                }
                pending.push_back(q.to);
            }
        }
    }

    // Planes through an edge of `source` and a point of `pass` that leave the two polygons on
    // opposite sides bound every line through both; they are added facing `pass` (with flip,
    // facing `source`).
    static void add_separators(const Winding& source, const Winding& pass, bool flip, std::vector<Plane>& out) {
        const size_t sn = source.size(), pn = pass.size();
        for (size_t i = 0; i < sn; ++i) {
            const size_t l = (i + 1) % sn;
            const Vec3 edge = source[l] - source[i];
            for (size_t j = 0; j < pn; ++j) {
                Plane plane;
                plane.normal = cross(edge, pass[j] - source[i]);
                const double len = length(plane.normal);
                if (len < kOnEpsilon) continue;
                plane.normal = plane.normal * (1.0 / len);
                plane.dist = dot(pass[j], plane.normal);

                // Which side holds the source: the first of its other points off the plane tells.
                int side = 0;
                for (size_t k = 0; k < sn && side == 0; ++k) {
                    if (k == i || k == l) continue;
                    const double d = plane.distance_to(source[k]);
                    if (d < -kVisEpsilon) side = -1;
                    else if (d > kVisEpsilon) side = 1;
                }
                if (side == 0) continue;  // the plane holds the source
                if (side > 0) plane = plane.flipped();

                // A separator has the whole pass polygon on its front.
                bool separates = true, any_front = false;
                for (size_t k = 0; k < pn; ++k) {
                    if (k == j) continue;
                    const double d = plane.distance_to(pass[k]);
                    if (d < -kVisEpsilon) { separates = false; break; }
                    if (d > kVisEpsilon) any_front = true;
                }
                if (!separates || !any_front) continue;
                out.push_back(flip ? plane.flipped() : plane);
            }
        }
    }

    int m_leaf_count = 0;
    size_t m_words = 0;
    size_t m_budget = 0;
    std::vector<FlowPortal> m_portals;
    std::vector<std::vector<int>> m_leaf_portals;
};

}  // namespace

std::vector<std::uint8_t> VisRows::row_bytes(int leaf) const {
    std::vector<std::uint8_t> out(static_cast<size_t>(leaf_count + 7) / 8);
    const std::uint64_t* row = &bits[static_cast<size_t>(leaf) * words];
    for (size_t b = 0; b < out.size(); ++b) out[b] = static_cast<std::uint8_t>(row[b / 8] >> (8 * (b % 8)));
    return out;
}

std::uint64_t VisRows::visible_pairs() const {
    std::uint64_t sum = 0;
    for (std::uint64_t w : bits) sum += static_cast<std::uint64_t>(std::popcount(w));
    return sum;
}

VisRows compute_visibility(const PortalFile& portals, const VisOptions& options) {
    const unsigned threads = options.threads ? options.threads : std::max(1u, std::thread::hardware_concurrency());
    PortalGraph graph(portals);
    graph.flood_all(threads);
    if (options.mode == VisMode::Full) graph.flow_all(threads, options.flow_budget);
    return graph.leaf_rows(options.mode);
}

}  // namespace mapc
