// fuzz_readers: feeds deterministically mutated seed files to the engine's and the map
// tools' readers in-process. Build it with sanitizers (scripts/fuzz-readers.sh does);
// a failing case is named by its seed, its input saved, and it can be replayed alone.

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "case_guard.h"
#include "consume.h"
#include "fixtures.h"
#include "harness.h"
#include "kel/core/log.h"
#include "kel/engine/stack_allocator.h"
#include "targets.h"


// Leaks are by design (the arena and the resource objects live as long as the process).
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0:allocator_may_return_null=0:max_allocation_size_mb=3072:hard_rss_limit_mb=12000";
}

// The undefined-behaviour runtime has no death callback of its own: it aborts, and the
// abort handler names the case.
extern "C" const char* __ubsan_default_options() { return "abort_on_error=1:print_stacktrace=1"; }

namespace {

namespace fs = std::filesystem;
using namespace fuzz;

struct Options {
    std::vector<std::string> targets;
    std::uint64_t iterations = 1000;
    std::uint64_t run_seed = 1;
    unsigned timeout = 60;
    std::string failure_dir = "fuzz-failures";
    bool replay = false;
    std::uint64_t replay_seed = 0;
    std::string dump_path;
    std::string seeds_dir;
    bool verbose = false;
};

void usage() {
    std::fprintf(stderr,
                 "usage: fuzz_readers [--target NAME]... [--iterations N] [--seed S] [--timeout SECONDS]\n"
                 "                    [--failures DIR] [--verbose]\n"
                 "       fuzz_readers --target NAME --replay CASE_SEED [--dump FILE]\n"
                 "       fuzz_readers [--target NAME]... --write-seeds DIR   (a corpus folder per target)\n"
                 "targets: bsp wad entities obj image gltf audio ini map light (default: all)\n"
                 "Runs N mutated inputs per target; a failure prints the case seed and saves the input.\n");
}

bool parse_options(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (arg == "--verbose") o.verbose = true;
        else if ((arg == "--target" || arg == "-t") && (v = value())) o.targets.push_back(v);
        else if (arg == "--iterations" && (v = value())) o.iterations = std::strtoull(v, nullptr, 0);
        else if (arg == "--seed" && (v = value())) o.run_seed = std::strtoull(v, nullptr, 0);
        else if (arg == "--timeout" && (v = value())) o.timeout = unsigned(std::strtoul(v, nullptr, 0));
        else if (arg == "--failures" && (v = value())) o.failure_dir = v;
        else if (arg == "--replay" && (v = value())) o.replay = true, o.replay_seed = std::strtoull(v, nullptr, 0);
        else if (arg == "--dump" && (v = value())) o.dump_path = v;
        else if (arg == "--write-seeds" && (v = value())) o.seeds_dir = v;
        else return false;
    }
    return !(o.replay && o.targets.size() != 1);
}

std::uint64_t salt_of(const char* name) {
    std::uint64_t h = 1469598103934665603ull;
    for (const char* p = name; *p; ++p) h = (h ^ std::uint8_t(*p)) * 1099511628211ull;
    return h;
}

Bytes make_case(const std::vector<Seed>& seeds, const Target& target, std::uint64_t case_seed) {
    // Large seeds are slow to load: they get a quarter of the share of the others.
    auto weight = [](const Seed& s) -> std::size_t { return s.bytes.size() > 400000 ? 1 : 4; };
    std::size_t total = 0;
    for (const Seed& s : seeds) total += weight(s);
    Rng rng(case_seed);
    std::size_t pick = rng.below(total);
    std::size_t index = 0;
    while (pick >= weight(seeds[index])) pick -= weight(seeds[index++]);
    const Seed& seed = seeds[index];
    if (target.mutate) return target.mutate(seed.bytes, rng);
    return target.text ? mutate_text(seed.bytes, rng) : mutate_binary(seed.bytes, seed.fields, rng);
}

