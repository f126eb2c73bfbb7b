// Compiles the fixture maps with the qbsp binary and checks the compiled files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "brush.h"
#include "map_formats.h"
#include "map_source.h"
#include "support/mapc_test_support.h"

namespace mapc {
namespace {

using test::compile_fixture;
using test::contents_at;
using test::face_normal;
using test::face_polygon;
using test::face_texture;

// Opaque source brushes of the world and its groups (for inside tests).
std::vector<Brush> source_brushes(const std::string& name, PlaneSet& planes) {
    // The fixture source is read in binary from MAPC_FIXTURE_DIR, so its text reaches the parser
    // unchanged.
    std::ifstream in(std::string(MAPC_FIXTURE_DIR) + "/" + name + ".map", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    MapSource source;
    std::string error;
    // A parse failure is recorded as a test failure, but the function continues and returns
    // whatever brushes it could build.
    EXPECT_TRUE(parse_map_source(ss.str(), name, source, error)) << error;
    std::vector<Brush> out;
    for (const MapEntity& e : source.entities) {
        // Only entity 0, the world, and func_group entities are kept, because groups end up in the
        // world model (see GroupsMerge... below).
        if (e.number != 0 && e.classname() != "func_group") continue;
        for (const MapBrush& mb : e.brushes) {
            Brush b;
            // build_brush adds its planes to the caller's PlaneSet, so point_inside must later be
            // given that same set; clip, water and other non-solid brushes are left out.
            if (build_brush(mb, planes, b, error) && b.kind == BrushKind::Normal && b.contents == Contents::Solid)
                out.push_back(b);
        }
    }
    return out;
}

// Structure a standard reader relies on.
void expect_well_formed(const BspData& bsp) {
    // The checks below index models[0] and leaves[0]; an ASSERT failing here only returns from
    // this helper, while the test body goes on.
    ASSERT_FALSE(bsp.models.empty());
    ASSERT_FALSE(bsp.leaves.empty());
    EXPECT_EQ(bsp.leaves[0].contents, kel::bsp::CONTENTS_SOLID);
    for (size_t f = 0; f < bsp.faces.size(); ++f) {
        const auto& face = bsp.faces[f];
        ASSERT_GE(face.edge_count, 3);
        // A face's edges are edge_count surfedges starting at first_edge, and that run must end
        // within the surfedge array.
        ASSERT_LE(static_cast<size_t>(face.first_edge) + face.edge_count, bsp.surfedges.size());
        ASSERT_LT(face.plane, bsp.planes.size());
        ASSERT_LT(face.texinfo, bsp.texinfo.size());
        const Winding w = face_polygon(bsp, f);
        const Vec3 n = face_normal(bsp, f);
        const auto& p = bsp.planes[face.plane];
        // A set side means the face lies on the back of its plane, so the distance flips sign;
        // each vertex must then lie within 0.05 of that distance.
        const double dist = face.side ? -p.distance : p.distance;
        for (const Vec3& v : w) EXPECT_NEAR(dot(v, n), dist, 0.05) << "face " << f << " leaves its plane";
        // Convex and clockwise seen from the front.
        for (size_t i = 0; i < w.size(); ++i) {
            const Vec3 a = w[i], b = w[(i + 1) % w.size()], c = w[(i + 2) % w.size()];
            // For a winding that is clockwise seen from the front, the cross product of two
            // consecutive edges points against the normal, so the dot is at most 0; the 0.01
            // margin lets collinear corners pass.
            EXPECT_LE(dot(cross(b - a, c - b), n), 0.01) << "face " << f << " is not convex";
        }
    }
    for (const auto& tex : bsp.texinfo) ASSERT_LT(tex.texture, bsp.textures.size());
    for (const auto& node : bsp.nodes) {
        ASSERT_LT(static_cast<size_t>(node.plane), bsp.planes.size());
        ASSERT_LE(static_cast<size_t>(node.first_face) + node.face_count, bsp.faces.size());
        for (const std::int32_t c : node.children) {
            // A non-negative child is a node index; a negative child c means leaf -1 - c, so -1 is
            // leaf 0 and -3 is leaf 2.
            if (c >= 0) ASSERT_LT(static_cast<size_t>(c), bsp.nodes.size());
            else ASSERT_LT(static_cast<size_t>(-1 - c), bsp.leaves.size());
        }
    }
    for (const auto& leaf : bsp.leaves)
        ASSERT_LE(static_cast<size_t>(leaf.first_mark_surface) + leaf.mark_surface_count, bsp.marksurfaces.size());
    for (const kel::bsp::MarkSurface m : bsp.marksurfaces) ASSERT_LT(m, bsp.faces.size());
    size_t next_face = 0;
    for (const auto& model : bsp.models) {
        EXPECT_EQ(static_cast<size_t>(model.first_face), next_face);
        next_face += static_cast<size_t>(model.face_count);
        ASSERT_LT(static_cast<size_t>(model.head_nodes[0]), bsp.nodes.size());
        for (float o : model.origin) EXPECT_EQ(o, 0.0f);
    }
    EXPECT_EQ(next_face, bsp.faces.size());
    for (const auto& e : bsp.edges) ASSERT_LT(e.v[0], bsp.vertices.size());
}

TEST(FixtureCompile, EveryFixtureIsWellFormedAndHasNoHiddenFaces) {
    for (const char* name : {"box_room", "two_rooms", "pillar_room", "door"}) {
        SCOPED_TRACE(name);
        const BspData bsp = compile_fixture(name);
        expect_well_formed(bsp);
        PlaneSet planes;
        const std::vector<Brush> brushes = source_brushes(name, planes);
        // Model 0 begins at face 0 (checked by the tiling above), so the first face_count faces
        // are the world's.
        for (size_t f = 0; f < static_cast<size_t>(bsp.models[0].face_count); ++f) {
            const Vec3 c = winding_center(face_polygon(bsp, f));
            // Both the face centre and a point half a unit in front of it must lie outside every
            // opaque brush, with a tolerance of 0.05.
            const Vec3 in_front = c + face_normal(bsp, f) * 0.5;
            for (const Brush& b : brushes) {
                EXPECT_FALSE(point_inside(b, planes, c, 0.05)) << "face " << f << " lies inside a brush";
                EXPECT_FALSE(point_inside(b, planes, in_front, 0.05))
                    << "face " << f << " (" << face_texture(bsp, f) << ") faces into a brush at " << c.x << " "
                    << c.y << " " << c.z;
            }
        }
    }
}

TEST(FixtureCompile, BoxRoomTreeSeparatesSolidFromEmpty) {
    const BspData bsp = compile_fixture("box_room");
    EXPECT_EQ(contents_at(bsp, {128, 128, 64}), kel::bsp::CONTENTS_EMPTY);
    EXPECT_EQ(contents_at(bsp, {-8, 128, 64}), kel::bsp::CONTENTS_SOLID);   // inside the west wall
    EXPECT_EQ(contents_at(bsp, {128, 128, -8}), kel::bsp::CONTENTS_SOLID);  // inside the floor
    // The floor seen from inside is one 256 x 256 area, subdivided but not duplicated.
    double floor_area = 0;
    for (size_t f = 0; f < bsp.faces.size(); ++f) {
        const Winding w = face_polygon(bsp, f);
        // Floor faces are those facing up whose first vertex lies at z = 0; their summed area must
        // be 256 × 256 = 65536 within 1, so subdivided pieces may neither overlap nor leave holes.
        if (face_normal(bsp, f).z > 0.99 && std::abs(w[0].z) < 0.01) floor_area += winding_area(w);
    }
    EXPECT_NEAR(floor_area, 256.0 * 256.0, 1.0);
}

TEST(FixtureCompile, SealedMapsLoseTheFacesOnlyTheVoidSees) {
    const BspData sealed = compile_fixture("box_room");
    for (size_t f = 0; f < sealed.faces.size(); ++f) {
        // A point one unit in front of each face must fall strictly inside the room's interior, 0
        // to 256 in x and y and 0 to 128 in z, so no kept face looks outward.
        const Vec3 p = winding_center(face_polygon(sealed, f)) + face_normal(sealed, f);
        EXPECT_TRUE(p.x > 0 && p.x < 256 && p.y > 0 && p.y < 256 && p.z > 0 && p.z < 128)
            << "face " << f << " faces the void at " << p.x << " " << p.y << " " << p.z;
    }
    EXPECT_EQ(contents_at(sealed, {128, 128, -100}), kel::bsp::CONTENTS_SOLID) << "the void is filled";

    // A leak keeps everything, says so, and leaves a point file leading out.
    const std::filesystem::path map = test::stage_fixture("leaky_room");
    std::filesystem::path bsp = map;
    bsp.replace_extension(".bsp");
    std::string output;
    // qbsp still exits with 0 when the map leaks; the leak shows up only as "leaks" in its output
    // and as a .pts file beside the source.
    ASSERT_EQ(test::run_tool({MAPC_QBSP_PATH, "-noverbose", map.string(), bsp.string()}, output), 0) << output;
    EXPECT_NE(output.find("leaks"), std::string::npos) << output;
    std::filesystem::path pts = map;
    pts.replace_extension(".pts");
    EXPECT_TRUE(std::filesystem::exists(pts));
    BspData leaky;
    std::string error;
    ASSERT_TRUE(read_bsp(bsp.string(), leaky, error)) << error;
    bool outward_face = false;
    for (size_t f = 0; f < leaky.faces.size(); ++f)
        outward_face |= winding_center(face_polygon(leaky, f)).z < -15 && face_normal(leaky, f).z < -0.99;
    EXPECT_TRUE(outward_face) << "the floor's underside stays";
}

TEST(FixtureCompile, CoplanarTouchingFacesLeaveNoDuplicates) {
    const BspData bsp = compile_fixture("two_rooms");
    // No two faces may overlap on the same plane and side.
    for (size_t a = 0; a < bsp.faces.size(); ++a) {
        for (size_t b = a + 1; b < bsp.faces.size(); ++b) {
            // Only pairs on the same plane and the same side can overlap, so every other pair is
            // skipped.
            if (bsp.faces[a].plane != bsp.faces[b].plane || bsp.faces[a].side != bsp.faces[b].side) continue;
            const Winding wa = face_polygon(bsp, a);
            const Vec3 cb = winding_center(face_polygon(bsp, b));
            const Vec3 n = face_normal(bsp, a);
            bool inside = true;
            for (size_t i = 0; i < wa.size() && inside; ++i) {
                const Vec3 edge = wa[(i + 1) % wa.size()] - wa[i];
                // cb lies inside wa only if it is strictly on the inner side of every edge, where
                // the dot is below -0.01 for a clockwise winding; the loop stops at the first edge
                // where it is not.
                inside = dot(cross(edge, cb - wa[i]), n) < -0.01;
            }
            EXPECT_FALSE(inside) << "faces " << a << " and " << b << " overlap";
        }
    }
}

TEST(FixtureCompile, BrushEntitiesBecomeModelsWithTheirBounds) {
    const BspData bsp = compile_fixture("door");
    // The three models are the world, the door and the trigger, in that order.
    ASSERT_EQ(bsp.models.size(), 3u);
    const auto& door = bsp.models[1];
    EXPECT_EQ(std::vector<float>(door.mins, door.mins + 3), (std::vector<float>{64, 0, 0}));
    EXPECT_EQ(std::vector<float>(door.maxs, door.maxs + 3), (std::vector<float>{128, 16, 100}));
    EXPECT_EQ(door.face_count, 6);
    const auto& trigger = bsp.models[2];
    EXPECT_EQ(std::vector<float>(trigger.mins, trigger.mins + 3), (std::vector<float>{32, 32, 0}));
    EXPECT_EQ(std::vector<float>(trigger.maxs, trigger.maxs + 3), (std::vector<float>{96, 96, 64}));
    EXPECT_EQ(trigger.face_count, 0) << "trigger brushes produce no visible faces";
    const auto& world = bsp.models[0];
    EXPECT_EQ(std::vector<float>(world.mins, world.mins + 3), (std::vector<float>{-16, -16, -16}));
    EXPECT_EQ(std::vector<float>(world.maxs, world.maxs + 3), (std::vector<float>{272, 272, 144}));

    std::vector<EntityKeys> entities;
    std::string error;
    ASSERT_TRUE(read_entity_keys(bsp.entities, entities, error)) << error;
    ASSERT_EQ(entities.size(), 4u);
    // Brush entities get model keys "*N" that match their model index.
    EXPECT_EQ(entity_value(entities[1], "model"), "*1");
    EXPECT_EQ(entity_value(entities[1], "targetname"), "d1");
    EXPECT_EQ(entity_value(entities[2], "model"), "*2");
    // Entity 3 has no model key, so the fallback "none" passed as the third argument is expected.
    EXPECT_EQ(entity_value(entities[3], "model", "none"), "none");
    std::set<std::string> names;
    for (const auto& t : bsp.textures) names.insert(texture_name(t));
    // The texture set must match these four names exactly, so no clip or trigger texture is
    // stored.
    EXPECT_EQ(names, (std::set<std::string>{"wall", "floor", "ceiling", "door"}));
}

TEST(FixtureCompile, GroupsMergeIntoTheWorldAndClipBrushesAreInvisible) {
    const BspData bsp = compile_fixture("pillar_room");
    // The func_group adds no model of its own; its brushes end up in the world.
    ASSERT_EQ(bsp.models.size(), 1u);
    std::vector<EntityKeys> entities;
    std::string error;
    ASSERT_TRUE(read_entity_keys(bsp.entities, entities, error)) << error;
    EXPECT_EQ(entities.size(), 2u) << "func_group leaves no entity behind";
    bool group_top_found = false;
    for (size_t f = 0; f < bsp.faces.size(); ++f) {
        const Vec3 c = winding_center(face_polygon(bsp, f));
        EXPECT_NE(face_texture(bsp, f), "clip");
        // The group's top face is found by its centre: z = 32, with x between 400 and 432.
        if (std::abs(c.z - 32) < 0.01 && c.x > 400 && c.x < 432) group_top_found = true;
    }
    EXPECT_TRUE(group_top_found);
    // The clip brush neither shows nor hides: the floor below it stays whole.
    EXPECT_EQ(contents_at(bsp, {48, 48, 32}), kel::bsp::CONTENTS_EMPTY);
    // Water is its own contents; its surface is seen from above and from below.
    EXPECT_EQ(contents_at(bsp, {400, 200, 16}), kel::bsp::CONTENTS_WATER);
    int up = 0, down = 0;
    for (size_t f = 0; f < bsp.faces.size(); ++f) {
        // Only water faces at z = 32 are counted, split by which way they face; the surface needs
        // at least one upward face and as many downward ones.
        if (face_texture(bsp, f) != "*water" || std::abs(winding_center(face_polygon(bsp, f)).z - 32) > 0.01) continue;
        (face_normal(bsp, f).z > 0 ? up : down)++;
    }
    EXPECT_GE(up, 1);
    EXPECT_EQ(up, down);
}

}  // namespace
}  // namespace mapc
