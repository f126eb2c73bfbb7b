// Menu pictures. Sizes match the internal 640 x 360 picture one to one (a UI unit is half a pixel).
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "generators.h"
#include "palette.h"
#include "pixel_font.h"

namespace art {

namespace {

// The button is 128 × 22 pixels, and every state and label shares this size.
constexpr int kButtonW = 128;
constexpr int kButtonH = 22;

enum class ButtonState { Normal, Hover, Clicked, Greyed };

// Each state picks the bevel colour, raised or pressed, and the text colours. The outline and
// hover chevrons come next, and the label is drawn last so it sits on top.
Image button(const std::string& label, ButtonState state) {
    Image im(kButtonW, kButtonH);
    TextStyle text;
    text.scale = 2;
    text.spacing = 1;
    int text_dy = 0;
    switch (state) {
        case ButtonState::Normal:
            im.bevel_rect(0, 0, kButtonW, kButtonH, ramp(kSteel, 6), 2, false);
            text.colour = ramp(kGrey, 14);
            text.lower = ramp(kSteel, 11);
            text.shadow = ramp(kSteel, 1);
            break;
        case ButtonState::Hover:
            im.bevel_rect(0, 0, kButtonW, kButtonH, ramp(kSteel, 8), 2, false);
            text.colour = ramp(kYellow, 14);
            text.lower = ramp(kOrange, 10);
            text.shadow = ramp(kSteel, 2);
            break;
        case ButtonState::Clicked:
            im.bevel_rect(0, 0, kButtonW, kButtonH, ramp(kSteel, 4), 2, true);
            text.colour = ramp(kOrange, 12);
            text.lower = ramp(kOrange, 8);
            text.shadow = ramp(kSteel, 1);
            // A clicked label moves down one pixel here and right one pixel in the draw call, so
            // it looks pressed in.
            text_dy = 1;
            break;
        case ButtonState::Greyed:
            // Greyed buttons get a 1-pixel bevel and a diagonal hatch on every sixth diagonal.
            // Only the text colour is set, so the lower and shadow colours keep their TextStyle
            // defaults.
            im.bevel_rect(0, 0, kButtonW, kButtonH, ramp(kGrey, 4), 1, false);
            for (int y = 2; y < kButtonH - 2; ++y)
                for (int x = 2; x < kButtonW - 2; ++x)
                    if ((x + y) % 6 == 0) im.set(x, y, ramp(kGrey, 3));
            text.colour = ramp(kGrey, 8);
            break;
    }
    // The outline goes over the bevel's outer edge. Hover uses orange, every other state uses
    // black.
    im.rect_outline(0, 0, kButtonW, kButtonH, state == ButtonState::Hover ? ramp(kOrange, 11) : ramp(kGrey, 0));
    if (state == ButtonState::Hover) {
        // Chevrons that point at the label of the selected button.
        for (int i = 0; i < 4; ++i) {
            // Each chevron is two 4-pixel diagonals. The left one spans x 6 to 9 with its tip at x
            // 9, rows 10 and 11. The right one mirrors it with its tip at x 118.
            im.set(6 + i, 7 + i, ramp(kYellow, 13));
            im.set(6 + i, 14 - i, ramp(kYellow, 13));
            im.set(kButtonW - 7 - i, 7 + i, ramp(kYellow, 13));
            im.set(kButtonW - 7 - i, 14 - i, ramp(kYellow, 13));
        }
    }
    draw_text_centred(im, kButtonW / 2 + (state == ButtonState::Clicked ? 1 : 0), 4 + text_dy, label, text);
    return im;
}

// Writes the normal, hover and clicked images with _n, _h and _c suffixes. Greyed images are
// written separately where a screen needs them.
void button_set(Output& out, const std::string& name, const std::string& label) {
    out.png("textures/ui/button_" + name + "_n.png", button(label, ButtonState::Normal));
    out.png("textures/ui/button_" + name + "_h.png", button(label, ButtonState::Hover));
    out.png("textures/ui/button_" + name + "_c.png", button(label, ButtonState::Clicked));
}

Image background() {
    // Translucent darkening over the level, with scan lines and a vignette.
    Image im(640, 360);
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x) {
            // dx and dy run from -1 to 1 from the centre. v is 0 at the centre and 1 at the
            // corners, since (1 + 1) × 0.5 = 1.
            const float dx = (x - 320.0f) / 320.0f, dy = (y - 180.0f) / 180.0f;
            const float v = std::min(1.0f, (dx * dx + dy * dy) * 0.5f);
            // Alpha runs from 150 at the centre to 230 at the corners. Odd rows add 20 for the
            // scan lines, and an odd-row corner pixel (250) is capped at 240.
            int alpha = 150 + static_cast<int>(v * 80.0f);
            if (y % 2 == 1) alpha += 20;
            Rgba c = ramp(kSteel, 1);
            c.a = static_cast<std::uint8_t>(std::min(alpha, 240));
            im.set(x, y, c);
        }
    return im;
}

Image logo() {
    Image im(512, 128);
    TextStyle title;
    title.scale = 12;
    title.spacing = 1;
    title.blocky = true;
    title.colour = ramp(kYellow, 13);
    title.lower = ramp(kRed, 8);
    title.shadow = ramp(kRust, 2);
    draw_text_centred(im, 256, 6, "VORN", title);
    // The outline runs before the subtitle is drawn, so it traces only the title.
    im.outline(ramp(kGrey, 0));
    TextStyle sub;
    sub.scale = 2;
    sub.colour = ramp(kSteel, 13);
    sub.shadow = ramp(kGrey, 0);
    draw_text_centred(im, 256, 106, "A RETRO SHOOTER", sub);
    return im;
}

// The editor's game icon: the logo's blocky V on a steel plate, 32 x 32.
Image editor_icon() {
    Image im(32, 32);
    im.bevel_rect(0, 0, 32, 32, ramp(kSteel, 3), 2, false);
    TextStyle letter;
    letter.scale = 4;
    letter.blocky = true;
    letter.colour = ramp(kYellow, 13);
    letter.lower = ramp(kRed, 8);
    letter.shadow = ramp(kRust, 2);
    draw_text_centred(im, 16, 2, "V", letter);
    return im;
}

Image panel(int w, int h) {
    Image im(w, h);
    im.bevel_rect(0, 0, w, h, ramp(kSteel, 3), 2, false);
    im.rect_outline(0, 0, w, h, ramp(kGrey, 0));
    // Every even interior row is darkened, leaving a 3-pixel frame untouched.
    for (int y = 3; y < h - 3; ++y)
        for (int x = 3; x < w - 3; ++x)
            if (y % 2 == 0) im.set(x, y, ramp(kSteel, 2));
    // Rivets in the corners.
    for (auto [x, y] : {std::pair{6, 6}, {w - 8, 6}, {6, h - 8}, {w - 8, h - 8}}) {
        im.fill_rect(x, y, 2, 2, ramp(kSteel, 10));
        im.set(x + 1, y + 1, ramp(kSteel, 1));
    }
    return im;
}

Image about() {
    Image im = panel(512, 203);
    TextStyle title;
    title.scale = 3;
    title.blocky = true;
    title.colour = ramp(kYellow, 13);
    title.lower = ramp(kOrange, 8);
    title.shadow = ramp(kGrey, 0);
    draw_text_centred(im, 256, 8, "CREDITS", title);
    const std::vector<std::pair<std::string, Ramp>> lines = {
        {"VORN - A RETRO FIRST-PERSON SHOOTER", kOrange},
        {"BUILT ON THE KELVAR ENGINE", kSteel},
        {"", kGrey},
        {"PROGRAMMING, ART, SOUND AND LEVEL DESIGN", kOrange},
        {"THE VORN TEAM", kSteel},
        {"", kGrey},
        {"EVERY PICTURE, MODEL, SOUND AND THE FIRST LEVEL", kOrange},
        {"IS MADE BY OUR OWN GENERATOR, ART_GEN", kSteel},
        {"", kGrey},
        {"LIBRARIES: GLFW, GLM, BULLET, STB, TINYOBJLOADER,", kOrange},
        {"TINYGLTF, DEAR IMGUI, OPENAL SOFT, MPG123, XXHASH", kOrange},
        {"", kGrey},
        {"THANKS FOR PLAYING!", kYellow},
    };
    // The 13 lines step 12 pixels from y 38, so the last one starts at 38 + 12 × 12 = 182, inside
    // the 203-pixel panel. Empty strings leave blank rows.
    int y = 38;
    for (const auto& [text, colour] : lines) {
        TextStyle s;
        // Steel lines use shade 13, and every other colour uses 12.
        s.colour = ramp(colour, colour == kSteel ? 13 : 12);
        s.shadow = ramp(kGrey, 0);
        draw_text_centred(im, 256, y, text, s);
        y += 12;
    }
    return im;
}

Image banner(const std::string& title_text, int scale, const std::string& subtitle, Ramp colour) {
    Image im(320, 54);
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x) {
            Rgba c = ramp(kSteel, 1);
            // A uniform alpha of 200 darkens the scene behind the banner without hiding it.
            c.a = 200;
            im.set(x, y, c);
        }
    im.fill_rect(0, 0, 320, 2, ramp(colour, 9));
    im.fill_rect(0, 52, 320, 2, ramp(colour, 9));
    TextStyle title;
    title.scale = scale;
    title.blocky = true;
    title.colour = ramp(colour, 13);
    title.lower = ramp(colour, 6);
    title.shadow = ramp(kGrey, 0);
    // Scale-4 titles start at y 5 and every other scale at y 7, keeping the title clear of the
    // subtitle at y 40.
    const int title_y = scale == 4 ? 5 : 7;
    draw_text_centred(im, 160, title_y, title_text, title);
    TextStyle sub;
    sub.colour = ramp(kGrey, 13);
    sub.shadow = ramp(kGrey, 0);
    draw_text_centred(im, 160, 40, subtitle, sub);
    return im;
}

