/*
 * Sets up and ends a fuzzing run. The repository and optional real-data folders come from
 * build-time macros. A fresh temporary scratch folder gets the start archive in both assets/maps
 * and maps, the compiler fixture archive, and links to the real archives, and becomes the working
 * directory. find_target searches the engine, tool and game lists in that order and returns the
 * first name that matches. One flag gates both the engine log sink and the refusal notes.
 */
#include "harness.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "fixtures.h"
#include "kel/core/log.h"

#ifndef FUZZ_SOURCE_DIR
#define FUZZ_SOURCE_DIR "."
#endif
#ifndef FUZZ_TESTDATA_DIR
#define FUZZ_TESTDATA_DIR ""
#endif

namespace fuzz {
namespace {

namespace fs = std::filesystem;

bool g_verbose = false;

// Archives the seeds name sit beside the mutants; the default palette under assets/.
fs::path make_scratch(const Context& c) {
    std::string pattern = (fs::temp_directory_path() / "fuzz_readers.XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place; failure ends the process with status 2.
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::exit(2);
    }
    const fs::path scratch = pattern;
    fs::create_directories(scratch / "assets/maps");
    fs::create_directories(scratch / "maps");
    const fs::path start_wad = c.source_dir / "Vorn/assets/maps/start.wad";
    fs::copy_file(start_wad, scratch / "assets/maps/start.wad");
    fs::copy_file(start_wad, scratch / "maps/start.wad");
    write_map_fixture_wad(scratch / "maps/fixture.wad");
    // Real archives are linked rather than copied.
    for (const fs::path& wad : files_with_extension(c.real_data_dir, ".wad"))
        fs::create_symlink(wad, scratch / "maps" / wad.filename());
    return scratch;
}

}  // namespace

const Target* find_target(const std::string& name) {
    for (const auto* list : {&engine_targets(), &tool_targets(), &game_targets()})
        for (const Target& t : *list)
            if (name == t.name) return &t;
    return nullptr;
}

Context open_run(bool verbose) {
    Context c;
    c.source_dir = fs::absolute(FUZZ_SOURCE_DIR);
    std::error_code ec;
    const fs::path real = fs::path(FUZZ_TESTDATA_DIR) / "real";
    // Without a testdata macro, or without its real folder, real_data_dir stays empty.
    if (!std::string(FUZZ_TESTDATA_DIR).empty() && fs::is_directory(real, ec)) c.real_data_dir = fs::absolute(real);
    else std::printf("note: %s not found; seeds from the real maps and archives are left out\n", real.c_str());
    c.scratch_dir = make_scratch(c);
    fs::current_path(c.scratch_dir);  // the default palette is read from assets/maps/start.wad
    g_verbose = verbose;
    // The sink is installed on every open, but prints only while g_verbose is set.
    kel::set_log_sink([](int level, std::string_view text) {
        if (!g_verbose) return;
        const std::string_view prefix = kel::log_level_prefix(level);
        std::fprintf(stderr, "%.*s %.*s\n", int(prefix.size()), prefix.data(), int(text.size()), text.data());
    });
    return c;
}

void close_run(const Context& context) {
    std::error_code ec;
    // Leaves the folder before removing it, and ignores removal errors.
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(context.scratch_dir, ec);
}

void note_refusal(const std::string& reason) {
    if (g_verbose) std::fprintf(stderr, "[REFUSED] %s\n", reason.c_str());
}

}  // namespace fuzz
