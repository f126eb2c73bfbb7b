/*
 * Writes a built tree and its brushes into the records of a compiled map. emit_model adds the
 * model's non-solid leaves and collects every node's faces: grouped by plane and texinfo, merged,
 * subdivided, and dropped when no open leaf sees them. It can then repair T-junctions across all
 * collected faces. After that it writes nodes depth-first with their faces and edges, then the
 * clip hulls, and last each leaf's mark surfaces. The plane, texture, texinfo, vertex and edge
 * lookup tables are never cleared, so models written by one emitter share those records.
 */
#include "bsp_emitter.h"

#include "face_merge.h"
#include "tjunction.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mapc {
namespace {

std::int16_t clamp16(double v) {
    // Clamped before the cast so out-of-range values saturate. The cast truncates toward zero,
    // which is why callers floor or ceil first.
    return static_cast<std::int16_t>(std::clamp(v, -32767.0, 32767.0));
}

std::int32_t file_contents(Contents c) {
    switch (c) {
        case Contents::Empty: return bsp::CONTENTS_EMPTY;
        case Contents::Water: return bsp::CONTENTS_WATER;
        case Contents::Slime: return bsp::CONTENTS_SLIME;
        case Contents::Lava: return bsp::CONTENTS_LAVA;
        case Contents::Sky: return bsp::CONTENTS_SKY;
        case Contents::Solid: return bsp::CONTENTS_SOLID;
    }
    return bsp::CONTENTS_EMPTY;
}

double snap(double v) {
    const double r = std::round(v);
    return std::fabs(v - r) < 0.01 ? r : v;
}

}  // namespace

namespace {

// Cuts pieces kSubdivideSize - 16 texture units wide off the face along s, then t.
// The remainder is handled in the loop, so the depth of recursion stays at most three.
void subdivide_into(Winding w, const TexVecs& tex, std::vector<Winding>& out) {
    for (;;) {
        bool split = false;
        for (int axis = 0; axis < 2 && !split; ++axis) {
            const Vec3 v = axis == 0 ? tex.s : tex.t;
            double mins = 1e30, maxs = -1e30;
            for (const Vec3& p : w) {
                const double d = dot(p, v);
                mins = std::min(mins, d);
                maxs = std::max(maxs, d);
            }
            // Extents are measured along the unnormalised texture vector, so they are in texture
            // units; a face up to kSubdivideSize wide on this axis is left alone.
            if (maxs - mins <= kSubdivideSize) continue;
            const double len = length(v);
            if (len == 0) continue;
            // Dividing by the vector's length turns a cut at mins + kSubdivideSize - 16 texture
            // units into a world-space distance. The back piece is therefore the low end in s or
            // t.
            const Plane plane{v * (1.0 / len), (mins + kSubdivideSize - 16) / len};
            Winding front, back;
            split_winding(w, plane, front, back);
            // A cut that leaves one side empty split nothing, so the other axis is tried. If
            // neither axis splits, the winding is output whole.
            if (front.empty() || back.empty()) continue;
            // The low-end piece is narrow enough on this axis that the recursion can only cut it
            // along the other one. The rest continues in this loop.
            subdivide_into(std::move(back), tex, out);
            w = std::move(front);
            split = true;
        }
        if (!split) {
            out.push_back(std::move(w));
            return;
        }
    }
}

}  // namespace

bool subdivide_face(const Winding& w, const TexVecs& tex, std::vector<Winding>& out) {
    // A tiny texture scale on a large face would need pieces without end.
    double pieces = 1;
    for (const Vec3& v : {tex.s, tex.t}) {
        double mins = 1e30, maxs = -1e30;
        for (const Vec3& p : w) {
            mins = std::min(mins, dot(p, v));
            maxs = std::max(maxs, dot(p, v));
        }
        pieces *= std::max(1.0, std::ceil((maxs - mins) / (kSubdivideSize - 16)));
    }
    if (!(pieces <= double(bsp::MAX_MAP_FACES))) return false;
    subdivide_into(w, tex, out);
    return true;
}

BspEmitter::BspEmitter(PlaneSet& planes, const TextureLibrary& textures, BspData& out)
    : m_planes(planes), m_library(textures), m_out(out) {
    m_out.edges.push_back({{0, 0}});  // edge 0 cannot be referenced with a sign
}