// A line of text on a dark strip, as wide as the settings' values and the campaign's end line.
Image caption(const std::string& text, Ramp colour, int width = 224) {
    Image im(width, 22);
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x) {
            Rgba c = ramp(kSteel, 1);
            c.a = 180;
            im.set(x, y, c);
        }
    TextStyle s;
    s.scale = 2;
    s.spacing = 1;
    s.colour = ramp(colour, 13);
    s.lower = ramp(colour, 8);
    s.shadow = ramp(kGrey, 0);
    draw_text_centred(im, width / 2, 4, text, s);
    return im;
}

Image digit(char d, bool red) {
    Image im(16, 16);
    TextStyle s;
    s.scale = 2;
    s.colour = red ? ramp(kRed, 13) : ramp(kGlow, 13);
    s.lower = red ? ramp(kRed, 6) : ramp(kBrass, 8);
    // The digit is drawn at a fixed position (3, 1) rather than centred, so all ten digits line
    // up.
    draw_text(im, 3, 1, std::string(1, d), s);
    im.outline(ramp(kGrey, 0));
    return im;
}

}  // namespace

// The icon goes to the output root rather than under textures.
void generate_editor_icon(Output& out) { out.png("Icon.png", editor_icon()); }

void generate_ui(Output& out) {
    button_set(out, "play", "PLAY");
    button_set(out, "about", "CREDITS");
    button_set(out, "exit", "EXIT");
    button_set(out, "back", "BACK");
    button_set(out, "mainmenu", "MAIN MENU");
    button_set(out, "continue", "CONTINUE");
    button_set(out, "settings", "SETTINGS");
    button_set(out, "restart", "RESTART");
    button_set(out, "nextlevel", "NEXT LEVEL");
    // The question before a new campaign replaces the one in progress.
    button_set(out, "yes", "YES");
    button_set(out, "no", "NO");
    button_set(out, "load", "LOAD");
    // The win screen of the campaign's last level keeps a greyed Next level button.
    out.png("textures/ui/grayed_button_settings.png", button("SETTINGS", ButtonState::Greyed));
    out.png("textures/ui/grayed_button_restart.png", button("RESTART", ButtonState::Greyed));
    out.png("textures/ui/grayed_button_nextlevel.png", button("NEXT LEVEL", ButtonState::Greyed));
    // The main menu's Continue, with no campaign in progress.
    out.png("textures/ui/grayed_button_continue.png", button("CONTINUE", ButtonState::Greyed));
    // Load on the pause and game-over screens while there is no quick save.
    out.png("textures/ui/grayed_button_load.png", button("LOAD", ButtonState::Greyed));
    out.png("textures/ui/campaign_complete.png", caption("CAMPAIGN COMPLETE", kGreen), true);
    // The settings screen: one button per setting, the values beside them.
    for (const auto& [name, label] : std::vector<std::pair<std::string, std::string>>{
             {"mouse", "MOUSE LOOK"}, {"gamepad", "PAD LOOK"}, {"invert", "INVERT Y"}, {"fov", "FOV"},
             {"master", "VOLUME"}, {"music", "MUSIC"}, {"effects", "EFFECTS"}, {"picture", "PICTURE"},
             {"fullscreen", "FULLSCREEN"}, {"vsync", "VSYNC"}, {"framerate", "FRAME RATE"},
             {"reload", "MAP RELOAD"}})
        button_set(out, "setting_" + name, label);
    out.png("textures/ui/value_on.png", caption("ON", kGreen, 51), true);
    out.png("textures/ui/value_off.png", caption("OFF", kRed, 51), true);
    out.png("textures/ui/image_background.png", background(), true);
    out.png("textures/ui/qelun_logo.png", logo());
    out.png("textures/ui/about.png", about());
    out.png("textures/ui/ui_gameover.png", banner("GAME OVER", 4, "YOU WERE KILLED", kRed), true);
    out.png("textures/ui/ui_completed.png", banner("LEVEL COMPLETE", 3, "YOU REACHED THE EXIT", kGreen), true);
    // Each digit gets two images, a glowing one and a red one, so twenty files in all.
    for (char d = '0'; d <= '9'; ++d) {
        out.png(std::string("textures/ui/number_") + d + ".png", digit(d, false));
        out.png(std::string("textures/ui/number_") + d + "_red.png", digit(d, true));
    }
}

}  // namespace art
