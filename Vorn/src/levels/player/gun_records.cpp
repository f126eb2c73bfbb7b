/*
 * Builds the two GunData records from constant tables. make_shotgun and make_sniper each pass
 * their table to make_gun, which copies the per-gun numbers, sets the shared ones and loads the
 * gun's sound, texture and mesh through the world on every call.
 */
#include "kel/world/world.h"
#include "levels/levels.h"

namespace vorn {
namespace {

// What differs between the two guns; the rest of GunData is the same for both.
struct GunTable {
    std::int32_t gun_type, ammo, max_ammo, damage;
    float range, cooldown, flash_distance;
    glm::vec3 view_offset;
    const char* fire_sound;
    const char* texture;
    const char* mesh;
};

// Fields follow GunTable's order: type, ammo, max ammo, damage, range, cooldown, flash distance,
// view offset, then the three asset paths. So the shotgun starts with 10 of 64 rounds.
constexpr GunTable kShotgun{0, 10, 64, 20, 256.0f, 0.6f, 15.0f, {0.0f, 10.0f, -6.0f},
                            "assets/sounds/sfx/shotgun_firing.mp3", "assets/textures/texture_shotgun.png",
                            "assets/meshes/mesh_shotgun.obj"};
constexpr GunTable kSniper{1, 5, 20, 40, 1024.0f, 1.0f, 25.0f, {12.0f, 18.0f, -8.0f},
                           "assets/sounds/audio_sniper.mp3", "assets/textures/texture_sniper.png",
                           "assets/meshes/mesh_sniper.obj"};

GunData make_gun(kel::World& world, const GunTable& table) {
    GunData gun;
    gun.gun_type = table.gun_type;
    gun.ammo = table.ammo;
    // Zero differs from both tables' starting ammo, so update_hud's comparison of displayed_ammo
    // with ammo reports a change.
    gun.displayed_ammo = 0;
    gun.max_ammo = table.max_ammo;
    gun.damage = table.damage;
    // Both guns fire one straight ray; only the table fields vary.
    gun.rays_per_shot = 1;
    gun.spread = 0.0f;
    gun.range = table.range;
    gun.cooldown = table.cooldown;
    gun.flash_distance = table.flash_distance;
    gun.view_offset = table.view_offset;
    gun.fire_sound = world.load_asset(table.fire_sound, kel::ResourceType::Audio, false);
    gun.texture = world.load_asset(table.texture, kel::ResourceType::Texture, false);
    gun.mesh = world.load_asset(table.mesh, kel::ResourceType::Mesh, false);
    return gun;
}

}  // namespace

GunData make_shotgun(kel::World& world) { return make_gun(world, kShotgun); }
GunData make_sniper(kel::World& world) { return make_gun(world, kSniper); }

}  // namespace vorn