int BspEmitter::file_plane(int plane_index) {
    // The lowest bit of a plane index is its orientation, and both members of a pair share one
    // file plane, stored from the even index. For example, 6 and 7 both use key 3; write_face
    // records the bit as the face's side. A cache value of -1 means the plane has not been written
    // yet.
    const size_t key = static_cast<size_t>(plane_index >> 1);
    if (m_file_plane.size() <= key) m_file_plane.resize(key + 1, -1);
    if (m_file_plane[key] < 0) {
        const Plane& p = m_planes[plane_index & ~1];
        bsp::Plane rec{};
        for (int i = 0; i < 3; ++i) rec.normal[i] = static_cast<float>(p.normal[i]);
        rec.distance = static_cast<float>(p.dist);
        rec.type = PlaneSet::type_of(p);
        m_file_plane[key] = static_cast<int>(m_out.planes.size());
        m_out.planes.push_back(rec);
    }
    return m_file_plane[key];
}

void BspEmitter::add_animation_frames(const std::string& name) {
    // Engines cycle "+0name", "+1name" ... and "+aname" ...: every frame must be in the map.
    for (const char* frames : {"0123456789", "abcdefghij"}) {
        // Replaces the character after the '+', so "+0lava" yields "+1lava" to "+9lava" and
        // "+alava" to "+jlava". Frames already indexed, or not in the library, are skipped.
        for (const char* c = frames; *c; ++c) {
            std::string frame = name;
            frame[1] = *c;
            if (m_texture_index.count(frame)) continue;
            const MipTextureData* tex = m_library.find(frame);
            if (!tex) continue;
            m_texture_index.emplace(frame, static_cast<int>(m_out.textures.size()));
            m_out.textures.push_back(tex->record);
        }
    }
}

int BspEmitter::texinfo_for(const BrushFace& face) {
    auto it = m_texture_index.find(face.texture);
    if (it == m_texture_index.end()) {
        const MipTextureData* tex = m_library.find(face.texture);
        // A texture's file index is fixed on its first use, whether or not the library has it.
        it = m_texture_index.emplace(face.texture, static_cast<int>(m_out.textures.size())).first;
        if (tex) {
            m_out.textures.push_back(tex->record);
        } else {
            // As the standard tools do: the name and a size without pixels, which the engine
            // looks up in the map's archives at load and draws with its missing-texture pattern.
            m_missing_textures.push_back(face.texture);
            // The record is 40 bytes: the name cut to 15 bytes so that a zero byte always follows
            // within the first 16, then width and height at bytes 16 and 20, and zeros elsewhere.
            std::vector<std::uint8_t> record(40, 0);
            std::memcpy(record.data(), face.texture.c_str(), std::min<size_t>(face.texture.size(), 15));
            const std::uint32_t size = kMissingTextureSize;
            std::memcpy(record.data() + 16, &size, 4);
            std::memcpy(record.data() + 20, &size, 4);
            m_out.textures.push_back(std::move(record));
        }
        if (face.texture.size() > 1 && face.texture[0] == '+') add_animation_frames(face.texture);
    }
    bsp::TexInfo ti{};
    for (int i = 0; i < 3; ++i) {
        ti.s[i] = static_cast<float>(face.tex.s[i]);
        ti.t[i] = static_cast<float>(face.tex.t[i]);
    }
    ti.s_offset = static_cast<float>(face.tex.s_offset);
    ti.t_offset = static_cast<float>(face.tex.t_offset);
    ti.texture = static_cast<std::uint32_t>(it->second);
    ti.flags = face.special ? TEX_SPECIAL : 0;
    // Texinfos are deduplicated on the record's first 40 bytes, read as ten floats, plus the
    // face's minimum light. Faces that differ only in min_light therefore get separate texinfos.
    // m_texinfo_min_light stays parallel to the texinfo list.
    std::vector<float> key(11);
    std::memcpy(key.data(), &ti, 40);
    key[10] = static_cast<float>(face.min_light);
    auto [pos, inserted] = m_texinfo_index.emplace(std::move(key), static_cast<int>(m_out.texinfo.size()));
    if (inserted) {
        m_out.texinfo.push_back(ti);
        m_texinfo_min_light.push_back(face.min_light);
    }
    return pos->second;
}

