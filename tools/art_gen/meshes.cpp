// Models. Orientation as the game places them: the turret head fires along its +X axis (the
// turret turns that axis towards the player); the guns in hand are turned by -90 degrees about Z,
// so their muzzle points along -X; doors are centred on their collision boxes.
#include "atlas.h"
#include "generators.h"
#include "mesh_builder.h"

namespace art {

namespace {

// The same region read right to left.
constexpr Region mirrored(const Region& r) { return Region{r.x + r.w, r.y, -r.w, r.h}; }

// Turret head, drawn at scale 4: the armoured box spans about +-3.75 (its 15-unit collision box).
std::string turret_head() {
    MeshBuilder m(kTurretTexSize, kTurretTexSize);
    m.box({-3.0f, -3.0f, -2.5f}, {3.0f, 3.0f, 2.5f}, kTurretArmour);
    m.box({-3.5f, -3.6f, -1.5f}, {2.0f, -3.0f, 1.5f}, kTurretHazard);   // side plates
    m.box({-3.5f, 3.0f, -1.5f}, {2.0f, 3.6f, 1.5f}, kTurretHazard);
    m.box({3.0f, -1.6f, 0.6f}, {3.3f, 1.6f, 2.1f}, kTurretEye);         // sensor above the gun
    m.prism_x(3.0f, 7.5f, 0.0f, -0.8f, 0.7f, 8, kTurretBarrel, kTurretEye);
    m.box({-3.5f, -1.0f, 2.5f}, {0.5f, 1.0f, 3.0f}, kTurretBarrel);     // top ridge
    return m.obj("turret_head");
}

// Turret body, drawn at scale 4, 46 units below the head: a column from the floor (48 below the
// entity origin) up to just under the head.
std::string turret_body() {
    MeshBuilder m(kTurretTexSize, kTurretTexSize);
    m.box({-4.0f, -4.0f, -6.0f}, {4.0f, 4.0f, -5.0f}, kTurretHazard);
    m.box({-1.5f, -1.5f, -5.0f}, {1.5f, 1.5f, 7.5f}, kTurretArmour);
    m.box({-2.5f, -2.5f, 7.5f}, {2.5f, 2.5f, 8.5f}, kTurretBarrel);
    m.box({-2.5f, -2.0f, -5.0f}, {2.5f, 2.0f, -3.5f}, kTurretBarrel);   // foot plate
    return m.obj("turret_body");
}

std::string shotgun() {
    MeshBuilder m(kGunTexSize, kGunTexSize);
    m.prism_x(-9.0f, 2.0f, -0.45f, 0.6f, 0.45f, 8, kGunBarrel, kGunDetail);
    m.prism_x(-9.0f, 2.0f, 0.45f, 0.6f, 0.45f, 8, kGunBarrel, kGunDetail);
    m.box({-6.0f, -0.7f, -0.4f}, {-2.0f, 0.7f, 0.3f}, kGunWood);        // pump
    m.box({1.0f, -0.7f, -0.4f}, {4.0f, 0.7f, 1.1f}, kGunBody);          // receiver
    m.box({4.0f, -0.6f, -0.9f}, {9.0f, 0.6f, 0.9f}, kGunWood);          // stock
    m.box({7.0f, -0.6f, -1.8f}, {9.0f, 0.6f, -0.9f}, kGunWood);
    m.box({2.0f, -0.3f, -1.4f}, {3.2f, 0.3f, -0.4f}, kGunDetail);       // grip and trigger guard
    return m.obj("shotgun");
}

std::string sniper() {
    MeshBuilder m(kGunTexSize, kGunTexSize);
    m.prism_x(-16.0f, 0.0f, 0.0f, 0.4f, 0.3f, 6, kGunBarrel, kGunBarrel);
    m.prism_x(-17.0f, -16.0f, 0.0f, 0.4f, 0.45f, 6, kGunBody, kGunBody);   // muzzle brake
    m.box({-4.0f, -0.6f, -0.5f}, {4.0f, 0.6f, 1.0f}, kGunBody);             // receiver
    m.prism_x(-3.0f, 3.0f, 0.0f, 1.8f, 0.6f, 8, kGunBarrel, kGunDetail);    // scope
    m.box({-1.0f, -0.2f, 1.0f}, {1.0f, 0.2f, 1.3f}, kGunBarrel);             // scope mount
    m.box({-1.0f, -0.4f, -2.2f}, {0.5f, 0.4f, -0.5f}, kGunBarrel);           // magazine
    m.box({4.0f, -0.5f, -1.0f}, {10.0f, 0.5f, 0.8f}, kGunWood);             // stock
    m.box({8.0f, -0.5f, -2.0f}, {10.0f, 0.5f, -1.0f}, kGunWood);
    m.box({2.5f, -0.3f, -1.8f}, {3.5f, 0.3f, -0.5f}, kGunDetail);           // grip
    return m.obj("sniper");
}

// Default door: the panel of its collision box, 96 wide (x), 16 thick (y), 80 high.
std::string default_door() {
    MeshBuilder m(kDoorTexSize, kDoorTexSize);
    m.box({-48.0f, -8.0f, -40.0f}, {48.0f, 8.0f, 40.0f},
          {kDoorEdge, kDoorEdge, kDoorFront, kDoorFront, kDoorTop, kDoorTop});
    return m.obj("door");
}

// One boss door leaf: 16 thick (x), 112 wide (y), 80 high. The game mirrors the second
// leaf; the back face is mirrored too, so both faces read the same way round.
std::string boss_door() {
    MeshBuilder m(kDoorTexSize, kDoorTexSize);
    m.box({-8.0f, -56.0f, -40.0f}, {8.0f, 56.0f, 40.0f},
          {kBossFront, mirrored(kBossFront), kBossEdge, kBossEdge, kBossTop, kBossTop});
    return m.obj("door_boss");
}

}  // namespace

void generate_meshes(Output& out) {
    out.text("meshes/mesh_turret_head.obj", turret_head());
    out.text("meshes/mesh_turret_body.obj", turret_body());
    out.text("meshes/mesh_shotgun.obj", shotgun());
    out.text("meshes/mesh_sniper.obj", sniper());
    out.text("meshes/mesh_door.obj", default_door());
    out.text("meshes/mesh_door_boss.obj", boss_door());
}

}  // namespace art
