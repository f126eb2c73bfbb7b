#include <cmath>

#include <gtest/gtest.h>

#include "kel/resources/bsp_resource.h"
#include "kel/resources/mesh_resource.h"
#include "kel/resources/resource_manager.h"
#include "support/log_capture.h"
#include "support/map_fixture.h"

namespace kel {
namespace {

using test::BspWriter;

class BspGeometry : public test::MapFixture {
protected:
    const BspResource* load(const BspWriter& w) {
        w.write("g.bsp");
        m_handle = m_manager.load("g.bsp", ResourceType::Bsp);
        return m_handle.is_valid() ? m_manager.get<BspResource>(m_handle) : nullptr;
    }
    ResourceManager m_manager;
    ResourceHandle m_handle;
};

TEST_F(BspGeometry, QuadGivesEightEntriesAndTwoFanTrianglesWoundAgainstTheLoop) {
    const BspResource* map = load(one_face_map());
    ASSERT_NE(map, nullptr);
    const std::vector<Polygon> polygons = model_polygons(*map, 0);
    ASSERT_EQ(polygons.size(), 1u);
    ASSERT_EQ(polygons[0].size(), 8u);
    EXPECT_EQ(polygons[0][1].position, polygons[0][2].position);  // end of edge 0 = start of edge 1
    EXPECT_EQ(polygons[0][2].uv, glm::vec2(40.0f / 64.0f, 0.0f));
    EXPECT_EQ(polygons[0][2].normal, glm::vec3(0.0f));

    const std::vector<Vertex> tris = model_triangles(*map, 0);
    ASSERT_EQ(tris.size(), 6u);
    const glm::vec3 c0(0, 0, 0), c1(40, 0, 0), c2(40, 24, 0), c3(0, 24, 0);
    const glm::vec3 expected[6] = {c0, c2, c1, c0, c3, c2};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(tris[i].position, expected[i]) << i;
        EXPECT_EQ(tris[i].normal, glm::vec3(0, 0, -1)) << i;  // opposite to the counter-clockwise loop
    }
}

TEST_F(BspGeometry, TriangleReversedEdgeAndCollinearCorners) {
    BspWriter w;
    const auto info = w.add_texinfo({1, 0, 0}, 0, {0, 1, 0}, 0, 0);
    // Face 0: a triangle whose last edge is edge 0 walked backwards (entry 0).
    w.add_face({{0, 0, 0}, {16, 0, 0}, {0, 16, 0}}, info, 2);
    w.edges[0] = {{std::uint16_t(0), std::uint16_t(2)}};
    w.surface_edges[2] = 0;
    // Face 1: five corners with the first three in a line.
    w.add_face({{0, 0, 8}, {8, 0, 8}, {16, 0, 8}, {16, 16, 8}, {0, 16, 8}}, info, 2);
    w.add_model(0, 2, {0, 0, 0}, {16, 16, 8});
    const BspResource* map = load(w);
    ASSERT_NE(map, nullptr);

    const std::vector<Polygon> polygons = model_polygons(*map, 0);
    ASSERT_EQ(polygons.size(), 2u);
    ASSERT_EQ(polygons[0].size(), 6u);
    EXPECT_EQ(polygons[0][4].position, glm::vec3(0, 16, 0));  // edge 0 from its second vertex
    EXPECT_EQ(polygons[0][5].position, glm::vec3(0, 0, 0));

    std::vector<Vertex> tris;
    triangulate_polygon(polygons[0], tris);
    EXPECT_EQ(tris.size(), 3u);
    tris.clear();
    triangulate_polygon(polygons[1], tris);
    ASSERT_EQ(tris.size(), 6u);  // (0, 2, 1) is skipped, (0, 3, 2) and (0, 4, 3) remain
    EXPECT_EQ(tris[1].position, glm::vec3(16, 16, 8));
    EXPECT_EQ(tris[2].position, glm::vec3(16, 0, 8));
}

TEST_F(BspGeometry, WorldTrianglesCarryTheFaceIndexOnlyWhenLit) {
    BspWriter w = one_face_map();
    const auto info = w.texinfo.size() - 1;
    w.add_face({{0, 0, 0}, {0, 0, 16}, {0, 16, 16}}, std::int32_t(info), 0, -1);
    w.add_face({{0, 0, 32}, {16, 0, 32}, {16, 16, 32}}, std::int32_t(info), 2, 0);
    w.models[0].face_count = 3;
    const BspResource* map = load(w);
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->m_lightmaps.size(), 2u);
    const std::vector<Vertex> tris = world_triangles(*map);
    ASSERT_EQ(tris.size(), 12u);
    EXPECT_EQ(tris[0].lightmap_index, 0);
    EXPECT_EQ(tris[6].lightmap_index, 0);   // face 1 has no lightmap
    EXPECT_EQ(tris[9].lightmap_index, 2);
    EXPECT_EQ(model_triangles(*map, 0)[9].lightmap_index, 0);
}