namespace {

// Cells one unit wide centred on whole coordinates, where most points lie.
std::int64_t vertex_cell(double x, double y, double z) {
    // The multipliers mix the rounded coordinates into one key. Different cells may share a key,
    // which only adds candidates, because vertex_index compares coordinates.
    return static_cast<std::int64_t>(std::floor(x + 0.5)) * 73856093ll ^
           static_cast<std::int64_t>(std::floor(y + 0.5)) * 19349663ll ^
           static_cast<std::int64_t>(std::floor(z + 0.5)) * 83492791ll;
}

}  // namespace

int BspEmitter::vertex_index(Vec3 p) {
    // Snapping first sends a near-whole point to the same cell as the whole one.
    for (int i = 0; i < 3; ++i) p[i] = snap(p[i]);
    auto& bucket = m_vertex_lookup[vertex_cell(p.x, p.y, p.z)];
    for (int v : bucket) {
        const bsp::Vertex& q = m_out.vertices[static_cast<size_t>(v)];
        // Any stored vertex within 0.01 on every axis is reused, so welding depends on this
        // tolerance rather than on exact equality.
        if (std::fabs(q.x - p.x) < 0.01 && std::fabs(q.y - p.y) < 0.01 && std::fabs(q.z - p.z) < 0.01) return v;
    }
    const int index = static_cast<int>(m_out.vertices.size());
    m_out.vertices.push_back({static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
    bucket.push_back(index);
    // Points near a cell border must be found from the neighbouring cell too.
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dz = -1; dz <= 1; ++dz) {
                if (dx == 0 && dy == 0 && dz == 0) continue;
                // Each neighbour is probed 0.02 away, and its cell gets the vertex only when the
                // probe crosses into it on every axis it moves along. For x = 3.49, the probe at
                // 3.51 rounds into cell 4, so a later 3.5 finds the vertex there.
                const double qx = p.x + dx * 0.02, qy = p.y + dy * 0.02, qz = p.z + dz * 0.02;
                if ((dx && std::floor(qx + 0.5) == std::floor(p.x + 0.5)) ||
                    (dy && std::floor(qy + 0.5) == std::floor(p.y + 0.5)) ||
                    (dz && std::floor(qz + 0.5) == std::floor(p.z + 0.5)))
                    continue;  // that neighbour is this cell (along an axis where the point is inside)
                auto& b = m_vertex_lookup[vertex_cell(qx, qy, qz)];
                if (std::find(b.begin(), b.end(), index) == b.end()) b.push_back(index);
            }
    return index;
}

int BspEmitter::surfedge_for(int a, int b) {
    // A face walking a→b reuses an earlier edge b→a as a negative index, but only once; a third
    // face on that edge gets a new record. The table keeps only the first edge for each direction.
    const std::uint64_t reverse_key = (static_cast<std::uint64_t>(b) << 32) | static_cast<std::uint32_t>(a);
    auto it = m_edge_by_vertices.find(reverse_key);
    if (it != m_edge_by_vertices.end() && !m_edge_reverse_used[it->second]) {
        m_edge_reverse_used[it->second] = true;
        return -it->second;
    }
    const int index = static_cast<int>(m_out.edges.size());
    m_out.edges.push_back({{static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b)}});
    const std::uint64_t key = (static_cast<std::uint64_t>(a) << 32) | static_cast<std::uint32_t>(b);
    if (m_edge_by_vertices.find(key) == m_edge_by_vertices.end()) m_edge_by_vertices[key] = index;
    return index;
}

// Descends with the polygon. A polygon on the plane goes to the child its normal faces; a crossing
// polygon is split and both halves are followed. Leaves whose file index is 0 are never reported,
// and each leaf is listed once.
void BspEmitter::leaves_seeing(const Tree& tree, int ref, const Winding& w, Vec3 normal, std::vector<int>& out) {
    while (ref >= 0) {
        const TreeNode& node = tree.nodes[static_cast<size_t>(ref)];
        const Plane& p = m_planes[node.plane];
        switch (classify(w, p)) {
            case Side::Front: ref = node.children[0]; continue;
            case Side::Back: ref = node.children[1]; continue;
            case Side::On: ref = node.children[dot(normal, p.normal) > 0 ? 0 : 1]; continue;
            case Side::Cross: {
                Winding f, b;
                split_winding(w, p, f, b);
                if (!f.empty()) leaves_seeing(tree, node.children[0], f, normal, out);
                if (!b.empty()) leaves_seeing(tree, node.children[1], b, normal, out);
                return;
            }
        }
    }
    const int leaf = leaf_of(ref);
    if (m_leaf_index[static_cast<size_t>(leaf)] != 0 && std::find(out.begin(), out.end(), leaf) == out.end())
        out.push_back(leaf);
}

