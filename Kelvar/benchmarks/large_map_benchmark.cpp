// Loading a 300,000-face map (the large layout) in the steps the game takes when a level starts:
// reading the file into the map resource, building the map's collision, reading its entities.
// The GPU upload is measured by mapview on the same file (its path is in the labels).
#include <filesystem>

#include <benchmark/benchmark.h>

#include "kel/collision/collision_world.h"
#include "kel/core/log.h"
#include "kel/resources/bsp_resource.h"
#include "kel/resources/resource_manager.h"
#include "kel/world/map.h"
#include "pillar_field_map.h"

namespace {

// 245 x 245 pillars of five faces and the floor: 300,126 faces.
constexpr int kPillarsPerSide = 245;

const std::string& large_map_path() {
    static const std::string path = [] {
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kelvar_large_map";
        std::filesystem::create_directories(dir);
        const std::string file = (dir / "pillars_300k.bsp").string();
        const std::string archive = std::string(KELVAR_SOURCE_DIR) + "/Vorn/assets/maps/start.wad";
        return kel::bench::write_pillar_field_map(file, kPillarsPerSide, archive) ? file : std::string();
    }();
    return path;
}

struct QuietLog {
    QuietLog() { kel::set_log_sink([](int, std::string_view) {}); }
    ~QuietLog() { kel::set_log_sink({}); }
};

// The loaded map, or null with the benchmark marked as skipped.
const kel::BspResource* load_large_map(kel::ResourceManager& manager, benchmark::State& state) {
    const std::string& path = large_map_path();
    if (path.empty()) {
        state.SkipWithError("the large map could not be written");
        return nullptr;
    }
    const kel::ResourceHandle h = manager.load(path, kel::ResourceType::Bsp);
    if (!h.is_valid()) state.SkipWithError("the large map does not load");
    return h.is_valid() ? manager.get<kel::BspResource>(h) : nullptr;
}

void BM_LargeMapRead(benchmark::State& state) {
    const std::string& path = large_map_path();
    if (path.empty()) return state.SkipWithError("the large map could not be written");
    QuietLog quiet;
    kel::ResourceManager manager;
    for (auto _ : state) {
        const kel::ResourceHandle h = manager.load(path, kel::ResourceType::Bsp);
        if (!h.is_valid()) return state.SkipWithError("the large map does not load");
        state.PauseTiming();
        manager.unload_resource(h);
        state.ResumeTiming();
    }
    state.SetLabel(path);
}

void BM_LargeMapCollision(benchmark::State& state) {
    QuietLog quiet;
    kel::ResourceManager manager;
    const kel::BspResource* loaded = load_large_map(manager, state);
    if (!loaded) return;
    const kel::BspResource& map = *loaded;
    kel::CollisionWorld world;
    for (auto _ : state) {
        btCollisionObject* object = world.build_map_collision(map);
        benchmark::DoNotOptimize(object);
        state.PauseTiming();
        delete object;
        state.ResumeTiming();
    }
    state.counters["faces"] = double(map.m_num_faces);
}

// The earlier way, one convex hull per face in a compound, for comparison.
void BM_LargeMapCollisionHullPerFace(benchmark::State& state) {
    QuietLog quiet;
    kel::ResourceManager manager;
    const kel::BspResource* loaded = load_large_map(manager, state);
    if (!loaded) return;
    const kel::BspResource& map = *loaded;
    for (auto _ : state) {
        btCollisionObject* object = kel::build_polygon_collision(kel::model_polygons(map, 0));
        benchmark::DoNotOptimize(object);
        state.PauseTiming();
        delete object;
        state.ResumeTiming();
    }
}

void BM_LargeMapEntities(benchmark::State& state) {
    QuietLog quiet;
    kel::ResourceManager manager;
    const kel::BspResource* loaded = load_large_map(manager, state);
    if (!loaded) return;
    const kel::BspResource& map = *loaded;
    for (auto _ : state) {
        kel::Map records;
        benchmark::DoNotOptimize(records.parse_entities(large_map_path(), map));
    }
}

BENCHMARK(BM_LargeMapRead)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LargeMapCollision)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LargeMapCollisionHullPerFace)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LargeMapEntities)->Unit(benchmark::kMillisecond);

}  // namespace
