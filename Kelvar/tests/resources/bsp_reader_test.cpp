/*
 * Checks that loading a BSP map through ResourceManager reads every lump, accepts counts exactly
 * at the format limits, and rejects damaged files. Each test builds a map with the fixture's
 * BspWriter, changes fields or raw lump bytes, writes it to disk and loads it as
 * ResourceType::Bsp. The damage cases are parameterised. Each one must return a null handle and
 * log its own error once, plus the manager's general failure line. It must also leave no
 * brush-model mesh, wad archive or lightmap texture registered. The same files go through
 * bsp::read_bsp, which must refuse only the cases marked as file format faults.
 */
#include <cstring>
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

class BspReader : public test::MapFixture {};

// Copies each value's four bytes in the machine's byte order, so {1, 8} becomes an 8-byte lump
// whose first int is a texture count of 1 and whose second is a header offset of 8; used to
// replace a lump's bytes wholesale.
std::vector<std::uint8_t> int32_bytes(std::initializer_list<std::int32_t> values) {
    std::vector<std::uint8_t> out;
    for (std::int32_t v : values) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
        out.insert(out.end(), p, p + 4);
    }
    return out;
}

TEST_F(BspReader, LoadsEveryLumpAndKeepsAbsentTexturesZero) {
    BspWriter w = one_face_map();
    w.textures.push_back(std::nullopt);  // offset -1
    w.visibility = {1, 2, 3};
    w.length_override[bsp::LUMP_PLANES] = 6 * 20 + 7;  // trailing partial record
    w.write("a.bsp");

    ResourceManager manager;
    const ResourceHandle h = manager.load("a.bsp", ResourceType::Bsp);
    ASSERT_TRUE(h.is_valid());
    const BspResource* map = manager.get<BspResource>(h);
    // Six whole 20-byte plane records fit in the 127 bytes, so the trailing 7 bytes are dropped
    // instead of failing the load.
    EXPECT_EQ(map->m_num_planes, 6u);
    EXPECT_EQ(map->m_num_textures, 2u);
    EXPECT_EQ(map->m_texture_offsets[1], -1);
    EXPECT_EQ(map->texture_name(1), "");
    EXPECT_EQ(map->texture_size(1), glm::vec2(0.0f));
    EXPECT_EQ(map->texture_name(0), "wall");
    EXPECT_EQ(map->m_num_vertices, 4u);
    EXPECT_EQ(map->m_num_visilist, 3u);
    EXPECT_EQ(map->m_num_faces, 1u);
    // This counts bytes, not records: the fixture's one lit face has a 4 x 3 grid with one style,
    // which is 12 bytes.
    EXPECT_EQ(map->m_num_light_maps, 12u);
    EXPECT_EQ(map->m_num_edges, 5u);
    EXPECT_EQ(map->m_num_ledges, 4u);
    EXPECT_EQ(map->m_num_models, 1u);
    EXPECT_TRUE(map->m_model_meshes[0].is_null());
    EXPECT_STREQ(map->m_entities.data(), w.entities.c_str());
}