int BspEmitter::file_child(const Tree& tree, int ref, const std::vector<Brush>& brushes, std::string& error) {
    if (ref >= 0) return emit_node(tree, ref, brushes, error);
    // Leaves are written as -1 - file index, so a solid leaf, with index 0, becomes -1.
    return -1 - m_leaf_index[static_cast<size_t>(leaf_of(ref))];
}

void BspEmitter::collect_face(const Tree& tree, const TreeNode& node, const Winding& w, int plane_index, int texinfo,
                               std::vector<PendingFace>& out) {
    // A face that no open leaf can see (the void outside a sealed map) is left out.
    const Vec3 normal = m_planes[plane_index].normal;
    // The face is seen from the child its normal points into.
    const int toward = dot(normal, m_planes[node.plane].normal) > 0 ? 0 : 1;
    PendingFace face;
    leaves_seeing(tree, node.children[toward], w, normal, face.seen_from);
    if (face.seen_from.empty()) return;
    for (const Vec3& p : w) {
        const int v = vertex_index(p);
        // Consecutive points that weld to one vertex are collapsed, including the last and first.
        // A face left with fewer than three vertices is dropped.
        if (!face.verts.empty() && face.verts.back() == v) continue;
        face.verts.push_back(v);
    }
    while (face.verts.size() > 1 && face.verts.front() == face.verts.back()) face.verts.pop_back();
    if (face.verts.size() < 3) return;
    face.plane_index = plane_index;
    face.texinfo = texinfo;
    out.push_back(std::move(face));
}

void BspEmitter::write_face(const PendingFace& pending) {
    const std::vector<int>& verts = pending.verts;
    bsp::Face face{};
    face.plane = file_plane(pending.plane_index);
    // The oriented index's low bit becomes side, relative to the even plane that file_plane
    // stores.
    face.side = pending.plane_index & 1;
    face.first_edge = static_cast<std::int32_t>(m_out.surfedges.size());
    face.edge_count = static_cast<std::int32_t>(verts.size());
    face.texinfo = pending.texinfo;
    std::memset(face.styles, 255, 4);
    face.light_offset = -1;
    for (size_t i = 0; i < verts.size(); ++i)
        m_out.surfedges.push_back(surfedge_for(verts[i], verts[(i + 1) % verts.size()]));
    const int face_index = static_cast<int>(m_out.faces.size());
    m_out.faces.push_back(face);
    // The face is listed for every leaf that sees it; emit_model later turns these lists into mark
    // surfaces.
    for (int leaf : pending.seen_from) m_leaf_faces[static_cast<size_t>(leaf)].push_back(face_index);
}

bool BspEmitter::collect_node_faces(const Tree& tree, const TreeNode& node, const std::vector<Brush>& brushes,
                                    std::vector<PendingFace>& out, std::string& error) {
    // Fragments of one plane side and texture are joined back where they form convex polygons.
    std::map<std::pair<int, int>, std::vector<const FaceFragment*>> groups;
    for (const FaceFragment& frag : node.faces) {
        const BrushFace& src = brushes[static_cast<size_t>(frag.brush)].faces[static_cast<size_t>(frag.side)];
        const int texinfo = texinfo_for(src);
        groups[{frag.plane, texinfo}].push_back(&frag);
    }
    std::vector<Winding> pieces, merged;
    for (const auto& [key, frags] : groups) {
        const auto [plane_index, texinfo] = key;
        const FaceFragment& first = *frags.front();
        // The group's first fragment supplies the texture name, the vectors used for subdivision
        // and the special flag.
        const BrushFace& src = brushes[static_cast<size_t>(first.brush)].faces[static_cast<size_t>(first.side)];
        merged.clear();
        for (const FaceFragment* f : frags) merged.push_back(f->winding);
        merge_polygons(merged, m_planes[plane_index].normal);
        for (const Winding& whole : merged) {
            pieces.clear();
            if (src.special) {
                pieces.push_back(whole);
            } else if (!subdivide_face(whole, src.tex, pieces)) {
                error = "a face with texture \"" + src.texture + "\" (brush at line " +
                        std::to_string(brushes[static_cast<size_t>(first.brush)].line) + ") would be cut into more than " +
                        std::to_string(bsp::MAX_MAP_FACES) + " pieces: the face is too large for its texture scale";
                return false;
            }
            for (const Winding& w : pieces) collect_face(tree, node, w, plane_index, texinfo, out);
        }
    }
    return true;
}

