/*
 * Pins down the registry behaviour other code builds on: how ids are made, recycled and versioned,
 * how null compares, how components are placed, fetched, replaced and removed, that a component's
 * address survives pool growth, and which misuses abort with which requirement text.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "kel/ecs/registry.h"

namespace {

struct Position {
    float x = 0.0f;
    float y = 0.0f;
};
struct Label {
    std::string text;
};
struct Tag {};

TEST(RegistryEntities, NullIsAllOnesAndComparesByIndex) {
    // Null has every bit set; as the next check shows, any handle whose index is all ones counts
    // as null whatever its version.
    EXPECT_EQ(entt::to_integral(entt::entity{entt::null}), 0xFFFFFFFFu);
    EXPECT_TRUE(entt::entity{entt::null} == entt::null);
    // Any version on the null index is still null; a real index is not.
    EXPECT_TRUE(entt::entt_traits::construct(0xFFFFF, 3) == entt::null);
    EXPECT_TRUE(entt::entity{0} != entt::null);
    EXPECT_FALSE(entt::registry{}.valid(entt::null));
}

TEST(RegistryEntities, DestroyedIdsAreRecycledLastFirstWithABumpedVersion) {
    entt::registry registry;
    const entt::entity a = registry.create();
    const entt::entity b = registry.create();
    const entt::entity c = registry.create();
    EXPECT_EQ(entt::to_integral(a), 0u);
    EXPECT_EQ(entt::to_integral(c), 2u);

    registry.destroy(a);
    registry.destroy(c);
    EXPECT_FALSE(registry.valid(a));
    EXPECT_TRUE(registry.valid(b));
    EXPECT_EQ(registry.alive(), 1u);

    // Destroyed ids are reused newest first: c (index 2) was destroyed last and comes back first,
    // each with version 1; a fresh index 3 appears only once no destroyed id is left.
    const entt::entity c2 = registry.create();
    const entt::entity a2 = registry.create();
    EXPECT_EQ(entt::to_entity(c2), 2u);
    EXPECT_EQ(entt::to_version(c2), 1u);
    EXPECT_EQ(entt::to_entity(a2), 0u);
    EXPECT_EQ(entt::to_version(a2), 1u);
    EXPECT_FALSE(registry.valid(c));  // the stale handle stays invalid
    EXPECT_TRUE(registry.valid(c2));
    EXPECT_EQ(entt::to_entity(registry.create()), 3u);
}

TEST(RegistryEntities, VersionWrapsPastTheLastValueWithoutBecomingAllOnes) {
    entt::registry registry;
    entt::entity e = registry.create();
    // Each destroy and create pair bumps the version of index 0 once, so 0xFFE rounds reach
    // version 0xFFE.
    for (int i = 0; i < 0xFFE; ++i) {
        registry.destroy(e);
        e = registry.create();
    }
    EXPECT_EQ(entt::to_version(e), 0xFFEu);
    registry.destroy(e);
    const entt::entity wrapped = registry.create();
    // One more destroy wraps the version to 0 straight after 0xFFE, and the old handle stays
    // invalid.
    EXPECT_EQ(entt::to_version(wrapped), 0u);
    EXPECT_FALSE(registry.valid(e));
}

TEST(RegistryComponents, EmplaceGetAndQueries) {
    entt::registry registry;
    const entt::entity e = registry.create();
    // Position has no constructor, so emplace builds it by aggregate initialisation from the
    // arguments.
    Position& p = registry.emplace<Position>(e, 1.0f, 2.0f);  // aggregate built from arguments
    EXPECT_EQ(p.y, 2.0f);
    registry.emplace<Label>(e, "crate");
    registry.emplace<Tag>(e);

    // get with several types returns a tuple of references, so writing position.x changes the
    // stored component.
    auto [position, label] = registry.get<Position, Label>(e);
    position.x = 5.0f;
    EXPECT_EQ(registry.get<Position>(e).x, 5.0f);
    EXPECT_EQ(label.text, "crate");
    EXPECT_TRUE((registry.all_of<Position, Label, Tag>(e)));

    const entt::entity bare = registry.create();
    EXPECT_EQ(registry.try_get<Position>(bare), nullptr);
    EXPECT_EQ(registry.try_get<Position>(e), &registry.get<Position>(e));
    const auto [pp, lp] = registry.try_get<Position, Label>(bare);
    EXPECT_EQ(pp, nullptr);
    EXPECT_EQ(lp, nullptr);
    EXPECT_FALSE((registry.any_of<Position, Tag>(bare)));
    EXPECT_FALSE(registry.any_of<double>(bare));  // no pool for the type yet

    const entt::registry& view_only = registry;
    EXPECT_EQ(view_only.get<Label>(e).text, "crate");
    EXPECT_NE(view_only.try_get<Label>(e), nullptr);
}

TEST(RegistryComponents, EmplaceOrReplaceAndRemove) {
    entt::registry registry;
    const entt::entity e = registry.create();
    registry.emplace_or_replace<Position>(e, 1.0f, 1.0f);
    // Replacement builds a new Position from (3), so y takes its default 0 rather than keeping 1.
    registry.emplace_or_replace<Position>(e, 3.0f);
    EXPECT_EQ(registry.get<Position>(e).x, 3.0f);
    EXPECT_EQ(registry.get<Position>(e).y, 0.0f);  // replaced as a whole
    registry.emplace_or_replace<Tag>(e);
    registry.emplace_or_replace<Tag>(e);
    EXPECT_EQ(registry.storage<Tag>().size(), 1u);

    // remove returns how many of the listed components were present: Position and Tag, not Label,
    // so 2, then 0 on the repeat.
    EXPECT_EQ((registry.remove<Position, Label, Tag>(e)), 2u);
    EXPECT_EQ((registry.remove<Position, Label, Tag>(e)), 0u);
    EXPECT_FALSE((registry.any_of<Position, Tag>(e)));
    EXPECT_TRUE(registry.valid(e));
}

TEST(RegistryComponents, ReferencesSurviveGrowthOfTheirPool) {
    entt::registry registry;
    const entt::entity first = registry.create();
    Label& label = registry.emplace<Label>(first, "first");
    for (int i = 0; i < 5000; ++i) {
        registry.emplace<Label>(registry.create(), std::to_string(i));
    }
    // The reference taken before 5000 insertions still addresses the same component, so growth of
    // the pool did not move it.
    EXPECT_EQ(&label, &registry.get<Label>(first));
    EXPECT_EQ(label.text, "first");
}

TEST(RegistryComponents, StaleHandleSeesNoComponentsOfTheRecycledEntity) {
    entt::registry registry;
    const entt::entity old = registry.create();
    registry.emplace<Position>(old);
    registry.destroy(old);
    const entt::entity fresh = registry.create();
    registry.emplace<Position>(fresh);
    // The recycled entity shares the index but has a newer version, and lookups through the old
    // handle must see none of its components.
    ASSERT_EQ(entt::to_entity(fresh), entt::to_entity(old));
    EXPECT_FALSE(registry.all_of<Position>(old));
    EXPECT_EQ(registry.try_get<Position>(old), nullptr);
    EXPECT_EQ(registry.remove<Position>(old), 0u);
    EXPECT_TRUE(registry.all_of<Position>(fresh));
}

TEST(RegistryComponents, ComponentsAreDestroyedWithTheirEntityAndTheRegistry) {
    // live counts constructions minus destructions, so it shows exactly when the registry destroys
    // components.
    static int live = 0;
    struct Counted {
        Counted() { ++live; }
        Counted(const Counted&) { ++live; }
        Counted(Counted&&) noexcept { ++live; }
        Counted& operator=(const Counted&) = default;
        Counted& operator=(Counted&&) = default;
        ~Counted() { --live; }
        int payload = 0;  // an empty type would be a tag with no instances
    };
    {
        entt::registry registry;
        const entt::entity a = registry.create();
        registry.emplace<Counted>(a);
        registry.emplace<Counted>(registry.create());
        registry.emplace<Counted>(registry.create());
        EXPECT_EQ(live, 3);
        registry.destroy(a);
        // Destroying an entity destroys its component at once; the remaining two go when the
        // registry leaves scope.
        EXPECT_EQ(live, 2);
    }
    EXPECT_EQ(live, 0);
}

TEST(RegistryDeathTest, ProgrammingErrorsAreRequirements) {
    entt::registry registry;
    const entt::entity e = registry.create();
    registry.emplace<Position>(e);
    // Each death test expects the named requirement text: "contains" for a duplicate or missing
    // component, "valid" for a destroyed entity.
    EXPECT_DEATH(registry.emplace<Position>(e), "contains");
    EXPECT_DEATH(registry.get<Label>(e), "contains");
    registry.destroy(e);
    EXPECT_DEATH(registry.destroy(e), "valid");
    EXPECT_DEATH(registry.emplace<Label>(e), "valid");
}

}  // namespace
