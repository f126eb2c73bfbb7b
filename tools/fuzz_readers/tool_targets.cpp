// The map tools: qbsp's source parser and compiler, light on damaged compiled maps, and vis on
// damaged portal files.
#include <string>

#include "map_formats.h"
#include "consume.h"
#include "fixtures.h"
#include "harness.h"
#include "kel/resources/resource_manager.h"
#include "lighting.h"
#include "map_compiler.h"
#include "portal_file.h"
#include "vis_flow.h"
#include "targets.h"

namespace fuzz {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> map_sources(const Context& c) {
    std::vector<fs::path> paths = {c.source_dir / "Vorn/assets/maps/start.map"};
    for (const fs::path& p : files_with_extension(c.source_dir / "tools/map_compiler/tests/fixtures", ".map"))
        paths.push_back(p);
    for (const fs::path& p : files_with_extension(c.real_data_dir, ".map")) paths.push_back(p);
    return paths;
}

std::vector<Seed> map_seeds(const Context& c) {
    std::vector<Seed> seeds;
    add_file_seeds(seeds, map_sources(c));
    return seeds;
}

// Compiles the source; a map that compiles is then loaded by the engine as the game would.
bool run_map(const Bytes& input, const Context& c) {
    const std::string text(input.begin(), input.end());
    const std::string map_path = (c.scratch_dir / "maps/fuzz.map").string();
    mapc::BspData bsp;
    mapc::CompileStats stats;
    std::string error;
    if (!mapc::compile_map_text(text, map_path, bsp, stats, error)) {
        note_refusal(error);
        return false;
    }
    const std::string bsp_path = (c.scratch_dir / "maps/fuzz_compiled.bsp").string();
    if (!mapc::write_bsp(bsp_path, bsp, error)) {
        note_refusal(error);
        return false;
    }
    kel::ResourceManager manager;
    const kel::ResourceHandle handle = manager.load(bsp_path, kel::ResourceType::Bsp);
    if (handle.is_valid()) {
        consume_resource_tree(manager, handle);
        manager.unload_resource(handle);
    } else {
        note_refusal("the engine refuses the map qbsp wrote");
    }
    return true;
}

std::vector<Seed> light_seeds(const Context& c) {
    std::vector<Seed> seeds;
    add_file_seeds(seeds, {c.source_dir / "Vorn/assets/maps/start.bsp"});
    // The compiler's fixtures, compiled now (they have lights, doors, water and a leak).
    for (const fs::path& p : files_with_extension(c.source_dir / "tools/map_compiler/tests/fixtures", ".map")) {
        mapc::BspData bsp;
        mapc::CompileStats stats;
        std::string error;
        const Bytes source = read_file(p);
        const std::string out = (c.scratch_dir / "maps/seed.bsp").string();
        if (mapc::compile_map_text(std::string(source.begin(), source.end()), (c.scratch_dir / "maps/seed.map").string(),
                                   bsp, stats, error) &&
            mapc::write_bsp(out, bsp, error))
            seeds.push_back({p.filename().string() + " compiled", read_file(out)});
    }
    // The smallest real map; the larger ones take seconds per case.
    const std::vector<fs::path> real = files_with_extension(c.real_data_dir, ".bsp");
    for (const fs::path& p : real)
        if (p.filename() == "b_bh25.bsp") add_file_seeds(seeds, {p});
    return seeds;
}

bool run_light(const Bytes& input, const Context& c) {
    const std::string path = (c.scratch_dir / "maps/fuzz_light.bsp").string();
    write_file(path, input);
    mapc::BspData bsp;
    mapc::LightSettings settings;
    mapc::LightStats stats;
    std::string error;
    const bool lit = mapc::read_bsp(path, bsp, error) &&
                     mapc::light_settings_from_entities(bsp.entities, settings, error) &&
                     mapc::light_bsp(bsp, settings, 1, stats, error);
    if (!lit) note_refusal(error);
    return lit;
}

// Portal files qbsp writes for the fixtures and the game's first level.
std::vector<Seed> portal_seeds(const Context& c) {
    std::vector<Seed> seeds;
    std::vector<fs::path> sources = {c.source_dir / "Vorn/assets/maps/start.map"};
    for (const fs::path& p : files_with_extension(c.source_dir / "tools/map_compiler/tests/fixtures", ".map"))
        sources.push_back(p);
    for (const fs::path& p : sources) {
        mapc::BspData bsp;
        mapc::CompileStats stats;
        std::string error;
        const Bytes source = read_file(p);
        if (!mapc::compile_map_text(std::string(source.begin(), source.end()), (c.scratch_dir / "maps/seed.map").string(),
                                    bsp, stats, error) ||
            !stats.has_portals)
            continue;
        const std::string text = mapc::portal_text(stats.portals);
        seeds.push_back({p.filename().string() + " portals", Bytes(text.begin(), text.end())});
    }
    return seeds;
}

// Parses the portal text and runs both modes on what parses. vis itself only takes a file whose
// leaf count is its map's; past this bound the rows alone would take too long to be a case.
bool run_portals(const Bytes& input, const Context&) {
    mapc::PortalFile file;
    std::string error;
    if (!mapc::parse_portal_text(std::string(input.begin(), input.end()), file, error)) {
        note_refusal(error);
        return false;
    }
    if (file.leaf_count > 4096 || file.portals.size() > 4096) {
        note_refusal("too large a portal file for a case");
        return false;
    }
    mapc::VisOptions options;
    options.threads = 1;
    options.flow_budget = 2000;
    mapc::compute_visibility(file, options);
    options.mode = mapc::VisMode::Fast;
    mapc::compute_visibility(file, options);
    return true;
}

}  // namespace

const std::vector<Target>& tool_targets() {
    static const std::vector<Target> targets = {
        {"map", map_seeds, run_map},
        {"light", light_seeds, run_light},
        {"portals", portal_seeds, run_portals},
    };
    return targets;
}

}  // namespace fuzz
