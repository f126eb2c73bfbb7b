// A crowd of 200 first-person characters walking through a real map: the cost
// per frame of the collision step, of the controllers (with their step-up
// probes) and of one long ray per character (hit-scan or sight line).
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>
#include <glm/gtc/quaternion.hpp>

#include "kel/collision/collision_world.h"
#include "kel/core/log.h"
#include "kel/ecs/components.h"
#include "kel/ecs/systems.h"
#include "kel/ecs/systems/character_controller_system.h"
#include "kel/resources/bsp_resource.h"
#include "kel/resources/resource_manager.h"

namespace {

using namespace kel;

// ready() needs exactly this many characters, so a map without room for all of them skips every
// benchmark.
constexpr int kCrowd = 200;
constexpr float kDt = 1.0f / 60.0f;

// Walks forward and turns a little every frame.
struct WanderInput final : CharacterInput {
    // A constant horizontal 0.002 per frame keeps every character turning while Forward is held;
    // no action is ever pressed.
    glm::vec2 mouse_delta() override { return {0.002f, 0.0f}; }
    glm::vec2 look_stick() override { return {0.0f, 0.0f}; }
    glm::vec2 move_stick() override { return {0.0f, 0.0f}; }
    bool held(CharacterAction action) override { return action == CharacterAction::Forward; }
    bool pressed(CharacterAction) override { return false; }
};

class CrowdScene {
public:
    explicit CrowdScene(const std::filesystem::path& map_path) {
        // Both signals are connected before any CollisionComponent exists, so every one, the map's
        // included, enters the world on emplace and leaves it on destroy.
        registry.on_construct<CollisionComponent>().connect<&CrowdScene::added>(*this);
        registry.on_destroy<CollisionComponent>().connect<&CrowdScene::removed>(*this);
        const ResourceHandle handle = resources.load(map_path.string(), ResourceType::Bsp);
        // A failed load leaves the scene with no characters, which ready() reports.
        if (handle.is_null()) return;
        const BspResource& map = *resources.get<BspResource>(handle);
        const entt::entity map_entity = registry.create();
        registry.emplace<TransformComponent>(map_entity);
        registry.emplace<CollisionComponent>(map_entity, world.build_map_collision(map), CollisionCallback{}, kel::CollisionMotion::Fixed, true);
        // Spawn points are drawn inside the bounds of model 0, the world model.
        spawn_crowd(map.m_models[0]);
        for (int frame = 0; frame < 60; ++frame) frame_step();  // land and start walking
    }
    ~CrowdScene() {
        // Clearing here, while world and pending still exist, lets removed() take every collision
        // object out of the world before the members are torn down; pending then frees them.
        registry.clear();
        pending.clear();
    }

    bool ready() const { return characters.size() == kCrowd; }

    void controllers() { character_controller_system(registry, world, true, kDt, input); }
    void collision_step() {
        world.tick(kDt, registry);
        // Objects removed during the tick stay alive in pending until the tick returns, and are
        // freed here.
        pending.clear();
    }
    void frame_step() {
        controllers();
        velocity_system(registry, kDt);
        collision_step();
    }
    std::size_t cast_view_rays() {
        std::size_t hits = 0;
        for (const entt::entity character : characters) {
            const TransformComponent& eye = registry.get<TransformComponent>(registry.get<CharacterController>(character).camera);
            // +y rotated by the camera's orientation is the view direction; the count sums every
            // hit each ray returns, not just the first one.
            hits += world.send_ray(Ray{eye.position, eye.rotation * glm::vec3(0, 1, 0), 100000.0f}).size();
        }
        return hits;
    }

    entt::registry registry;
    CollisionWorld world;
    std::vector<entt::entity> characters;

private:
    void added(entt::registry& reg, entt::entity e) { world.add(e, reg.get<CollisionComponent>(e)); }
    void removed(entt::registry& reg, entt::entity e) {
        CollisionComponent& c = reg.get<CollisionComponent>(e);
        world.remove(c);
        // pending takes ownership of the removed object, so it is freed only at the next
        // collision_step or when the scene is destroyed.
        pending.emplace_back(c.collision_object);
    }

    // Random spots with a floor below and a ceiling above (inside the level).
    void spawn_crowd(const bsp::Model& bounds) {
        // A fixed seed gives the same crowd on every run, so timings compare.
        std::mt19937 random(1234);
        std::uniform_real_distribution<float> x(bounds.mins[0], bounds.maxs[0]);
        std::uniform_real_distribution<float> y(bounds.mins[1], bounds.maxs[1]);
        std::uniform_real_distribution<float> z(bounds.mins[2], bounds.maxs[2]);
        std::uniform_real_distribution<float> yaw(0.0f, 6.2831853f);
        for (int attempt = 0; attempt < 100000 && characters.size() < kCrowd; ++attempt) {
            const glm::vec3 p(x(random), y(random), z(random));
            const auto down = world.send_ray(Ray{p, {0, 0, -1}, 100000.0f});
            const auto up = world.send_ray(Ray{p, {0, 0, 1}, 100000.0f});
            // A floor must face up and a ceiling must face down, each within about 45 degrees
            // (|normal.z| of at least 0.7).
            if (down.empty() || up.empty() || down.front().normal.z < 0.7f || up.front().normal.z > -0.7f) continue;
            // fraction scales the ray's 100000 length: from p.z = 200, a down hit at fraction
            // 0.0015 puts the floor at 200 - 150 = 50.
            const float floor = p.z - down.front().fraction * 100000.0f;
            const float ceiling = p.z + up.front().fraction * 100000.0f;
            if (ceiling - floor < 80.0f) continue;
            // The cylinder's half height is 28, so its centre at floor + 30 starts 2 units above
            // the floor and needs 56 units of room; spots with less than 80 were skipped above.
            spawn_character(glm::vec3(p.x, p.y, floor + 30.0f), yaw(random));
        }
    }

