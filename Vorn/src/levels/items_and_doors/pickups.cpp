// Item and gun pickups: spawning, the touch that hands the item to the player,
// and the per-tick system that removes what was taken.
#include <algorithm>
#include <array>
#include <string>

#include "kel/collision/collision_shapes.h"
#include "kel/collision/collision_world.h"
#include "kel/ecs/components.h"
#include "kel/world/world.h"
#include "levels/levels.h"
#include "levels/items_and_doors/timed_sound.h"

namespace vorn {
namespace {

// The size of kItems and of the texture cache; item_type must lie in 0 to 8.
constexpr std::int32_t kItemTypeCount = 9;
// A sentinel in kItems meaning the spawn call's own amount is stored.
constexpr std::int32_t kAmountAsPassed = -1;

struct ItemInfo {
    const char* entity_name;
    const char* texture_path;
    std::int32_t amount;  // kAmountAsPassed: keep the caller's amount
};

// Indexed by item_type, in the order apply_item's cases expect: 0-1 health, 2-3 armour, 4 default
// key, 5 boss key, 6 shotgun ammo, 7 sniper ammo, 8 ammo for the gun in hand.
constexpr std::array<ItemInfo, kItemTypeCount> kItems{{
    {"pickup_health_small", "assets/textures/items/item_health_small.png", 15},
    {"pickup_health_big", "assets/textures/items/item_health_big.png", 25},
    {"pickup_armor_small", "assets/textures/items/item_armor_small.png", 5},
    {"pickup_armor_big", "assets/textures/items/item_armor_big.png", 15},
    {"pickup_key_default", "assets/textures/items/item_key_default.png", kAmountAsPassed},
    {"pickup_key_boss", "assets/textures/items/item_key_boss.png", kAmountAsPassed},
    {"pickup_ammo_shotgun", "assets/textures/items/item_ammo_shotgun.png", 10},
    {"pickup_ammo_sniper", "assets/textures/items/item_ammo_sniper.png", 5},
    {"pickup_ammo_all", "assets/textures/items/item_ammo_all.png", 5},
}};

// Requested by the first spawn of the process; later levels reuse the handles.
std::array<kel::ResourceHandle, kItemTypeCount> g_item_textures{};
// Set once every handle has been requested. Nothing here clears it, so the handles from the first
// world serve all later spawns.
bool g_item_textures_loaded = false;

void load_item_textures(kel::World& world) {
    if (g_item_textures_loaded) return;
    for (std::int32_t i = 0; i < kItemTypeCount; ++i) {
        g_item_textures[i] = world.load_asset(kItems[i].texture_path, kel::ResourceType::Texture, false);
    }
    g_item_textures_loaded = true;
}

// Adds to a stat with an optional cap (0: none). False when the stat is already full.
bool add_capped(std::int32_t& value, std::int32_t cap, std::int32_t amount) {
    // For example, health 90 with cap 100 and amount 15 gives 105, clamped to 100, and returns
    // true. At health 100 it returns false and the pickup stays.
    if (cap != 0 && value >= cap) return false;
    value += amount;
    if (cap != 0) value = std::min(value, cap);
    return true;
}

// Refills the first carried gun of the type; false when there is none or it is full.
bool add_typed_ammo(Player& player, std::int32_t gun_type, std::int32_t amount) {
    // gun_count is clamped so that a bad count cannot index past guns.
    const std::int32_t carried = std::clamp(player.gun_count, 0, kMaxGuns);
    for (std::int32_t i = 0; i < carried; ++i) {
        GunData& gun = player.guns[i];
        if (gun.gun_type != gun_type) continue;
        // Only the first gun of the type is tried. If it is full, the pickup is refused even when
        // a later gun of that type has room.
        if (gun.ammo >= gun.max_ammo) return false;
        gun.ammo = std::min(gun.ammo + amount, gun.max_ammo);
        return true;
    }
    return false;
}

bool add_ammo_to_gun_in_hand(Player& player, std::int32_t amount) {
    // The index must name a carried gun. This path adds the full amount with no max_ammo clamp.
    if (player.current_gun < 0 || player.current_gun >= std::min(player.gun_count, kMaxGuns)) return false;
    player.guns[player.current_gun].ammo += amount;
    return true;
}

// The result decides whether the pickup is used up: key types always return true, unknown types
// always return false.
bool apply_item(Player& player, const PickUp& item) {
    switch (item.item_type) {
        case 0:
        case 1: return add_capped(player.health, player.max_health, item.amount);
        case 2:
        case 3: return add_capped(player.armor, player.max_armor, item.amount);
        case 4: ++player.default_keys; return true;
        case 5: ++player.boss_keys; return true;
        case 6: return add_typed_ammo(player, 0, item.amount);
        case 7: return add_typed_ammo(player, 1, item.amount);
        case 8: return add_ammo_to_gun_in_hand(player, item.amount);
        default: return false;
    }
}

void pickup_contact(entt::registry& registry, entt::entity pickup, const kel::CollisionData& data) {
    PickUp* item = registry.try_get<PickUp>(pickup);
    Player* player = registry.valid(data.other) ? registry.try_get<Player>(data.other) : nullptr;
    // A touch reports several contact points in one step: the item is given once.
    if (item == nullptr || player == nullptr || item->picked_up) return;
    // A refused item keeps picked_up false, so a health pickup walked over at full health stays
    // for a later touch.
    item->picked_up = apply_item(*player, *item);
}

void gun_pickup_contact(entt::registry& registry, entt::entity pickup, const kel::CollisionData& data) {
    GunPickUp* gun_pickup = registry.try_get<GunPickUp>(pickup);
    const GunData* gun = registry.try_get<GunData>(pickup);
    Player* player = registry.valid(data.other) ? registry.try_get<Player>(data.other) : nullptr;
    if (gun_pickup == nullptr || gun == nullptr || player == nullptr || gun_pickup->picked_up) return;
    // A full arsenal leaves the gun lying.
    if (player->gun_count < 0 || player->gun_count >= kMaxGuns) return;
    // Appends a copy after the carried guns and puts it in hand, leaving gun_changed for other
    // systems. A second gun of the same type becomes its own entry.
    player->guns[player->gun_count] = *gun;
    player->current_gun = player->gun_count;
    ++player->gun_count;
    player->gun_changed = true;
    gun_pickup->picked_up = true;
}

}  // namespace

// Out-of-range types spawn nothing. The caller's amount is kept only for key types, and apply_item
// adds one key regardless of it.
void spawn_item_pickup(kel::World& world, std::int32_t item_type, std::int32_t amount, const glm::vec3& position) {
    if (item_type < 0 || item_type >= kItemTypeCount) return;
    load_item_textures(world);
    const ItemInfo& info = kItems[item_type];

    kel::Entity entity = world.create_entity(info.entity_name);
    entity.set_position(position).set_scale(glm::vec3(10.0f));
    entity.add_component<kel::CollisionComponent>(kel::make_collision_shape<btBoxShape>(btVector3(3.2f, 3.2f, 3.2f)),
                                                  kel::CollisionCallback{}, kel::CollisionMotion::Movable, false);
    entity.add_component<kel::BillboardRenderComponent>(
        kel::BillboardRenderComponent{g_item_textures[item_type], true, true});
    entity.add_component<Hover>();
    entity.add_component<PickUp>(
        PickUp{item_type, info.amount == kAmountAsPassed ? amount : info.amount, false});
}

// Only gun types 0 and 1 have a pickup name, so any other gun spawns nothing. Both types share one
// pickup sound.
void spawn_gun_pickup(kel::World& world, const GunData& gun, const glm::vec3& position) {
    const char* name = nullptr;
    if (gun.gun_type == 0) name = "pickup_gun_shotgun";
    if (gun.gun_type == 1) name = "pickup_gun_sniper";
    if (name == nullptr) return;
    const kel::ResourceHandle sound =
        world.load_asset("assets/sounds/sfx/shotgun_pickup.mp3", kel::ResourceType::Audio, false);

    kel::Entity entity = world.create_entity(name);
    entity.set_position(position).set_scale(glm::vec3(1.0f));
    entity.add_component<kel::CollisionComponent>(kel::make_collision_shape<btBoxShape>(btVector3(1.0f, 1.0f, 1.0f)),
                                                  kel::CollisionCallback{}, kel::CollisionMotion::Movable, false);
    entity.add_component<kel::MeshRenderComponent>(kel::MeshRenderComponent{gun.mesh, gun.texture, true, false});
    entity.add_component<Hover>();
    entity.add_component<Rotate>(Rotate{glm::vec3(0.0f, 0.0f, 1.0f), 2.0f});
    entity.add_component<GunData>(gun);
    entity.add_component<GunPickUp>(GunPickUp{sound, false});
}

void pickup_system(entt::registry& registry, kel::World& world) {
    // The view walks backwards, so destroying the current pickup is safe.
    for (const entt::entity entity : registry.view<kel::CollisionComponent, PickUp>()) {
        // The callback is rebound every tick, holding the registry by reference and this entity's
        // id. A pickup spawned after this system has run in a tick has an empty callback until the
        // next tick.
        registry.get<kel::CollisionComponent>(entity).callback = [&registry, entity](kel::CollisionData data) {
            pickup_contact(registry, entity, data);
        };
        if (!registry.get<PickUp>(entity).picked_up) continue;
        // The sound plays from its own short-lived entity, because the pickup entity is destroyed
        // right after.
        spawn_timed_sound(world, "Pickup_audio_player",
                          world.load_asset("assets/sounds/pickup.mp3", kel::ResourceType::Audio, false));
        // At once, not through death_system: this frame's collision step must not
        // hand the same item over again.
        registry.destroy(entity);
    }
}

void gun_pickup_system(entt::registry& registry, kel::World& world) {
    for (const entt::entity entity : registry.view<kel::CollisionComponent, GunData, GunPickUp>()) {
        // Gun pickups get the same per-tick rebinding as item pickups, and the same immediate
        // destroy once taken.
        registry.get<kel::CollisionComponent>(entity).callback = [&registry, entity](kel::CollisionData data) {
            gun_pickup_contact(registry, entity, data);
        };
        const GunPickUp& gun_pickup = registry.get<GunPickUp>(entity);
        if (!gun_pickup.picked_up) continue;
        // The pickup's own sound handle, loaded in spawn_gun_pickup, is handed on before the
        // entity goes.
        spawn_timed_sound(world, "Gun_Pickup_audio_player", gun_pickup.pickup_sound);
        registry.destroy(entity);
    }
}

}  // namespace vorn
