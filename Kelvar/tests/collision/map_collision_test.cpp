#include <gtest/gtest.h>

#include <cmath>

#include "kel/collision/collision_world.h"
#include "kel/ecs/components.h"
#include "kel/resources/bsp_resource.h"
#include "kel/resources/resource_manager.h"
#include "support/collision_scene.h"
#include "support/log_capture.h"
#include "support/test_paths.h"

namespace kel {
namespace {

const btCompoundShape& compound_of(const btCollisionObject* object) {
    const btCollisionShape* shape = object->getCollisionShape();
    EXPECT_TRUE(shape->isCompound());
    return *static_cast<const btCompoundShape*>(shape);
}

TEST(MapCollision, OneHullPerFacePolygonAndDegenerateFacesLeftOut) {
    std::vector<std::vector<Vertex>> polygons = test::box_polygons({0, 0, 0}, {64, 64, 16});
    Vertex a, b, c;
    a.position = {0, 0, 0}, b.position = {10, 0, 0}, c.position = {20, 0, 0};
    polygons.push_back({a, b, b, c, c, a});  // collinear
    Vertex bad;
    bad.position = {NAN, 0, 0};
    polygons.push_back({a, bad, bad, b, b, a});  // damaged coordinates

    test::LogCapture log;
    std::unique_ptr<btCollisionObject> object(build_polygon_collision(polygons));
    EXPECT_EQ(compound_of(object.get()).getNumChildShapes(), 6);
    EXPECT_EQ(log.count(1, "2 degenerate face polygon(s)"), 1);
}

TEST(MapCollision, RealMapBuildsAHullPerWorldFaceAndFreesThemAll) {
    KEL_REQUIRE_REAL_DATA(real);
    test::LogCapture log;
    ResourceManager resources;
    const ResourceHandle handle = resources.load((real / "lqdm2_a6.bsp").string(), ResourceType::Bsp);
    ASSERT_FALSE(handle.is_null());
    const BspResource& map = *resources.get<BspResource>(handle);

    test::CollisionScene scene;
    std::weak_ptr<btCollisionShape> compound;
    {
        const entt::entity entity = scene.create();
        scene.registry.emplace<CollisionComponent>(entity, scene.world.build_map_collision(map), CollisionCallback{}, kel::CollisionMotion::Fixed, true);
        const auto* object = static_cast<const CollisionObject*>(scene.registry.get<CollisionComponent>(entity).collision_object);
        compound = object->shape();
        EXPECT_EQ(compound_of(object).getNumChildShapes(), static_cast<int>(model_polygons(map, 0).size()));
        EXPECT_EQ(compound_of(object).getNumChildShapes(), 619);
    }

    // A ray dropped onto the middle of the first horizontal face lands on it.
    for (const Polygon& polygon : model_polygons(map, 0)) {
        glm::vec3 centre(0.0f);
        bool flat = true;
        for (const Vertex& v : polygon) {
            centre += v.position / float(polygon.size());
            flat = flat && v.position.z == polygon.front().position.z;
        }
        if (!flat) continue;
        const std::vector<RayCollisionData> hits = scene.world.send_ray(Ray{centre + glm::vec3(0, 0, 5), {0, 0, -1}, 10});
        ASSERT_FALSE(hits.empty());
        EXPECT_NEAR(hits.front().fraction * 10.0f, 5.0f - 0.04f, 0.1f);
        break;
    }

    scene.registry.clear();
    scene.flush_pending_deletes();
    EXPECT_TRUE(compound.expired());
}

}  // namespace
}  // namespace kel
