// Orders that engine and game code rely on: packed order after swap-and-pop,
// view walk order, signal timing, destruction during a walk, clear.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kel/ecs/registry.h"

namespace {

struct A {
    int value = 0;
};
struct B {
    int value = 0;
};
struct C {
    int value = 0;
};
struct Marked {};

// Lists the index part of each entity in a pool's walk order, dropping the version so cases can be
// written as small integers.
std::vector<int> indices(const entt::sparse_set& set) {
    std::vector<int> out;
    for (const entt::entity e : set) {
        out.push_back(static_cast<int>(entt::to_entity(e)));
    }
    return out;
}

// Same as indices but for a view, whose walk can skip entities of the pool it runs over.
template <typename View>
std::vector<int> indices_of_view(const View& view) {
    std::vector<int> out;
    for (const entt::entity e : view) {
        out.push_back(static_cast<int>(entt::to_entity(e)));
    }
    return out;
}

// One removal scenario; each component holds its entity's index as value, which the test uses to
// check pairing.
struct SwapAndPopCase {
    const char* name;
    int count;                  // entities 0..count-1 get an A, in order
    std::vector<int> removed;   // indices removed, in order
    std::vector<int> walk;      // expected walk: last packed first
};

class SwapAndPop : public ::testing::TestWithParam<SwapAndPopCase> {};

TEST_P(SwapAndPop, WalkFollowsThePackedOrder) {
    const SwapAndPopCase& c = GetParam();
    entt::registry registry;
    std::vector<entt::entity> entities;
    for (int i = 0; i < c.count; ++i) {
        entities.push_back(registry.create());
        registry.emplace<A>(entities.back(), i);
    }
    for (const int index : c.removed) {
        registry.remove<A>(entities[index]);
    }
    // Raw storage and the single-type view must agree: both walk the packed array from its last
    // slot down to slot 0.
    EXPECT_EQ(indices(registry.storage<A>()), c.walk);
    EXPECT_EQ(indices_of_view(registry.view<A>()), c.walk);
    // Components stay paired with their entities after the moves.
    registry.view<A>().each([](entt::entity e, const A& a) { EXPECT_EQ(a.value, int(entt::to_entity(e))); });
}

// Traces, packed order front to back: first_takes_last starts [0,1,2,3], removing 0 moves 3 into
// slot 0 giving [3,1,2], walked as 2,1,3; twice starts [0..4], removing 0 gives [4,1,2,3],
// removing 1 moves 3 in giving [4,3,2], walked as 2,3,4.
INSTANTIATE_TEST_SUITE_P(
    Registry, SwapAndPop,
    ::testing::Values(SwapAndPopCase{"none", 4, {}, {3, 2, 1, 0}},
                      SwapAndPopCase{"first_takes_last", 4, {0}, {2, 1, 3}},
                      SwapAndPopCase{"middle_takes_last", 5, {1}, {3, 2, 4, 0}},
                      SwapAndPopCase{"last_just_pops", 3, {2}, {1, 0}},
                      SwapAndPopCase{"twice", 5, {0, 1}, {2, 3, 4}},
                      SwapAndPopCase{"all", 3, {1, 0, 2}, {}}),
    [](const ::testing::TestParamInfo<SwapAndPopCase>& c) { return std::string(c.param.name); });

TEST(RegistryViews, MultiTypeViewWalksItsSmallestPoolAndSkipsOthers) {
    entt::registry registry;
    std::vector<entt::entity> e;
    for (int i = 0; i < 6; ++i) {
        e.push_back(registry.create());
        registry.emplace<A>(e[i], i);
    }
    // B in the order 4, 1, 5: the smaller pool leads, so its packed order rules.
    registry.emplace<B>(e[4]);
    registry.emplace<B>(e[1]);
    registry.emplace<B>(e[5]);
    // Packed B is now 4, 1, 5, then this index 6, so B has four entries against A's six and leads
    // the view; walking from 6 down, 6 is dropped for lacking A, leaving 5, 1, 4.
    registry.emplace<B>(registry.create());  // has no A: skipped
    registry.emplace<Marked>(e[1]);

    const auto view = registry.view<A, B>();
    // size_hint counts the leading pool, B's four entries including the one the walk skips, not
    // the three matches.
    EXPECT_EQ(view.size_hint(), 4u);
    EXPECT_EQ(indices_of_view(view), (std::vector<int>{5, 1, 4}));
    // The order of template arguments does not matter; the smaller pool leads either way.
    EXPECT_EQ(indices_of_view(registry.view<B, A>()), (std::vector<int>{5, 1, 4}));
    // Excluding Marked removes e[1] from the same walk.
    EXPECT_EQ(indices_of_view(registry.view<A, B>(entt::exclude<Marked>)), (std::vector<int>{5, 4}));
    EXPECT_TRUE(view.contains(e[4]));
    EXPECT_FALSE(view.contains(e[0]));

    std::vector<int> seen;
    // each() yields the entity with references to both components, so writes to b land in the
    // pool; hence e[5]'s B reads 50 afterwards.
    for (auto [entity, a, b] : registry.view<A, B>().each()) {
        b.value = a.value * 10;
        seen.push_back(int(entt::to_entity(entity)));
    }
    EXPECT_EQ(seen, (std::vector<int>{5, 1, 4}));
    EXPECT_EQ(view.get<B>(e[5]).value, 50);
    EXPECT_EQ(std::get<0>(view.get<A, B>(e[1])).value, 1);
}

TEST(RegistryViews, EachPassesEntityOptionallyAndLeavesTagsOut) {
    entt::registry registry;
    const entt::entity e = registry.create();
    registry.emplace<A>(e, 7);
    registry.emplace<Marked>(e);

    int calls = 0;
    // Marked holds no data, so each() passes no argument for it; the callback may take the entity
    // first or leave it out.
    registry.view<A, Marked>().each([&](entt::entity entity, A& a) {
        EXPECT_EQ(entity, e);
        EXPECT_EQ(a.value, 7);
        ++calls;
    });
    registry.view<const A, Marked>().each([&](const A& a) { calls += a.value; });
    registry.view<Marked>().each([&](entt::entity entity) { calls += entity == e ? 100 : 0; });
    registry.view<Marked>().each([&]() { calls += 1000; });
    // Sum of the four walks: 1 + 7 + 100 + 1000 = 1108, so each callback ran exactly once.
    EXPECT_EQ(calls, 1108);
}

// Destroying the visited entity, or one visited before it, must neither skip nor
// repeat anyone: the walk runs from the back and holes are filled from the back.
TEST(RegistryViews, DestroyingCurrentOrVisitedEntitiesDuringAWalkIsSafe) {
    entt::registry registry;
    std::vector<entt::entity> e;
    for (int i = 0; i < 8; ++i) {
        e.push_back(registry.create());
        registry.emplace<A>(e[i], i);
        registry.emplace<B>(e[i], i);
    }
    std::vector<int> visited;
    // Trace in packed order: destroying 7 pops the tail; destroying 5 moves 6 into slot 5; at 4,
    // destroying e[6] pops it from slot 5; destroying 3 moves 4 into slot 3; destroying 1 moves 4
    // again into slot 1. Every filler comes from the visited tail, so 0 to 7 are each seen once.
    for (const entt::entity entity : registry.view<A, B>()) {
        const int value = registry.get<A>(entity).value;
        visited.push_back(value);
        if (value % 2 == 1) {
            registry.destroy(entity);
        } else if (value == 4) {
            registry.destroy(e[6]);  // visited earlier and still alive
        }
    }
    EXPECT_EQ(visited, (std::vector<int>{7, 6, 5, 4, 3, 2, 1, 0}));
    std::vector<int> left = indices(registry.storage<A>());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<int>{0, 2, 4}));
    registry.clear();

    for (int i = 0; i < 6; ++i) {
        registry.emplace<A>(registry.create(), i);
    }
    std::vector<int> seen;
    std::vector<entt::entity> done;
    registry.view<A>().each([&](entt::entity entity, A& a) {
        seen.push_back(a.value);
        done.push_back(entity);
        // Visited entities sit at the tail of the pool, so each pair destroyed here is simply
        // popped and the walk carries on at the next lower slot.
        if (done.size() % 2 == 0) {  // every other step: destroy everything visited so far
            for (const entt::entity d : done) {
                registry.destroy(d);
            }
            done.clear();
        }
    });
    EXPECT_EQ(seen, (std::vector<int>{5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(registry.alive(), 0u);
}

TEST(RegistryViews, DestroyingUnvisitedEntitiesNeverWalksOutOfThePool) {
    entt::registry registry;
    for (int i = 0; i < 5; ++i) {
        registry.emplace<A>(registry.create(), i);
    }
    int steps = 0;
    for (const entt::entity entity : registry.view<A>()) {
        ++steps;
        (void)entity;
        // After clear the pool is empty; the walk must stop rather than read past its new end, so
        // exactly one step runs.
        registry.clear();  // shrinks the pool far below the walk's position
    }
    EXPECT_EQ(steps, 1);
}

// Records, as text, what each signal handler sees in the registry at the moment it fires.
struct SignalLog {
    std::vector<std::string> lines;
    void on_a_constructed(entt::registry& registry, entt::entity e) {
        lines.push_back("construct A " + std::to_string(registry.get<A>(e).value));
    }
    void on_a_destroyed(entt::registry& registry, entt::entity e) {
        // Still in its pool, with its value.
        lines.push_back("destroy A " + std::to_string(registry.get<A>(e).value) + " in pool " +
                        std::to_string(registry.storage<A>().size()));
    }
    void on_b_destroyed(entt::registry& registry, entt::entity e) {
        lines.push_back("destroy B " + std::to_string(registry.get<B>(e).value));
    }
};

// Counts calls to count_free; it outlives each test, so the test using it resets it first.
int g_free_calls = 0;

struct Counter {
    int* count;
    void on(entt::registry&, entt::entity) { ++*count; }
};

// Guarded by valid(e) so it never destroys an entity the registry no longer counts as alive.
void destroy_again(entt::registry& registry, entt::entity e) {
    if (registry.valid(e)) {
        registry.destroy(e);
    }
}
void count_free(entt::registry&, entt::entity) { ++g_free_calls; }

TEST(RegistrySignals, ConstructFiresAfterPlacementAndDestroyBeforeRemoval) {
    entt::registry registry;
    SignalLog log;
    // connect takes the instance either by reference or, as on the next line, by pointer; both
    // bind the member function to log.
    registry.on_construct<A>().connect<&SignalLog::on_a_constructed>(log);
    registry.on_destroy<A>().connect<&SignalLog::on_a_destroyed>(&log);
    registry.on_destroy<B>().connect<&SignalLog::on_b_destroyed>(log);

    const entt::entity e = registry.create();
    registry.emplace<A>(e, 3);  // A's pool exists before B's
    registry.emplace<B>(e, 4);
    // remove fires A's destroy signal while the component is still stored, giving "destroy A 3 in
    // pool 1".
    registry.remove<A>(e);
    registry.emplace<A>(e, 5);
    registry.destroy(e);  // newest pool first: B, then A
    EXPECT_EQ(log.lines, (std::vector<std::string>{"construct A 3", "destroy A 3 in pool 1", "construct A 5",
                                                   "destroy B 4", "destroy A 5 in pool 1"}));
}

TEST(RegistrySignals, FreeFunctionsConnectOnceAndDisconnect) {
    entt::registry registry;
    g_free_calls = 0;
    registry.on_construct<A>().connect<&count_free>();
    registry.on_construct<A>().connect<&count_free>();  // a second connect is ignored
    registry.emplace<A>(registry.create());
    EXPECT_EQ(g_free_calls, 1);

    registry.on_construct<A>().disconnect<&count_free>();
    registry.emplace<A>(registry.create());
    EXPECT_EQ(g_free_calls, 1);

    SignalLog log;
    entt::connection handle = registry.on_construct<A>().connect<&SignalLog::on_a_constructed>(log);
    registry.on_construct<A>().connect<&count_free>();
    registry.emplace<A>(registry.create(), 9);
    // Releasing the connection handle disconnects the member listener, so emplacing value 10 logs
    // nothing, while count_free, connected again above, raises the count to 3.
    handle.release();
    registry.on_construct<A>().disconnect(log);  // nothing left for this instance
    registry.emplace<A>(registry.create(), 10);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"construct A 9"}));
    EXPECT_EQ(g_free_calls, 3);
}

