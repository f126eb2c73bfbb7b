/*
 * Tests turning map geometry into Bullet collision. Face polygons become a compound shape with one
 * hull for each usable face. A BSP's world model becomes a single triangle mesh. Degenerate faces
 * are left out and counted in one log line. Results are checked by child and triangle counts and
 * by rays sent through CollisionWorld.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "kel/collision/collision_world.h"
#include "kel/ecs/components.h"
#include "kel/resources/bsp_resource.h"
#include "kel/resources/resource_manager.h"
#include "support/collision_scene.h"
#include "support/log_capture.h"
#include "support/map_fixture.h"
#include "support/test_paths.h"

namespace kel {
namespace {

// The compound check is non-fatal, so the cast still happens after a failed check.
const btCompoundShape& compound_of(const btCollisionObject* object) {
    const btCollisionShape* shape = object->getCollisionShape();
    EXPECT_TRUE(shape->isCompound());
    return *static_cast<const btCompoundShape*>(shape);
}

TEST(MapCollision, OneHullPerFacePolygonAndDegenerateFacesLeftOut) {
    std::vector<std::vector<Vertex>> polygons = test::box_polygons({0, 0, 0}, {64, 64, 16});
    Vertex a, b, c;
    a.position = {0, 0, 0}, b.position = {10, 0, 0}, c.position = {20, 0, 0};
    // Three points on one line, so the face has no area.
    polygons.push_back({a, b, b, c, c, a});  // collinear
    Vertex bad;
    bad.position = {NAN, 0, 0};
    polygons.push_back({a, bad, bad, b, b, a});  // damaged coordinates

    test::LogCapture log;
    std::unique_ptr<btCollisionObject> object(build_polygon_collision(polygons));
    // box_polygons gives the six box faces; both added faces are dropped, leaving six hulls.
    EXPECT_EQ(compound_of(object.get()).getNumChildShapes(), 6);
    // Exactly one log line reports the two dropped faces together.
    EXPECT_EQ(log.count(1, "2 degenerate face polygon(s)"), 1);
}

class MapMeshCollision : public test::MapFixture {};

TEST_F(MapMeshCollision, CollidesWithTheWorldFacesBothWaysAndLeavesDegenerateFacesOut) {
    test::BspWriter w;
    const auto info = w.add_texinfo({1, 0, 0}, 0, {0, 1, 0}, 0, 0);
    w.add_face({{0, 0, 0}, {64, 0, 0}, {64, 64, 0}, {0, 64, 0}}, info, 2);          // floor
    w.add_face({{0, 0, 8}, {10, 0, 8}, {20, 0, 8}}, info, 2);                       // collinear
    w.add_face({{0, 0, 16}, {NAN, 0, 16}, {0, 10, 16}}, info, 2);                   // damaged corner
    w.add_face({{100, 0, 0}, {164, 0, 0}, {164, 0, 64}, {100, 0, 64}}, info, 1);  // a wall
    w.add_face({{300, 0, 0}, {364, 0, 0}, {364, 64, 0}}, info, 2);                  // brush model
    // Model 0, the world, takes the first four faces; model 1 takes the fifth.
    w.add_model(0, 4, {0, 0, 0}, {164, 64, 64});
    w.add_model(4, 1, {300, 0, 0}, {364, 64, 0});
    w.write("mesh.bsp");
    ResourceManager resources;
    const ResourceHandle handle = resources.load("mesh.bsp", ResourceType::Bsp);
    ASSERT_TRUE(handle.is_valid());

    test::LogCapture log;
    test::CollisionScene scene;
    const entt::entity entity = scene.create();
    scene.registry.emplace<CollisionComponent>(entity, scene.world.build_map_collision(*resources.get<BspResource>(handle)),
                                               CollisionCallback{}, kel::CollisionMotion::Fixed, true);
    EXPECT_EQ(log.count(1, "2 degenerate face polygon(s)"), 1);

    struct RayCase {
        const char* what;
        Ray ray;
        float distance;  // to the hit on the faces' collision margin (0.04); negative: no hit
    };
    const RayCase cases[] = {
        {"down onto the floor", {{20, 40, 10}, {0, 0, -1}, 20}, 9.96f},
        {"up from below the floor", {{40, 20, -10}, {0, 0, 1}, 20}, 9.96f},
        {"down through the diagonal of the floor's two triangles", {{32, 32, 10}, {0, 0, -1}, 20}, 9.96f},
        {"across the wall", {{120, -5, 40}, {0, 1, 0}, 10}, 4.96f},
        {"slanting onto the floor", {{0, 0, 10}, {0.6f, 0.0f, -0.8f}, 20}, 12.45f},
        {"from within the margin", {{20, 40, 0.02f}, {0, 0, -1}, 20}, -1},
        {"beside the floor", {{80, 32, 10}, {0, 0, -1}, 20}, -1},
        {"onto the brush model, not part of the world", {{340, 10, 10}, {0, 0, -1}, 20}, -1},
    };
    for (const RayCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<RayCollisionData> hits = scene.world.send_ray(c.ray);
        if (c.distance < 0) {
            EXPECT_TRUE(hits.empty());
            continue;
        }
        ASSERT_EQ(hits.size(), 1u);
        // fraction is a share of the ray's length, so multiplying by the length gives the
        // distance.
        EXPECT_NEAR(hits[0].fraction * c.ray.length, c.distance, 0.01f);
        EXPECT_EQ(hits[0].entity, entity);
    }
}

TEST(MapCollision, RealMapBuildsOneMeshOfTheWorldTrianglesAndFreesIt) {
    KEL_REQUIRE_REAL_DATA(real);
    test::LogCapture log;
    ResourceManager resources;
    const ResourceHandle handle = resources.load((real / "lqdm2_a6.bsp").string(), ResourceType::Bsp);
    ASSERT_FALSE(handle.is_null());
    const BspResource& map = *resources.get<BspResource>(handle);

    test::CollisionScene scene;
    // Observes the mesh without keeping it alive, so the test can check it is freed once its
    // entity goes.
    std::weak_ptr<btCollisionShape> mesh;
    {
        const entt::entity entity = scene.create();
        scene.registry.emplace<CollisionComponent>(entity, scene.world.build_map_collision(map), CollisionCallback{}, kel::CollisionMotion::Fixed, true);
        // The component's object is cast to CollisionObject to reach the shape it holds.
        const auto* object = static_cast<const CollisionObject*>(scene.registry.get<CollisionComponent>(entity).collision_object);
        mesh = object->shape();
        // Every triangle the renderer draws of the world, and nothing else.
        ASSERT_EQ(object->getCollisionShape()->getShapeType(), TRIANGLE_MESH_SHAPE_PROXYTYPE);
        const auto* shape = static_cast<const btBvhTriangleMeshShape*>(object->getCollisionShape());
        const btStridingMeshInterface* triangles = shape->getMeshInterface();
        const unsigned char *vertices = nullptr, *indices = nullptr;
        int vertex_count = 0, vertex_stride = 0, triangle_count = 0, index_stride = 0;
        PHY_ScalarType vertex_type, index_type;
        // The buffers are locked read-only to read the triangle count, and subpart 0 is unlocked
        // again after.
        triangles->getLockedReadOnlyVertexIndexBase(&vertices, vertex_count, vertex_type, vertex_stride, &indices,
                                                    index_stride, triangle_count, index_type);
        // Three entries of model_triangles for each mesh triangle, so the mesh holds exactly the
        // world model's triangles.
        EXPECT_EQ(std::size_t(triangle_count) * 3, model_triangles(map, 0).size());
        triangles->unLockReadOnlyVertexBase(0);
    }

    // A ray dropped onto the middle of the first horizontal face lands on it.
    for (const Polygon& polygon : model_polygons(map, 0)) {
        glm::vec3 centre(0.0f);
        bool flat = true;
        for (const Vertex& v : polygon) {
            centre += v.position / float(polygon.size());
            // A polygon counts as horizontal only if every vertex shares the first vertex's z.
            flat = flat && v.position.z == polygon.front().position.z;
        }
        if (!flat) continue;
        // The ray starts 5 above the face's vertex average and is 10 long, so it ends 5 below the
        // face.
        const std::vector<RayCollisionData> hits = scene.world.send_ray(Ray{centre + glm::vec3(0, 0, 5), {0, 0, -1}, 10});
        ASSERT_FALSE(hits.empty());
        // Expected hit distance: 5 minus the 0.04 margin.
        EXPECT_NEAR(hits.front().fraction * 10.0f, 5.0f - 0.04f, 0.1f);
        break;
    }

    scene.registry.clear();
    // Clearing the registry queues the removal; flushing carries it out, after which nothing holds
    // the mesh.
    scene.flush_pending_deletes();
    EXPECT_TRUE(mesh.expired());
}

}  // namespace
}  // namespace kel
