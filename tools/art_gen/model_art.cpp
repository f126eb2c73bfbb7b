// Textures of the guns, the turret and the doors, laid out as in atlas.h.
#include <cmath>
#include <string>

#include "atlas.h"
#include "generators.h"
#include "palette.h"
#include "pixel_font.h"
#include "rng.h"

namespace art {

namespace {

// Each pixel takes a shade from base - spread to base + spread, chosen by noise measured from the
// region's corner with period 32, so regions wider than 32 repeat seamlessly. Example: spread 1
// and noise 0.8 give 0.3 * 2 * 1 = 0.6, rounded to 1, so shade base + 1; ramp() clamps the result
// to 0..15.
void noisy_fill(Image& im, const Region& r, Ramp colour, int base, int spread, std::uint32_t seed) {
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) {
            const float n = tile_noise(x - r.x, y - r.y, 32, seed);
            im.set(x, y, ramp(colour, base + static_cast<int>(std::lround((n - 0.5f) * 2.0f * spread))));
        }
}

// Low-contrast noise plus two full-width lines: a highlight three shades up at a quarter of the
// height and a shadow two shades down two rows above the bottom; for a 32-high region they land on
// rows r.y + 8 and r.y + 30.
void metal(Image& im, const Region& r, Ramp colour, int base, std::uint32_t seed) {
    noisy_fill(im, r, colour, base, 1, seed);
    for (int x = r.x; x < r.x + r.w; ++x) {
        im.set(x, r.y + r.h / 4, ramp(colour, base + 3));   // highlight streak
        im.set(x, r.y + r.h - 2, ramp(colour, base - 2));
    }
}

// The seeded Rng gives each row a shade of base - 1, base or base + 1; grain pixels, where x
// shifted by a sine wobble of up to two pixels falls on a multiple of 9, are two shades darker,
// giving wavy vertical streaks.
void wood(Image& im, const Region& r, Ramp colour, int base, std::uint32_t seed) {
    Rng rng(seed);
    for (int y = r.y; y < r.y + r.h; ++y) {
        const int row_shade = base + rng.below(3) - 1;
        for (int x = r.x; x < r.x + r.w; ++x) {
            const bool grain = ((x + static_cast<int>(std::sin((y + x * 0.2f) * 0.7f) * 2.0f)) % 9) == 0;
            im.set(x, y, ramp(colour, grain ? row_shade - 2 : row_shade));
        }
    }
}

// Four 2 x 2 rivets, each ending `inset` pixels from the region's edges; shade 13 top-left, 10 on
// two sides and 3 bottom-right make them look lit from the upper left.
void rivets(Image& im, const Region& r, Ramp colour, int inset) {
    for (auto [x, y] : {std::pair{r.x + inset, r.y + inset}, {r.x + r.w - inset - 2, r.y + inset},
                        {r.x + inset, r.y + r.h - inset - 2}, {r.x + r.w - inset - 2, r.y + r.h - inset - 2}}) {
        im.set(x, y, ramp(colour, 13));
        im.set(x + 1, y, ramp(colour, 10));
        im.set(x, y + 1, ramp(colour, 10));
        im.set(x + 1, y + 1, ramp(colour, 3));
    }
}

// Both gun meshes use the same regions, so one layout serves both; the flag swaps the barrel
// metal, the stock (olive synthetic instead of brown wood) and the detail region, which becomes a
// teal scope lens for the sniper and a checkered grip for the shotgun.
Image gun_texture(bool sniper) {
    Image im(kGunTexSize, kGunTexSize);
    metal(im, kGunBarrel, sniper ? kSteel : kGrey, sniper ? 4 : 5, 11);
    if (sniper) {
        noisy_fill(im, kGunWood, kOlive, 6, 2, 12);   // synthetic stock
    } else {
        wood(im, kGunWood, kBrown, 7, 13);
    }
    im.bevel_rect(kGunBody.x, kGunBody.y, kGunBody.w, kGunBody.h, ramp(sniper ? kSteel : kGrey, sniper ? 6 : 7), 2, false);
    rivets(im, kGunBody, kGrey, 4);
    im.fill_rect(kGunBody.x + 6, kGunBody.y + 14, 20, 2, ramp(kGrey, 3));  // ejection port
    if (sniper) {
        im.fill_rect(kGunDetail.x, kGunDetail.y, kGunDetail.w, kGunDetail.h, ramp(kGrey, 2));
        im.fill_circle(kGunDetail.x + 16.0f, kGunDetail.y + 16.0f, 12, ramp(kTeal, 6));
        im.fill_circle(kGunDetail.x + 13.0f, kGunDetail.y + 13.0f, 5, ramp(kTeal, 11));
        im.fill_circle(kGunDetail.x + 11.0f, kGunDetail.y + 11.0f, 2, ramp(kGrey, 15));
    } else {
        noisy_fill(im, kGunDetail, kGrey, 3, 1, 14);
        for (int y = kGunDetail.y + 2; y < kGunDetail.y + kGunDetail.h; y += 4)
            im.fill_rect(kGunDetail.x, y, kGunDetail.w, 1, ramp(kGrey, 1));  // grip checkering
    }
    return im;
}

// Diagonal stripes: the sum of the offsets from the region's corner, divided by `stripe`,
// alternates yellow and dark grey; with stripe 4, sums 0 to 3 are yellow and 4 to 7 grey.
void hazard(Image& im, const Region& r, int stripe) {
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x)
            im.set(x, y, ((x - r.x + y - r.y) / stripe) % 2 == 0 ? ramp(kYellow, 11) : ramp(kGrey, 2));
}