TEST(RegistrySignals, ClearDestroysEveryEntityFiringEachDestructionSignal) {
    entt::registry registry;
    int destroyed = 0;
    Counter counter{&destroyed};
    registry.on_destroy<A>().connect<&Counter::on>(counter);
    registry.on_destroy<Marked>().connect<&Counter::on>(counter);
    std::vector<entt::entity> e;
    for (int i = 0; i < 4; ++i) {
        e.push_back(registry.create());
        registry.emplace<A>(e[i]);
    }
    registry.emplace<Marked>(e[2]);
    registry.create();  // an entity without components is destroyed too

    registry.clear();
    // Four A components and one Marked give five destruction signals; the componentless entity
    // fires none.
    EXPECT_EQ(destroyed, 5);
    EXPECT_EQ(registry.alive(), 0u);
    for (const entt::entity old : e) {
        EXPECT_FALSE(registry.valid(old));
    }
    // clear releases every id, and the next create hands out index 0 again.
    EXPECT_EQ(entt::to_entity(registry.create()), 0u);
}

// The world's camera tracker: on destruction of the current camera, the pool is
// walked from its last packed entity for the first other camera. With components
// still in their pool during the signal, this must end with no camera after clear.
struct CameraTracker {
    // Null until the first C is constructed; each later construction leaves it unchanged.
    entt::entity current = entt::null;
    void on_construct(entt::registry&, entt::entity e) {
        if (current == entt::null) {
            current = e;
        }
    }
    void on_destroy(entt::registry& registry, entt::entity e) {
        if (e != current) {
            return;
        }
        current = entt::null;
        // The walk starts at the last packed entity, and the dying camera is still in the pool
        // during the signal, hence the skip of e.
        for (const entt::entity other : static_cast<const entt::sparse_set&>(registry.storage<C>())) {
            if (other != e) {
                current = other;
                return;
            }
        }
    }
};

