// Doors: sliding leaves opened by the player or a chaser standing in their trigger
// volume, some locked until the player spends a key. An unlocked leaf never blocks
// movement, but sight lines, shots and projectiles stop at it (levels/pass_through.h). Boss doors are two leaves; the second copies the
// first leaf's state.
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "kel/collision/collision_shapes.h"
#include "kel/collision/collision_world.h"
#include "kel/ecs/components.h"
#include "kel/world/world.h"
#include "levels/levels.h"
#include "levels/items_and_doors/timed_sound.h"

namespace vorn {
namespace {

// A quarter turn in radians, used as the yaw about z of a turned door.
constexpr float kQuarterTurn = 1.57079632679f;
// The per-axis gap under which a leaf counts as at its target, so it stops sliding.
constexpr float kSettledDistance = 1e-5f;

// Built from the Euler angles (0, 0, pi/2). A turned door and its trigger face a quarter turn
// about the vertical z axis; other doors keep the identity.
glm::quat door_rotation(bool turned) {
    return turned ? glm::quat(glm::vec3(0.0f, 0.0f, kQuarterTurn)) : glm::identity<glm::quat>();
}

// The trigger box starts with an empty callback. update_door installs door_trigger_contact on it
// every tick, for the leaf that names it and has no valid leader. Its last flag is false, where a
// leaf's is true.
kel::Entity create_trigger(kel::World& world, const char* name, const glm::vec3& position,
                           const glm::quat& rotation, const glm::vec3& half_extents) {
    kel::Entity trigger = world.create_entity(name);
    trigger.set_position(position).set_rotation(rotation);
    trigger.add_component<kel::CollisionComponent>(
        kel::make_collision_shape<btBoxShape>(btVector3(half_extents.x, half_extents.y, half_extents.z)),
        kel::CollisionCallback{}, kel::CollisionMotion::Fixed, false);
    return trigger;
}

// Holds everything that differs between a default leaf and the two boss leaves. shown_texture is
// the texture visible at spawn, locked or unlocked.
struct LeafSetup {
    const char* name;
    glm::vec3 position;
    glm::quat rotation;
    glm::vec3 scale;
    glm::vec3 half_extents;
    kel::ResourceHandle mesh;
    kel::ResourceHandle shown_texture;
};

// Each leaf carries its own box collider, its mesh, a full-volume audio player for its open and
// close sounds, and a copy of the Door record. The returned entity lets a second boss leaf name
// this one as its leader.
kel::Entity create_leaf(kel::World& world, const LeafSetup& setup, const Door& door) {
    kel::Entity leaf = world.create_entity(setup.name);
    leaf.set_position(setup.position).set_rotation(setup.rotation).set_scale(setup.scale);
    leaf.add_component<kel::CollisionComponent>(
        kel::make_collision_shape<btBoxShape>(
            btVector3(setup.half_extents.x, setup.half_extents.y, setup.half_extents.z)),
        kel::CollisionCallback{}, kel::CollisionMotion::Fixed, true);
    leaf.add_component<kel::MeshRenderComponent>(
        kel::MeshRenderComponent{setup.mesh, setup.shown_texture, true, false});
    kel::AudioPlayerComponent audio;
    audio.volume = 1.0f;
    leaf.add_component<kel::AudioPlayerComponent>(audio);
    leaf.add_component<Door>(door);
    return leaf;
}

Door make_door(kel::ResourceHandle unlocked_texture, bool locked, entt::entity trigger, bool boss,
               const glm::vec3& open_offset, entt::entity linked_door) {
    Door door;
    door.unlocked_texture = unlocked_texture;
    door.locked = locked;
    door.trigger = trigger;
    door.boss = boss;
    door.open_offset = open_offset;
    door.linked_door = linked_door;
    return door;
}

// Called for every contact the trigger reports in a collision step. door_entity is the leaf whose
// update_door bound the callback.
void door_trigger_contact(kel::World& world, entt::entity door_entity, const kel::CollisionData& data) {
    entt::registry& registry = world.m_registry;
    Door* door = registry.valid(door_entity) ? registry.try_get<Door>(door_entity) : nullptr;
    if (door == nullptr || !registry.valid(data.other)) return;
    // A chaser opens an unlocked door as the player does, rather than walking
    // through a closed leaf; it carries no keys.
    if (registry.all_of<ChaseEnemyComponent>(data.other)) {
        // A locked door ignores chasers entirely, and the return keeps chasers away from the key
        // logic.
        if (!door->locked) door->player_in_trigger = true;
        return;
    }
    Player* player = registry.try_get<Player>(data.other);
    if (player == nullptr) return;
    // This is set even while the door is locked. A locked leaf still does not move, but once a key
    // is spent below, the leaf opens on its very next update.
    door->player_in_trigger = true;
    if (!door->locked) return;
    // Boss doors spend boss keys and other doors spend default keys. Once the door is unlocked,
    // later contacts return at the locked check above, so each door costs one key however many
    // contact points a touch reports.
    std::int32_t& keys = door->boss ? player->boss_keys : player->default_keys;
    if (keys <= 0) return;
    --keys;
    door->locked = false;
    // update_door swaps the mesh texture on its next run and then clears this flag.
    door->texture_changed = true;
    spawn_timed_sound(world, "door_unlock_audio_player",
                      world.load_asset("assets/sounds/door_unlock.mp3", kel::ResourceType::Audio, false));
}

// Queues a one-shot sound on the leaf's own audio player, replacing whatever sound that player
// held.
void play_door_sound(kel::World& world, kel::AudioPlayerComponent& audio, const char* path) {
    audio.sound = world.load_asset(path, kel::ResourceType::Audio, false);
    audio.play = true;
    audio.mode = kel::AudioMode::FlatOnce;
    audio.position = glm::vec3(0.0f);
}

// True when the two points are at least kSettledDistance apart on any axis.
bool differs(const glm::vec3& a, const glm::vec3& b) {
    return std::abs(a.x - b.x) >= kSettledDistance || std::abs(a.y - b.y) >= kSettledDistance ||
           std::abs(a.z - b.z) >= kSettledDistance;
}

// Reads player_in_trigger and clears it at the end, so the flag means a contact arrived since this
// leaf's previous update.
void update_door(entt::registry& registry, kel::World& world, entt::entity entity, float dt) {
    auto [transform, collision, audio, door] =
        registry.get<kel::TransformComponent, kel::CollisionComponent, kel::AudioPlayerComponent, Door>(entity);
    // Only a locked leaf is solid; an unlocked leaf stays non-solid whether it is open or closed.
    collision.solid = door.locked;
    if (door.needs_init) {
        // On the first update the spawn position becomes the closed position, and every open
        // target is measured from it.
        door.closed_position = transform.position;
        door.needs_init = false;
    }
    if (door.texture_changed) {
        if (auto* mesh = registry.try_get<kel::MeshRenderComponent>(entity)) mesh->texture = door.unlocked_texture;
        door.texture_changed = false;
    }

    // A leaf whose linked_door is a live Door (the second boss leaf) copies its leader's lock and
    // trigger state and never binds the trigger. Any other leaf with a valid trigger rebinds the
    // callback to itself every tick; the lambda holds world by reference along with this entity's
    // id.
    const Door* leader = registry.valid(door.linked_door) ? registry.try_get<Door>(door.linked_door) : nullptr;
    if (leader != nullptr) {
        door.locked = leader->locked;
        door.player_in_trigger = leader->player_in_trigger;
    } else if (registry.valid(door.trigger)) {
        if (auto* trigger = registry.try_get<kel::CollisionComponent>(door.trigger)) {
            trigger->callback = [&world, entity](kel::CollisionData data) { door_trigger_contact(world, entity, data); };
        }
    }

    if (!door.locked) {
        // The open sound plays once per entry. It is disarmed when it plays and rearmed only on an
        // update with nobody in the trigger.
        if (door.can_play_open_sound && door.player_in_trigger) {
            door.can_play_open_sound = false;
            play_door_sound(world, audio, "assets/sounds/door_open.mp3");
        }
        if (!door.player_in_trigger) door.can_play_open_sound = true;

        if (door.player_in_trigger) {
            door.is_open = true;
        } else if (door.is_open) {
            door.is_open = false;
            play_door_sound(world, audio, "assets/sounds/door_close.mp3");
        }
    }

    glm::vec3 target = door.closed_position;
    if (door.player_in_trigger && !door.locked) {
        // The open target is the offset with z lowered by one more unit. A default door's (0, 0,
        // 80) lifts it 79; a left boss leaf's (-111, 0, 0) moves it 111 along x and 1 down.
        target += glm::vec3(door.open_offset.x, door.open_offset.y, door.open_offset.z - 1.0f);
    }
    if (differs(transform.position, target)) {
        // Each update covers dt*open_speed of the remaining gap. At speed 8 and dt 0.016 that is
        // 12.8%, so a 79-unit lift first moves about 10.1 units, then less each tick.
        transform.position += (target - transform.position) * (dt * door.open_speed);
    }
    // Cleared so the leaf heads back closed unless a contact sets the flag again before its next
    // update.
    door.player_in_trigger = false;
}

}  // namespace

// along_x turns the door a quarter turn, so its 16-unit thickness lies along x. The centre moves 8
// (half that thickness) along that same axis, and 40 up (the half-height), so the 80-unit-tall
// door stands on origin.z.
void spawn_default_door(kel::World& world, const glm::vec3& origin, bool along_x, bool locked) {
    const glm::quat rotation = door_rotation(along_x);
    glm::vec3 position = origin;
    if (along_x) {
        position.x += 8.0f;
    } else {
        position.y += 8.0f;
    }
    position.z += 40.0f;

    // The trigger shares the leaf's 96 by 80 face but reaches 64 units either side of the centre
    // instead of 8, so it is touched before the leaf is.
    const kel::Entity trigger =
        create_trigger(world, "door_trigger", position, rotation, glm::vec3(48.0f, 64.0f, 40.0f));

    const kel::ResourceHandle unlocked =
        world.load_asset("assets/textures/texture_door_default_unlocked.png", kel::ResourceType::Texture, false);
    // The locked texture is only requested for a locked door; the unlocked handle is kept in Door
    // for the later swap.
    kel::ResourceHandle locked_texture;
    if (locked) {
        locked_texture =
            world.load_asset("assets/textures/texture_door_default_locked.png", kel::ResourceType::Texture, false);
    }
    const kel::ResourceHandle mesh = world.load_asset("assets/meshes/mesh_door.obj", kel::ResourceType::Mesh, false);

    const LeafSetup setup{"door", position, rotation, glm::vec3(1.0f, 0.99f, 1.0f), glm::vec3(48.0f, 8.0f, 40.0f),
                          mesh, locked ? locked_texture : unlocked};
    // A default door is not a boss door and has no leader, so it binds its own trigger.
    create_leaf(world, setup, make_door(unlocked, locked, trigger, false, glm::vec3(0.0f, 0.0f, 80.0f), entt::null));
}

// Spawns two leaves that always start locked. Each is 112 wide (half extent 56) and centred 56
// either side of the door centre, so together they span 224 and meet in the middle.
void spawn_boss_doors(kel::World& world, const glm::vec3& origin, bool along_y) {
    const glm::quat rotation = door_rotation(along_y);
    glm::vec3 position = origin;
    glm::vec2 leaf_offset;
    glm::vec2 slide;
    if (along_y) {
        position.x -= 8.0f;
        leaf_offset = glm::vec2(56.0f, 0.0f);
        // Each leaf slides 111 outwards, one unit less than its own width, the two in opposite
        // directions.
        slide = glm::vec2(111.0f, 0.0f);
    } else {
        position.x += 8.0f;
        leaf_offset = glm::vec2(0.0f, 56.0f);
        slide = glm::vec2(0.0f, 111.0f);
    }
    position.z += 40.0f;

    // The trigger's half width of 112 covers the full span of both leaves.
    const kel::Entity trigger =
        create_trigger(world, "door_trigger_boss", position, rotation, glm::vec3(64.0f, 112.0f, 40.0f));

    const kel::ResourceHandle unlocked =
        world.load_asset("assets/textures/texture_door_boss_unlocked.png", kel::ResourceType::Texture, false);
    const kel::ResourceHandle locked_texture =
        world.load_asset("assets/textures/texture_door_boss_locked.png", kel::ResourceType::Texture, false);
    const kel::ResourceHandle mesh =
        world.load_asset("assets/meshes/mesh_door_boss.obj", kel::ResourceType::Mesh, false);

    const glm::vec3 half_extents(8.0f, 56.0f, 40.0f);
    const LeafSetup left{"door_boss_left",
                         glm::vec3(position.x - leaf_offset.x, position.y - leaf_offset.y, position.z),
                         rotation, glm::vec3(0.99f, 1.0f, 1.0f), half_extents, mesh, locked_texture};
    const kel::Entity first = create_leaf(
        world, left, make_door(unlocked, true, trigger, true, glm::vec3(-slide.x, -slide.y, 0.0f), entt::null));

    const LeafSetup right{"door_boss_right",
                          glm::vec3(position.x + leaf_offset.x, position.y + leaf_offset.y, position.z),
                          rotation, glm::vec3(0.99f, -1.0f, 1.0f), half_extents, mesh, locked_texture};
    // The right leaf names the left one as its leader. Only the left leaf binds
    // door_trigger_contact, and the right leaf copies its lock and trigger state.
    create_leaf(world, right, make_door(unlocked, true, trigger, true, glm::vec3(slide.x, slide.y, 0.0f), first));
}

void door_system(entt::registry& registry, kel::World& world, float dt) {
    // The door pool in reverse creation order: a second boss leaf reads its first
    // leaf's trigger state before the first leaf clears it.
    for (const entt::entity entity : registry.view<Door>()) {
        // update_door fetches these three components together with Door, so a Door lacking any of
        // them is skipped.
        if (!registry.all_of<kel::TransformComponent, kel::CollisionComponent, kel::AudioPlayerComponent>(entity)) {
            continue;
        }
        update_door(registry, world, entity, dt);
    }
}

}  // namespace vorn
