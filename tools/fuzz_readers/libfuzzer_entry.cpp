// Coverage-guided entry point: libFuzzer calls LLVMFuzzerTestOneInput with each input it makes
// and keeps those that reach new code. The reader under test is named by the environment
// variable FUZZ_TARGET (bsp, wad, entities, obj, image, gltf, audio, ini, map, light, save); each
// input goes as far as the engine or the tool would take it, and must give the arena back all
// the memory it took. scripts/fuzz.sh builds this with clang and runs every target in turn.
//
// FUZZ_SEEDS_DIR=<folder> writes the target's seeds there, one file each, before libFuzzer
// reads its corpus folders: name the same folder on the command line to start from them.
// FUZZ_VERBOSE=1 prints the engine's log lines and the tools' refusals (useful on replay).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "harness.h"
#include "kel/platform/arena.h"
#include "kel/platform/stack_allocator.h"

namespace {

const fuzz::Target* g_target = nullptr;
fuzz::Context g_context;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The run works in a scratch folder: corpus folders and reproducers named relative to where
    // it was started are made absolute first.
    for (int i = 1; i < *argc; ++i)
        if ((*argv)[i][0] != '-') (*argv)[i] = strdup(std::filesystem::absolute((*argv)[i]).c_str());
    const char* name = std::getenv("FUZZ_TARGET");
    g_target = name ? fuzz::find_target(name) : nullptr;
    if (!g_target) {
        std::fprintf(stderr, "set FUZZ_TARGET to one of: bsp wad entities obj image gltf audio ini map light save\n");
        std::exit(2);
    }
    const char* seeds_dir = std::getenv("FUZZ_SEEDS_DIR");
    // Resolved before the run makes its scratch folder the working directory.
    const std::filesystem::path seeds_path = seeds_dir && *seeds_dir ? std::filesystem::absolute(seeds_dir) : "";
    const char* verbose = std::getenv("FUZZ_VERBOSE");
    g_context = fuzz::open_run(verbose && *verbose && std::string(verbose) != "0");
    const std::vector<fuzz::Seed> seeds = g_target->seeds(g_context);
    if (!seeds_path.empty()) {
        std::filesystem::create_directories(seeds_path);
        for (std::size_t i = 0; i < seeds.size(); ++i)
            fuzz::write_file(seeds_path / ("seed" + std::to_string(i)), seeds[i].bytes);
    }
    // The seeds once, unchecked: what a target keeps for the whole run (the stand-in map of the
    // entity target, the audio device) is made here, so that every input after must give back
    // all it takes.
    for (const fuzz::Seed& seed : seeds) g_target->run(seed.bytes, g_context);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::Bytes input(data, data + size);
    kel::StackAllocator& arena = kel::MemoryManager::get().main_arena();
    const std::uint64_t free_before = arena.free_bytes();
    g_target->run(input, g_context);
    if (arena.free_bytes() != free_before) {
        std::fprintf(stderr, "%s: arena memory kept after the input's resources were unloaded\n", g_target->name);
        std::abort();
    }
    return 0;
}
