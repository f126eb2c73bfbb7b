/*
 * Compiles map source text into BSP data. Entities are parsed, and world and group brushes are
 * merged into model 0; each other brush entity becomes a numbered model, while point entities mark
 * reachable space. For each model, the visible tree and the two clip-hull trees are built, sharing
 * one plane set, and the outside is filled for the world only. Then the emitter writes geometry,
 * and the entity text, layout and stats follow. compile_map_file wraps this with file reading and
 * writes the point, portal, BSP and minimum-light files.
 */
#include "map_compiler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "bsp_emitter.h"
#include "bsp_tree.h"
#include "clip_hull.h"
#include "csg.h"
#include "leaf_portals.h"
#include "map_formats.h"
#include "map_source.h"
#include "min_light_file.h"
#include "outside_fill.h"
#include "wad_archive.h"

namespace mapc {
namespace {

struct ModelInput {
    std::vector<Brush> brushes;
    Bounds bounds;
};

// Matches class names exactly; any other class, func_detail included, keeps Normal.
BrushKind kind_for_class(const std::string& classname) {
    if (classname == "func_detail_wall") return BrushKind::DetailWall;
    if (classname == "func_detail_illusionary") return BrushKind::Illusionary;
    return BrushKind::Normal;
}

// The game reads an origin as three whole numbers and refuses the map otherwise, while
// editors write fractions for entities placed off the grid: such origins are written
// rounded to whole units, with a warning. Text that is not three numbers is left as it is.
void write_whole_unit_origin(EntityKeys& keys, const MapEntity& e, const std::string& map_path,
                             CompileStats& stats) {
    for (auto& [key, value] : keys) {
        if (key != "origin") continue;
        double v[3];
        char rest = 0;
        // The %c catches trailing text: "1 2 3 x" converts four items and is left untouched, as is
        // anything with fewer than three numbers.
        if (std::sscanf(value.c_str(), "%lf %lf %lf %c", &v[0], &v[1], &v[2], &rest) != 3) return;
        bool fractional = false;
        long long whole[3];
        for (int i = 0; i < 3; ++i) {
            // Values beyond 1e9 or not finite leave the key unchanged, so llround never sees
            // out-of-range input.
            if (!std::isfinite(v[i]) || std::fabs(v[i]) > 1.0e9) return;
            whole[i] = std::llround(v[i]);
            fractional = fractional || static_cast<double>(whole[i]) != v[i];
        }
        const std::string rounded = std::to_string(whole[0]) + " " + std::to_string(whole[1]) + " " +
                                    std::to_string(whole[2]);
        // Text already in rounded form is left as is; only the first "origin" key is examined.
        if (rounded == value) return;
        // Text that differs without a fraction, such as "1.0 2 3", is rewritten to "1 2 3"
        // silently. Example: "10.6 0 -3.2" becomes "11 0 -3" with a warning.
        if (fractional) {
            stats.warnings.push_back(map_path + ":" + std::to_string(e.line) + ": entity " + std::to_string(e.number) +
                                     " (" + e.classname() + "): origin \"" + value + "\" rounded to \"" + rounded +
                                     "\"");
        }
        value = rounded;
        return;
    }
}

}  // namespace

// The world always gets 0. "_minlight" is tried before "minlight"; a value that does not parse
// falls through to the next key, and results are clamped, so "600" yields 510.
double entity_min_light(const MapEntity& e) {
    if (e.number == 0) return 0;
    for (const char* key : {"_minlight", "minlight"}) {
        const std::string v = e.value(key);
        char* end = nullptr;
        const double value = std::strtod(v.c_str(), &end);
        if (end != v.c_str() && std::isfinite(value)) return std::clamp(value, 0.0, 510.0);
    }
    return 0;
}

namespace {

// Brushes that build_brush rejects are warned about and skipped; the rest get the entity's number
// and minimum light on every face.
void add_brushes(const MapEntity& e, const std::string& map_path, PlaneSet& planes, ModelInput& model,
                 CompileStats& stats) {
    const BrushKind entity_kind = kind_for_class(e.classname());
    const double min_light = entity_min_light(e);
    for (const MapBrush& mb : e.brushes) {
        Brush b;
        std::string reason;
        if (!build_brush(mb, planes, b, reason)) {
            stats.warnings.push_back(map_path + ":" + std::to_string(mb.line) + ": entity " +
                                     std::to_string(e.number) + ", brush " + std::to_string(mb.number) + " " +
                                     reason + "; left out");
            continue;
        }
        b.entity = e.number;
        // Any class starting with func_detail marks its brushes as detail, including the wall and
        // illusionary variants.
        b.detail = e.classname().rfind("func_detail", 0) == 0;
        for (BrushFace& f : b.faces) f.min_light = min_light;
        // A NonVisual brush keeps its kind even inside a detail-wall or illusionary entity.
        if (b.kind != BrushKind::NonVisual && entity_kind != BrushKind::Normal) b.kind = entity_kind;
        // Illusionary brushes block nothing: their contents become empty.
        if (b.kind == BrushKind::Illusionary) b.contents = Contents::Empty;
        model.bounds.add(b.bounds);
        model.brushes.push_back(std::move(b));
        ++stats.brushes;
    }
}

}  // namespace

// These classes merge into the world model when they carry brushes.
bool is_world_group_class(const std::string& c) {
    return c == "func_group" || c == "func_detail" || c == "func_detail_wall" || c == "func_detail_illusionary";
}

bool compile_map_text(const std::string& text, const std::string& map_path, BspData& bsp, CompileStats& stats,
                      std::string& error, const CompileOptions& options) {
    MapSource source;
    if (!parse_map_source(text, map_path, source, error)) return false;
    const MapEntity& world = source.entities.front();
    if (world.classname() != "worldspawn") {
        error = map_path + ":" + std::to_string(world.line) + ": the first entity must be worldspawn";
        return false;
    }

    PlaneSet planes;
    std::vector<ModelInput> models(1);
    std::vector<EntityKeys> entity_keys;
    for (const MapEntity& e : source.entities) {
        const std::string cls = e.classname();
        // A group entity with brushes adds them to model 0 and leaves no entity of its own; the
        // world also reaches the key handling below. A group entity without brushes is kept as an
        // ordinary entity.
        if (e.number == 0 || (is_world_group_class(cls) && !e.brushes.empty())) {
            add_brushes(e, map_path, planes, models[0], stats);
            if (e.number != 0) continue;
        }
        EntityKeys keys = e.keys;
        write_whole_unit_origin(keys, e, map_path, stats);
        if (e.number != 0 && !e.brushes.empty()) {
            // Names are "*1", "*2", ... in the order models are appended, so each name matches the
            // index emit_model assigns below.
            const std::string model_name = "*" + std::to_string(models.size());
            bool replaced = false;
            for (auto& kv : keys)
                if (kv.first == "model") { kv.second = model_name; replaced = true; }
            if (!replaced) keys.emplace_back("model", model_name);
            models.emplace_back();
            add_brushes(e, map_path, planes, models.back(), stats);
        }
        entity_keys.push_back(std::move(keys));
    }

    // Point entities mark the space the player can reach.
    std::vector<Vec3> entity_origins;
    for (const MapEntity& e : source.entities) {
        // Only point entities count; their origins are read from the unrounded source text.
        if (e.number == 0 || !e.brushes.empty()) continue;
        Vec3 o;
        if (std::sscanf(e.value("origin").c_str(), "%lf %lf %lf", &o.x, &o.y, &o.z) == 3) entity_origins.push_back(o);
    }

    const std::string wad = world.value("wad");
    TextureLibrary textures;
    std::vector<std::string> missing_wads;
    if (!wad.empty()) textures.load_for_map(map_path, wad, missing_wads);
    else {
        stats.warnings.push_back(map_path + ": worldspawn has no \"wad\" key: textures are written by name only");
        // The engine refuses a map without the key; with an empty one it loads and draws every
        // texture with its missing-texture pattern.
        if (!entity_keys.empty()) entity_keys.front().emplace_back("wad", "");
    }
    for (const std::string& w : missing_wads) stats.warnings.push_back(map_path + ": wad archive \"" + w + "\" not found");

    // The output is reset, so a failed earlier compile leaves nothing behind.
    bsp = BspData{};
    BspEmitter emitter(planes, textures, bsp);
    emitter.set_repair_tjunctions(options.repair_tjunctions);
    for (size_t m = 0; m < models.size(); ++m) {
        ModelInput& model = models[m];
        // Clip hulls 1 and 2: the blocking brushes grown by the player and large-monster boxes.
        // Their planes are added first; then the three trees are built side by side, each only
        // reading the plane set.
        std::vector<Brush> grown[2];
        Bounds grown_bounds[2];
        for (int h = 0; h < 2; ++h) {
            // Expansion may add planes, which is why it runs before any thread shares the plane
            // set.
            grown[h] = expand_brushes(model.brushes, planes, h == 0 ? kPlayerHull : kLargeHull);
            for (const Brush& b : grown[h]) grown_bounds[h].add(b.bounds);
            // A model whose grown brushes are all gone still gets a hull tree over its own bounds.
            if (grown_bounds[h].empty()) grown_bounds[h] = model.bounds;
        }
        Tree hull_trees[2];
        // These pointers are read by emit_model only after the hull trees are complete.
        const Tree* hulls[2] = {&hull_trees[0], &hull_trees[1]};
        auto build_hulls = [&] {
            for (int h = 0; h < 2; ++h) {
                // Fewer candidates: the hulls' node counts matter less than the compile time.
                hull_trees[h] = build_tree(csg_faces(grown[h], planes), grown[h], planes, grown_bounds[h], 8);
                // Only the world's hulls have their unreachable space turned solid.
                if (m == 0) fill_outside(hull_trees[h], planes, entity_origins);  // the void becomes solid
                prune_solid(hull_trees[h]);
            }
        };
        std::thread hull_thread;
        // Small models build their hulls on this thread after the main tree, saving the thread
        // start-up.
        const bool threaded = model.brushes.size() > 64;
        if (threaded) hull_thread = std::thread(build_hulls);

        std::vector<FaceFragment> faces = csg_faces(model.brushes, planes);
        Tree tree = build_tree(std::move(faces), model.brushes, planes, model.bounds);
        if (m == 0) {
            // A leak keeps the outside faces and records the path; if every entity is inside
            // solid, the outside is also kept.
            const FillResult fill = fill_outside(tree, planes, entity_origins);
            if (fill.leaked) {
                char where[96];
                std::snprintf(where, sizeof where, "(%g %g %g)", fill.leak_entity.x, fill.leak_entity.y,
                              fill.leak_entity.z);
                stats.warnings.push_back(map_path + ": the map leaks: the entity at " + std::string(where) +
                                         " reaches the void; outside faces are kept");
                stats.leak_path = fill.leak_path;
                stats.leaked = true;
            } else if (fill.all_in_solid) {
                stats.warnings.push_back(map_path + ": every entity (" + std::to_string(entity_origins.size()) +
                                         ") lies inside solid brushes: the space the player can reach is "
                                         "unknown, so the outside is not removed");
            }
        }
        prune_solid(tree);
        // A portal file is produced only for a world that did not leak.
        if (m == 0 && !stats.leaked) {
            stats.portals = tree_portal_file(tree, planes);
            stats.has_portals = true;
        }
        // Both paths finish the hull trees before emit_model reads them.
        if (threaded) hull_thread.join();
        else build_hulls();

        std::string emit_error;
        if (!emitter.emit_model(tree, model.brushes, model.bounds, emit_error, hulls)) {
            error = map_path + ": " + emit_error;
            return false;
        }
    }

    for (const std::string& name : emitter.missing_textures())
        stats.warnings.push_back(map_path + ": texture \"" + name +
                                 "\" was found in no wad archive; its faces show the missing-texture pattern");

    // Edge 0 is a placeholder naming vertex 0: a map without faces still needs that vertex, or
    // readers refuse the edge.
    if (bsp.vertices.empty()) bsp.vertices.push_back({0.0f, 0.0f, 0.0f});

    // Entity text follows source order, with worldspawn first; one failure aborts the compile.
    for (const EntityKeys& keys : entity_keys) {
        if (!append_entity_text(keys, bsp.entities, error)) {
            error = map_path + ": " + error;
            return false;
        }
    }
    // Version 29 while the map fits its classic limits, so that other engines load it too.
    const bsp::LayoutChoice layout = choose_layout(bsp);
    // The chosen layout goes both into the data to be written and into the stats for reporting.
    bsp.layout = stats.layout = layout.layout;
    stats.layout_reason = layout.reason;
    stats.texinfo_min_light = emitter.texinfo_min_light();
    stats.tjunction_points = emitter.tjunction_stats().points_added;
    stats.tjunction_splits = emitter.tjunction_stats().faces_split;
    stats.models = bsp.models.size();
    stats.faces = bsp.faces.size();
    return true;
}

bool compile_map_file(const std::string& map_path, const std::string& bsp_path, CompileStats& stats,
                      std::string& error, const CompileOptions& options) {
    std::ifstream in(map_path, std::ios::binary);
    if (!in) {
        error = map_path + ": cannot be opened";
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    BspData bsp;
    if (!compile_map_text(ss.str(), map_path, bsp, stats, error, options)) return false;
    if (!stats.leak_path.empty()) {
        // Editors can show this point file to lead the designer to the leak.
        const std::string pts = bsp_path.size() > 3 ? bsp_path.substr(0, bsp_path.size() - 3) + "pts" : bsp_path + ".pts";
        std::ofstream out(pts);
        for (const Vec3& p : stats.leak_path) out << p.x << ' ' << p.y << ' ' << p.z << '\n';
        stats.warnings.push_back("leak path written to " + pts);
    }
    // A stale portal file would let vis work from another compile's leaves.
    const std::string prt = portal_file_path(bsp_path);
    // The old file is removed even when no new one is written, as happens after a leak.
    std::remove(prt.c_str());
    if (stats.has_portals && !write_portal_file(prt, stats.portals, error)) return false;
    // The minimum-light file is written only after the BSP has been written successfully.
    return write_bsp(bsp_path, bsp, error) &&
           write_min_light_file(min_light_file_path(bsp_path), stats.texinfo_min_light, error);
}

}  // namespace mapc
