#include "map_compiler.h"

#include <fstream>
#include <sstream>

#include "bsp_emitter.h"
#include "bsp_tree.h"
#include "csg.h"
#include "entity_text.h"
#include "map_source.h"
#include "wad_archive.h"

namespace mapc {
namespace {

struct ModelInput {
    std::vector<Brush> brushes;
    Bounds bounds;
};

BrushKind kind_for_class(const std::string& classname) {
    if (classname == "func_detail_wall") return BrushKind::DetailWall;
    if (classname == "func_detail_illusionary") return BrushKind::Illusionary;
    return BrushKind::Normal;
}

void add_brushes(const MapEntity& e, const std::string& map_path, PlaneSet& planes, ModelInput& model,
                 CompileStats& stats) {
    const BrushKind entity_kind = kind_for_class(e.classname());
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
        if (b.kind != BrushKind::NonVisual && entity_kind != BrushKind::Normal) b.kind = entity_kind;
        if (b.kind == BrushKind::Illusionary) b.contents = Contents::Empty;
        model.bounds.add(b.bounds);
        model.brushes.push_back(std::move(b));
        ++stats.brushes;
    }
}

}  // namespace

bool is_world_group_class(const std::string& c) {
    return c == "func_group" || c == "func_detail" || c == "func_detail_wall" || c == "func_detail_illusionary";
}

bool compile_map_text(const std::string& text, const std::string& map_path, BspData& bsp, CompileStats& stats,
                      std::string& error) {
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
        if (e.number == 0 || (is_world_group_class(cls) && !e.brushes.empty())) {
            add_brushes(e, map_path, planes, models[0], stats);
            if (e.number != 0) continue;
        }
        EntityKeys keys = e.keys;
        if (e.number != 0 && !e.brushes.empty()) {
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

    const std::string wad = world.value("wad");
    TextureLibrary textures;
    std::vector<std::string> missing_wads;
    if (!wad.empty()) textures.load_for_map(map_path, wad, missing_wads);
    for (const std::string& w : missing_wads) stats.warnings.push_back(map_path + ": wad archive \"" + w + "\" not found");

    bsp = BspData{};
    BspEmitter emitter(planes, textures, bsp);
    for (size_t m = 0; m < models.size(); ++m) {
        ModelInput& model = models[m];
        std::vector<FaceFragment> faces = csg_faces(model.brushes, planes);
        Tree tree = build_tree(std::move(faces), model.brushes, planes, model.bounds);
        std::string emit_error;
        if (!emitter.emit_model(tree, model.brushes, model.bounds, emit_error)) {
            error = map_path + ": " + emit_error;
            if (wad.empty()) error += "; worldspawn has no \"wad\" key";
            return false;
        }
    }

    for (const EntityKeys& keys : entity_keys) {
        if (!append_entity_text(keys, bsp.entities, error)) {
            error = map_path + ": " + error;
            return false;
        }
    }
    if (!check_limits(bsp, error)) {
        error = map_path + ": " + error;
        return false;
    }
    stats.models = bsp.models.size();
    stats.faces = bsp.faces.size();
    return true;
}

bool compile_map_file(const std::string& map_path, const std::string& bsp_path, CompileStats& stats,
                      std::string& error) {
    std::ifstream in(map_path, std::ios::binary);
    if (!in) {
        error = map_path + ": cannot be opened";
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    BspData bsp;
    if (!compile_map_text(ss.str(), map_path, bsp, stats, error)) return false;
    return write_bsp(bsp_path, bsp, error);
}

}  // namespace mapc
