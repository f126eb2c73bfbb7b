// Turrets and chasers as a level places them. Their textures and meshes are
// requested once per process and the handles reused by every later level.
#include <cstdlib>

#include <glm/vec3.hpp>

#include "kel/collision/collision_shapes.h"
#include "kel/collision/collision_world.h"
#include "kel/ecs/components.h"
#include "kel/world/world.h"
#include "levels/levels.h"

namespace vorn {
namespace {

// These are the turret handles, requested on the first turret spawn. The loaded flag stops every
// later spawn from asking again.
struct TurretAssets {
    bool loaded = false;
    kel::ResourceHandle head_mesh;
    kel::ResourceHandle body_mesh;
    kel::ResourceHandle texture;
    kel::ResourceHandle bullet_texture;
};

// The chaser's projectile texture is the same file as the turret bullet's, but it is requested and
// cached on its own.
struct ChaserAssets {
    bool loaded = false;
    kel::ResourceHandle projectile_texture;
};

// These are file-level globals and not part of any world. Handles from the world that first
// spawned an enemy are therefore used by every later world.
TurretAssets g_turret_assets;
ChaserAssets g_chaser_assets;

// All four assets are requested from the world passed on the first call. Later calls ignore their
// world argument.
const TurretAssets& turret_assets(kel::World& world) {
    if (!g_turret_assets.loaded) {
        g_turret_assets.head_mesh =
            world.load_asset("assets/meshes/mesh_turret_head.obj", kel::ResourceType::Mesh, false);
        g_turret_assets.body_mesh =
            world.load_asset("assets/meshes/mesh_turret_body.obj", kel::ResourceType::Mesh, false);
        g_turret_assets.texture =
            world.load_asset("assets/textures/texture_turret.png", kel::ResourceType::Texture, false);
        g_turret_assets.bullet_texture =
            world.load_asset("assets/textures/texture_turret_bullet.png", kel::ResourceType::Texture, false);
        g_turret_assets.loaded = true;
    }
    return g_turret_assets;
}

const ChaserAssets& chaser_assets(kel::World& world) {
    if (!g_chaser_assets.loaded) {
        g_chaser_assets.projectile_texture =
            world.load_asset("assets/textures/texture_turret_bullet.png", kel::ResourceType::Texture, false);
        g_chaser_assets.loaded = true;
    }
    return g_chaser_assets;
}

// A start value in [0, 0.3) for the attack timer, so chasers that see the player
// together do not attack in step. Taken from the low 15 bits, the range the
// constant was chosen for.
float random_attack_start() { return float(std::rand() % 32768) / 109223.336f; }

}  // namespace

// A turret is two entities. The head has 40 health, a fixed box collider, the TurretComponent and
// an audio player. The body is a bare mesh 46 units lower (z offsets 22 and -24), so only the head
// can be hit, aims and dies.
void spawn_turret(kel::World& world, const glm::vec3& origin) {
    const TurretAssets& assets = turret_assets(world);

    // Apart from the cached bullet texture, the turret's settings keep the TurretComponent
    // defaults.
    TurretComponent turret;
    turret.bullet_texture = assets.bullet_texture;
    kel::AudioPlayerComponent audio;
    // This is the head's resting volume; play_shot raises it to 0.5 when the turret fires.
    audio.volume = 0.2f;
    world.create_entity("turret_head")
        .set_position(origin + glm::vec3(8.0f, 8.0f, 22.0f))
        .set_scale(glm::vec3(4.0f))
        .add_component<enemyHealth>(enemyHealth{40})
        .add_component<kel::MeshRenderComponent>(kel::MeshRenderComponent{assets.head_mesh, assets.texture, true, false})
        .add_component<kel::CollisionComponent>(
            kel::make_collision_shape<btBoxShape>(btVector3(15.0f, 15.0f, 15.0f)), kel::CollisionCallback{}, kel::CollisionMotion::Fixed, false)
        .add_component<TurretComponent>(turret)
        .add_component<kel::AudioPlayerComponent>(audio);

    world.create_entity("turret_body")
        .set_position(origin + glm::vec3(8.0f, 8.0f, -24.0f))
        .set_scale(glm::vec3(4.0f))
        .add_component<kel::MeshRenderComponent>(kel::MeshRenderComponent{assets.body_mesh, assets.texture, true, false});
}

void spawn_chaser(kel::World& world, const glm::vec3& origin, bool has_drop, bool random_drop,
                  std::int32_t drop_type) {
    // Unlike the projectile texture, the quad mesh and the sprite texture are requested from the
    // world on every chaser spawn.
    const kel::ResourceHandle quad = world.load_asset("assets/meshes/quad.obj", kel::ResourceType::Mesh, false);
    const kel::ResourceHandle sprite =
        world.load_asset("assets/textures/doom_imp.png", kel::ResourceType::Texture, false);
    // The attack timer starts at a random value in [0, 0.3), so chasers made together do not throw
    // in step.
    const float attack_start = random_attack_start();

    ChaseEnemyComponent chaser;
    chaser.projectile_texture = chaser_assets(world).projectile_texture;
    chaser.attack_timer = attack_start;
    chaser.random_drop = random_drop;
    chaser.has_drop = has_drop;
    chaser.drop_type = drop_type;
    // Every chaser spawned here gets its own radius-1 sphere, which all of its projectiles share.
    // The chaser system then never has to make one.
    chaser.projectile_shape = kel::make_collision_shape<btSphereShape>(btScalar(1.0f));

    // The chaser system reads scale.y, here 30, as the half-height for its floor and step rays.
    // The box collider's half extents, (12, 15, 30), are separate. The chaser is movable and
    // starts with zero velocity.
    world.create_entity("chaser")
        .set_position(origin)
        .set_scale(glm::vec3(25.0f, 30.0f, 21.0f))
        .add_component<enemyHealth>(enemyHealth{20})
        .add_component<kel::WorldSpriteRenderComponent>(kel::WorldSpriteRenderComponent{sprite, quad, 7, 0, true})
        .add_component<ChaseEnemyComponent>(chaser)
        .add_component<kel::VelocityComponent>(kel::VelocityComponent{glm::vec3(0.0f)})
        .add_component<kel::CollisionComponent>(
            kel::make_collision_shape<btBoxShape>(btVector3(12.0f, 15.0f, 30.0f)), kel::CollisionCallback{}, kel::CollisionMotion::Movable, false);
}

}  // namespace vorn