TEST_F(BspGeometry, AbsentTextureSizeGivesFiniteTexelCoordinates) {
    BspWriter w = one_face_map();
    w.textures[0] = BspWriter::texture("wall", 0, 0);
    const BspResource* map = load(w);
    ASSERT_NE(map, nullptr);
    for (const Vertex& v : model_triangles(*map, 0)) {
        EXPECT_TRUE(std::isfinite(v.uv.x) && std::isfinite(v.uv.y));
    }
    EXPECT_EQ(model_polygons(*map, 0)[0][2].uv, glm::vec2(40.0f, 0.0f));
}

TEST_F(BspGeometry, LightmapHoldsTheSampleGridAndTheOldBoxSize) {
    const BspResource* map = load(one_face_map());
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->m_lightmaps.size(), 1u);
    const LightmapRecord& r = map->m_lightmaps[0];
    EXPECT_EQ(r.box_width, 2);  // 40 x 24 on a Z plane: 2.5 and 1.5 truncated
    EXPECT_EQ(r.box_height, 1);
    // s from 0 to 40 and t from 0 to 24: samples at 0, 16, 32, 48 and 0, 16, 32.
    ASSERT_EQ(r.width, 4);
    ASSERT_EQ(r.height, 3);
    ASSERT_EQ(r.pixels.size(), 48u);
    // One style (0): its block in the first channel, the other channels empty.
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(r.pixels[i * 4 + 0], 10 * i + 5);
        EXPECT_EQ(r.pixels[i * 4 + 1], 0);
        EXPECT_EQ(r.pixels[i * 4 + 3], 0);
    }
    // The vertex at s = 32, t = 16 (uv = s / 64) must sample texel (2, 1) at its centre.
    const glm::vec2 uv(32.0f / 64.0f, 16.0f / 64.0f);
    const glm::vec2 lm = uv * glm::vec2(r.uv_to_lightmap) + glm::vec2(r.uv_to_lightmap.z, r.uv_to_lightmap.w);
    EXPECT_FLOAT_EQ(lm.x * r.width, 2.5f);
    EXPECT_FLOAT_EQ(lm.y * r.height, 1.5f);

    // The image stays a record of the map (the renderer packs the records into its atlas):
    // no texture resource is made from it.
    EXPECT_FALSE(m_manager.is_loaded("g.bsplightmap0", ResourceType::Texture));
    for (ResourceHandle child : *m_manager.children_of(m_handle))
        EXPECT_NE(child.resource_type(), ResourceType::Texture);
}