TEST(RegistrySignals, CameraTrackerPatternEndsWithNullAfterDestroyAndClear) {
    entt::registry registry;
    CameraTracker tracker;
    registry.on_construct<C>().connect<&CameraTracker::on_construct>(tracker);
    registry.on_destroy<C>().connect<&CameraTracker::on_destroy>(tracker);

    const entt::entity first = registry.create();
    const entt::entity second = registry.create();
    const entt::entity third = registry.create();
    registry.emplace<C>(first);
    registry.emplace<C>(second);
    registry.emplace<C>(third);
    EXPECT_EQ(tracker.current, first);
    registry.destroy(first);
    // The pool is first, second, third; walking from the back reaches third before second.
    EXPECT_EQ(tracker.current, third);  // the most recently added remaining camera
    registry.destroy(second);
    EXPECT_EQ(tracker.current, third);
    registry.destroy(third);
    // third was the only camera left, so the walk finds only itself and current becomes null.
    EXPECT_EQ(tracker.current, entt::null);

    registry.emplace<C>(registry.create());
    registry.emplace<C>(registry.create());
    // The first of the two new cameras became current; this pins that clear leaves no camera
    // selected.
    registry.clear();
    EXPECT_EQ(tracker.current, entt::null);
}

TEST(RegistrySignals, ListenerThatDestroysTheEntityDuringDestroyIsHarmless) {
    entt::registry registry;
    registry.on_destroy<A>().connect<&destroy_again>();
    const entt::entity e = registry.create();
    registry.emplace<A>(e);
    registry.emplace<B>(e);
    // destroy_again runs from A's destroy signal; the registry must still finish releasing e
    // exactly once.
    registry.destroy(e);
    EXPECT_FALSE(registry.valid(e));
    EXPECT_EQ(registry.alive(), 0u);
    // Released exactly once: two creations give two different indices.
    EXPECT_NE(entt::to_entity(registry.create()), entt::to_entity(registry.create()));
}

TEST(RegistryStorage, EachWalksPairsFromTheLastPackedEntity) {
    entt::registry registry;
    for (int i = 0; i < 3; ++i) {
        registry.emplace<A>(registry.create(), i * 2);
    }
    std::vector<int> values;
    // storage each() yields (entity, component) pairs from the last packed slot, each value twice
    // its index, so 4, 2, 0.
    for (auto [entity, a] : registry.storage<A>().each()) {
        EXPECT_EQ(a.value, int(entt::to_entity(entity)) * 2);
        values.push_back(a.value);
    }
    EXPECT_EQ(values, (std::vector<int>{4, 2, 0}));
    std::vector<int> components;
    // Iterating the storage directly yields components in that same back-to-front order.
    for (const A& a : registry.storage<A>()) {
        components.push_back(a.value);
    }
    EXPECT_EQ(components, values);
}

}  // namespace
