#pragma once
// Texture regions shared by the model textures and the meshes that sample them (pixels).
namespace art {

struct Region {
    int x, y, w, h;
};

// Guns: 64 x 64.
constexpr int kGunTexSize = 64;
constexpr Region kGunBarrel{0, 0, 64, 16};
constexpr Region kGunWood{0, 16, 64, 16};
constexpr Region kGunBody{0, 32, 32, 32};
constexpr Region kGunDetail{32, 32, 32, 32};   // grip on the shotgun, scope lens on the sniper

// Turret: 64 x 64.
constexpr int kTurretTexSize = 64;
constexpr Region kTurretArmour{0, 0, 32, 32};
constexpr Region kTurretBarrel{32, 0, 32, 32};
constexpr Region kTurretHazard{0, 32, 32, 32};
constexpr Region kTurretEye{32, 32, 32, 32};

// Doors: 128 x 128. The front region has the face's size in map units (one texel per unit).
constexpr int kDoorTexSize = 128;
constexpr Region kDoorFront{0, 0, 96, 80};
constexpr Region kDoorEdge{96, 0, 16, 80};
constexpr Region kDoorTop{0, 80, 96, 16};
constexpr Region kBossFront{0, 0, 112, 80};
constexpr Region kBossEdge{112, 0, 16, 80};
constexpr Region kBossTop{0, 80, 112, 16};

}  // namespace art
