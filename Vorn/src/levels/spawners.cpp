// The map classes a level understands, each turned into game objects by its spawner.
#include <optional>
#include <string>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "kel/collision/collision_shapes.h"
#include "kel/collision/collision_world.h"
#include "kel/core/log.h"
#include "kel/ecs/components.h"
#include "kel/resources/bsp_entity_t.h"
#include "kel/world/world.h"
#include "levels/levels.h"

namespace vorn {
namespace {

// Brush entities carry their brush's half extents. A record without a usable value
// is skipped: a wrong size would put an invisible wall or trigger somewhere else.
std::optional<glm::vec3> half_extents_of(const kel::bsp_entity_t& entity) {
    // The key is spelled "half_extends" as the map data has it. A present but unparsable value
    // falls through to the same error as a missing one.
    if (entity.has_property("half_extends")) {
        if (const auto half = kel::try_parse_vec3(entity.get_property("half_extends"))) return half;
    }
    kel::log_format(kel::LOG_ERROR, "Skipping %s at (%g %g %g): it has no valid \"half_extends\"",
                    entity.classname.c_str(), double(entity.origin.x), double(entity.origin.y),
                    double(entity.origin.z));
    return std::nullopt;
}

// A numeric key's value, or the default when the key is absent. A value that is
// not a number skips the record (logged with class, key and value): guessing
// would build what the map did not ask for, such as an unlocked door.
std::optional<int> number_or(const kel::bsp_entity_t& entity, const std::string& key, int default_value) {
    // Three outcomes: an absent key gives the default, and a parsable value gives that value.
    // Anything else gives nullopt and logs, e.g. "IsLocked" "yes" makes the door spawner skip the
    // record.
    if (!entity.has_property(key)) return default_value;
    const std::string& text = entity.get_property(key);
    if (const std::optional<int> value = kel::parse_int(text)) return value;
    kel::log_format(kel::LOG_ERROR, "Skipping %s at (%g %g %g): \"%s\" \"%s\" is not a number",
                    entity.classname.c_str(), double(entity.origin.x), double(entity.origin.y),
                    double(entity.origin.z), key.c_str(), text.c_str());
    return std::nullopt;
}

kel::CollisionShapePtr box(const glm::vec3& half_extents) {
    // btBoxShape takes half extents, so the box is twice each value across.
    return kel::make_collision_shape<btBoxShape>(btVector3(half_extents.x, half_extents.y, half_extents.z));
}

void turret_spawner(kel::World& world, const kel::bsp_entity_t& entity) { spawn_turret(world, entity.origin); }

void chaser_spawner(kel::World& world, const kel::bsp_entity_t& entity) {
    const std::optional<int> drop = number_or(entity, "Drop", -1);
    const std::optional<int> random = number_or(entity, "Random", 0);
    if (!drop || !random) return;
    // Drop -1 means no drop, and with the key absent the drop type is 0. Examples: Drop absent
    // gives no drop, type 0. "2" gives a drop of type 2. "-1" gives no drop, type -1. Random
    // counts as true for any nonzero value.
    const std::int32_t drop_type = entity.has_property("Drop") ? *drop : 0;
    spawn_chaser(world, entity.origin, *drop != -1, *random != 0, drop_type);
}

void item_pickup_spawner(kel::World& world, const kel::bsp_entity_t& entity) {
    const std::optional<int> type = number_or(entity, "Type", 0);
    if (!type) return;
    // The item table fixes every amount, so the map has no say in it.
    spawn_item_pickup(world, *type, 0, entity.origin);
}

void gun_pickup_spawner(kel::World& world, const kel::bsp_entity_t& entity) {
    const std::optional<int> type = number_or(entity, "Type", 0);
    if (!type) return;
    // Both guns are built before the type is checked. A type other than 0 or 1 spawns nothing and
    // logs nothing.
    const GunData shotgun = make_shotgun(world);
    const GunData sniper = make_sniper(world);
    if (*type == 0) {
        spawn_gun_pickup(world, shotgun, entity.origin);
    } else if (*type == 1) {
        spawn_gun_pickup(world, sniper, entity.origin);
    }
}

void default_door_x_spawner(kel::World& world, const kel::bsp_entity_t& entity) {
    // A missing IsLocked gives an unlocked door; a bad value skips the door altogether. The only
    // difference between the x and y spawners is the orientation flag, true here and false below.
    if (const std::optional<int> locked = number_or(entity, "IsLocked", 0)) {
        spawn_default_door(world, entity.origin, true, *locked != 0);
    }
}

void default_door_y_spawner(kel::World& world, const kel::bsp_entity_t& entity) {
    if (const std::optional<int> locked = number_or(entity, "IsLocked", 0)) {
        spawn_default_door(world, entity.origin, false, *locked != 0);
    }
}

void boss_door_x_spawner(kel::World& world, const kel::bsp_entity_t& entity) {
    // The boss doors pass false for x and true for y.
    spawn_boss_doors(world, entity.origin, false);
}

void boss_door_y_spawner(kel::World& world, const kel::bsp_entity_t& entity) {
    spawn_boss_doors(world, entity.origin, true);
}

// A brush model drawn where it stands; it never moves despite its class name.
void static_brush_spawner(kel::World& world, const kel::bsp_entity_t& entity) {
    // A model is required, while a missing texture falls back to assets/textures/test.png.
    if (!entity.has_property("model")) {
        kel::log_format(kel::LOG_ERROR, "Skipping func_door at (%g %g %g): it has no \"model\"",
                        double(entity.origin.x), double(entity.origin.y), double(entity.origin.z));
        return;
    }
    const auto half = half_extents_of(entity);
    if (!half) return;
    // The mesh and the texture both need to load before the entity is built; a record that fails
    // the checks above creates nothing.
    const kel::ResourceHandle mesh = world.load_asset(entity.get_property("model"), kel::ResourceType::Mesh, false);
    const std::string texture_path =
        entity.has_property("texture") ? entity.get_property("texture") : std::string("assets/textures/test.png");
    const kel::ResourceHandle texture = world.load_asset(texture_path, kel::ResourceType::Texture, false);

    world.create_entity("door")
        .set_position(entity.origin)
        .add_component<kel::MeshRenderComponent>(kel::MeshRenderComponent{mesh, texture, true, false})
        .add_component<kel::CollisionComponent>(box(*half), kel::CollisionCallback{}, kel::CollisionMotion::Fixed, true);
}

void light_spawner(kel::World& world, const kel::bsp_entity_t& entity) {
    // The light value, 300 by default, fills all four components of the first vector; the second
    // is left at zero.
    const std::optional<int> light = number_or(entity, "light", 300);
    if (!light) return;
    world.create_entity("light")
        .set_position(entity.origin)
        .add_component<kel::PointLight>(kel::PointLight{glm::vec4(float(*light)), glm::vec4(0.0f)});
}

void fog_trigger_spawner(kel::World& world, const kel::bsp_entity_t& entity) {
    const auto half = half_extents_of(entity);
    if (!half) return;
    const std::optional<int> red = number_or(entity, "R", 255);
    const std::optional<int> green = number_or(entity, "G", 255);
    const std::optional<int> blue = number_or(entity, "B", 255);
    const std::optional<int> distance = number_or(entity, "Distance", 500);
    if (!red || !green || !blue || !distance) return;
    // Each channel is scaled from 0–255 to 0–1, so R 128 gives about 0.502. Values are not
    // clamped: 510 gives 2.0.
    const glm::vec3 colour(float(*red) / 255.0f, float(*green) / 255.0f, float(*blue) / 255.0f);
    // The callback outlives this call, so it captures the world by pointer. The world must outlive
    // the trigger entity.
    kel::World* world_ptr = &world;
    world.create_entity("trigger_set_fog")
        .set_position(entity.origin)
        .add_component<SetFogData>(SetFogData{colour, float(*distance)})
        .add_component<kel::CollisionComponent>(
            box(*half), [world_ptr](kel::CollisionData data) { fog_contact(*world_ptr, data); }, kel::CollisionMotion::Movable, false);
}

void invisible_wall_spawner(kel::World& world, const kel::bsp_entity_t& entity) {
    const auto half = half_extents_of(entity);
    if (!half) return;
    world.create_entity("bounding_collision")
        .set_position(entity.origin)
        .add_component<kel::CollisionComponent>(box(*half), kel::CollisionCallback{}, kel::CollisionMotion::Fixed, true);
}

void level_end_spawner(kel::World& world, const kel::bsp_entity_t& entity) {
    const auto half = half_extents_of(entity);
    if (!half) return;
    spawn_level_end(world, entity.origin, *half,
                    entity.has_property("next_map") ? entity.get_property("next_map") : std::string());
}

}  // namespace

// Maps a record's classname to the function that builds it. Note that func_door records become
// static brushes, and bounding_collision records become invisible walls.
void register_spawners(kel::World& world) {
    kel::Map& map = world.m_map;
    map.register_spawner("turret", turret_spawner);
    map.register_spawner("enemy_chaser", chaser_spawner);
    map.register_spawner("item_pickup", item_pickup_spawner);
    map.register_spawner("gun_pickup", gun_pickup_spawner);
    map.register_spawner("door_default_x", default_door_x_spawner);
    map.register_spawner("door_default_y", default_door_y_spawner);
    map.register_spawner("door_boss_x", boss_door_x_spawner);
    map.register_spawner("door_boss_y", boss_door_y_spawner);
    map.register_spawner("func_door", static_brush_spawner);
    map.register_spawner("light", light_spawner);
    map.register_spawner("set_fog", fog_trigger_spawner);
    map.register_spawner("bounding_collision", invisible_wall_spawner);
    map.register_spawner("info_level_end", level_end_spawner);
}

}  // namespace vorn