Image turret_texture() {
    Image im(kTurretTexSize, kTurretTexSize);
    noisy_fill(im, kTurretArmour, kOlive, 7, 1, 21);
    im.rect_outline(kTurretArmour.x, kTurretArmour.y, kTurretArmour.w, kTurretArmour.h, ramp(kOlive, 3));
    im.fill_rect(kTurretArmour.x, kTurretArmour.y + 15, kTurretArmour.w, 1, ramp(kOlive, 4));
    rivets(im, kTurretArmour, kOlive, 3);
    metal(im, kTurretBarrel, kGrey, 4, 22);
    hazard(im, kTurretHazard, 4);
    // The eye is three circles on a dark square, the smallest shifted up-left as a highlight.
    im.fill_rect(kTurretEye.x, kTurretEye.y, kTurretEye.w, kTurretEye.h, ramp(kGrey, 1));
    im.fill_circle(kTurretEye.x + 16.0f, kTurretEye.y + 16.0f, 13, ramp(kRed, 6));
    im.fill_circle(kTurretEye.x + 16.0f, kTurretEye.y + 16.0f, 9, ramp(kRed, 10));
    im.fill_circle(kTurretEye.x + 13.0f, kTurretEye.y + 13.0f, 4, ramp(kOrange, 13));
    return im;
}

// A metal door with horizontal ribs and a status light; locked doors get hazard bands and a lock.
Image default_door(bool locked) {
    Image im(kDoorTexSize, kDoorTexSize, ramp(kSteel, 5));
    const Region& f = kDoorFront;
    noisy_fill(im, f, kSteel, 6, 1, 31);
    im.bevel_rect(f.x, f.y, f.w, f.h, ramp(kSteel, 6), 2, false);
    for (int y = 10; y < 72; y += 10) {
        im.fill_rect(f.x + 6, y, f.w - 12, 1, ramp(kSteel, 3));
        im.fill_rect(f.x + 6, y + 1, f.w - 12, 1, ramp(kSteel, 9));
    }
    rivets(im, f, kSteel, 3);
    // The status light is red on locked doors and green otherwise; locked doors also get a hazard
    // band across the middle with a brass padlock drawn over it.
    const Ramp light = locked ? kRed : kGreen;
    im.fill_rect(f.x + 36, f.y + 4, 24, 4, ramp(light, 6));
    im.fill_rect(f.x + 37, f.y + 5, 22, 2, ramp(light, 13));
    if (locked) {
        hazard(im, Region{f.x + 4, f.y + 30, f.w - 8, 20}, 5);
        im.bevel_rect(f.x + 36, f.y + 30, 24, 20, ramp(kGrey, 3), 1, true);
        im.fill_rect(f.x + 44, f.y + 33, 8, 2, ramp(kBrass, 9));       // shackle
        im.fill_rect(f.x + 43, f.y + 35, 2, 4, ramp(kBrass, 9));
        im.fill_rect(f.x + 51, f.y + 35, 2, 4, ramp(kBrass, 9));
        im.bevel_rect(f.x + 41, f.y + 39, 14, 9, ramp(kBrass, 10), 1, false);
        im.fill_rect(f.x + 47, f.y + 41, 2, 4, ramp(kGrey, 1));
    }
    hazard(im, kDoorEdge, 6);
    metal(im, kDoorTop, kSteel, 5, 32);
    return im;
}