    void spawn_character(const glm::vec3& position, float yaw) {
        const glm::quat facing = glm::angleAxis(yaw, glm::vec3(0, 0, 1));
        const entt::entity camera = registry.create();
        // The camera is its own entity with the same starting transform; cast_view_rays reads its
        // orientation.
        registry.emplace<TransformComponent>(camera, TransformComponent{position, facing, glm::vec3(1.0f), position});
        const entt::entity character = registry.create();
        registry.emplace<TransformComponent>(character, TransformComponent{position, facing, glm::vec3(1.0f), position});
        registry.emplace<VelocityComponent>(character);
        CharacterController controller;
        controller.camera = camera;
        registry.emplace<CharacterController>(character, controller);
        // The callback captures the registry, not the scene, and ignores contacts with entities
        // that have no CollisionComponent or are not solid.
        entt::registry* reg = &registry;
        registry.emplace<CollisionComponent>(
            character, make_collision_shape<btCylinderShapeZ>(btVector3(10, 10, 28)),
            [reg](CollisionData data) {
                const CollisionComponent* other = reg->try_get<CollisionComponent>(data.other);
                if (other == nullptr || !other->solid) return;
                CharacterController& c = reg->get<CharacterController>(data.self);
                // A contact normal z below -0.1 marks ground and one above 0.1 marks a ceiling;
                // steep walls in between set neither flag.
                if (data.normal.z < -0.1f) c.on_ground = true;
                if (data.normal.z > 0.1f) c.on_ceiling = true;
            },
            kel::CollisionMotion::Movable, true);
        characters.push_back(character);
    }

    ResourceManager resources;
    WanderInput input;
    std::vector<std::unique_ptr<btCollisionObject>> pending;
};

std::filesystem::path real_map(const char* name) {
    return std::filesystem::path(KELVAR_TESTDATA_DIR) / "real" / name;
}

using Clock = std::chrono::steady_clock;

// Times one part of the frame; the rest of the frame runs untimed so the crowd keeps moving.
template <class Timed, class Rest>
void run_frames(benchmark::State& state, const char* map_name, Timed timed, Rest rest) {
    // The log is silenced only while the scene loads and warms up, not during the timed frames.
    kel::set_log_sink([](int, std::string_view) {});
    CrowdScene scene(real_map(map_name));
    kel::set_log_sink({});
    if (!scene.ready()) return state.SkipWithError("real map missing (shared/testdata/real) or no room for the crowd");
    for (auto _ : state) {
        const auto start = Clock::now();
        timed(scene);
        // Only the duration of timed is reported, since the macro sets UseManualTime; rest runs
        // after the clock stops and completes the frame.
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        rest(scene);
    }
    state.SetLabel(map_name);
}

void BM_CollisionStep200(benchmark::State& state, const char* map_name) {
    run_frames(
        state, map_name, [](CrowdScene& scene) { scene.collision_step(); },
        [](CrowdScene& scene) {
            // The untimed rest finishes the frame in frame_step's order: controllers, then
            // velocity, then collision, which is timed in the next iteration.
            scene.controllers();
            velocity_system(scene.registry, kDt);
        });
}

void BM_CharacterControllers200(benchmark::State& state, const char* map_name) {
    run_frames(
        state, map_name, [](CrowdScene& scene) { scene.controllers(); },
        [](CrowdScene& scene) {
            velocity_system(scene.registry, kDt);
            scene.collision_step();
        });
}

void BM_ViewRays200(benchmark::State& state, const char* map_name) {
    run_frames(
        state, map_name, [](CrowdScene& scene) { benchmark::DoNotOptimize(scene.cast_view_rays()); },
        [](CrowdScene& scene) { scene.frame_step(); });
}

// The macro passes the map's name with .bsp appended, so CROWD_BENCHMARK(BM_ViewRays200, lqdm2_a6)
// runs against lqdm2_a6.bsp under the name BM_ViewRays200/lqdm2_a6.
#define CROWD_BENCHMARK(function, map)                                                   \
    BENCHMARK_CAPTURE(function, map, #map ".bsp")->UseManualTime()->Unit(benchmark::kMillisecond)

CROWD_BENCHMARK(BM_CollisionStep200, lqdm2_a6);
CROWD_BENCHMARK(BM_CollisionStep200, LQ_greenwood);
CROWD_BENCHMARK(BM_CharacterControllers200, lqdm2_a6);
CROWD_BENCHMARK(BM_CharacterControllers200, LQ_greenwood);
CROWD_BENCHMARK(BM_ViewRays200, lqdm2_a6);
CROWD_BENCHMARK(BM_ViewRays200, LQ_greenwood);

}  // namespace
