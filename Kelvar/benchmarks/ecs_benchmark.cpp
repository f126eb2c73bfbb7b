// Registry throughput: view walks as the systems make them, and entity churn.
#include <benchmark/benchmark.h>

#include "kel/ecs/components.h"
#include "kel/ecs/systems.h"

namespace {

using namespace kel;

// Every entity gets a transform, and velocity goes to indices divisible by velocity_every, so
// 100000 entities with 10 give 10000 movers (0, 10, 20 and so on); velocity_every must not be
// zero.
void populate(entt::registry& registry, int count, int velocity_every) {
    for (int i = 0; i < count; ++i) {
        const entt::entity e = registry.create();
        registry.emplace<TransformComponent>(e);
        if (i % velocity_every == 0) {
            registry.emplace<VelocityComponent>(e, glm::vec3(1.0f, 2.0f, 3.0f));
        }
    }
}

// Every entity moves: both pools are the same size.
void BM_VelocitySystemAllMoving(benchmark::State& state) {
    entt::registry registry;
    populate(registry, static_cast<int>(state.range(0)), 1);
    for (auto _ : state) {
        velocity_system(registry, 0.016f);
        // ClobberMemory makes the transforms the system wrote count as observed, so the work isn't
        // optimised away.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_VelocitySystemAllMoving)->Arg(1000)->Arg(100000);

// One entity in ten moves: the view leads with the small velocity pool.
void BM_VelocitySystemFewMoving(benchmark::State& state) {
    entt::registry registry;
    populate(registry, static_cast<int>(state.range(0)), 10);
    for (auto _ : state) {
        velocity_system(registry, 0.016f);
        benchmark::ClobberMemory();
    }
    // range/10 matches the mover count exactly when the range is a multiple of 10, as 100000 is.
    state.SetItemsProcessed(state.iterations() * state.range(0) / 10);
}
BENCHMARK(BM_VelocitySystemFewMoving)->Arg(100000);

void BM_SingleViewRangeFor(benchmark::State& state) {
    entt::registry registry;
    populate(registry, static_cast<int>(state.range(0)), 1);
    for (auto _ : state) {
        float sum = 0.0f;
        // A get per entity inside the view loop adds the cost of a lookup for each of the 100000
        // transforms; the summed scale.x keeps the loop alive through DoNotOptimize.
        for (const entt::entity e : registry.view<TransformComponent>()) {
            sum += registry.get<TransformComponent>(e).scale.x;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SingleViewRangeFor)->Arg(100000);

// Bullets and particles: create with a few components, mark, destroy.
void BM_SpawnMarkDestroy(benchmark::State& state) {
    // One registry serves every iteration, so later rounds create entities in a registry that
    // earlier rounds filled and emptied.
    entt::registry registry;
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            const entt::entity e = registry.create();
            registry.emplace<TransformComponent>(e);
            registry.emplace<VelocityComponent>(e);
            // A lifetime of -1 is already below zero before lifetime_system runs, so every entity
            // spawned this round is due in the same frame.
            registry.emplace<LifetimeComponent>(e, -1.0f);
        }
        lifetime_system(registry, 0.016f);
        death_system(registry);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_SpawnMarkDestroy)->Arg(1000);

}  // namespace
