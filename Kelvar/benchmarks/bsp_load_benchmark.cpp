// Loading the largest real map end to end through the resource manager, against
// only reading its bytes from disk.
#include <filesystem>
#include <fstream>
#include <vector>

#include <benchmark/benchmark.h>

#include "kel/core/log.h"
#include "kel/resources/resource_manager.h"

namespace {

// The scan uses an error_code, so a missing directory yields an empty path rather than an
// exception. Only a strictly larger .bsp replaces the best, so empty files are never chosen and a
// size tie keeps the first one iterated.
std::filesystem::path largest_real_map() {
    const std::filesystem::path dir = std::filesystem::path(KELVAR_TESTDATA_DIR) / "real";
    std::filesystem::path best;
    std::error_code ec;
    std::uintmax_t best_size = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        if (entry.path().extension() != ".bsp") continue;
        if (entry.file_size() > best_size) {
            best_size = entry.file_size();
            best = entry.path();
        }
    }
    return best;
}

// This is the baseline for the load below: open the file, size a buffer and read it whole, with
// DoNotOptimize keeping the read from being dropped.
void BM_ReadMapBytes(benchmark::State& state) {
    const std::filesystem::path path = largest_real_map();
    if (path.empty()) return state.SkipWithError("shared/testdata/real not found");
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        std::vector<char> bytes(std::filesystem::file_size(path));
        in.read(bytes.data(), std::streamsize(bytes.size()));
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetLabel(path.filename().string());
}

void BM_LoadMapThroughResourceManager(benchmark::State& state) {
    const std::filesystem::path path = largest_real_map();
    if (path.empty()) return state.SkipWithError("shared/testdata/real not found");
    kel::set_log_sink([](int, std::string_view) {});  // keep the console out of the figure
    kel::ResourceManager manager;
    for (auto _ : state) {
        const kel::ResourceHandle h = manager.load(path.string(), kel::ResourceType::Bsp);
        benchmark::DoNotOptimize(h);
        // Unloading runs untimed, so each timed load starts with the map not held by the manager.
        state.PauseTiming();
        manager.unload_resource(h);
        state.ResumeTiming();
    }
    // An empty sink undoes the silencing once timing is over.
    kel::set_log_sink({});
    state.SetLabel(path.filename().string());
}

BENCHMARK(BM_ReadMapBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadMapThroughResourceManager)->Unit(benchmark::kMillisecond);

}  // namespace
