#include <gtest/gtest.h>

#include <memory>

#include "kel/ecs/components.h"
#include "kel/resources/bsp_resource.h"
#include "kel/resources/resource_manager.h"
#include "kel/world/background_map_collision.h"
#include "support/collision_scene.h"
#include "support/map_fixture.h"

namespace kel {
namespace {

class BackgroundMapCollisionTest : public test::MapFixture {
protected:
    // A 64 x 64 floor at height 0, written as `name`.
    static void write_floor(const char* name) {
        test::BspWriter w;
        const auto info = w.add_texinfo({1, 0, 0}, 0, {0, 1, 0}, 0, 0);
        w.add_face({{0, 0, 0}, {64, 0, 0}, {64, 64, 0}, {0, 64, 0}}, info, 2);
        w.add_model(0, 1, {0, 0, 0}, {64, 64, 0});
        w.write(name);
    }
};

// The worker builds from its own copy of the triangles: the map may go before the build is
// taken (under the sanitizers a read of the unloaded map would be reported).
TEST_F(BackgroundMapCollisionTest, TheTakenObjectCollidesLikeTheMapEvenAfterTheMapIsUnloaded) {
    write_floor("floor.bsp");
    ResourceManager resources;
    const ResourceHandle handle = resources.load("floor.bsp", ResourceType::Bsp);
    ASSERT_TRUE(handle.is_valid());
    BackgroundMapCollision build;
    build.start(handle, *resources.get<BspResource>(handle));
    resources.unload_resource(handle);

    btCollisionObject* object = build.take(handle);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(build.take(handle), nullptr);  // handed out once; a restarted level builds its own

    test::CollisionScene scene;
    const entt::entity floor = scene.create();
    scene.registry.emplace<CollisionComponent>(floor, object, CollisionCallback{}, CollisionMotion::Fixed, true);
    const std::vector<RayCollisionData> hits = scene.world.send_ray({{20, 40, 10}, {0, 0, -1}, 20});
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].entity, floor);
    EXPECT_NEAR(hits[0].fraction * 20.0f, 9.96f, 0.01f);  // on the faces' 0.04 margin
}

TEST_F(BackgroundMapCollisionTest, ABuildStartedForAnotherMapIsNotHandedOut) {
    write_floor("first.bsp");
    write_floor("second.bsp");
    ResourceManager resources;
    const ResourceHandle first = resources.load("first.bsp", ResourceType::Bsp);
    const ResourceHandle second = resources.load("second.bsp", ResourceType::Bsp);
    ASSERT_TRUE(first.is_valid() && second.is_valid());
    BackgroundMapCollision build;
    build.start(first, *resources.get<BspResource>(first));
    EXPECT_EQ(build.take(second), nullptr);
    EXPECT_EQ(build.take(first), nullptr);  // dropped with the mismatch

    build.start(first, *resources.get<BspResource>(first));
    build.start(second, *resources.get<BspResource>(second));  // the first is dropped
    std::unique_ptr<btCollisionObject> object(build.take(second));
    EXPECT_NE(object, nullptr);
}

}  // namespace
}  // namespace kel
