// Maps compiled and lit by standard public tools must load, and their light must
// land where the lighting tool computed it.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include <glm/common.hpp>
#include <gtest/gtest.h>

#include "kel/resources/bsp_resource.h"
#include "kel/resources/mesh_resource.h"
#include "kel/resources/resource_manager.h"
#include "kel/world/map.h"
#include "support/bsp_writer.h"
#include "support/test_paths.h"

namespace kel {
namespace {

struct RealMap {
    const char* file;
    std::uint64_t textures_found;  // by the archives beside the map
};

const RealMap kRealMaps[] = {
    {"b_bh25.bsp", 11}, {"lqdm2_a6.bsp", 0}, {"lq_fw1.bsp", 25}, {"LQ_greenwood.bsp", 0}, {"lqdm13_a3.bsp", 0},
};

class RealMaps : public ::testing::TestWithParam<RealMap> {
protected:
    void SetUp() override {
        m_dir = test::make_temp_dir("real");
        m_cwd = std::make_unique<test::ScopedWorkingDirectory>(m_dir);
    }
    void TearDown() override {
        m_cwd.reset();
        std::filesystem::remove_all(m_dir);
    }
    std::filesystem::path m_dir;
    std::unique_ptr<test::ScopedWorkingDirectory> m_cwd;
};

bsp::Header read_header(const std::filesystem::path& path) {
    bsp::Header header{};
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(&header), sizeof(header));
    return header;
}

TEST_P(RealMaps, LoadsWithItsLumpCountsCentredModelsAndEntities) {
    KEL_REQUIRE_REAL_DATA(real);
    std::filesystem::create_directories("assets/maps");
    test::WadWriter start;
    std::ifstream palette(real / "palette.lmp", std::ios::binary);
    start.add_palette("palette", std::vector<std::uint8_t>(std::istreambuf_iterator<char>(palette), {}));
    start.write("assets/maps/start.wad");

    const std::filesystem::path path = real / GetParam().file;
    const bsp::Header header = read_header(path);
    ResourceManager manager;
    const ResourceHandle h = manager.load(path.string(), ResourceType::Bsp);
    ASSERT_TRUE(h.is_valid());
    const BspResource& map = *manager.get<BspResource>(h);
    EXPECT_EQ(map.m_num_faces, std::uint64_t(header.lumps[bsp::LUMP_FACES].length) / 20);
    EXPECT_EQ(map.m_num_models, std::uint64_t(header.lumps[bsp::LUMP_MODELS].length) / 64);
    EXPECT_EQ(map.m_num_light_maps, std::uint64_t(header.lumps[bsp::LUMP_LIGHTING].length));
    std::int32_t texture_count = 0;
    std::ifstream in(path, std::ios::binary);
    in.seekg(header.lumps[bsp::LUMP_TEXTURES].offset);
    in.read(reinterpret_cast<char*>(&texture_count), 4);
    EXPECT_EQ(map.m_num_textures, std::uint64_t(texture_count));
    EXPECT_EQ(std::uint64_t(std::count_if(std::begin(map.m_texture_handles), std::end(map.m_texture_handles),
                                          [](ResourceHandle t) { return t.is_valid(); })),
              GetParam().textures_found);

    Map entities;
    EXPECT_TRUE(entities.parse_entities(path.string(), map));
    EXPECT_FALSE(entities.m_entity_records.empty());
    EXPECT_EQ(entities.m_entity_records[0].classname, "worldspawn");

    for (std::uint64_t i = 1; i < map.m_num_models; ++i) {
        const bsp::Model& m = map.m_models[i];
        for (int a = 0; a < 3; ++a) EXPECT_FLOAT_EQ(m.origin[a], (m.mins[a] + m.maxs[a]) * 0.5f);
        // Drawn at its origin, the centred mesh lies in the model's box (which the
        // tools pad by a unit around the brushes).
        const MeshResource* mesh = manager.get<MeshResource>(map.m_model_meshes[i]);
        ASSERT_GT(mesh->vertex_count, 0u);
        for (std::uint64_t v = 0; v < mesh->vertex_count; ++v) {
            for (int a = 0; a < 3; ++a) {
                const float world = mesh->vertices[v].position[a] + m.origin[a];
                EXPECT_GE(world, m.mins[a] - 1.01f);
                EXPECT_LE(world, m.maxs[a] + 1.01f);
            }
        }
    }
    std::uint64_t lit = 0;
    for (std::uint64_t f = 0; f < map.m_num_faces; ++f) lit += map.m_faces[f].light_offset != -1;
    EXPECT_EQ(map.m_lightmaps.size(), lit);
    // Registered under the map: its brush-model meshes and its archives, nothing per lightmap.
    for (ResourceHandle child : *manager.children_of(h)) {
        EXPECT_TRUE(child.resource_type() == ResourceType::Mesh || child.resource_type() == ResourceType::Wad)
            << child.id;
    }
}

// The tool stores each face's samples (smax x tmax per style) one face after
// another, each block starting on a 4-byte boundary. If our grid of any face
// were off by a row or column, its block would not fill the gap to the next face.
TEST_P(RealMaps, SampleGridsTileTheLightingLumpAsTheToolWroteIt) {
    KEL_REQUIRE_REAL_DATA(real);
    const std::filesystem::path path = real / GetParam().file;
    BspResource* map = arena_new<BspResource>();
    ASSERT_TRUE(map->read_file(path.string()));
    std::vector<std::pair<std::int32_t, std::uint64_t>> blocks;  // offset, bytes of all styles
    for (const LightmapRecord& r : map->m_lightmaps) {
        const bsp::Face& f = map->m_faces[r.face_index];
        int styles = 0;
        while (styles < 4 && f.styles[styles] != 255) ++styles;
        blocks.push_back({f.light_offset, std::uint64_t(r.width) * r.height * std::max(styles, 1)});
    }
    std::sort(blocks.begin(), blocks.end());
    int mismatches = 0;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const std::uint64_t next = i + 1 < blocks.size() ? blocks[i + 1].first : map->m_num_light_maps;
        const std::uint64_t gap = next - blocks[i].first;
        if (gap == 0) continue;  // faces sharing samples
        mismatches += !(gap >= blocks[i].second && gap < blocks[i].second + 4);
    }
    EXPECT_EQ(mismatches, 0);