int run_target(const Target& target, const Options& o, const Context& c) {
    const auto start = std::chrono::steady_clock::now();
    const std::vector<Seed> seeds = target.seeds(c);
    if (seeds.empty()) {
        std::printf("%-8s no seeds found, skipped\n", target.name);
        return 0;
    }
    // The seeds themselves first: each one should load.
    for (const Seed& seed : seeds) {
        const auto seed_start = std::chrono::steady_clock::now();
        begin_case(target.name, 0, seed.bytes);
        const bool accepted = target.run(seed.bytes, c);
        end_case();
        if (!accepted) std::printf("%-8s note: seed %s is refused unmutated\n", target.name, seed.name.c_str());
        if (o.verbose)
            std::printf("%-8s seed %s: %zu bytes, %.3f s\n", target.name, seed.name.c_str(), seed.bytes.size(),
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - seed_start).count());
    }
    std::uint64_t accepted = 0;
    kel::StackAllocator& arena = kel::MemoryManager::get().main_arena();
    for (std::uint64_t i = 0; i < o.iterations; ++i) {
        const std::uint64_t seed = case_seed(o.run_seed, salt_of(target.name), i);
        const Bytes input = make_case(seeds, target, seed);
        begin_case(target.name, seed, input);
        const std::uint64_t free_before = arena.free_bytes();
        accepted += target.run(input, c) ? 1 : 0;
        // Every object a load made, failed or not, goes back to the arena with its unload.
        if (arena.free_bytes() != free_before) invariant_broken("arena memory kept after the case's resources were unloaded");
        end_case();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-8s %8" PRIu64 " cases over %2zu seeds: %7" PRIu64 " accepted, %7" PRIu64 " refused, %7.1f s\n",
                target.name, o.iterations, seeds.size(), accepted, o.iterations - accepted, seconds);
    std::fflush(stdout);
    return 0;
}

// The seeds, unmutated, one file each: the starting corpus of a coverage-guided run.
void write_seeds(const Target& target, const Context& c, const fs::path& dir) {
    fs::create_directories(dir);
    const std::vector<Seed> seeds = target.seeds(c);
    for (std::size_t i = 0; i < seeds.size(); ++i) write_file(dir / ("seed" + std::to_string(i)), seeds[i].bytes);
    std::printf("%-8s %zu seeds written to %s\n", target.name, seeds.size(), dir.c_str());
}

int replay(const Target& target, const Options& o, const Context& c) {
    const std::vector<Seed> seeds = target.seeds(c);
    if (seeds.empty()) return 2;
    const Bytes input = make_case(seeds, target, o.replay_seed);
    if (!o.dump_path.empty()) write_file(o.dump_path, input);
    begin_case(target.name, o.replay_seed, input);
    const bool accepted = target.run(input, c);
    end_case();
    std::printf("%s case 0x%016" PRIx64 ": %s\n", target.name, o.replay_seed, accepted ? "accepted" : "refused");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse_options(argc, argv, o)) {
        usage();
        return 2;
    }
    if (!o.dump_path.empty()) o.dump_path = fs::absolute(o.dump_path).string();
    if (!o.seeds_dir.empty()) o.seeds_dir = fs::absolute(o.seeds_dir).string();
    fs::create_directories(o.failure_dir);
    install_case_guard(fs::absolute(o.failure_dir).string(), o.replay ? 0 : o.timeout);
    set_verbose(o.verbose);
    const Context c = open_run(o.verbose);

    std::vector<const Target*> targets;
    if (o.targets.empty()) {
        for (const auto* list : {&engine_targets(), &tool_targets()})
            for (const Target& t : *list) targets.push_back(&t);
    }
    for (const std::string& name : o.targets) {
        const Target* t = find_target(name);
        if (!t) {
            std::fprintf(stderr, "unknown target %s\n", name.c_str());
            usage();
            return 2;
        }
        targets.push_back(t);
    }

    int status = 0;
    if (o.replay) status = replay(*targets.front(), o, c);
    else if (!o.seeds_dir.empty())
        for (const Target* t : targets) write_seeds(*t, c, fs::path(o.seeds_dir) / t->name);
    else
        for (const Target* t : targets) status |= run_target(*t, o, c);
    close_run(c);
    return status;
}