TEST_F(BspReader, CountsExactlyAtTheLimitsLoad) {
    BspWriter w = one_face_map();
    w.faces.resize(bsp::MAX_MAP_FACES, w.faces[0]);
    // Only face 0 keeps its lighting offset; the copies are marked unlit with -1, so they add no
    // lightmap records.
    for (std::size_t i = 1; i < w.faces.size(); ++i) w.faces[i].light_offset = -1;
    w.edges.resize(bsp::MAX_MAP_EDGES, w.edges[1]);
    w.textures.resize(bsp::MAX_MAP_TEXTURES, BspWriter::texture("wall", 64, 64));
    w.models.resize(bsp::MAX_MAP_MODELS, w.models[0]);
    const std::string head = "{\n\"wad\" \"test.wad\"\n\"message\" \"", tail = "\"\n}\n";
    // Sized so the text plus its terminating NUL comes to 71999 bytes; head and tail keep the wad
    // key and the entity braces so the text still parses.
    w.entities = head + std::string(71998 - head.size() - tail.size(), 'x') + tail;  // and the NUL
    ASSERT_EQ(w.entities.size() + 1, 71999u);
    w.write("limits.bsp");

    ResourceManager manager;
    const ResourceHandle h = manager.load("limits.bsp", ResourceType::Bsp);
    ASSERT_TRUE(h.is_valid());
    const BspResource* map = manager.get<BspResource>(h);
    EXPECT_EQ(map->m_num_faces, bsp::MAX_MAP_FACES);
    EXPECT_EQ(map->m_num_edges, bsp::MAX_MAP_EDGES);
    EXPECT_EQ(map->m_num_textures, bsp::MAX_MAP_TEXTURES);
    EXPECT_EQ(map->m_num_models, bsp::MAX_MAP_MODELS);
    EXPECT_EQ(std::strlen(map->m_entities.data()), 71998u);
    // Brush models copied from model 0 still get meshes, and the test expects one registered under
    // the name model_255.
    EXPECT_TRUE(manager.is_loaded("limits.bsp/model_255", ResourceType::Mesh));
}

// One kind of damage: the writer mutation, the text that the error log must contain exactly once,
// and whether bsp::read_bsp should also refuse the file.
struct DamageCase {
    const char* name;
    std::function<void(BspWriter&)> damage;
    const char* message;
    bool file_format_fault = true;  // false: the file is sound; the engine's use of it is not
};

class DamagedBsp : public BspReader, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedBsp, FailsTheLoadWithAnErrorAndRegistersNothing) {
    BspWriter w = one_face_map();
    w.add_model(0, 1, {-16, -16, 0}, {16, 16, 64});  // a brush model, so children would exist
    GetParam().damage(w);
    w.write("bad.bsp");

    LogCapture log;
    ResourceManager manager;
    EXPECT_TRUE(manager.load("bad.bsp", ResourceType::Bsp).is_null());
    EXPECT_EQ(log.count(LOG_ERROR, GetParam().message), 1) << GetParam().name;
    EXPECT_EQ(log.count(LOG_ERROR, "[bad.bsp] Error while loading resource. Resource not valid!"), 1);
    EXPECT_FALSE(manager.is_loaded("bad.bsp/model_1", ResourceType::Mesh));
    EXPECT_FALSE(manager.is_loaded("./test.wad", ResourceType::Wad));
    EXPECT_FALSE(manager.is_loaded("bad.bsplightmap0", ResourceType::Texture));

    // The map tools read compiled maps through the same reader, so they refuse the same files.
    bsp::BspData data;
    std::string error;
    // read_bsp succeeds only when the fault lies in how the engine uses the file, and in that case
    // its error string is not checked.
    EXPECT_EQ(bsp::read_bsp("bad.bsp", data, error), !GetParam().file_format_fault) << error;
    if (GetParam().file_format_fault) {
        EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
    }
}

