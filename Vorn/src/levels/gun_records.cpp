// The two guns a level can hand out, with their sound, texture and model.
#include <glm/vec3.hpp>

#include "kel/world/world.h"
#include "levels/levels.h"

namespace vorn {

// Builds a new shotgun record on each call and requests its three asset handles through
// world.load_asset every time. It starts with 10 of 64 rounds, deals 20 per ray and fires at most
// once per 0.6 cooldown.
GunData make_shotgun(kel::World& world) {
    GunData gun;
    gun.gun_type = 0;
    gun.ammo = 10;
    gun.displayed_ammo = 0;
    gun.max_ammo = 64;
    gun.damage = 20;
    gun.rays_per_shot = 1;
    gun.spread = 0.0f;
    // A positive range, where 0 or less would mean unlimited, so the shotgun's single ray stops at
    // 256 units.
    gun.range = 256.0f;
    gun.cooldown = 0.6f;
    gun.flash_distance = 15.0f;
    gun.view_offset = glm::vec3(0.0f, 10.0f, -6.0f);
    gun.fire_sound = world.load_asset("assets/sounds/sfx/shotgun_firing.mp3", kel::ResourceType::Audio, false);
    gun.texture = world.load_asset("assets/textures/texture_shotgun.png", kel::ResourceType::Texture, false);
    gun.mesh = world.load_asset("assets/meshes/mesh_shotgun.obj", kel::ResourceType::Mesh, false);
    return gun;
}

// The sniper has fewer rounds (5 of 20) but twice the shotgun's damage, four times its range and a
// longer flash distance. gun_type 1 is what the sniper pickup name and the sniper ammo item look
// for.
GunData make_sniper(kel::World& world) {
    GunData gun;
    gun.gun_type = 1;
    gun.ammo = 5;
    gun.displayed_ammo = 0;
    gun.max_ammo = 20;
    gun.damage = 40;
    gun.rays_per_shot = 1;
    gun.spread = 0.0f;
    gun.range = 1024.0f;
    gun.cooldown = 1.0f;
    gun.flash_distance = 25.0f;
    gun.view_offset = glm::vec3(12.0f, 18.0f, -8.0f);
    gun.fire_sound = world.load_asset("assets/sounds/audio_sniper.mp3", kel::ResourceType::Audio, false);
    gun.texture = world.load_asset("assets/textures/texture_sniper.png", kel::ResourceType::Texture, false);
    gun.mesh = world.load_asset("assets/meshes/mesh_sniper.obj", kel::ResourceType::Mesh, false);
    return gun;
}

}  // namespace vorn
