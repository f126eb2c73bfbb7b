#pragma once
// Turns model trees into the lumps of a compiled map: nodes, leaves, faces with shared
// vertices and edges, texture infos and embedded textures.
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "map_formats.h"
#include "bsp_tree.h"
#include "tjunction.h"
#include "wad_archive.h"

namespace mapc {

constexpr std::uint32_t TEX_SPECIAL = 1;  // sky and liquids: no lightmap, not subdivided
constexpr double kSubdivideSize = 240.0;
constexpr std::uint32_t kMissingTextureSize = 64;  // the size written for a texture found in no archive

// Splits a face so that it spans at most kSubdivideSize texture units along s and t.
// False (nothing added) when that would take more pieces than a map can hold.
bool subdivide_face(const Winding& w, const TexVecs& tex, std::vector<Winding>& out);

class BspEmitter {
public:
    BspEmitter(PlaneSet& planes, const TextureLibrary& textures, BspData& out);

    // Adds one model (its tree over the given brushes). False with a message when a face cannot be
    // written (too large for its texture scale).
    // clip_hulls: the trees of hulls 1 and 2 (grown brushes); without them every hull's clip
    // nodes are the point hull's tree.
    bool emit_model(const Tree& tree, const std::vector<Brush>& brushes, const Bounds& bounds, std::string& error,
                    const Tree* clip_hulls[2] = nullptr);

    // T-junction repair is on by default; tests turn it off to show the cracks it removes.
    void set_repair_tjunctions(bool on) { m_repair_tjunctions = on; }
    const TJunctionStats& tjunction_stats() const { return m_tjunction_stats; }
    // Names of the textures found in no archive, in the order they were first used.
    const std::vector<std::string>& missing_textures() const { return m_missing_textures; }
    // Minimum light of each texture info (0 = none): faces with one get texture infos of their own.
    const std::vector<double>& texinfo_min_light() const { return m_texinfo_min_light; }

private:
    struct PendingFace {
        std::vector<int> verts;  // vertex indices, clockwise
        int plane_index = 0;
        int texinfo = 0;
        std::vector<int> seen_from;  // tree leaves
    };
    void collect_face(const Tree& tree, const TreeNode& node, const Winding& w, int plane_index, int texinfo,
                      std::vector<PendingFace>& out);
    bool collect_node_faces(const Tree& tree, const TreeNode& node, const std::vector<Brush>& brushes,
                            std::vector<PendingFace>& out, std::string& error);
    void repair_tjunctions();
    void write_face(const PendingFace& face);
    int emit_node(const Tree& tree, int tree_node, const std::vector<Brush>& brushes, std::string& error);
    int file_child(const Tree& tree, int ref, const std::vector<Brush>& brushes, std::string& error);
    int texinfo_for(const BrushFace& face);
    void add_animation_frames(const std::string& name);
    int vertex_index(Vec3 p);
    int surfedge_for(int a, int b);
    int file_plane(int plane_index);
    // Open leaves (by tree index) that see the polygon's front.
    void leaves_seeing(const Tree& tree, int ref, const Winding& w, Vec3 normal, std::vector<int>& out);
    int clip_child(const Tree& tree, int ref);

    PlaneSet& m_planes;
    const TextureLibrary& m_library;
    BspData& m_out;

    std::map<std::string, int> m_texture_index;
    std::map<std::vector<float>, int> m_texinfo_index;
    std::vector<double> m_texinfo_min_light;
    std::unordered_map<std::int64_t, std::vector<int>> m_vertex_lookup;
    std::unordered_map<std::uint64_t, int> m_edge_by_vertices;  // edges first used a -> b
    std::unordered_map<int, bool> m_edge_reverse_used;
    std::vector<int> m_file_plane;  // canonical plane / 2 -> plane lump index

    bool m_repair_tjunctions = true;
    std::vector<std::string> m_missing_textures;
    TJunctionStats m_tjunction_stats;

    // Per model.
    std::vector<std::vector<PendingFace>> m_node_faces;  // tree node -> its faces
    std::vector<int> m_leaf_index;               // tree leaf -> file leaf (0 for solid)
    std::vector<std::vector<int>> m_leaf_faces;  // tree leaf -> faces seen from it
};

}  // namespace mapc
