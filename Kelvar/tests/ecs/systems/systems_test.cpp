/*
 * Tests for velocity_system, follow_system, lifetime_system and death_system over a plain entt
 * registry. spawn wraps a new entity in the Entity helper and gives it a TransformComponent. Tests
 * add the component a system reads, then check the transform or which entities remain. The death
 * tests hook entt destroy signals through Recorder and Chain, to see the order of destruction and
 * to destroy one marked entity from inside another's destruction.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kel/ecs/components.h"
#include "kel/ecs/entity_util.h"
#include "kel/ecs/systems.h"

namespace {

using namespace kel;

Entity spawn(entt::registry& registry, glm::vec3 position = glm::vec3(0.0f)) {
    Entity entity(&registry, registry.create());
    entity.add_component<TransformComponent>().set_position(position);
    return entity;
}

// Listeners are bound at compile time, so they live at namespace scope.
void count_call(int& counter) { ++counter; }

// Appends each entity whose TransformComponent is destroyed, which records the destruction order.
struct Recorder {
    std::vector<entt::entity>* order;
    void on(entt::registry&, entt::entity e) { order->push_back(e); }
};

struct Chain {
    entt::entity victim;
    // Destroys victim from inside another entity's destroy hook; the valid check keeps it from
    // destroying an entity twice.
    void on(entt::registry& registry, entt::entity) {
        if (registry.valid(victim)) {
            registry.destroy(victim);
        }
    }
};

TEST(VelocitySystem, MovesByVelocityTimesDtAndLeavesPreviousPosition) {
    entt::registry registry;
    Entity falling = spawn(registry, {0.0f, 0.0f, 10.0f});
    falling.add_component<VelocityComponent>(glm::vec3(0.0f, 0.0f, -100.0f));
    Entity still = spawn(registry, {1.0f, 1.0f, 1.0f});  // no velocity

    velocity_system(registry, 0.016f);
    const TransformComponent& t = falling.get_component<TransformComponent>();
    // z moves by -100 × 0.016 = -1.6, from 10 to 8.4, and previous_position keeps the transform
    // from before the step. The entity without velocity is untouched.
    EXPECT_NEAR(t.position.z, 10.0f - 1.6f, 1e-5f);
    EXPECT_EQ(t.previous_position, glm::vec3(0.0f, 0.0f, 10.0f));
    EXPECT_EQ(still.get_component<TransformComponent>().position, glm::vec3(1.0f));
}

TEST(FollowSystem, FollowersSitAtTargetPlusOffset) {
    entt::registry registry;
    Entity target = spawn(registry, {5.0f, 6.0f, 7.0f});
    Entity follower = spawn(registry);
    follower.add_component<FollowComponent>(target.id(), glm::vec3(0.0f, 0.0f, 2.0f));

    follow_system(registry);
    EXPECT_EQ(follower.get_component<TransformComponent>().position, glm::vec3(5.0f, 6.0f, 9.0f));
}

TEST(FollowSystem, FollowerOfAGoneTargetStaysWhereItIs) {
    entt::registry registry;
    Entity target = spawn(registry, {5.0f, 6.0f, 7.0f});
    Entity follower = spawn(registry, {1.0f, 2.0f, 3.0f});
    follower.add_component<FollowComponent>(target.id(), glm::vec3(0.0f));
    Entity orphan = spawn(registry, {4.0f, 4.0f, 4.0f});
    orphan.add_component<FollowComponent>();  // null target

    registry.destroy(target.id());
    // The new entity reuses the target's index under a new version, so the follower's stored id no
    // longer names a live entity even though its index does. The follower must stay where it is.
    registry.create();  // recycles the target's index with a new version
    follow_system(registry);
    EXPECT_EQ(follower.get_component<TransformComponent>().position, glm::vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(orphan.get_component<TransformComponent>().position, glm::vec3(4.0f));
}

TEST(LifetimeSystem, MarksOnlyOnceTheTimeDropsStrictlyBelowZero) {
    struct Case {
        float time_left;
        std::vector<float> frames;
        bool marked;
    };
    // Marking happens only when time_left goes strictly below zero. Four steps of 0.5 take 2.0
    // exactly to 0, which is not enough, and one more step of 0.0001 is.
    const Case cases[] = {
        {0.0f, {0.001f}, true},              // zero lifetime: marked by the next step with dt > 0
        {0.0f, {0.0f}, false},               // paused-like zero step: still exactly 0
        {2.0f, {0.5f, 0.5f, 0.5f, 0.5f}, false},  // dts summing exactly to 2.0
        {2.0f, {0.5f, 0.5f, 0.5f, 0.5f, 0.0001f}, true},
    };
    for (const Case& c : cases) {
        entt::registry registry;
        Entity entity = spawn(registry);
        entity.add_component<LifetimeComponent>(c.time_left);
        for (const float dt : c.frames) {
            lifetime_system(registry, dt);
        }
        EXPECT_EQ(registry.all_of<DeathComponent>(entity.id()), c.marked) << "time_left " << c.time_left;
    }
}

TEST(LifetimeSystem, MarkedEntitiesKeepCountingAndStayMarkedOnce) {
    entt::registry registry;
    Entity entity = spawn(registry);
    entity.add_component<LifetimeComponent>(0.01f);
    int constructions = 0;
    // The construct signal counts how many times a DeathComponent is added to the registry.
    registry.on_construct<DeathComponent>().connect<&count_call>(constructions);
    lifetime_system(registry, 0.1f);
    lifetime_system(registry, 0.1f);
    EXPECT_EQ(constructions, 1);
    EXPECT_EQ(registry.storage<DeathComponent>().size(), 1u);
    // 0.01 − 0.1 − 0.1 = −0.19, so time keeps running after marking, yet the second frame adds no
    // second DeathComponent.
    EXPECT_NEAR(entity.get_component<LifetimeComponent>().time_left, -0.19f, 1e-6f);
}

TEST(DeathSystem, DestroysMarkedEntitiesLastMarkedFirstWithTheirHooks) {
    entt::registry registry;
    std::vector<entt::entity> order;
    Recorder recorder{&order};
    registry.on_destroy<TransformComponent>().connect<&Recorder::on>(recorder);

    Entity a = spawn(registry);
    Entity b = spawn(registry);
    Entity keep = spawn(registry);
    Entity c = spawn(registry);
    a.add_component<DeathComponent>();
    c.add_component<DeathComponent>();
    b.add_component<DeathComponent>();
    // Marks go in the order a, c, b, and replacing c's mark keeps its place in storage. The
    // expected order b, c, a is the reverse of that order.
    registry.emplace_or_replace<DeathComponent>(c.id());  // marked twice: destroyed once

    death_system(registry);
    EXPECT_EQ(order, (std::vector<entt::entity>{b.id(), c.id(), a.id()}));
    EXPECT_TRUE(registry.valid(keep.id()));
    // Only keep remains alive, and no DeathComponent is left.
    EXPECT_EQ(registry.alive(), 1u);
    EXPECT_TRUE(registry.storage<DeathComponent>().empty());
}

TEST(DeathSystem, HookThatDestroysAnotherMarkedEntityDoesNotBreakTheWalk) {
    entt::registry registry;
    Entity first = spawn(registry);
    Entity second = spawn(registry);
    Entity third = spawn(registry);
    first.add_component<DeathComponent>();
    second.add_component<DeathComponent>();
    third.add_component<DeathComponent>();
    // Destroying the last marked entity takes the first one with it.
    Chain chain{first.id()};
    registry.on_destroy<NameComponent>().connect<&Chain::on>(chain);
    third.add_component<NameComponent>();

    // third, as the last marked, is destroyed first. Its NameComponent hook destroys first, and
    // the system must still finish the walk with all three gone.
    death_system(registry);
    EXPECT_EQ(registry.alive(), 0u);
}

}  // namespace
