// Pickup sprites: drawn on a 16 x 16 grid and doubled, so they stay crisp both as billboards
// and when the HUD shows them at half size.
#include "generators.h"
#include "palette.h"

namespace art {

namespace {

// The outline is drawn at 16 × 16 before doubling, so it ends up two pixels wide in the 32 × 32
// result.
Image finish(Image im) {
    im.outline(ramp(kGrey, 0));
    return im.scaled(2);
}

Image medkit(bool big) {
    Image im(16, 16);
    // For the big kit, the box is 14 × 11 at (1, 3), so the cross centres on (8, 8) with arms of
    // 3. For the small kit, the box is 10 × 8 at (3, 5), so the cross centres on (8, 9) with arms
    // of 2.
    const int x0 = big ? 1 : 3, y0 = big ? 3 : 5, w = big ? 14 : 10, h = big ? 11 : 8;
    im.bevel_rect(x0, y0, w, h, ramp(kGrey, 13), 1, false);
    const int cx = x0 + w / 2, cy = y0 + h / 2;
    const int arm = big ? 3 : 2;
    im.fill_rect(cx - 1, cy - arm, 2, arm * 2, ramp(kRed, 10));
    im.fill_rect(cx - arm, cy - 1, arm * 2, 2, ramp(kRed, 10));
    // The handle sits in the two rows above the box, inset 4 on each side: x 5..10, y 1..2.
    if (big) im.fill_rect(x0 + 4, y0 - 2, w - 8, 2, ramp(kGrey, 8));  // handle
    return finish(im);
}

Image armour(bool big) {
    Image im(16, 16);
    const Ramp r = big ? kBlue : kGreen;
    if (big) {
        im.fill_polygon({{1, 2}, {15, 2}, {15, 9}, {8, 15}, {1, 9}}, ramp(r, 7));
        im.fill_polygon({{3, 4}, {13, 4}, {13, 9}, {8, 13}, {3, 9}}, ramp(r, 10));
        // The yellow cross is drawn after both fills so it shows over the inner plate.
        im.fill_rect(7, 4, 2, 9, ramp(kYellow, 12));
        im.fill_rect(3, 7, 10, 2, ramp(kYellow, 12));
    } else {
        im.fill_polygon({{4, 4}, {12, 4}, {12, 9}, {8, 13}, {4, 9}}, ramp(r, 8));
        im.fill_polygon({{5.5f, 5.5f}, {10.5f, 5.5f}, {10.5f, 9}, {8, 11.5f}, {5.5f, 9}}, ramp(r, 11));
        im.fill_rect(7, 5, 2, 7, ramp(r, 13));
    }
    return finish(im);
}

Image key(bool boss) {
    Image im(16, 16);
    const Rgba body = boss ? ramp(kRed, 10) : ramp(kBrass, 11);
    const Rgba light = boss ? ramp(kRed, 13) : ramp(kYellow, 14);
    im.fill_circle(5, 6, 3.6f, body);
    // set replaces rather than blends, so the transparent fill punches a hole through the bow.
    // outline then also rings the hole.
    im.fill_circle(5, 6, 1.5f, Rgba{0, 0, 0, 0});
    im.fill_rect(8, 5, 7, 2, body);
    im.fill_rect(12, 7, 2, 3, body);
    im.fill_rect(9, 7, 2, 2, body);
    im.set(3, 4, light);
    im.set(4, 3, light);
    im.fill_rect(9, 5, 5, 1, light);
    if (boss) {
        // A skull tag hangs from the boss key.
        im.fill_rect(3, 11, 5, 4, ramp(kGrey, 13));
        im.set(4, 12, ramp(kGrey, 0));
        im.set(6, 12, ramp(kGrey, 0));
        im.set(5, 14, ramp(kGrey, 6));
        // Rows 9 and 10 bridge the bottom of the bow and the tag that starts at row 11.
        im.line(5, 9, 5, 10, ramp(kGrey, 9));
    }
    return finish(im);
}

Image shells() {
    Image im(16, 16);
    for (int i = 0; i < 3; ++i) {
        // Three cartridges, each 3 wide, start at x = 3, 7 and 11, leaving one-pixel gaps. The
        // left column of each is a brighter stripe.
        const int x = 3 + i * 4;
        im.fill_rect(x, 3, 3, 8, ramp(kRed, 9));
        im.fill_rect(x, 3, 1, 8, ramp(kRed, 12));
        im.fill_rect(x, 11, 3, 3, ramp(kBrass, 11));
        im.set(x, 11, ramp(kBrass, 14));
    }
    return finish(im);
}

Image rifle_rounds() {
    Image im(16, 16);
    for (int i = 0; i < 3; ++i) {
        const int x = 3 + i * 4;
        // The brass case spans rows 6..13 under a three-row tip, with a one-pixel point at row 2.
        // Row 13 is repainted darker as the rim.
        im.fill_rect(x, 6, 3, 8, ramp(kBrass, 10));
        im.fill_rect(x, 6, 1, 8, ramp(kBrass, 13));
        im.fill_rect(x, 3, 3, 3, ramp(kRust, 9));
        im.set(x + 1, 2, ramp(kRust, 9));
        im.fill_rect(x, 13, 3, 1, ramp(kBrass, 6));
    }
    return finish(im);
}

Image ammo_box() {
    Image im(16, 16);
    im.bevel_rect(1, 4, 14, 10, ramp(kOlive, 7), 1, false);
    im.fill_rect(1, 7, 14, 1, ramp(kOlive, 4));
    im.fill_rect(6, 2, 4, 2, ramp(kGrey, 7));
    // A white "A" stencil for "all ammo".
    const Rgba w = ramp(kGrey, 14);
    // These pixels form the stencil: an apex at (8, 8), a crossbar on row 10 and legs down to row
    // 12.
    im.set(8, 8, w);
    im.set(7, 9, w);
    im.set(9, 9, w);
    im.fill_rect(6, 10, 5, 1, w);
    im.set(6, 11, w);
    im.set(10, 11, w);
    im.set(6, 12, w);
    im.set(10, 12, w);
    return finish(im);
}

}  // namespace

void generate_items(Output& out) {
    out.png("textures/items/item_health_small.png", medkit(false));
    out.png("textures/items/item_health_big.png", medkit(true));
    out.png("textures/items/item_armor_small.png", armour(false));
    out.png("textures/items/item_armor_big.png", armour(true));
    out.png("textures/items/item_key_default.png", key(false));
    out.png("textures/items/item_key_boss.png", key(true));
    out.png("textures/items/item_ammo_shotgun.png", shells());
    out.png("textures/items/item_ammo_sniper.png", rifle_rounds());
    out.png("textures/items/item_ammo_all.png", ammo_box());
}

}  // namespace art
