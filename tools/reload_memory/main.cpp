// reload_memory: starts the first level, then reloads it again and again the way a
// save or R does (through the engine's map change, with a few frames between), and
// every few reloads prints the resident memory, the C heap in use, and the arena's
// free bytes and how far into its buffer blocks have been handed out. A level whose
// reload leaves memory behind shows a column that keeps climbing. With --as-save,
// each reload is preceded by what a broken save and then a good one do: the tools'
// complaints shown, then the player kept over the reload; with --saves the level's
// source is really saved, broken then good, and the game's own background compile
// and reload-on-save do the rest. With --main-menu the reloads happen over the main
// menu, as when the game has just started and nobody plays (the world does not tick).
// Needs a display (run it under xvfb-run).
//
// --recompile and --saves write the level's compiled map: point --game-dir at a copy
// of the game's folder (with ../tools/map_compiler beside it) to leave the real one alone.
//
// Usage: reload_memory [--reloads N] [--every N] [--frames N] [--recompile] [--as-save]
//                      [--saves --game-dir DIR] [--main-menu]
// Exit status: 0 finished, 1 a reload lost the level, 2 could not start.
#include <malloc.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "game_driver.h"
#include "kel/core/log.h"
#include "kel/platform/stack_allocator.h"
#include "levels/levels.h"

namespace {

struct Options {
    int reloads = 100;
    int every = 10;
    bool recompile = false;
    bool as_save = false;
    int frames = 3;  // between reloads
    bool saves = false;
    bool main_menu = false;
    std::string game_dir = VORN_GAME_DIR;
};

bool parse_options(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--recompile" || arg == "--as-save" || arg == "--saves" || arg == "--main-menu") {
            (arg == "--recompile" ? o.recompile
             : arg == "--as-save" ? o.as_save
             : arg == "--saves"   ? o.saves
                                  : o.main_menu) = true;
            continue;
        }
        if (i + 1 >= argc) return false;
        if (arg == "--reloads") o.reloads = std::atoi(argv[++i]);
        else if (arg == "--every") o.every = std::atoi(argv[++i]);
        else if (arg == "--frames") o.frames = std::atoi(argv[++i]);
        else if (arg == "--game-dir") o.game_dir = argv[++i];
        else return false;
    }
    return o.reloads > 0 && o.every > 0 && o.frames > 0;
}

long resident_kib() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

int g_reloads_shown = 0;
int g_compiles_failed = 0;

void rewrite(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Saves the level's source as an editor would, broken then good, and runs frames
// until the game has reported the failed compile and shown the rebuilt level.
bool save_broken_then_good(vorn_tools::GameDriver& driver, const std::string& source, const std::string& good) {
    const int failed = g_compiles_failed, shown = g_reloads_shown;
    rewrite(source, good + "this is not a map\n");
    for (int frame = 0; frame < 3000 && g_compiles_failed == failed; ++frame) driver.frames(1);
    rewrite(source, good);
    for (int frame = 0; frame < 3000 && g_reloads_shown == shown; ++frame) driver.frames(1);
    return g_compiles_failed > failed && g_reloads_shown > shown;
}

struct Figures {
    long resident_kib = 0;
    std::size_t heap_in_use = 0;
    std::uint64_t arena_free = 0;
    std::uint64_t arena_extent = 0;
};

Figures measure(int reload) {
    const kel::StackAllocator& arena = kel::MemoryManager::get().main_arena();
    Figures f{resident_kib(), mallinfo2().uordblks, arena.free_bytes(), arena.used_extent()};
    std::printf("reload %4d  resident %8ld KiB  heap in use %10zu  arena free %12" PRIu64 "  arena extent %10" PRIu64
                "\n",
                reload, f.resident_kib, f.heap_in_use, f.arena_free, f.arena_extent);
    std::fflush(stdout);
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse_options(argc, argv, options)) {
        std::fprintf(stderr, "usage: reload_memory [--reloads N] [--every N] [--frames N] [--recompile] [--as-save] [--saves --game-dir DIR] [--main-menu]\n");
        return 2;
    }
    std::error_code error;
    std::filesystem::current_path(options.game_dir, error);
    if (error) {
        std::fprintf(stderr, "reload_memory: cannot enter %s\n", options.game_dir.c_str());
        return 2;
    }
    // Only the figures go to the terminal.
    kel::set_log_sink([](int level, std::string_view text) {
        if (text.find("Reload:") != std::string_view::npos) ++g_reloads_shown;
        if (text.find("background compile of") != std::string_view::npos &&
            text.find("failed") != std::string_view::npos)
            ++g_compiles_failed;
        if (level == kel::LOG_ERROR) std::fprintf(stderr, "reload_memory: %.*s\n", int(text.size()), text.data());
    });

    vorn_tools::GameDriver driver("reload_memory");
    if (!driver.start()) return 2;
    kel::Engine& engine = driver.engine();
    if (options.main_menu) {
        // As the game starts: the level behind the main menu, nobody playing.
        vorn::return_to_main_menu(engine);
        driver.frames(10);
    }
    const Figures first = measure(0);
    Figures second = first, last = first;
    const std::string source = "assets/maps/start.map";
    std::string good_source;
    if (options.saves) {
        std::ifstream in(source, std::ios::binary);
        good_source.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    for (int reload = 1; reload <= options.reloads; ++reload) {
        if (options.saves && !save_broken_then_good(driver, source, good_source)) {
            std::fprintf(stderr, "reload_memory: save %d was not reported and shown\n", reload);
            return 1;
        }
        if (options.as_save) {
            // What a broken save and then a good one do around the map change.
            if (engine.m_show_compile_problems) {
                engine.m_show_compile_problems(engine, "start.map:12: error: brush 3 has no faces\nqbsp: 1 error");
            }
            driver.frames(3);
            if (engine.m_keep_player_over_reload) engine.m_keep_player_over_reload(engine);
        }
        if (options.recompile) engine.recompile_current_map();
        else if (!options.saves) engine.request_map_change("");
        driver.frames(options.frames);
        if (!engine.m_world.has_map()) {
            std::fprintf(stderr, "reload_memory: reload %d lost the level\n", reload);
            return 1;
        }
        if (reload == 2) second = measure(reload);
        else if (reload % options.every == 0 || reload == options.reloads) last = measure(reload);
    }
    const double reloads_after_second = options.reloads > 2 ? options.reloads - 2 : 1;
    std::printf("from reload 2 to %d: resident %+.1f KiB per reload, heap %+.1f KiB per reload, arena extent "
                "%+.1f KiB per reload, arena free %+" PRId64 " bytes in all\n",
                options.reloads, double(last.resident_kib - second.resident_kib) / reloads_after_second,
                double(last.heap_in_use) / 1024.0 / reloads_after_second -
                    double(second.heap_in_use) / 1024.0 / reloads_after_second,
                double(last.arena_extent) / 1024.0 / reloads_after_second -
                    double(second.arena_extent) / 1024.0 / reloads_after_second,
                std::int64_t(last.arena_free) - std::int64_t(second.arena_free));
    return 0;
}