void BspEmitter::repair_tjunctions() {
    // All pending faces are flattened in node order and passed as one set, so seams between faces
    // of different nodes are repaired too.
    std::vector<std::vector<int>> polygons;
    for (const auto& faces : m_node_faces)
        for (const PendingFace& f : faces) polygons.push_back(f.verts);
    if (polygons.empty()) return;
    std::vector<Vec3> points(m_out.vertices.size());
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = {m_out.vertices[i].x, m_out.vertices[i].y, m_out.vertices[i].z};
    const auto fixed = fix_tjunctions(polygons, points, &m_tjunction_stats);
    size_t k = 0;
    for (auto& faces : m_node_faces) {
        std::vector<PendingFace> replaced;
        replaced.reserve(faces.size());
        for (PendingFace& f : faces) {
            // The result holds one list of polygons per input polygon, read back in the same
            // flattening order. Each piece keeps its face's plane, texinfo and leaves.
            for (const std::vector<int>& poly : fixed[k]) {
                PendingFace piece;
                piece.verts = poly;
                piece.plane_index = f.plane_index;
                piece.texinfo = f.texinfo;
                piece.seen_from = f.seen_from;
                replaced.push_back(std::move(piece));
            }
            ++k;
        }
        faces.swap(replaced);
    }
}

int BspEmitter::emit_node(const Tree& tree, int tree_node, const std::vector<Brush>& brushes, std::string& error) {
    const TreeNode& node = tree.nodes[static_cast<size_t>(tree_node)];
    // The slot is reserved before the children are emitted, so a node's index is lower than its
    // children's and the model's root comes first. The record is filled in afterwards.
    const int index = static_cast<int>(m_out.nodes.size());
    m_out.nodes.emplace_back();
    bsp::Node rec{};
    rec.plane = file_plane(node.plane);
    for (int i = 0; i < 3; ++i) {
        rec.mins[i] = clamp16(std::floor(node.bounds.mins[i]));
        rec.maxs[i] = clamp16(std::ceil(node.bounds.maxs[i]));
    }
    const size_t first_face = m_out.faces.size();
    // The node's faces are written before its children's, so they form one contiguous run.
    for (const PendingFace& f : m_node_faces[static_cast<size_t>(tree_node)]) write_face(f);
    rec.first_face = static_cast<std::uint32_t>(first_face);
    rec.face_count = static_cast<std::uint32_t>(m_out.faces.size() - first_face);
    for (int c = 0; c < 2; ++c) {
        const int child = file_child(tree, node.children[c], brushes, error);
        // A failure deeper down is signalled only by a non-empty error, which emit_model clears
        // beforehand.
        if (!error.empty()) return -1;
        rec.children[c] = child;
    }
    m_out.nodes[static_cast<size_t>(index)] = rec;
    return index;
}

int BspEmitter::clip_child(const Tree& tree, int ref) {
    // A leaf becomes its contents value rather than an index. Nodes are numbered in the same
    // pre-order as emit_node's.
    if (ref < 0) return file_contents(tree.leaves[static_cast<size_t>(leaf_of(ref))].contents);
    const TreeNode& node = tree.nodes[static_cast<size_t>(ref)];
    const int index = static_cast<int>(m_out.clipnodes.size());
    m_out.clipnodes.emplace_back();
    bsp::ClipNode rec{};
    rec.plane = file_plane(node.plane);
    for (int c = 0; c < 2; ++c) rec.children[c] = clip_child(tree, node.children[c]);
    m_out.clipnodes[static_cast<size_t>(index)] = rec;
    return index;
}

