// World sprites: the chaser's seven-frame sheet, the muzzle flash, the bullet and the test picture.
#include <cmath>

#include "generators.h"
#include "palette.h"
#include "pixel_font.h"
#include "rng.h"

namespace art {

namespace {

// Each chaser frame is 40 × 48 pixels. The sheet places frames side by side at multiples of
// kFrameW.
constexpr int kFrameW = 40;
constexpr int kFrameH = 48;

// Offsets from the fixed body that chaser_frame draws. The defaults put the hands level at y 32,
// either side of the body.
struct Pose {
    float bob = 0;            // body offset downwards
    float left_lift = 0;      // foot lifts
    float right_lift = 0;
    float left_hand_x = 8, left_hand_y = 32;
    float right_hand_x = 32, right_hand_y = 32;
    bool fireball_raised = false;
    bool fireball_thrown = false;
    bool pained = false;
};

// Draws the thick line, then a 1-pixel line one pixel to the left in shade(c, 1.3f) as an edge.
void limb(Image& im, float x0, float y0, float x1, float y1, Rgba c, int thick) {
    im.line(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1), static_cast<int>(y1), c, thick);
    im.line(static_cast<int>(x0) - 1, static_cast<int>(y0), static_cast<int>(x1) - 1, static_cast<int>(y1), shade(c, 1.3f), 1);
}

// Three nested circles, each offset up and to the left, from an orange rim to a glowing core.
void fireball(Image& im, float cx, float cy, float r) {
    im.fill_circle(cx, cy, r, ramp(kOrange, 9));
    im.fill_circle(cx - 0.5f, cy - 0.5f, r * 0.65f, ramp(kYellow, 12));
    im.fill_circle(cx - 0.8f, cy - 0.8f, r * 0.3f, ramp(kGlow, 15));
}

// Parts are drawn back to front, so later ones cover earlier ones: legs, torso, arms, head, then
// any fireball.
Image chaser_frame(const Pose& p) {
    Image im(kFrameW, kFrameH);
    const Rgba skin = p.pained ? ramp(kRed, 9) : ramp(kRust, 8);
    const Rgba dark = ramp(kRust, 4);
    const float b = p.bob;
    // Legs (hips to feet) with clawed feet.
    limb(im, 16, 32 + b, 14, 45 - p.left_lift, dark, 4);
    limb(im, 24, 32 + b, 26, 45 - p.right_lift, dark, 4);
    im.fill_rect(11, static_cast<int>(45 - p.left_lift), 6, 2, ramp(kTan, 9));
    im.fill_rect(24, static_cast<int>(45 - p.right_lift), 6, 2, ramp(kTan, 9));
    // Torso, belly plates and spikes along the shoulders.
    im.shaded_ellipse(20, 24 + b, 9, 11, skin);
    for (int i = 0; i < 3; ++i) im.fill_rect(17, static_cast<int>(24 + b + i * 3), 6, 2, ramp(kTan, 7 + i));
    // The shoulder spikes are triangles at x 11 and x 29, each 5 pixels tall.
    for (float sx : {11.0f, 29.0f}) im.fill_polygon({{sx - 2, 16 + b}, {sx + 2, 16 + b}, {sx, 11 + b}}, ramp(kTan, 11));
    // Arms.
    limb(im, 12, 19 + b, p.left_hand_x, p.left_hand_y + b, skin, 3);
    limb(im, 28, 19 + b, p.right_hand_x, p.right_hand_y + b, skin, 3);
    // Two claw pixels sit under each hand, shifted by bob just like the arms.
    for (auto [hx, hy] : {std::pair{p.left_hand_x, p.left_hand_y}, std::pair{p.right_hand_x, p.right_hand_y}}) {
        im.set(static_cast<int>(hx) - 1, static_cast<int>(hy + b) + 2, ramp(kTan, 13));
        im.set(static_cast<int>(hx) + 1, static_cast<int>(hy + b) + 2, ramp(kTan, 13));
    }
    // Head with horns, glowing eyes and a fanged mouth.
    im.shaded_ellipse(20, 10 + b, 6, 6, skin);
    im.fill_polygon({{14, 8 + b}, {16, 6 + b}, {12, 1 + b}}, ramp(kTan, 12));
    im.fill_polygon({{26, 8 + b}, {24, 6 + b}, {28, 1 + b}}, ramp(kTan, 12));
    const Rgba eye = p.pained ? ramp(kGlow, 15) : ramp(kYellow, 14);
    im.fill_rect(16, static_cast<int>(9 + b), 3, 2, eye);
    im.fill_rect(21, static_cast<int>(9 + b), 3, 2, eye);
    im.fill_rect(17, static_cast<int>(13 + b), 6, 2, ramp(kRed, 3));
    im.set(18, static_cast<int>(13 + b), ramp(kGrey, 15));
    im.set(21, static_cast<int>(13 + b), ramp(kGrey, 15));
    // The raised fireball sits 4 pixels above the right hand. The thrown one is larger and centred
    // on the belly.
    if (p.fireball_raised) fireball(im, p.right_hand_x, p.right_hand_y + b - 4, 4);
    if (p.fireball_thrown) fireball(im, 20, 27 + b, 6);
    // The outline runs after every part is drawn, so it follows the finished figure.
    im.outline(ramp(kGrey, 0));
    return im;
}

// Seven poses are pasted left to right at f × 40, giving a 280 × 48 sheet whose frame order is the
// array index.
Image chaser_sheet() {
    Pose poses[7];
    // Walk cycle, frames 0 to 3: the legs alternate and the arms swing against them.
    poses[0].left_lift = 3;
    poses[0].left_hand_y = 34;
    poses[0].right_hand_y = 29;
    // Frames 1 and 3 are the passing steps between the two lifts: both feet down, body lowered one
    // pixel.
    poses[1].bob = 1;
    poses[2].right_lift = 3;
    poses[2].left_hand_y = 29;
    poses[2].right_hand_y = 34;
    poses[3].bob = 1;
    // Frame 4: flinching.
    poses[4].pained = true;
    poses[4].left_hand_x = 10;
    poses[4].left_hand_y = 12;
    poses[4].right_hand_x = 30;
    poses[4].right_hand_y = 12;
    // Frames 5 and 6: the attack, winding up with a fireball and throwing it.
    poses[5].right_hand_x = 34;
    poses[5].right_hand_y = 8;
    poses[5].fireball_raised = true;
    poses[6].right_hand_x = 24;
    poses[6].right_hand_y = 26;
    poses[6].left_hand_x = 10;
    poses[6].left_hand_y = 26;
    poses[6].fireball_thrown = true;
    Image sheet(kFrameW * 7, kFrameH);
    for (int f = 0; f < 7; ++f) sheet.paste(chaser_frame(poses[f]), f * kFrameW, 0);
    return sheet;
}

Image muzzle_flash() {
    Image im(32, 32);
    Rng rng(7);
    for (int i = 0; i < 10; ++i) {
        // Ten steps of 0.6283 rad go round the circle. Each ray is jittered by up to 0.15 rad and
        // given a length between 9 and 15 pixels.
        const float a = i * 0.6283f + rng.range(-0.15f, 0.15f);
        const float len = rng.range(9.0f, 15.0f);
        im.line(16, 16, static_cast<int>(16 + std::cos(a) * len), static_cast<int>(16 + std::sin(a) * len), ramp(kOrange, 10), 2);
    }
    // The discs are drawn after the rays and cover where they start.
    im.fill_circle(16, 16, 7, ramp(kOrange, 11));
    im.fill_circle(16, 16, 5, ramp(kYellow, 13));
    im.fill_circle(16, 16, 3, ramp(kGlow, 15));
    return im;
}

Image bullet() {
    Image im(16, 16);
    im.fill_circle(8, 8, 6, ramp(kRed, 9));
    im.fill_circle(8, 8, 4.5f, ramp(kOrange, 11));
    im.fill_circle(7.5f, 7.5f, 2.5f, ramp(kYellow, 14));
    im.fill_circle(7, 7, 1.2f, ramp(kGlow, 15));
    return im;
}

Image test_picture() {
    // Default texture of static brush doors; the arrow and the letter show orientation at a glance.
    Image im(64, 64, ramp(kSteel, 6));
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Each 16-pixel tile has a dark first row and column and a light last row and column.
            // Alternate tiles are filled lighter, giving a checkerboard.
            if (x % 16 == 0 || y % 16 == 0) im.set(x, y, ramp(kSteel, 3));
            else if (x % 16 == 15 || y % 16 == 15) im.set(x, y, ramp(kSteel, 9));
            else if (((x / 16) + (y / 16)) % 2 == 0) im.set(x, y, ramp(kSteel, 7));
        }
    // The arrow points up, with its tip at y 4 and its shaft ending at y 28.
    im.fill_polygon({{32, 4}, {44, 16}, {36, 16}, {36, 28}, {28, 28}, {28, 16}, {20, 16}}, ramp(kYellow, 12));
    TextStyle s;
    s.scale = 2;
    s.colour = ramp(kYellow, 12);
    s.shadow = ramp(kGrey, 0);
    draw_text_centred(im, 32, 36, "UP", s);
    TextStyle small;
    small.colour = ramp(kGrey, 14);
    // A small F sits in the bottom-left corner.
    draw_text(im, 3, 55, "F", small);
    return im;
}

}  // namespace

void generate_sprites(Output& out) {
    out.png("textures/doom_imp.png", chaser_sheet());
    out.png("textures/flash.png", muzzle_flash());
    out.png("textures/texture_turret_bullet.png", bullet());
    out.png("textures/test.png", test_picture());
}

}  // namespace art