// Styles (5, 0, 32): each of the three 4 x 3 blocks goes to its own channel, in
// the face's order, with the styles beside them; the unused fourth channel is 0.
TEST_F(BspGeometry, LightmapKeepsEachStyleBlockInItsOwnChannelAndHandlesNegativeTextureSpace) {
    BspWriter w = one_face_map();
    w.texinfo[0].s_offset = -40;  // s from -40 to 0: samples at -48 .. 0
    w.faces[0].styles[0] = 5;
    w.faces[0].styles[1] = 0;
    w.faces[0].styles[2] = 32;
    const std::uint8_t style_5[12] = {0, 10, 200, 255, 0, 0, 0, 0, 0, 0, 0, 7};
    const std::uint8_t style_0[12] = {0, 20, 55, 255, 1, 0, 0, 0, 0, 0, 0, 7};
    const std::uint8_t style_32[12] = {0, 30, 1, 0, 2, 0, 0, 0, 0, 0, 0, 7};
    w.lighting.clear();
    for (const auto* block : {style_5, style_0, style_32}) w.lighting.insert(w.lighting.end(), block, block + 12);
    w.lighting.resize(w.lighting.size() + 12, 99);  // a fourth block the face does not use
    const BspResource* map = load(w);
    ASSERT_NE(map, nullptr);
    const LightmapRecord& r = map->m_lightmaps.at(0);
    EXPECT_EQ(r.texture_mins, glm::vec2(-48.0f, 0.0f));
    ASSERT_EQ(r.pixels.size(), 48u);
    EXPECT_EQ(std::vector<int>(r.styles, r.styles + 4), (std::vector<int>{5, 0, 32, 255}));
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(r.pixels[i * 4 + 0], style_5[i]) << i;
        EXPECT_EQ(r.pixels[i * 4 + 1], style_0[i]) << i;
        EXPECT_EQ(r.pixels[i * 4 + 2], style_32[i]) << i;
        EXPECT_EQ(r.pixels[i * 4 + 3], 0) << i;
    }
}

// The last style block running past the lighting lump is damage, not a short read.
TEST_F(BspGeometry, StyleBlocksPastTheLightingLumpFailTheLoad) {
    BspWriter w = one_face_map();
    w.faces[0].styles[1] = 5;  // needs 24 bytes, the lump holds 12 + 11
    w.lighting.resize(23, 1);
    test::LogCapture log;
    EXPECT_EQ(load(w), nullptr);
    EXPECT_EQ(log.count(LOG_ERROR, "lie outside the lighting lump"), 1);
}

TEST_F(BspGeometry, InvalidPlaneTypeIsLoggedAndTheMapStillLoads) {
    BspWriter w = one_face_map();
    w.planes[2].type = 9;
    test::LogCapture log;
    const BspResource* map = load(w);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(log.count(LOG_ERROR, "INVALID PLANE TYPE PARSED BY BSP PARSER"), 1);
    EXPECT_EQ(map->m_lightmaps.at(0).box_width, 0);
    EXPECT_EQ(map->m_lightmaps.at(0).width, 4);
}

TEST_F(BspGeometry, BrushModelMeshIsCentredAndAChildOfTheMap) {
    BspWriter w = one_face_map();
    const auto info = std::int32_t(w.texinfo.size() - 1);
    const auto first = w.add_face({{-16, -16, 0}, {16, -16, 0}, {16, 16, 64}, {-16, 16, 64}}, info, 5);
    w.add_model(first, 1, {-16, -16, 0}, {16, 16, 64});
    const BspResource* map = load(w);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->m_models[1].origin[2], 32.0f);
    EXPECT_EQ(map->m_models[1].origin[0], 0.0f);
    const ResourceHandle mesh_handle = make_resource_handle("g.bsp/model_1", ResourceType::Mesh);
    ASSERT_EQ(map->m_model_meshes[1], mesh_handle);
    const MeshResource* mesh = m_manager.get<MeshResource>(mesh_handle);
    ASSERT_EQ(mesh->vertex_count, 6u);
    float lo = 1e9f, hi = -1e9f;
    for (std::uint64_t i = 0; i < mesh->vertex_count; ++i) {
        lo = std::min(lo, mesh->vertices[i].position.z);
        hi = std::max(hi, mesh->vertices[i].position.z);
    }
    EXPECT_EQ(lo, -32.0f);
    EXPECT_EQ(hi, 32.0f);

    m_manager.unload_resource(m_handle);
    EXPECT_FALSE(m_manager.is_loaded(mesh_handle));
    EXPECT_FALSE(m_manager.is_loaded("g.bsplightmap0", ResourceType::Texture));
}

TEST_F(BspGeometry, OneModelMapHasNoBrushModelMeshes) {
    const BspResource* map = load(one_face_map());
    ASSERT_NE(map, nullptr);
    for (ResourceHandle child : *m_manager.children_of(m_handle))
        EXPECT_NE(child.resource_type(), ResourceType::Mesh);
}

}  // namespace
}  // namespace kel
