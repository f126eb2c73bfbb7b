// The large-map layout (BSP2) beside version 29: the format library's round trip, the engine
// loading both layouts alike, version-29 maps past the classic limits, and damaged BSP2 files.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "kel/formats/bsp_file.h"
#include "kel/resources/bsp_resource.h"
#include "kel/resources/resource_manager.h"
#include "support/log_capture.h"
#include "support/map_fixture.h"

namespace kel {
namespace {

using test::BspWriter;
using test::LogCapture;

// Equal only when both vectors hold the same count and identical bytes; empty vectors skip memcmp,
// since data() may then be null.
template <class T>
bool same_records(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// Entity text and textures compare by value and every other lump compares as raw bytes. The layout
// field is not compared, so callers check it themselves.
void expect_same_lumps(const bsp::BspData& a, const bsp::BspData& b) {
    EXPECT_EQ(a.entities, b.entities);
    EXPECT_EQ(a.textures, b.textures);
    EXPECT_TRUE(same_records(a.planes, b.planes));
    EXPECT_TRUE(same_records(a.vertices, b.vertices));
    EXPECT_TRUE(same_records(a.visibility, b.visibility));
    EXPECT_TRUE(same_records(a.nodes, b.nodes));
    EXPECT_TRUE(same_records(a.texinfo, b.texinfo));
    EXPECT_TRUE(same_records(a.faces, b.faces));
    EXPECT_TRUE(same_records(a.lighting, b.lighting));
    EXPECT_TRUE(same_records(a.clipnodes, b.clipnodes));
    EXPECT_TRUE(same_records(a.leaves, b.leaves));
    EXPECT_TRUE(same_records(a.marksurfaces, b.marksurfaces));
    EXPECT_TRUE(same_records(a.edges, b.edges));
    EXPECT_TRUE(same_records(a.surfedges, b.surfedges));
    EXPECT_TRUE(same_records(a.models, b.models));
}

// A map whose indices and bounds only the large layout holds: a vertex, a face, a leaf and a
// mark surface past 65535 or 32767, and bounds that are not whole numbers.
bsp::BspData map_past_narrow_records() {
    bsp::BspData b;
    b.entities = "{\n\"classname\" \"worldspawn\"\n\"wad\" \"test.wad\"\n}\n";
    // Three planes with types 0, 1 and 2, each at a distance equal to its type.
    for (std::int32_t type = 0; type < 3; ++type) b.planes.push_back({{0, 0, 1}, float(type), type});
    std::vector<std::uint8_t> texture(sizeof(bsp::MipTexture), 0);
    std::memcpy(texture.data(), "wall", 4);
    texture[16] = texture[20] = 64;
    b.textures.push_back(texture);
    // With 70,000 vertices, index 69999 lies past 65535, and edges 2 and 3 reach it.
    b.vertices.resize(70000, {0, 0, 0});
    b.vertices[1] = {64, 0, 0};
    b.vertices[69999] = {64, 64, 0};
    b.edges = {{{0, 0}}, {{0, 1}}, {{1, 69999}}, {{69999, 0}}};
    b.surfedges = {1, 2, 3};
    b.texinfo.push_back({{1, 0, 0}, 0, {0, 1, 0}, 0, 0, 0});
    bsp::Face face{2, 1, 0, 3, 0, {0, 255, 255, 255}, -1};
    // 70,000 copies of one face, so face indices past 65535 exist for the marks and counts below.
    b.faces.assign(70000, face);
    // 40,000 leaves put leaf indices past 32767, and the bounds -0.5 and 40000.25 are not whole
    // numbers.
    b.leaves.resize(40000, bsp::Leaf{bsp::CONTENTS_EMPTY, -1, {-0.5f, 0, 0}, {40000.25f, 1, 1}, 0, 0, {}});
    b.leaves[0].contents = bsp::CONTENTS_SOLID;
    b.leaves[39999].mark_surface_count = 70000;
    for (std::uint32_t f = 0; f < 70000; ++f) b.marksurfaces.push_back(f);
    // Child -40000 and a face count of 70,000 both lie past what the version-29 node record holds.
    b.nodes.push_back({0, {-40000, -2}, {-0.5f, 0, 0}, {40000.25f, 64, 1}, 0, 70000});
    b.clipnodes.push_back({0, {-1, -2}});
    b.models.push_back({{0, 0, 0}, {64, 64, 0}, {0, 0, 0}, {0, 0, 0, 0}, 39999, 0, 70000});
    b.lighting = {1, 2, 3};
    b.visibility = {0xff, 0, 3};
    // Marked BSP2 so write_bsp emits the wide layout.
    b.layout = bsp::Layout::Bsp2;
    return b;
}

// Reads the four-byte magic at the head of the file. A short or missing file leaves the unread
// bytes as zeros, so the result is always four characters long.
std::string first_bytes(const std::filesystem::path& path) {
    char magic[4] = {};
    std::ifstream(path, std::ios::binary).read(magic, 4);
    return std::string(magic, 4);
}

class LargeLayout : public test::MapFixture {};

// The wide map must come back byte for byte with its BSP2 layout kept. Forcing version 29 on the
// same data must fail rather than truncate.
TEST_F(LargeLayout, FormatRoundTripKeepsWideRecordsAndRefusesToNarrowThem) {
    const bsp::BspData wide = map_past_narrow_records();
    std::string error;
    ASSERT_TRUE(bsp::write_bsp("wide.bsp", wide, error)) << error;
    EXPECT_EQ(first_bytes("wide.bsp"), "BSP2");
    bsp::BspData back;
    ASSERT_TRUE(bsp::read_bsp("wide.bsp", back, error)) << error;
    EXPECT_EQ(back.layout, bsp::Layout::Bsp2);
    expect_same_lumps(wide, back);

    // Version 29 cannot hold them: the write fails, naming the record, and leaves no file.
    bsp::BspData narrow = wide;
    narrow.layout = bsp::Layout::V29;
    EXPECT_FALSE(bsp::write_bsp("narrow.bsp", narrow, error));
    EXPECT_NE(error.find("cannot be written as version 29: node 0"), std::string::npos) << error;
    // Neither the target nor its .tmp file may be left behind after a failed write.
    EXPECT_FALSE(std::filesystem::exists("narrow.bsp"));
    EXPECT_FALSE(std::filesystem::exists("narrow.bsp.tmp"));
}

// Cuts the wide map down until every index fits: 3 vertices, 1 face, 1 mark surface and 2 leaves.
// The node's first child becomes -2. The bounds stay fractional, so only they change on the way
// through version 29.
TEST_F(LargeLayout, VersionTwentyNineRoundTripRoundsBoundsOutwards) {
    bsp::BspData small = map_past_narrow_records();
    small.vertices.resize(3);
    small.vertices[2] = {64, 64, 0};
    small.edges = {{{0, 0}}, {{0, 1}}, {{1, 2}}, {{2, 0}}};
    small.faces.resize(1);
    small.marksurfaces = {0};
    small.leaves.resize(2);
    small.leaves[1].mark_surface_count = 1;
    small.nodes[0].children[0] = -2;
    small.nodes[0].face_count = 1;
    small.models[0].face_count = 1;
    small.layout = bsp::Layout::V29;
    EXPECT_EQ(bsp::choose_layout(small).layout, bsp::Layout::V29);

    std::string error;
    ASSERT_TRUE(bsp::write_bsp("small.bsp", small, error)) << error;
    bsp::BspData back;
    ASSERT_TRUE(bsp::read_bsp("small.bsp", back, error)) << error;
    EXPECT_EQ(back.layout, bsp::Layout::V29);
    // Rounding outwards: the node's min of -0.5 becomes -1. Its max of 40000.25 would round up to
    // 40001 but is clamped to 32767.
    EXPECT_EQ(back.nodes[0].mins[0], -1.0f);
    EXPECT_EQ(back.nodes[0].maxs[0], 32767.0f);  // clamped to what 16 bits hold
    EXPECT_EQ(back.leaves[1].mins[0], -1.0f);
    // Nodes and leaves are dropped from both maps because their bounds differ by design. All other
    // lumps must still match exactly.
    for (bsp::BspData* d : {&small, &back}) {
        d->nodes.clear();
        d->leaves.clear();
    }
    expect_same_lumps(small, back);
}

// Each case starts from a map with 4 bytes of entity text and one model, then pushes at most one
// limit past its version-29 bound. A null reason means version 29 is expected and no reason is
// checked.
TEST_F(LargeLayout, ChoosesTheLargeLayoutOnlyPastAClassicLimit) {
    struct Case {
        const char* what;
        std::function<void(bsp::BspData&)> grow;
        const char* reason;  // null: version 29
    };
    const Case cases[] = {
        {"a map within every limit", [](bsp::BspData&) {}, nullptr},
        {"8,193 leaves", [](bsp::BspData& b) { b.leaves.resize(8193); }, "too many leaves: 8193 (version 29 holds 8192)"},
        {"lighting past 1 MiB", [](bsp::BspData& b) { b.lighting.resize(0x100001); }, "too many lighting bytes"},
        {"entity text of 72,000 bytes", [](bsp::BspData& b) { b.entities.resize(71999, ' '); },
         "too many entity text bytes"},
        {"257 models", [](bsp::BspData& b) { b.models.resize(257, b.models[0]); }, "too many models"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bsp::BspData b;
        b.entities = "{\n}\n";
        b.models.resize(1);
        c.grow(b);
        const bsp::LayoutChoice choice = bsp::choose_layout(b);
        // The expected reason is matched as a substring, so the message may carry more detail.
        EXPECT_EQ(choice.layout, c.reason ? bsp::Layout::Bsp2 : bsp::Layout::V29);
        if (c.reason) {
            EXPECT_NE(choice.reason.find(c.reason), std::string::npos) << choice.reason;
        }
    }
}

// Writes the same one-face map in each layout and loads both through the resource manager. The
// loaded leaves, node children and mark faces must match. The built triangles and lightmap pixels
// must also be byte-identical between the two layouts.
TEST_F(LargeLayout, EngineLoadsBothLayoutsOfOneMapAlike) {
    std::vector<Vertex> triangles[2];
    std::vector<std::uint8_t> lightmap[2];
    const bsp::Layout layouts[2] = {bsp::Layout::V29, bsp::Layout::Bsp2};
    for (int i = 0; i < 2; ++i) {
        BspWriter w = one_face_map();
        w.layout = layouts[i];
        // Child -2 leads to leaf 1, the empty leaf holding the face, and child -1 leads to solid
        // leaf 0.
        w.nodes.push_back({0, {-2, -1}, {0, 0, 0}, {40, 24, 0}, 0, 1});
        w.leaves.push_back({bsp::CONTENTS_SOLID, -1, {}, {}, 0, 0, {}});
        w.leaves.push_back({bsp::CONTENTS_EMPTY, -1, {0, 0, 0}, {40, 24, 8}, 0, 1, {}});
        w.mark_surfaces = {0};
        const std::string path = i == 0 ? "v29.bsp" : "bsp2.bsp";
        w.write(path);

        ResourceManager manager;
        const ResourceHandle h = manager.load(path, ResourceType::Bsp);
        ASSERT_TRUE(h.is_valid()) << path;
        const BspResource& map = *manager.get<BspResource>(h);
        EXPECT_EQ(map.m_layout, layouts[i]);
        ASSERT_EQ(map.m_num_leaves, 2u);
        EXPECT_EQ(map.m_leaves[1].maxs[1], 24.0f);
        EXPECT_EQ(map.m_nodes[0].children[0], -2);
        EXPECT_EQ(map.m_lfaces[0], 0u);
        triangles[i] = world_triangles(map);
        ASSERT_EQ(map.m_lightmaps.size(), 1u);
        lightmap[i] = map.m_lightmaps[0].pixels;
    }
    // One face builds 6 vertices; the two layouts must give the same count and the same bytes.
    ASSERT_EQ(triangles[0].size(), 6u);
    ASSERT_EQ(triangles[0].size(), triangles[1].size());
    EXPECT_EQ(std::memcmp(triangles[0].data(), triangles[1].data(), triangles[0].size() * sizeof(Vertex)), 0);
    EXPECT_EQ(lightmap[0], lightmap[1]);
}

// A version-29 file past the limits that choose_layout uses to pick BSP2 must still load in the
// engine. Every count must be kept as written.
TEST_F(LargeLayout, VersionTwentyNineMapPastTheClassicLimitsLoads) {
    BspWriter w = one_face_map();
    // 9,000 leaves (the last reached from the tree), 300 models, 5,000 texture infos, 80,000 bytes
    // of entity text and more than 1 MiB of lighting and of visibility.
    w.leaves.resize(9000, bsp::Leaf{bsp::CONTENTS_EMPTY, -1, {0, 0, 0}, {40, 24, 8}, 0, 1, {}});
    w.leaves[0].contents = bsp::CONTENTS_SOLID;
    w.mark_surfaces.assign(9000, 0);
    // Each leaf gets its own mark index, 0 through 8999, and every mark points at face 0.
    for (std::uint32_t i = 0; i < 9000; ++i) w.leaves[i].first_mark_surface = i;
    // Child -9000 reaches the last leaf, so the tree uses leaves beyond 8192.
    w.nodes.push_back({0, {-9000, -2}, {0, 0, 0}, {40, 24, 8}, 0, 1});
    w.models.resize(300, bsp::Model{{0, 0, 0}, {8, 8, 8}, {0, 0, 0}, {}, 0, 0, 0});
    w.texinfo.resize(5000, w.texinfo[0]);
    w.lighting.resize(0x100000 + 4096, 7);
    w.visibility.resize(0x100000 + 4096, 0xff);
    const std::string head = "{\n\"classname\" \"worldspawn\"\n\"wad\" \"test.wad\"\n}\n";
    w.entities = head;
    while (w.entities.size() < 80000) w.entities += "{\n\"classname\" \"info_null\"\n\"origin\" \"0 0 0\"\n}\n";
    w.write("large.bsp");

    LogCapture log;
    ResourceManager manager;
    const ResourceHandle h = manager.load("large.bsp", ResourceType::Bsp);
    // On failure the message reports how many errors were logged.
    ASSERT_TRUE(h.is_valid()) << "errors: " << log.count(LOG_ERROR, "");
    const BspResource& map = *manager.get<BspResource>(h);
    EXPECT_EQ(map.m_layout, bsp::Layout::V29);
    EXPECT_EQ(map.m_num_leaves, 9000u);
    EXPECT_EQ(map.m_leaves[8999].first_mark_surface, 8999u);
    EXPECT_EQ(map.m_num_lfaces, 9000u);
    EXPECT_EQ(map.m_num_models, 300u);
    EXPECT_EQ(map.m_num_texture_info, 5000u);
    EXPECT_EQ(map.m_num_light_maps, 0x100000u + 4096u);
    EXPECT_EQ(map.m_num_visilist, 0x100000u + 4096u);
    // strlen checks that the loaded entity text is null-terminated and that none of the 80,000-odd
    // characters were cut.
    EXPECT_EQ(std::strlen(map.m_entities.data()), w.entities.size());
    // Each model is registered as a mesh named after the map path, so model 299 must exist.
    EXPECT_TRUE(manager.is_loaded("large.bsp/model_299", ResourceType::Mesh));
}

// The name becomes the test name, damage edits the writer before it writes, and message must
// appear in both the engine log and the format reader's error.
struct DamagedLargeCase {
    const char* name;
    std::function<void(BspWriter&)> damage;
    const char* message;
};

class DamagedLargeMap : public LargeLayout, public ::testing::WithParamInterface<DamagedLargeCase> {};

// Starts from the valid BSP2 map of the engine test and applies one kind of damage. Both the
// engine load and bsp::read_bsp must fail with the same message, and the engine must log it
// exactly once.
TEST_P(DamagedLargeMap, FailsTheLoadWithAnError) {
    BspWriter w = one_face_map();
    w.layout = bsp::Layout::Bsp2;
    w.nodes.push_back({0, {-2, -1}, {0, 0, 0}, {40, 24, 0}, 0, 1});
    w.leaves.push_back({bsp::CONTENTS_SOLID, -1, {}, {}, 0, 0, {}});
    w.leaves.push_back({bsp::CONTENTS_EMPTY, -1, {0, 0, 0}, {40, 24, 8}, 0, 1, {}});
    w.mark_surfaces = {0};
    GetParam().damage(w);
    w.write("bad.bsp");

    LogCapture log;
    ResourceManager manager;
    EXPECT_TRUE(manager.load("bad.bsp", ResourceType::Bsp).is_null());
    EXPECT_EQ(log.count(LOG_ERROR, GetParam().message), 1) << GetParam().name;
    bsp::BspData data;
    std::string error;
    EXPECT_FALSE(bsp::read_bsp("bad.bsp", data, error));
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

// Covers a wrong version value, records of the wrong width, negative or out-of-range indices in
// each record kind, lump offsets and lengths outside the file, and a file cut short inside its
// header.
const DamagedLargeCase kDamagedLargeCases[] = {
    {"older wide layout", [](BspWriter& w) { w.version_override = 0x42535032; }, "2PSB layout"},
    {"narrow records under a BSP2 header",
     [](BspWriter& w) {
         // Version-29 records are written under the BSP2 identifier. The reader then decodes them
         // as wide records, and the expected error is a reference past the end.
         w.layout = bsp::Layout::V29;
         w.version_override = bsp::BSP2_IDENT;
     },
     "refers past the end"},
    {"negative face plane", [](BspWriter& w) { w.faces[0].plane = -1; }, "face 0 refers past"},
    {"negative texture info", [](BspWriter& w) { w.faces[0].texinfo = -3; }, "face 0 refers past"},
    {"negative edge count", [](BspWriter& w) { w.faces[0].edge_count = -4; }, "face 0 refers past"},
    {"node child past the leaves", [](BspWriter& w) { w.nodes[0].children[0] = -70000; }, "node 0 refers past"},
    {"node child past the nodes", [](BspWriter& w) { w.nodes[0].children[1] = 70000; }, "node 0 refers past"},
    {"node faces past the faces", [](BspWriter& w) { w.nodes[0].face_count = 0x80000000u; }, "node 0 refers past"},
    {"leaf marks past the lump", [](BspWriter& w) { w.leaves[1].first_mark_surface = 0xffffffffu; },
     "leaf 1 refers past"},
    {"mark surface past the faces", [](BspWriter& w) { w.mark_surfaces[0] = 70000; }, "mark surface 0 refers past"},
    {"edge past the vertices", [](BspWriter& w) { w.edges[2].v[0] = 0x10000; }, "edge 2 refers past"},
    {"leaves past the end", [](BspWriter& w) { w.offset_override[bsp::LUMP_LEAVES] = 1 << 28; }, "leaf lump: offset"},
    {"negative leaf length", [](BspWriter& w) { w.length_override[bsp::LUMP_LEAVES] = -44; },
     "leaf lump: length -44 is negative"},
    {"header cut", [](BspWriter& w) { w.truncate_to = 60; }, "shorter than the 124-byte header"},
};

// Case names become test names, which may hold only letters, digits and underscores, so every
// other character becomes '_'.
INSTANTIATE_TEST_SUITE_P(Cases, DamagedLargeMap, ::testing::ValuesIn(kDamagedLargeCases),
                         [](const ::testing::TestParamInfo<DamagedLargeCase>& param) {
                             std::string n = param.param.name;
                             // The cast to unsigned char keeps isalnum defined for bytes above
                             // 127.
                             for (char& c : n) if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

}  // namespace
}  // namespace kel
