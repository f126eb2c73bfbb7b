/*
 * Copies a running level's entities into a LevelState and writes them back into a world freshly
 * started from the same map. capture_level reads the first player, living turrets and chasers,
 * pickups not yet taken, every door, the fog and the playing looping sounds. restore_level puts
 * them back. Turrets and doors are matched to the map's own entities by position. Chasers, pickups
 * and free looping sounds are destroyed and spawned again from the saved lists. Each respawned
 * entity is found with newest, which relies on each spawn call adding at most one entity with the
 * component.
 */
#include "saves/level_state.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "kel/ecs/entity_util.h"
#include "kel/ecs/systems/character_controller_system.h"
#include "kel/graphics/renderer.h"
#include "kel/resources/resource_manager.h"
#include "kel/world/world.h"
#include "levels/levels.h"

namespace vorn {
namespace {

// Saved and spawned positions of things that never move are compared with this slack.
constexpr float kSameSpot = 0.5f;

bool same_spot(const glm::vec3& a, const glm::vec3& b) {
    // The test is strict on each axis: (1,2,3) matches (1.4,2,2.7), but not (1.5,2,3).
    return std::abs(a.x - b.x) < kSameSpot && std::abs(a.y - b.y) < kSameSpot && std::abs(a.z - b.z) < kSameSpot;
}

bool is_looping(kel::AudioMode mode) {
    // Only these two looping modes are captured and cleared on restore.
    return mode == kel::AudioMode::FlatLooping || mode == kel::AudioMode::PositionalLooping;
}

SavedHover hover_of(const entt::registry& registry, entt::entity entity) {
    const auto* hover = registry.try_get<Hover>(entity);
    // An entity without Hover yields a default SavedHover. set_hover likewise skips an entity that
    // has no Hover.
    return hover ? SavedHover{hover->base, hover->time} : SavedHover{};
}

void set_hover(entt::registry& registry, entt::entity entity, const SavedHover& saved) {
    if (auto* hover = registry.try_get<Hover>(entity)) {
        hover->base = saved.base;
        hover->time = saved.time;
    }
}

void capture_player(entt::registry& registry, LevelState& state) {
    // Only the first entity with Player, a transform and a controller is read. The body's rotation
    // and the camera entity's rotation are kept apart, and velocity is kept only when the player
    // has one.
    for (const auto [entity, player, body, controller] :
         registry.view<Player, kel::TransformComponent, kel::CharacterController>().each()) {
        SavedPlayer& saved = state.player;
        saved.position = body.position;
        saved.body = body.rotation;
        if (const auto* view = registry.try_get<kel::TransformComponent>(controller.camera)) saved.view = view->rotation;
        if (const auto* velocity = registry.try_get<kel::VelocityComponent>(entity)) saved.velocity = velocity->velocity;
        saved.health = player.health;
        saved.default_keys = player.default_keys;
        saved.boss_keys = player.boss_keys;
        // The kit is taken with carry_over, and restore_player puts it back with equip.
        saved.kit = carry_over(player);
        return;
    }
}

void capture_enemies(entt::registry& registry, LevelState& state) {
    // Enemies carrying DeathComponent are left out, so an enemy dying at capture time does not
    // come back.
    const auto alive = entt::exclude<kel::DeathComponent>;
    for (const auto [entity, turret, transform, health] :
         registry.view<TurretComponent, kel::TransformComponent, enemyHealth>(alive).each()) {
        state.turrets.push_back({transform.position, transform.rotation, health.health, turret.state,
                                 turret.alert_timer, turret.fire_timer, turret.sweep_direction});
    }
    // A chaser must also have a sprite, so that its animation frame can be saved.
    for (const auto [entity, chaser, transform, health, sprite] :
         registry.view<ChaseEnemyComponent, kel::TransformComponent, enemyHealth, kel::WorldSpriteRenderComponent>(alive)
             .each()) {
        state.chasers.push_back({transform.position, health.health, chaser.state, chaser.attack_timer,
                                 chaser.frame_timer, sprite.current_frame, chaser.has_drop, chaser.random_drop,
                                 chaser.drop_type});
    }
}

void capture_pickups(entt::registry& registry, LevelState& state) {
    const auto alive = entt::exclude<kel::DeathComponent>;
    for (const auto [entity, item, transform] : registry.view<PickUp, kel::TransformComponent>(alive).each()) {
        if (item.picked_up) continue;  // gone at the next tick
        state.items.push_back({item.item_type, item.amount, transform.position, hover_of(registry, entity)});
    }
    for (const auto [entity, pickup, gun, transform] :
         registry.view<GunPickUp, GunData, kel::TransformComponent>(alive).each()) {
        if (pickup.picked_up) continue;
        state.guns.push_back({gun.gun_type, transform.position, transform.rotation, hover_of(registry, entity)});
    }
}

void capture_doors(entt::registry& registry, LevelState& state) {
    for (const auto [entity, door, transform] : registry.view<Door, kel::TransformComponent>().each()) {
        // A leaf not yet ticked stands where it was built: closed.
        const glm::vec3 closed = door.needs_init ? transform.position : door.closed_position;
        // Both positions are kept: the closed one identifies the leaf on restore, and the current
        // one says where it stands now.
        state.doors.push_back({closed, transform.position, door.locked, door.is_open, door.can_play_open_sound});
    }
}

void capture_sounds(kel::World& world, LevelState& state) {
    // Without a resource manager no sound path can be looked up, so no sound is saved.
    if (world.m_resource_manager == nullptr) return;
    entt::registry& registry = world.m_registry;
    for (const auto [entity, audio, name] : registry.view<kel::AudioPlayerComponent, kel::NameComponent>().each()) {
        // A looping sound counts when it is asked to play or is already playing. A stopped one is
        // dropped.
        if (!is_looping(audio.mode) || !(audio.play || audio.playing)) continue;
        const std::string* path = world.m_resource_manager->path_of(audio.sound);
        // A sound whose path the manager does not know could not be loaded again, so it is
        // skipped.
        if (path == nullptr) continue;
        state.sounds.push_back({name.name, *path, audio.mode, audio.volume, audio.position});
    }
}

void restore_player(kel::World& world, const SavedPlayer& saved) {
    entt::registry& registry = world.m_registry;
    for (const auto [entity, player, controller] : registry.view<Player, kel::CharacterController>().each()) {
        // The kit is put on first, then health and keys, and only then is the player moved and
        // turned.
        equip(world, player, saved.kit);
        player.health = saved.health;
        player.default_keys = saved.default_keys;
        player.boss_keys = saved.boss_keys;
        kel::Entity(&registry, entity).set_position(saved.position).set_rotation(saved.body);
        if (auto* velocity = registry.try_get<kel::VelocityComponent>(entity)) velocity->velocity = saved.velocity;
        if (auto* view = registry.try_get<kel::TransformComponent>(controller.camera)) {
            view->rotation = saved.view;
            // The camera is placed eye_height above the saved position on z. For example, (2,3,0)
            // with an eye height of 1.6 puts the camera at (2,3,1.6).
            view->position = saved.position + glm::vec3(0.0f, 0.0f, controller.eye_height);
        }
        // Only the first player the view yields is restored.
        return;
    }
}

// Turrets stand where the map put them: a spawned head that the save does not list was destroyed.
void restore_turrets(entt::registry& registry, const std::vector<SavedTurret>& saved_turrets) {
    // Entities are collected and destroyed after the loop, so the view being walked is not changed
    // under it.
    std::vector<entt::entity> killed;
    for (const auto [entity, turret, transform, health] :
         registry.view<TurretComponent, kel::TransformComponent, enemyHealth>().each()) {
        const SavedTurret* saved = nullptr;
        for (const SavedTurret& candidate : saved_turrets) {
            // Every candidate is tried and the last one within same_spot wins. A saved turret that
            // matches no map turret is dropped.
            if (same_spot(candidate.position, transform.position)) saved = &candidate;
        }
        if (saved == nullptr) {
            killed.push_back(entity);
            continue;
        }
        transform.rotation = saved->aim;
        health.health = saved->health;
        turret.state = saved->state;
        turret.alert_timer = saved->alert_timer;
        turret.fire_timer = saved->fire_timer;
        turret.sweep_direction = saved->sweep_direction;
    }
    for (const entt::entity entity : killed) registry.destroy(entity);
}

template <class Component>
void destroy_all(entt::registry& registry) {
    const auto view = registry.view<Component>();
    // Copied into a vector first, because destroying entities while walking the view would change
    // it.
    const std::vector<entt::entity> entities(view.begin(), view.end());
    for (const entt::entity entity : entities) registry.destroy(entity);
}

// The one entity with the component that is not among `known`; it joins them.
template <class Component>
entt::entity newest(entt::registry& registry, std::unordered_set<entt::entity>& known) {
    // Returns the first entity not yet in known. Once destroy_all has removed the map's entities,
    // the entity just spawned is the only unknown one.
    for (const entt::entity entity : registry.view<Component>()) {
        if (known.insert(entity).second) return entity;
    }
    return entt::null;
}

// Chasers wander, so the map's are replaced by the saved ones.
void restore_chasers(kel::World& world, const std::vector<SavedChaser>& saved_chasers) {
    entt::registry& registry = world.m_registry;
    // Every chaser the map spawned is destroyed, so only the saved ones remain.
    destroy_all<ChaseEnemyComponent>(registry);
    std::unordered_set<entt::entity> known;
    for (const SavedChaser& saved : saved_chasers) {
        spawn_chaser(world, saved.position, saved.has_drop, saved.random_drop, saved.drop_type);
        const entt::entity entity = newest<ChaseEnemyComponent>(registry, known);
        // If the spawn added no chaser, the saved one is skipped.
        if (entity == entt::null) continue;
        auto& chaser = registry.get<ChaseEnemyComponent>(entity);
        chaser.state = saved.state;
        chaser.attack_timer = saved.attack_timer;
        chaser.frame_timer = saved.frame_timer;
        registry.get<enemyHealth>(entity).health = saved.health;
        auto& sprite = registry.get<kel::WorldSpriteRenderComponent>(entity);
        // The saved frame is clamped to the sprite's frames. With 4 frames, a saved frame of 7
        // becomes 3; with 0 frames, the upper bound max(-1,0) gives 0.
        sprite.current_frame = std::clamp(saved.frame, 0, std::max(sprite.frame_count - 1, 0));
    }
}

// What lies about is what the save lists: the map's taken pickups stay gone and drops come back.
void restore_pickups(kel::World& world, const LevelState& state) {
    entt::registry& registry = world.m_registry;
    // Both kinds are cleared before spawning, so a pickup taken from the map does not reappear.
    destroy_all<PickUp>(registry);
    destroy_all<GunPickUp>(registry);
    std::unordered_set<entt::entity> known;
    for (const SavedItem& saved : state.items) {
        spawn_item_pickup(world, saved.item_type, saved.amount, saved.position);
        const entt::entity entity = newest<PickUp>(registry, known);
        if (entity == entt::null) continue;
        // The saved amount is written onto the new pickup as well as being passed to the spawn.
        registry.get<PickUp>(entity).amount = saved.amount;
        set_hover(registry, entity, saved.hover);
    }
    if (state.guns.empty()) return;
    // The gun data is built only when some gun is saved. Gun type 1 gives the sniper and any other
    // type gives the shotgun.
    const GunData shotgun = make_shotgun(world);
    const GunData sniper = make_sniper(world);
    for (const SavedGun& saved : state.guns) {
        spawn_gun_pickup(world, saved.gun_type == 1 ? sniper : shotgun, saved.position);
        const entt::entity entity = newest<GunPickUp>(registry, known);
        if (entity == entt::null) continue;
        kel::Entity(&registry, entity).set_rotation(saved.rotation);
        set_hover(registry, entity, saved.hover);
    }
}

void restore_doors(entt::registry& registry, const std::vector<SavedDoor>& saved_doors) {
    for (const auto [entity, door, transform] : registry.view<Door, kel::TransformComponent>().each()) {
        // The closed position is found as in capture_doors, so a leaf not yet ticked matches by
        // where it was built.
        const glm::vec3 closed = door.needs_init ? transform.position : door.closed_position;
        for (const SavedDoor& saved : saved_doors) {
            if (!same_spot(saved.closed_position, closed)) continue;
            // The door system shows the unlocked texture on a leaf that was unlocked.
            if (door.locked && !saved.locked) door.texture_changed = true;
            door.closed_position = saved.closed_position;
            // Clearing needs_init keeps the saved closed_position in use. Otherwise this function
            // and capture_doors would take the moved leaf's position as its closed one.
            door.needs_init = false;
            door.locked = saved.locked;
            door.is_open = saved.is_open;
            door.can_play_open_sound = saved.can_play_open_sound;
            kel::Entity(&registry, entity).set_position(saved.position);
            // The first matching saved door wins. A leaf with no match keeps the map's state.
            break;
        }
    }
}

void restore_sounds(kel::World& world, const std::vector<SavedSound>& sounds) {
    entt::registry& registry = world.m_registry;
    std::vector<entt::entity> looping;
    for (const auto [entity, audio] : registry.view<kel::AudioPlayerComponent>().each()) {
        // Looping players on the player, doors or turrets belong to those entities and are left
        // alone. Every other looping sound is removed before the saved ones are created.
        if (is_looping(audio.mode) && !registry.any_of<Player, Door, TurretComponent>(entity)) looping.push_back(entity);
    }
    for (const entt::entity entity : looping) registry.destroy(entity);
    for (const SavedSound& sound : sounds) {
        kel::AudioPlayerComponent audio;
        audio.volume = sound.volume;
        audio.play = true;
        audio.mode = sound.mode;
        audio.position = sound.position;
        // Each saved sound gets a new entity under its old name with play set, so it starts again
        // from the beginning.
        audio.sound = world.load_asset(sound.path, kel::ResourceType::Audio, false);
        world.create_entity(sound.name).add_component<kel::AudioPlayerComponent>(audio);
    }
}

}  // namespace

std::optional<LevelState> capture_level(kel::World& world) {
    entt::registry& registry = world.m_registry;
    // Without a player there is no level to save, as on a menu screen.
    if (registry.view<Player>().empty()) return std::nullopt;
    LevelState state;
    capture_player(registry, state);
    // Recorded so that restore_level can put back level_start_kit, the kit kept with the next
    // level reached.
    state.entry_kit = level_start_kit();
    capture_enemies(registry, state);
    capture_pickups(registry, state);
    capture_doors(registry, state);
    if (world.m_renderer != nullptr) state.fog = SavedFog{world.m_renderer->m_fog_colour, world.m_renderer->m_fog_distance};
    capture_sounds(world, state);
    return state;
}

void restore_level(kel::World& world, const LevelState& state) {
    entt::registry& registry = world.m_registry;
    // Set before anything else. The player and the enemies are restored next, and the fog and
    // sounds last.
    level_start_kit() = state.entry_kit;
    restore_player(world, state.player);
    restore_turrets(registry, state.turrets);
    restore_chasers(world, state.chasers);
    restore_pickups(world, state);
    restore_doors(registry, state.doors);
    if (world.m_renderer != nullptr && state.fog) world.m_renderer->set_fog(state.fog->colour, state.fog->distance);
    restore_sounds(world, state.sounds);
}

}  // namespace vorn
