// Heads-up display pictures, laid out for the slots the HUD places its icons and digits in.
#include "generators.h"
#include "palette.h"

namespace art {

namespace {

Image hotbar() {
    // 256 x 32: the 512 x 64 UI-unit bar at the bottom centre of the screen.
    Image im(256, 32);
    im.bevel_rect(0, 2, 256, 30, ramp(kSteel, 4), 2, false);
    im.fill_rect(0, 0, 256, 2, ramp(kSteel, 2));
    for (int x = 4; x < 252; ++x)
        if (x % 4 == 0) im.set(x, 5, ramp(kSteel, 2));
    // Sunken slots behind armour, health and ammo (icon plus three digit cells each).
    const int slots[3][2] = {{8, 82}, {93, 167}, {178, 252}};
    const Ramp accents[3] = {kGreen, kRed, kBrass};
    for (int i = 0; i < 3; ++i) {
        const int x0 = slots[i][0], x1 = slots[i][1];
        im.bevel_rect(x0, 7, x1 - x0, 21, ramp(kSteel, 2), 1, true);
        im.fill_rect(x0 + 2, 27, x1 - x0 - 4, 1, ramp(accents[i], 9));
    }
    for (int x : {4, 87, 172, 251}) {
        im.fill_rect(x, 14, 2, 2, ramp(kSteel, 10));
        im.set(x + 1, 15, ramp(kSteel, 1));
    }
    return im;
}

Image crosshair() {
    Image im(16, 16);
    const Rgba c = ramp(kGlow, 14);
    for (int i = 2; i < 6; ++i) {
        im.set(7, i, c);
        im.set(7, 14 - i, c);
        im.set(i, 7, c);
        im.set(14 - i, 7, c);
    }
    im.set(7, 7, ramp(kRed, 12));
    im.outline(ramp(kGrey, 0));
    return im;
}

Image health_icon() {
    Image im(16, 16);
    im.fill_rect(5, 2, 6, 12, ramp(kRed, 10));
    im.fill_rect(2, 5, 12, 6, ramp(kRed, 10));
    im.fill_rect(6, 3, 4, 10, ramp(kRed, 12));
    im.fill_rect(3, 6, 10, 4, ramp(kRed, 12));
    im.fill_rect(6, 3, 1, 4, ramp(kRed, 14));
    im.outline(ramp(kGrey, 0));
    return im;
}

Image armour_icon() {
    Image im(16, 16);
    im.fill_polygon({{2, 2}, {14, 2}, {14, 8}, {8, 15}, {2, 8}}, ramp(kGreen, 8));
    im.fill_polygon({{4, 4}, {12, 4}, {12, 8}, {8, 12.5f}, {4, 8}}, ramp(kGreen, 11));
    im.fill_rect(7, 4, 2, 8, ramp(kGreen, 13));
    im.outline(ramp(kGrey, 0));
    return im;
}

}  // namespace

void generate_hud(Output& out) {
    out.png("textures/hud/hud_hotbar.png", hotbar());
    out.png("textures/hud/hud_crosshair.png", crosshair());
    out.png("textures/hud/hud_health.png", health_icon());
    out.png("textures/hud/hud_armor.png", armour_icon());
}

}  // namespace art