// Each message is matched as a substring of the logged line, so it names only the stable part,
// such as the lump and the offending number.
const DamageCase kDamageCases[] = {
    {"negative length", [](BspWriter& w) { w.length_override[bsp::LUMP_FACES] = -20; }, "face lump: length -20"},
    {"faces longer than the file", [](BspWriter& w) { w.length_override[bsp::LUMP_FACES] = 65536 * 20; },
     "face lump: offset"},
    {"edges longer than the file", [](BspWriter& w) { w.length_override[bsp::LUMP_EDGES] = 256001 * 4; },
     "edge lump: offset"},
    {"lighting longer than the file", [](BspWriter& w) { w.length_override[bsp::LUMP_LIGHTING] = 0x7fffffff; },
     "lighting lump: offset"},
    {"texture count over limit", [](BspWriter& w) { w.raw_lump[bsp::LUMP_TEXTURES] = int32_bytes({513}); },
     "texture count 513"},
    {"texture header outside lump", [](BspWriter& w) { w.raw_lump[bsp::LUMP_TEXTURES] = int32_bytes({1, 8}); },
     "texture header 0 at 8 lies outside"},
    {"short read", [](BspWriter& w) { w.truncate_to = w.bytes().size() - 70; }, "past the end of the"},
    {"lump past the end", [](BspWriter& w) { w.offset_override[bsp::LUMP_VERTICES] = 1 << 30; },
     "vertex lump: offset 1073741824"},
    {"negative offset", [](BspWriter& w) { w.offset_override[bsp::LUMP_PLANES] = -4; }, "plane lump: offset -4"},
    {"empty entity lump", [](BspWriter& w) { w.raw_lump[bsp::LUMP_ENTITIES] = std::vector<std::uint8_t>{}; },
     "entity lump length 0"},
    {"entity lump longer than the file", [](BspWriter& w) { w.length_override[bsp::LUMP_ENTITIES] = 1 << 30; },
     "entity lump: offset"},
    {"header cut", [](BspWriter& w) { w.truncate_to = 100; }, "shorter than the 124-byte header"},
    {"surface edge past edges", [](BspWriter& w) { w.surface_edges[2] = -int32_t(w.edges.size()); },
     "surface edge 2 refers past"},
    {"edge past vertices", [](BspWriter& w) { w.edges[3].v[1] = 4; }, "edge 3 refers past"},
    {"face past surface edges", [](BspWriter& w) { w.faces[0].edge_count = 5; }, "face 0 refers past"},
    {"texinfo past textures", [](BspWriter& w) { w.texinfo[0].texture = 1; }, "texture info 0 refers past"},
    {"model past faces", [](BspWriter& w) { w.models[1].face_count = 2; }, "model 1 refers past"},
    {"no models", [](BspWriter& w) { w.models.clear(); }, "the map has no models"},
    {"light past lighting", [](BspWriter& w) { w.faces[0].light_offset = 1; }, "lie outside the lighting lump", false},
    {"faces sharing their light beyond any lighting lump",
     [](BspWriter& w) {
         // With 16 on both axes, the fixture's 40 x 24 face gets a grid of 41 x 25 = 1025 samples;
         // 1100 faces sharing offset 0 need 1,127,500 samples, past 1048576, while the 1025-byte
         // lump holds each single image.
         w.texinfo[0].s[0] = w.texinfo[0].t[1] = 16.0f;  // a 41 x 25 sample grid
         w.lighting.resize(41 * 25);
         w.faces.resize(1100, w.faces[0]);  // each image alone fits; together over a million samples
     },
     "need more than 1048576 samples", false},
    {"brush model off origin", [](BspWriter& w) { w.models[1].origin[2] = 8; },
     "brush model 1 has origin (0, 0, 8)", false},
    {"no wad key", [](BspWriter& w) { w.entities = "{\n\"classname\" \"worldspawn\"\n}\n"; }, "no \"wad\" key", false},
    {"unclosed wad value", [](BspWriter& w) { w.entities = "{\n\"wad\" \"test.wad\" \n}\n"; }, "not closed", false},
    {"broken entity grammar", [](BspWriter& w) { w.entities = "{\n\"wad\" \"test.wad\"\n\t}\n"; },
     "entity text broken at offset 19 (line 3)", false},
};

// Test names come from each case's name with every non-alphanumeric character turned into an
// underscore, because googletest accepts only letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Cases, DamagedBsp, ::testing::ValuesIn(kDamageCases),
                         [](const ::testing::TestParamInfo<DamageCase>& param) {
                             std::string n = param.param.name;
                             for (char& c : n) if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

// A path with no file gives a null handle and exactly one error naming the path.
TEST_F(BspReader, MissingFileFailsTheLoad) {
    LogCapture log;
    ResourceManager manager;
    EXPECT_TRUE(manager.load("nowhere.bsp", ResourceType::Bsp).is_null());
    EXPECT_EQ(log.count(LOG_ERROR, "File does not exist: nowhere.bsp"), 1);
}

}  // namespace
}  // namespace kel