    // Each lightmap texel holds the light the tool computed at the same texture
    // point (style block k in channel k), and the shader lookup of that point
    // lands on the texel's centre.
    for (const LightmapRecord& r : map->m_lightmaps) {
        const bsp::Face& f = map->m_faces[r.face_index];
        const glm::vec2 size = map->texture_size(map->m_texture_info[f.texinfo].texture);
        int styles = 0;
        while (styles < 4 && f.styles[styles] != 255) ++styles;
        const std::size_t block = std::size_t(r.width) * std::size_t(r.height);
        for (int j = 0; j < r.height; ++j) {
            for (int i = 0; i < r.width; ++i) {
                for (int k = 0; k < std::max(styles, 1); ++k) {
                    ASSERT_EQ(r.pixels[(j * r.width + i) * 4 + k],
                              map->m_light_maps[f.light_offset + k * block + std::size_t(j * r.width + i)]);
                }
                const glm::vec2 st = r.texture_mins + 16.0f * glm::vec2(i, j);
                const glm::vec2 uv = st / glm::max(size, glm::vec2(1.0f));
                const glm::vec2 lm = uv * glm::vec2(r.uv_to_lightmap) + glm::vec2(r.uv_to_lightmap.z, r.uv_to_lightmap.w);
                ASSERT_NEAR(lm.x * r.width, i + 0.5f, 1e-3f);
                ASSERT_NEAR(lm.y * r.height, j + 0.5f, 1e-3f);
            }
        }
    }
    arena_delete(map);
}

// Face 2050 of lq_fw1 is lit only by switchable lights (styles 32 and 5); its
// normal-light block is black (no sample above 1), yet the face must not be: the
// switchable style's block keeps its channel, which the renderer keeps fully on.
TEST(RealMapLightStyles, AFaceLitOnlyBySwitchableLightsIsNotBlack) {
    KEL_REQUIRE_REAL_DATA(real);
    BspResource* map = arena_new<BspResource>();
    ASSERT_TRUE(map->read_file((real / "lq_fw1.bsp").string()));
    const bsp::Face& face = map->m_faces[2050];
    ASSERT_EQ(face.styles[0], 32);
    ASSERT_EQ(face.styles[1], 0);
    ASSERT_EQ(face.styles[2], 5);
    ASSERT_EQ(face.styles[3], 255);
    const auto record = std::find_if(map->m_lightmaps.begin(), map->m_lightmaps.end(),
                                     [](const LightmapRecord& r) { return r.face_index == 2050; });
    ASSERT_NE(record, map->m_lightmaps.end());
    const std::size_t block = std::size_t(record->width) * std::size_t(record->height);
    const std::uint8_t* light = map->m_light_maps.data() + face.light_offset;
    EXPECT_LE(*std::max_element(light + block, light + 2 * block), 1);

    EXPECT_EQ(std::vector<int>(record->styles, record->styles + 4), (std::vector<int>{32, 0, 5, 255}));
    int brightest = 0;
    for (std::size_t i = 0; i < block; ++i) {
        for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(record->pixels[i * 4 + k], light[k * block + i]) << i;
        brightest = std::max<int>(brightest, record->pixels[i * 4]);
    }
    EXPECT_GT(brightest, 32);
    arena_delete(map);
}

INSTANTIATE_TEST_SUITE_P(Files, RealMaps, ::testing::ValuesIn(kRealMaps),
                         [](const ::testing::TestParamInfo<RealMap>& param) {
                             std::string n = param.param.file;
                             for (char& c : n) if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

}  // namespace
}  // namespace kel