// One leaf of the heavy boss door: the emblem is split at the inner edge (right side of the
// picture), so the mirrored second leaf completes it.
Image boss_door(bool locked) {
    Image im(kDoorTexSize, kDoorTexSize, ramp(kRust, 4));
    const Region& f = kBossFront;
    noisy_fill(im, f, kRust, 5, 1, 41);
    im.bevel_rect(f.x, f.y, f.w, f.h, ramp(kRust, 5), 3, false);
    for (int y = 6; y < 76; y += 14) {
        im.fill_rect(f.x + 6, y, f.w - 6, 3, ramp(kGrey, 4));
        for (int x = f.x + 10; x < f.x + f.w; x += 12) im.set(x, y + 1, ramp(kGrey, 12));
    }
    // A whole horned skull in the middle of each leaf: which edge of a leaf meets
    // the other depends on the door's orientation, so the design stays symmetric.
    const float cx = static_cast<float>(f.x) + static_cast<float>(f.w) / 2.0f, cy = 38;
    // Drawing order matters because later shapes paint over earlier ones: horns, a dark ring whose
    // inner disc is red when locked and brass otherwise, the skull, eyes that glow red only when
    // locked, the nose and a row of teeth.
    im.fill_polygon({{cx - 12, cy - 12}, {cx - 24, cy - 30}, {cx - 8, cy - 18}}, ramp(kTan, 12));
    im.fill_polygon({{cx + 12, cy - 12}, {cx + 24, cy - 30}, {cx + 8, cy - 18}}, ramp(kTan, 12));
    im.fill_circle(cx, cy, 22, ramp(kGrey, 2));
    im.fill_circle(cx, cy, 19, locked ? ramp(kRed, 7) : ramp(kBrass, 9));
    im.fill_ellipse(cx, cy - 2, 12, 13, ramp(kGrey, 13));
    im.fill_rect(static_cast<int>(cx) - 8, static_cast<int>(cy) + 8, 16, 6, ramp(kGrey, 12));
    for (const float side : {-1.0f, 1.0f}) {
        im.fill_ellipse(cx + side * 5.5f, cy - 3, 3.5f, 4, locked ? ramp(kRed, 12) : ramp(kGrey, 1));
    }
    im.fill_polygon({{cx, cy + 1}, {cx - 2, cy + 5}, {cx + 2, cy + 5}}, ramp(kGrey, 2));
    for (int x = static_cast<int>(cx) - 7; x <= static_cast<int>(cx) + 7; x += 3) {
        im.set(x, static_cast<int>(cy) + 10, ramp(kGrey, 2));
    }
    if (locked) {  // glowing seams down both edges
        for (int y = f.y + 2; y < f.y + f.h - 2; ++y) {
            im.set(f.x, y, ramp(kRed, 12));
            im.set(f.x + f.w - 1, y, ramp(kRed, 12));
        }
    }
    hazard(im, kBossEdge, 8);
    metal(im, kBossTop, kRust, 5, 42);
    return im;
}

}  // namespace

// Each texture passes through Output::png, which snaps it to the game palette and, with the
// default keep_alpha, makes every pixel fully opaque or fully clear.
void generate_model_textures(Output& out) {
    out.png("textures/texture_shotgun.png", gun_texture(false));
    out.png("textures/texture_sniper.png", gun_texture(true));
    out.png("textures/texture_turret.png", turret_texture());
    out.png("textures/texture_door_default_unlocked.png", default_door(false));
    out.png("textures/texture_door_default_locked.png", default_door(true));
    out.png("textures/texture_door_boss_unlocked.png", boss_door(false));
    out.png("textures/texture_door_boss_locked.png", boss_door(true));
}

}  // namespace art
