#pragma once
// Records and limits of compiled maps (little-endian), shared by the engine's reader and the map
// tools that write the files. Two layouts exist: version 29 and the large-map layout "BSP2",
// which widens the records that index or bound things. In memory every map uses the wide
// records below (byte for byte the BSP2 file records); namespace v29 holds the narrow ones that
// version-29 files store.
#include <cstdint>

namespace kel::bsp {

constexpr int BSP_VERSION = 29;
// The first four bytes of a large-map file, "BSP2", read as a little-endian number.
constexpr std::int32_t BSP2_IDENT = 0x32505342;
constexpr int LUMP_COUNT = 15;
constexpr int HEADER_SIZE = 4 + 8 * LUMP_COUNT;  // 124

enum Lump : int {
    LUMP_ENTITIES = 0,
    LUMP_PLANES = 1,
    LUMP_TEXTURES = 2,
    LUMP_VERTICES = 3,
    LUMP_VISIBILITY = 4,
    LUMP_NODES = 5,
    LUMP_TEXINFO = 6,
    LUMP_FACES = 7,
    LUMP_LIGHTING = 8,
    LUMP_CLIPNODES = 9,
    LUMP_LEAVES = 10,
    LUMP_MARKSURFACES = 11,
    LUMP_EDGES = 12,
    LUMP_SURFEDGES = 13,
    LUMP_MODELS = 14,
};

enum class Layout { V29, Bsp2 };

// "version 29" or "BSP2", for messages.
const char* layout_name(Layout layout);

// The classic limits of version-29 maps: the sizes other engines' fixed arrays have. Our engine
// takes larger maps of both layouts; the map tools write BSP2 once a map passes one of these.
constexpr std::uint64_t MAX_MAP_ENTSTRING = 72000;
constexpr std::uint64_t MAX_MAP_PLANES = 32767;
constexpr std::uint64_t MAX_MAP_TEXTURES = 512;
constexpr std::uint64_t MAX_MAP_VERTS = 65535;
constexpr std::uint64_t MAX_MAP_VISIBILITY = 0x100000;
constexpr std::uint64_t MAX_MAP_NODES = 32767;
constexpr std::uint64_t MAX_MAP_TEXINFO = 4096;
constexpr std::uint64_t MAX_MAP_FACES = 65535;
constexpr std::uint64_t MAX_MAP_LIGHTING = 0x100000;
constexpr std::uint64_t MAX_MAP_CLIPNODES = 32767;
constexpr std::uint64_t MAX_MAP_LEAFS = 8192;
constexpr std::uint64_t MAX_MAP_EDGES = 256000;
constexpr std::uint64_t MAX_MAP_MODELS = 256;

#pragma pack(push, 1)

struct LumpEntry {
    std::int32_t offset;
    std::int32_t length;
};

struct Header {
    std::int32_t version;
    LumpEntry lumps[LUMP_COUNT];
};

struct Plane {
    float normal[3];
    float distance;
    std::int32_t type;  // 0..2 axial X/Y/Z, 3..5 mostly X/Y/Z
};

struct MipTexture {
    char name[16];
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t offsets[4];  // mip levels, relative to this header
};

struct Vertex {
    float x, y, z;
};

struct Node {
    std::int32_t plane;
    std::int32_t children[2];  // negative: leaf ~child
    float mins[3];
    float maxs[3];
    std::uint32_t first_face;
    std::uint32_t face_count;
};

struct TexInfo {
    float s[3];
    float s_offset;
    float t[3];
    float t_offset;
    std::uint32_t texture;
    std::uint32_t flags;
};

struct Face {
    std::int32_t plane;
    std::int32_t side;
    std::int32_t first_edge;
    std::int32_t edge_count;
    std::int32_t texinfo;
    std::uint8_t styles[4];
    std::int32_t light_offset;  // -1: no lightmap
};

struct ClipNode {
    std::int32_t plane;
    std::int32_t children[2];  // negative: contents
};

struct Leaf {
    std::int32_t contents;
    std::int32_t vis_offset;
    float mins[3];
    float maxs[3];
    std::uint32_t first_mark_surface;
    std::uint32_t mark_surface_count;
    std::uint8_t ambient[4];
};

struct Edge {
    std::uint32_t v[2];
};

using MarkSurface = std::uint32_t;

struct Model {
    float mins[3];
    float maxs[3];
    float origin[3];
    std::int32_t head_nodes[4];
    std::int32_t visible_leaves;
    std::int32_t first_face;
    std::int32_t face_count;
};

// The narrow records of version-29 files; every other lump is alike in both layouts.
namespace v29 {

struct Node {
    std::int32_t plane;
    std::int16_t children[2];
    std::int16_t mins[3];
    std::int16_t maxs[3];
    std::uint16_t first_face;
    std::uint16_t face_count;
};

struct Face {
    std::uint16_t plane;
    std::uint16_t side;
    std::int32_t first_edge;
    std::uint16_t edge_count;
    std::uint16_t texinfo;
    std::uint8_t styles[4];
    std::int32_t light_offset;
};

struct ClipNode {
    std::int32_t plane;
    std::int16_t children[2];
};

struct Leaf {
    std::int32_t contents;
    std::int32_t vis_offset;
    std::int16_t mins[3];
    std::int16_t maxs[3];
    std::uint16_t first_mark_surface;
    std::uint16_t mark_surface_count;
    std::uint8_t ambient[4];
};

struct Edge {
    std::uint16_t v[2];
};

using MarkSurface = std::uint16_t;

}  // namespace v29

#pragma pack(pop)

static_assert(sizeof(Header) == HEADER_SIZE);
static_assert(sizeof(Plane) == 20);
static_assert(sizeof(MipTexture) == 40);
static_assert(sizeof(Vertex) == 12);
static_assert(sizeof(Node) == 44);
static_assert(sizeof(TexInfo) == 40);
static_assert(sizeof(Face) == 28);
static_assert(sizeof(ClipNode) == 12);
static_assert(sizeof(Leaf) == 44);
static_assert(sizeof(Edge) == 8);
static_assert(sizeof(Model) == 64);
static_assert(sizeof(v29::Node) == 24);
static_assert(sizeof(v29::Face) == 20);
static_assert(sizeof(v29::ClipNode) == 8);
static_assert(sizeof(v29::Leaf) == 28);
static_assert(sizeof(v29::Edge) == 4);

// Leaf contents.
constexpr std::int32_t CONTENTS_EMPTY = -1;
constexpr std::int32_t CONTENTS_SOLID = -2;
constexpr std::int32_t CONTENTS_WATER = -3;
constexpr std::int32_t CONTENTS_SLIME = -4;
constexpr std::int32_t CONTENTS_LAVA = -5;
constexpr std::int32_t CONTENTS_SKY = -6;

}  // namespace kel::bsp