bool BspEmitter::emit_model(const Tree& tree_in, const std::vector<Brush>& brushes, const Bounds& bounds,
                            std::string& error, const Tree* clip_hulls[2]) {
    // Leaf 0 is one solid leaf shared by all models. Solid tree leaves are never written and refer
    // to it.
    if (m_out.leaves.empty()) {
        bsp::Leaf solid{};
        solid.contents = bsp::CONTENTS_SOLID;
        solid.vis_offset = -1;
        m_out.leaves.push_back(solid);
    }
    // Copied so that a head node can be added without changing the caller's tree.
    Tree tree = tree_in;
    if (tree.root < 0) {
        // A model without faces still needs a head node: one plane through its box.
        TreeNode node;
        // A horizontal plane at the bottom of the box (0 for an empty box), with its orientation
        // bit cleared. Both children are the single leaf.
        node.plane = m_planes.find_or_add({{0, 0, 1}, bounds.empty() ? 0.0 : bounds.mins.z}) & ~1;
        node.children[0] = tree.root;
        node.children[1] = tree.root;
        node.bounds = bounds;
        tree.nodes.push_back(node);
        tree.root = static_cast<int>(tree.nodes.size()) - 1;
    }

    // A 0 here marks a solid leaf, and that is also the shared solid leaf's file index.
    m_leaf_index.assign(tree.leaves.size(), 0);
    m_leaf_faces.assign(tree.leaves.size(), {});
    const int first_leaf = static_cast<int>(m_out.leaves.size());
    for (size_t i = 0; i < tree.leaves.size(); ++i) {
        if (tree.leaves[i].contents == Contents::Solid) continue;
        m_leaf_index[i] = static_cast<int>(m_out.leaves.size());
        bsp::Leaf leaf{};
        leaf.contents = file_contents(tree.leaves[i].contents);
        leaf.vis_offset = -1;
        for (int k = 0; k < 3; ++k) {
            leaf.mins[k] = clamp16(std::floor(tree.leaves[i].bounds.mins[k]));
            leaf.maxs[k] = clamp16(std::ceil(tree.leaves[i].bounds.maxs[k]));
        }
        m_out.leaves.push_back(leaf);
    }

    bsp::Model model{};
    for (int i = 0; i < 3; ++i) {
        model.mins[i] = bounds.empty() ? 0.f : static_cast<float>(bounds.mins[i]);
        model.maxs[i] = bounds.empty() ? 0.f : static_cast<float>(bounds.maxs[i]);
    }
    model.first_face = static_cast<std::int32_t>(m_out.faces.size());
    error.clear();
    // Faces first (in the order of the nodes), so that the seams between them can be repaired
    // before their edges are written.
    m_node_faces.assign(tree.nodes.size(), {});
    for (size_t n = 0; n < tree.nodes.size(); ++n)
        if (!collect_node_faces(tree, tree.nodes[n], brushes, m_node_faces[n], error)) return false;
    if (m_repair_tjunctions) repair_tjunctions();
    model.head_nodes[0] = emit_node(tree, tree.root, brushes, error);
    if (!error.empty()) return false;
    model.face_count = static_cast<std::int32_t>(m_out.faces.size()) - model.first_face;
    if (clip_hulls) {
        for (int h = 0; h < 2; ++h) model.head_nodes[1 + h] = clip_child(*clip_hulls[h], clip_hulls[h]->root);
        model.head_nodes[3] = 0;  // hull 3 is unused in this format
    } else {
        // Without separate clip trees, clip_child runs once and hulls 1 to 3 share one clip tree
        // built from the visible tree.
        model.head_nodes[1] = model.head_nodes[2] = model.head_nodes[3] = clip_child(tree, tree.root);
    }
    // Counts only the leaves written for this model; the shared solid leaf is excluded.
    model.visible_leaves = static_cast<std::int32_t>(m_out.leaves.size()) - first_leaf;

    for (size_t i = 0; i < tree.leaves.size(); ++i) {
        if (m_leaf_index[i] == 0) continue;
        // Mark surfaces are filled last because face indices are known only after emit_node has
        // written the faces.
        bsp::Leaf& leaf = m_out.leaves[static_cast<size_t>(m_leaf_index[i])];
        leaf.first_mark_surface = static_cast<std::uint32_t>(m_out.marksurfaces.size());
        leaf.mark_surface_count = static_cast<std::uint32_t>(m_leaf_faces[i].size());
        for (int f : m_leaf_faces[i]) m_out.marksurfaces.push_back(static_cast<bsp::MarkSurface>(f));
    }
    m_out.models.push_back(model);
    return true;
}

}  // namespace mapc
