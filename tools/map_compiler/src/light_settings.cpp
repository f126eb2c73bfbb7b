/*
 * Turns entity text into LightSettings with one parse and three passes. The first pass collects
 * the origins of named entities, so a spotlight can aim at a target anywhere in the text. The main
 * pass reads worldspawn's keys, a minimum light for brush entities with a "*N" model, and a
 * PointLight for each entity whose classname starts with "light" and has a readable origin. A last
 * pass fills each light's unset angle scale and dirt from the world's values, which may come after
 * the light. write_assigned_styles re-parses the same text and finds entities by the index
 * recorded here.
 */
#include "light_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "map_formats.h"

namespace mapc {
namespace {

constexpr double kDefaultConeDegrees = 40.0;

// Lighting keys of public map sources that this tool does not apply: named in a warning, so a
// designer knows why the level looks different from the one the author lit.
constexpr const char* kIgnoredKeys[] = {
    "_dirtmode", "_minlight_dirt", "_sunlight_dirt", "_color", "_sunlight_color",
    "_sunlight2", "_sunlight3", "_sun2", "_bounce", "_surface", "_phong", "_phong_angle", "_gamma", "_range",
    "_deviance", "_samples", "_project_texture", "_shadow", "_shadowself", "_lightignore", "_sunlight_penumbra",
};

// Reads three numbers as strtod separates them and fails if any is missing or not finite. Text
// after the third number is ignored, so "1 2" fails and "1 2 3 x" passes.
bool parse_vec(const std::string& s, Vec3& out) {
    const char* p = s.c_str();
    for (int i = 0; i < 3; ++i) {
        char* end = nullptr;
        out[i] = std::strtod(p, &end);
        if (end == p || !std::isfinite(out[i])) return false;
        p = end;
    }
    return true;
}

// Trailing text is ignored, so "300abc" reads as 300; out is left untouched on failure.
bool parse_number(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (end == s.c_str() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// The first of the keys that holds a number.
bool number_of(const EntityKeys& e, std::initializer_list<const char*> keys, double& out) {
    // The keys are tried in order, and a key whose value does not parse falls through to the next.
    for (const char* k : keys)
        if (parse_number(entity_value(e, k), out)) return true;
    return false;
}

std::string describe(const EntityKeys& e) {
    return entity_value(e, "classname") + " at (" + entity_value(e, "origin") + ")";
}

Falloff falloff_kind(double delay, const EntityKeys& e, std::vector<std::string>& warnings) {
    // The cast truncates, so a delay of 1.7 selects Inverse and -0.5 selects Linear; 4 and other
    // values give a warning.
    switch (static_cast<int>(delay)) {
        case 0: return Falloff::Linear;
        case 1: return Falloff::Inverse;
        case 2: return Falloff::InverseSquare;
        case 3: return Falloff::None;
        case 5: return Falloff::InverseSquareOffset;
        default: break;
    }
    warnings.push_back(describe(e) + ": falloff \"delay\" \"" + entity_value(e, "delay") +
                       "\" is not supported; linear used");
    return Falloff::Linear;
}

void read_worldspawn(const EntityKeys& e, LightSettings& out) {
    double v = 0;
    // "light" on worldspawn counts as the minimum only when "_minlight" does not hold a number.
    if (number_of(e, {"_minlight", "light"}, v)) out.min_light = std::clamp(v, 0.0, 510.0);
    if (number_of(e, {"_anglescale", "_anglesense"}, v)) out.angle_scale = std::clamp(v, 0.0, 1.0);
    if (number_of(e, {"_sunlight"}, v)) out.sun_light = v;
    if (number_of(e, {"_dirt"}, v)) out.dirt.world = v >= 1;
    // A dirt parameter outside its accepted range keeps the default from DirtSettings.
    if (number_of(e, {"_dirtdepth"}, v) && v > 0) out.dirt.depth = v;
    if (number_of(e, {"_dirtscale"}, v) && v >= 0) out.dirt.scale = v;
    if (number_of(e, {"_dirtgain"}, v) && v > 0) out.dirt.gain = v;
    if (number_of(e, {"_dirtangle"}, v) && v > 0) out.dirt.angle_degrees = std::min(v, 90.0);
    Vec3 mangle;
    if (parse_vec(entity_value(e, "_sun_mangle", entity_value(e, "_sunlight_mangle")), mangle))
        out.sun_direction = direction_from_angles(mangle[0], mangle[1]);
}

// Aims a light at its target's origin, or along its "mangle"; false when it is no spotlight.
bool spot_direction(const EntityKeys& e, const PointLight& l, const std::map<std::string, Vec3>& targets,
                    Vec3& dir, std::vector<std::string>& warnings) {
    const std::string target = entity_value(e, "target");
    if (!target.empty()) {
        const auto it = targets.find(target);
        if (it == targets.end()) {
            warnings.push_back(describe(e) + ": target \"" + target + "\" names no entity with an origin; "
                               "lights all around");
            return false;
        }
        const Vec3 d = it->second - l.origin;
        // A target at the light's own origin gives no direction, so the light is not made a spot,
        // and no warning is given.
        if (length(d) < 1e-6) return false;
        dir = normalized(d);
        return true;
    }
    Vec3 mangle;
    if (!parse_vec(entity_value(e, "mangle"), mangle)) return false;
    dir = direction_from_angles(mangle[0], mangle[1]);
    return true;
}

void make_spot(const EntityKeys& e, Vec3 dir, PointLight& l) {
    double cone = kDefaultConeDegrees, soft = 0;
    // A missing or non-positive cone falls back to 40 degrees. cos_outer is the cosine of half the
    // cone, so 40 gives cos 20°, about 0.94.
    if (!number_of(e, {"_cone", "angle"}, cone) || cone <= 0) cone = kDefaultConeDegrees;
    number_of(e, {"_softangle"}, soft);
    cone = std::min(cone, 360.0);
    l.spot = true;
    l.direction = dir;
    l.cos_outer = std::cos(cone * 0.5 * M_PI / 180.0);
    // A soft angle counts only when it is positive and narrower than the cone; otherwise inner
    // equals outer and the edge is hard. A cone capped at 360 gives cos_outer = -1.
    l.cos_inner = soft > 0 && soft < cone ? std::cos(soft * 0.5 * M_PI / 180.0) : l.cos_outer;
}

}  // namespace

bool light_settings_from_entities(const std::string& text, LightSettings& out, std::string& error) {
    std::vector<EntityKeys> entities;
    if (!read_entity_keys(text, entities, error)) {
        error = "entity text: " + error;
        return false;
    }
    // out is reset first, so nothing from an earlier call survives, and callers that fill further
    // fields must do so after this call.
    out = LightSettings{};
    std::map<std::string, Vec3> targets;
    for (const EntityKeys& e : entities) {
        Vec3 o;
        const std::string name = entity_value(e, "targetname");
        // emplace keeps the first origin when a targetname repeats.
        if (!name.empty() && parse_vec(entity_value(e, "origin"), o)) targets.emplace(name, o);
    }
    std::map<std::string, int> switchable_styles;
    std::map<std::string, int> ignored;
    std::vector<int> dirt_choice;  // per light: its own "_dirt" (1, -1) or 0 to follow the world
    for (size_t index = 0; index < entities.size(); ++index) {
        const EntityKeys& e = entities[index];
        for (const char* key : kIgnoredKeys)
            if (!entity_value(e, key).empty()) ++ignored[key];
        const std::string cls = entity_value(e, "classname");
        if (cls == "worldspawn") {
            read_worldspawn(e, out);
            continue;
        }
        const std::string model = entity_value(e, "model");
        double v = 0;
        // Only models "*1" to "*65535" get a minimum, and the vector is padded with zeros for the
        // models in between.
        if (model.size() > 1 && model[0] == '*' && number_of(e, {"_minlight", "minlight"}, v)) {
            const long number = std::strtol(model.c_str() + 1, nullptr, 10);
            if (number > 0 && number < 65536) {
                const size_t m = static_cast<size_t>(number);
                if (out.model_min_light.size() <= m) out.model_min_light.resize(m + 1, 0.0);
                out.model_min_light[m] = std::clamp(v, 0.0, 510.0);
            }
        }
        // This is a prefix test, so any classname that starts with "light" counts as a light.
        if (cls.rfind("light", 0) != 0) continue;
        PointLight l;
        // An entity without a readable origin is skipped before dirt_choice grows, which keeps
        // dirt_choice index-aligned with out.lights.
        if (!parse_vec(entity_value(e, "origin"), l.origin)) continue;
        if (number_of(e, {"light", "_light"}, v)) l.value = v;
        if (number_of(e, {"wait"}, v) && v > 0) l.wait = v;
        if (number_of(e, {"delay"}, v)) l.falloff = falloff_kind(v, e, out.warnings);
        if (number_of(e, {"_falloff"}, v) && v > 0) l.falloff_distance = v;
        // -1 marks an angle scale that was not given; the loop after the entities fills it from
        // the world's value.
        l.angle_scale = number_of(e, {"_anglescale", "_anglesense"}, v) ? std::clamp(v, 0.0, 1.0) : -1.0;
        // "_dirt": 1 dims this light even when the world does not, -1 never; otherwise as the world.
        const int own_dirt = number_of(e, {"_dirt"}, v) ? (v >= 1 ? 1 : (v <= -1 ? -1 : 0)) : 0;
        l.dirt = own_dirt == 1;
        dirt_choice.push_back(own_dirt);
        // Style 0 (or none) with a name: a switchable light, whose style the tool picks.
        if (number_of(e, {"style"}, v) && v >= 1 && v <= kMaxStyle) {
            l.style = static_cast<int>(v);
        } else if (const std::string name = entity_value(e, "targetname"); !name.empty()) {
            // The first new name gets style 32 and the second 33, and a repeated name gets its
            // earlier style back through emplace. From the 223rd distinct name on, every name gets
            // 254.
            const int next = kFirstSwitchableStyle + static_cast<int>(switchable_styles.size());
            l.style = std::min(switchable_styles.emplace(name, next).first->second, kMaxStyle);
            // The index is the entity's position in the text, which write_assigned_styles uses to
            // find it again.
            out.assigned_styles.emplace_back(index, l.style);
        }
        Vec3 dir;
        if (spot_direction(e, l, targets, dir, out.warnings)) make_spot(e, dir, l);
        out.lights.push_back(l);
    }
    for (size_t i = 0; i < out.lights.size(); ++i) {
        PointLight& l = out.lights[i];
        if (l.angle_scale < 0) l.angle_scale = out.angle_scale;
        if (dirt_choice[i] == 0) l.dirt = out.dirt.world;
    }
    // std::map iterates in key order, so these warnings come out sorted by key.
    for (const auto& [key, count] : ignored)
        out.warnings.push_back("\"" + key + "\" (on " + std::to_string(count) + " entities) is not supported; ignored");
    return true;
}

bool write_assigned_styles(std::string& text, const LightSettings& settings, std::string& error) {
    if (settings.assigned_styles.empty()) return true;
    std::vector<EntityKeys> entities;
    if (!read_entity_keys(text, entities, error)) return false;
    for (const auto& [index, style] : settings.assigned_styles) {
        if (index >= entities.size()) continue;
        EntityKeys& keys = entities[index];
        const auto it = std::find_if(keys.begin(), keys.end(), [](const auto& kv) { return kv.first == "style"; });
        // The first "style" key is replaced; if there is none, one is added at the end of the
        // entity.
        if (it != keys.end()) it->second = std::to_string(style);
        else keys.emplace_back("style", std::to_string(style));
    }
    std::string rewritten;
    for (const EntityKeys& keys : entities)
        if (!append_entity_text(keys, rewritten, error)) return false;
    // The text is replaced only after every entity has been written, so a failure leaves it as it
    // was.
    text = std::move(rewritten);
    return true;
}

}  // namespace mapc
