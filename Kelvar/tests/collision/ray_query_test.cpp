#include <gtest/gtest.h>

#include "kel/collision/collision_world.h"
#include "kel/ecs/components.h"
#include "support/collision_scene.h"

namespace kel {
namespace {

using test::CollisionScene;

// Three boxes of half size 10 along x at 0, 40 and 80, and a floor at z = -20.
class RayQuery : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 3; ++i) {
            boxes[i] = scene.create({40.0f * i, 0, 0});
            scene.registry.emplace<CollisionComponent>(
                boxes[i], make_collision_shape<btBoxShape>(btVector3(10, 10, 10)), CollisionCallback{}, kel::CollisionMotion::Fixed, i != 1);
        }
        map = scene.add_map(test::box_polygons({-200, -200, -30}, {200, 200, -20}));
        scene.collision_step(0.016f);  // places the objects
    }

    std::vector<entt::entity> hit_entities(const Ray& ray) {
        std::vector<entt::entity> entities;
        for (const RayCollisionData& hit : scene.world.send_ray(ray)) entities.push_back(hit.entity);
        return entities;
    }

    CollisionScene scene;
    entt::entity boxes[3]{};
    entt::entity map = entt::null;
};

TEST_F(RayQuery, ReportsEveryObjectCrossedNearestFirst) {
    // Cast from the far end so that Bullet's own order is unlikely to be sorted already.
    const std::vector<RayCollisionData> hits = scene.world.send_ray(Ray{{200, 0, 0}, {-1, 0, 0}, 400});
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].entity, boxes[2]);
    EXPECT_EQ(hits[1].entity, boxes[1]);  // not solid: still reported
    EXPECT_EQ(hits[2].entity, boxes[0]);
    EXPECT_NEAR(hits[0].fraction, (200.0f - 90.0f) / 400.0f, 1e-4f);
    EXPECT_NEAR(hits[2].fraction, (200.0f - 10.0f) / 400.0f, 1e-4f);
    EXPECT_EQ(hits[0].object, scene.registry.get<CollisionComponent>(boxes[2]).collision_object);
    EXPECT_NEAR(hits[0].normal.x, 1.0f, 1e-4f);
}

TEST_F(RayQuery, DoesNotReportAShapeContainingTheOrigin) {
    EXPECT_EQ(hit_entities(Ray{{0, 0, 0}, {1, 0, 0}, 200}), (std::vector<entt::entity>{boxes[1], boxes[2]}));
    // Down out of the middle box: only the floor slab's top and bottom faces.
    EXPECT_EQ(hit_entities(Ray{{40, 0, 5}, {0, 0, -1}, 100}), (std::vector<entt::entity>{map, map}));
}

TEST_F(RayQuery, MapHitsNameTheFaceHullThatWasHit) {
    const std::vector<RayCollisionData> hits = scene.world.send_ray(Ray{{150, 0, 50}, {0, 0, -1}, 1000});
    ASSERT_EQ(hits.size(), 2u);  // the slab's top face, then its bottom face
    EXPECT_EQ(hits[0].entity, map);
    ASSERT_TRUE(hits[1].shape_info.has_value());
    EXPECT_EQ(hits[1].shape_info->m_triangleIndex, 0);
    ASSERT_TRUE(hits[0].shape_info.has_value());
    EXPECT_EQ(hits[0].shape_info->m_triangleIndex, 1);  // the box's second face is its top
    EXPECT_NEAR(hits[0].normal.z, 1.0f, 1e-5f);
    // The hull's margin counts; Bullet's ray cast stops a little short on large faces.
    EXPECT_NEAR(hits[0].fraction * 1000.0f, 70.0f - 0.04f - 0.025f, 0.03f);
}

TEST_F(RayQuery, MissesAndDegenerateRaysReturnNothing) {
    EXPECT_TRUE(scene.world.send_ray(Ray{{0, 100, 0}, {1, 0, 0}, 200}).empty());
    EXPECT_TRUE(scene.world.send_ray(Ray{{-50, 0, 0}, {1, 0, 0}, 0}).empty());
    EXPECT_TRUE(scene.world.send_ray(Ray{{-50, 0, 0}, {0, 0, 0}, 100}).empty());
    EXPECT_TRUE(scene.world.send_ray(Ray{{-50, 0, 0}, {NAN, 0, 0}, 100}).empty());
}

}  // namespace
}  // namespace kel
