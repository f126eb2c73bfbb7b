// Shapes and collision objects are freed when their entities go, and repeated
// map loads do not grow Bullet's memory.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

#include "kel/collision/collision_world.h"
#include "kel/ecs/components.h"
#include "support/collision_scene.h"

namespace kel {
namespace {

// Number of blocks currently held through Bullet's aligned allocator while the counting hooks are
// installed.
std::atomic<long> g_live_bullet_blocks{0};

void* counting_alloc(std::size_t size) {
    ++g_live_bullet_blocks;
    return std::malloc(size);
}

void counting_free(void* memory) {
    // Freeing null is not counted, so only real blocks lower the count.
    if (memory != nullptr) --g_live_bullet_blocks;
    std::free(memory);
}

// Counts Bullet's allocations (objects, shapes and the world's own arrays) while alive.
class BulletAllocationCounter {
public:
    BulletAllocationCounter() {
        g_live_bullet_blocks = 0;
        // From here every Bullet allocation and free passes through the counting functions.
        btAlignedAllocSetCustom(counting_alloc, counting_free);
    }
    // Passing null restores Bullet's default allocator and free functions.
    ~BulletAllocationCounter() { btAlignedAllocSetCustom(nullptr, nullptr); }
    long live() const { return g_live_bullet_blocks; }
};

// One "map load": a level of geometry and a crowd of entities, a few steps, then
// the registry is cleared as a map switch does.
void play_level(test::CollisionScene& scene) {
    scene.add_map(test::box_polygons({-500, -500, -10}, {500, 500, 0}));
    // One shape held by the ten even-numbered entities, so it has to survive until the last of
    // them goes.
    const CollisionShapePtr shared_sphere = make_collision_shape<btSphereShape>(1.0f);
    for (int i = 0; i < 20; ++i) {
        const entt::entity e = scene.create({i * 30.0f, 0.0f, 20.0f});
        if (i % 2 == 0) {
            scene.registry.emplace<CollisionComponent>(e, shared_sphere, CollisionCallback{}, kel::CollisionMotion::Movable, true);
        } else {
            scene.registry.emplace<CollisionComponent>(e, make_collision_shape<btBoxShape>(btVector3(5, 5, 5)),
                                                       [](CollisionData) {}, kel::CollisionMotion::Movable, true);
        }
    }
    scene.add_character({0.0f, 100.0f, 30.0f});
    for (int step = 0; step < 3; ++step) scene.step(0.016f);
    // One entity is removed during play, so both a single removal and the later bulk clear are
    // exercised.
    scene.registry.destroy(*scene.registry.view<CollisionComponent>().begin());  // one entity goes early
    scene.step(0.016f);
    scene.registry.clear();
    // Removals are queued; flushing carries them out before the caller reads the block count.
    scene.flush_pending_deletes();
}

TEST(CollisionLifetime, MapLoadsDoNotLeakObjectsOrShapes) {
    BulletAllocationCounter counter;
    {
        test::CollisionScene scene;
        play_level(scene);  // warms up Bullet's pools and arrays
        // The first load leaves Bullet's pools and arrays with their capacity, so its count is the
        // baseline and later loads must return to exactly it.
        const long after_first = counter.live();
        for (int load = 0; load < 4; ++load) {
            play_level(scene);
            EXPECT_EQ(counter.live(), after_first) << "after load " << load + 2;
        }
    }
    // With the scene gone, every counted block must be freed again.
    EXPECT_EQ(counter.live(), 0);
}

TEST(CollisionLifetime, TheWorldDeletesObjectsStillInItWhenItGoes) {
    BulletAllocationCounter counter;
    {
        CollisionWorld world;
        // These components are given to the world directly, with no registry, so only the world's
        // destructor can free their objects and shapes.
        CollisionComponent box(make_collision_shape<btBoxShape>(btVector3(1, 1, 1)), {}, CollisionMotion::Fixed, true);
        CollisionComponent map(build_polygon_collision(test::box_polygons({0, 0, 0}, {8, 8, 8})), {}, CollisionMotion::Fixed, true);
        world.add(static_cast<entt::entity>(1), box);
        world.add(static_cast<entt::entity>(2), map);
    }
    EXPECT_EQ(counter.live(), 0);
}

TEST(CollisionLifetime, ASharedShapeOutlivesTheFirstObjectUsingIt) {
    test::CollisionScene scene;
    const CollisionShapePtr sphere = make_collision_shape<btSphereShape>(1.0f);
    const entt::entity first = scene.create();
    const entt::entity second = scene.create({0, 0, 50});
    scene.registry.emplace<CollisionComponent>(first, sphere, CollisionCallback{}, kel::CollisionMotion::Movable, true);
    scene.registry.emplace<CollisionComponent>(second, sphere, CollisionCallback{}, kel::CollisionMotion::Movable, true);
    // The local pointer plus one reference for each of the two entities.
    EXPECT_EQ(sphere.use_count(), 3);

    scene.registry.destroy(first);
    scene.collision_step(0.016f);
    EXPECT_EQ(sphere.use_count(), 2);
    // The ray runs from z = 60 down to z = 40 and meets only the second sphere (centre z = 50,
    // radius 1), showing the shared shape still serves it.
    EXPECT_EQ(scene.world.send_ray(Ray{{0, 0, 60}, {0, 0, -1}, 20}).size(), 1u);
}

}  // namespace
}  // namespace kel
