/*
 * Tests CollisionWorld through test::CollisionScene: contact callbacks, pushing overlapping
 * entities apart, gravity, and destroying an entity inside a callback. add_box creates an entity
 * at a position with a cube shape and a CollisionComponent. collision_step runs one step, after
 * which the tests read TransformComponent and VelocityComponent back from the registry. Most tests
 * place two cubes of half extent 10 with centres 18 apart on x. Their faces lie at x = 10 and x =
 * 8, so they overlap by 2, and reported distances are -2.
 */
#include <gtest/gtest.h>

#include <optional>

#include <glm/geometric.hpp>

#include "kel/collision/collision_world.h"
#include "kel/ecs/components.h"
#include "support/collision_scene.h"
#include "support/log_capture.h"

namespace kel {
namespace {

using test::CollisionScene;

// The distance beyond the penetration depth by which the resting-penetration test expects the push
// to move the box.
constexpr float kEps = 1.1920929e-7f;

// The shape is a cube with each half extent equal to half. The callback is moved into the
// component and may be empty.
entt::entity add_box(CollisionScene& scene, const glm::vec3& position, float half, CollisionMotion movable, bool solid,
                     CollisionCallback callback = {}) {
    const entt::entity e = scene.create(position);
    scene.registry.emplace<CollisionComponent>(e, make_collision_shape<btBoxShape>(btVector3(half, half, half)),
                                               std::move(callback), movable, solid);
    return e;
}

glm::vec3 position_of(CollisionScene& scene, entt::entity e) {
    return scene.registry.get<TransformComponent>(e).position;
}

// Both boxes are fixed and not solid, so nothing moves and only the callbacks are checked. Each
// contact point reaches both entities one after the other, with the self and other fields swapped.
TEST(CollisionCallbacks, BothEntitiesHearEveryContactPointWithMirroredFields) {
    CollisionScene scene;
    std::vector<CollisionData> heard;
    auto record = [&](CollisionData data) { heard.push_back(data); };
    const entt::entity a = add_box(scene, {0, 0, 0}, 10.0f, CollisionMotion::Fixed, false, record);
    const entt::entity b = add_box(scene, {18, 0, 0}, 10.0f, CollisionMotion::Fixed, false, record);

    scene.collision_step(0.016f);

    ASSERT_FALSE(heard.empty());
    ASSERT_EQ(heard.size() % 2, 0u);
    for (std::size_t i = 0; i < heard.size(); i += 2) {
        const CollisionData& first = heard[i];
        const CollisionData& second = heard[i + 1];
        EXPECT_EQ(first.other, second.self);
        EXPECT_EQ(first.self, second.other);
        EXPECT_TRUE(first.self == a || first.self == b);
        EXPECT_EQ(first.normal, second.normal);
        EXPECT_EQ(first.position_on_self, second.position_on_other);
        EXPECT_EQ(first.position_on_other, second.position_on_self);
        EXPECT_EQ(first.local_point_self, second.local_point_other);
        EXPECT_EQ(first.local_point_other, second.local_point_self);
        EXPECT_EQ(first.distance, second.distance);
        EXPECT_NEAR(first.distance, -2.0f, 1e-3f);
        // The pair's first object is called first; the normal points from the second towards it.
        const glm::vec3 towards_first = position_of(scene, first.self) - position_of(scene, first.other);
        EXPECT_GT(glm::dot(first.normal, towards_first), 0.0f);
        // The two contact points are separated along the normal by the signed distance; with an
        // overlap of 2 the self point lies 2 units behind the other point along the normal.
        const glm::vec3 gap = first.position_on_self - first.position_on_other - first.normal * first.distance;
        EXPECT_LT(glm::length(gap), 1e-3f);
    }
}

// Short names for the motion columns of the case tables.
constexpr CollisionMotion kFixed = CollisionMotion::Fixed;
constexpr CollisionMotion kMovable = CollisionMotion::Movable;

// Pairs whose contacts can change nothing (no callback on either side, nothing to push)
// are left out of the contact search; whether a pair is such is decided afresh every step,
// since games give callbacks after the component exists and take them away again.
TEST(CollisionCallbacks, ACallbackGivenOrTakenBetweenStepsCountsFromTheNextStep) {
    struct Case {
        const char* name;
        CollisionMotion other_motion;
        bool other_solid;
    };
    // In every case neither box can be pushed, since at most one side is movable and solid. The
    // listener's callback is therefore the only thing that makes the pair worth searching.
    const Case cases[] = {
        {"fixed solid beside fixed solid", kFixed, true},
        {"fixed beside fixed, not solid", kFixed, false},
        {"movable, not solid, beside fixed", kMovable, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollisionScene scene;
        std::vector<CollisionData> heard;
        add_box(scene, {0, 0, 0}, 10.0f, kFixed, true);
        const entt::entity listener = add_box(scene, {18, 0, 0}, 10.0f, c.other_motion, c.other_solid);
        const auto listen = [&](bool on) {
            scene.registry.get<CollisionComponent>(listener).callback =
                on ? CollisionCallback([&](CollisionData data) { heard.push_back(data); }) : CollisionCallback{};
        };

        // The first step runs with no callback, so the pair is left out.
        scene.collision_step(0.016f);
        // A callback given between steps must already be heard on the very next step.
        listen(true);
        scene.collision_step(0.016f);
        ASSERT_FALSE(heard.empty());
        for (const CollisionData& data : heard) EXPECT_NEAR(data.distance, -2.0f, 1e-3f);

        listen(false);
        // The listener is now deaf again; moving it to x = 19 shrinks the overlap to 1.
        scene.collision_step(0.016f);
        // Moved while nobody listened: the next contacts are found afresh, none is left over.
        scene.registry.get<TransformComponent>(listener).position.x = 19.0f;
        scene.collision_step(0.016f);
        heard.clear();
        listen(true);
        scene.collision_step(0.016f);
        ASSERT_FALSE(heard.empty());
        // The contacts heard after listening resumes show the new overlap of 1, not the old 2 from
        // before the move.
        for (const CollisionData& data : heard) EXPECT_NEAR(data.distance, -1.0f, 1e-3f);
    }
}

struct ResponseCase {
    const char* name;
    CollisionMotion a_movable;
    bool a_solid;
    CollisionMotion b_movable;
    bool b_solid;
    // Expected change in x after one step, for a and for b respectively.
    float a_shift;  // expected x movement
    float b_shift;
};

TEST(CollisionResponse, OnlyMovableSolidEntitiesInSolidPairsArePushedOut) {
    // Two boxes overlapping by 2 units along x.
    const ResponseCase cases[] = {
        {"movable against static", kFixed, true, kMovable, true, 0.0f, 2.0f},
        {"both movable", kMovable, true, kMovable, true, -2.0f, 2.0f},
        {"one not solid", kMovable, true, kMovable, false, 0.0f, 0.0f},
        {"neither movable", kFixed, true, kFixed, true, 0.0f, 0.0f},
    };
    for (const ResponseCase& c : cases) {
        CollisionScene scene;
        int calls = 0;
        auto count = [&](CollisionData) { ++calls; };
        const entt::entity a = add_box(scene, {0, 0, 0}, 10.0f, c.a_movable, c.a_solid, count);
        const entt::entity b = add_box(scene, {18, 0, 0}, 10.0f, c.b_movable, c.b_solid, count);

        scene.collision_step(0.016f);

        // Callbacks fire at least once for each entity even when nothing is pushed.
        EXPECT_GE(calls, 2) << c.name;
        EXPECT_NEAR(position_of(scene, a).x, c.a_shift, 1e-3f) << c.name;
        EXPECT_NEAR(position_of(scene, b).x, 18.0f + c.b_shift, 1e-3f) << c.name;
        // The object follows its entity at once.
        const btVector3 object_origin =
            scene.registry.get<CollisionComponent>(b).collision_object->getWorldTransform().getOrigin();
        EXPECT_FLOAT_EQ(object_origin.x(), position_of(scene, b).x) << c.name;
    }
}

TEST(CollisionResponse, ResolvesARestingPenetrationInOneStep) {
    CollisionScene scene;
    scene.add_map(test::box_polygons({-100, -100, -10}, {100, 100, 0}));
    // The floor hull's margin (0.04) counts: centre at 10.03 penetrates by 0.01.
    const entt::entity box = add_box(scene, {0, 0, 10.03f}, 10.0f, CollisionMotion::Movable, true);

    scene.collision_step(0.016f);

    // The box ends 0.01 + kEps above where it started, clear of the floor's margin.
    EXPECT_NEAR(position_of(scene, box).z, 10.03f + 0.01f + kEps, 2e-5f);
    // The pushed position is also stored as previous_position, so the two are equal after the
    // step.
    EXPECT_EQ(scene.registry.get<TransformComponent>(box).previous_position, position_of(scene, box));
}

// Runs one collision step of a box rising with its top in a ceiling (or its
// bottom in a floor) and returns its vertical velocity afterwards; previous_z overrides the height the
// box had at the end of the last step.
float velocity_after_push(float start_z, float velocity_z, std::optional<float> previous_z, float* end_z) {
    CollisionScene scene;
    scene.add_map(test::box_polygons({-100, -100, 100}, {100, 100, 110}));  // ceiling at 100
    scene.add_map(test::box_polygons({-100, -100, -10}, {100, 100, 0}));    // floor at 0
    const entt::entity box = add_box(scene, {0, 0, start_z}, 10.0f, CollisionMotion::Movable, true);
    scene.registry.emplace<VelocityComponent>(box, VelocityComponent{{0, 0, velocity_z}});
    scene.registry.emplace<GravityComponent>(box, GravityComponent{0.0f});
    if (previous_z) scene.registry.get<TransformComponent>(box).previous_position.z = *previous_z;
    scene.collision_step(0.016f);
    if (end_z) *end_z = position_of(scene, box).z;
    return scene.registry.get<VelocityComponent>(box).velocity.z;
}

TEST(CollisionResponse, CeilingStopsUpwardVelocityOnlyWhenPushedBackToTheLastHeight) {
    float ceiling_end = 0.0f;
    // Without an override the box is pushed down but keeps its upward velocity of 100.
    EXPECT_FLOAT_EQ(velocity_after_push(90.5f, 100.0f, std::nullopt, &ceiling_end), 100.0f);
    ASSERT_LT(ceiling_end, 90.5f);
    // With previous_z set to the height the push reached, the same push stops the upward velocity.
    EXPECT_FLOAT_EQ(velocity_after_push(90.5f, 100.0f, ceiling_end, nullptr), 0.0f);

    float floor_end = 0.0f;
    // A floor pushes the box up, in the direction it is already moving, so its velocity stays 100
    // in both runs.
    EXPECT_FLOAT_EQ(velocity_after_push(9.5f, 100.0f, std::nullopt, &floor_end), 100.0f);
    ASSERT_GT(floor_end, 9.5f);
    EXPECT_FLOAT_EQ(velocity_after_push(9.5f, 100.0f, floor_end, nullptr), 100.0f);
}

TEST(CollisionTick, AppliesScaledGravityToEntitiesThatHaveIt) {
    CollisionScene scene;
    scene.world.m_gravity = 9.81f;
    const entt::entity heavy = scene.create();
    scene.registry.emplace<VelocityComponent>(heavy, VelocityComponent{{1, 2, 3}});
    scene.registry.emplace<GravityComponent>(heavy, GravityComponent{2.0f});
    const entt::entity floating = scene.create();
    scene.registry.emplace<VelocityComponent>(floating, VelocityComponent{{0, 0, 3}});

    scene.collision_step(0.5f);

    // z velocity: 3 - 9.81 * 2 * 0.5 = 3 - 9.81. x and y are untouched, and the entity without a
    // GravityComponent keeps its velocity.
    EXPECT_EQ(scene.registry.get<VelocityComponent>(heavy).velocity, glm::vec3(1, 2, 3 - 9.81f * 2.0f * 0.5f));
    EXPECT_EQ(scene.registry.get<VelocityComponent>(floating).velocity, glm::vec3(0, 0, 3));
}

TEST(CollisionCallbacks, DestroyingAnEntityInsideACallbackSkipsItsRemainingContacts) {
    CollisionScene scene;
    entt::entity victim = entt::null;
    // The victim is destroyed only the first time it is heard as the other side; later calls see
    // it as invalid.
    auto destroy_victim = [&](CollisionData data) {
        if (data.other == victim && scene.registry.valid(victim)) scene.registry.destroy(victim);
    };
    add_box(scene, {0, 0, 0}, 10.0f, CollisionMotion::Fixed, true, destroy_victim);
    victim = add_box(scene, {18, 0, 0}, 10.0f, CollisionMotion::Movable, true);
    // Centred 18 apart on y from the victim, so the two overlap by 2 and the victim has a second
    // contact still to report.
    add_box(scene, {18, 18, 0}, 10.0f, CollisionMotion::Fixed, true);  // a second contact of the victim

    test::LogCapture log;
    scene.collision_step(0.016f);

    EXPECT_FALSE(scene.registry.valid(victim));
    // No removal is left queued after the step for the destroyed entity.
    EXPECT_EQ(scene.pending_deletes(), 0u);
}

}  // namespace
}  // namespace kel
