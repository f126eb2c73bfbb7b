/*
 * Writes every generated file below one root folder, creating folders as needed. A failed write
 * goes through fail, which prints to stderr and clears the ok flag but lets the run go on, so main
 * can finish all work and still return 1. png also keeps each quantised picture, in write order,
 * for contact_sheet to lay out.
 */
#include "output.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "palette.h"
#include "pixel_font.h"

namespace art {

std::filesystem::path Output::path(const std::string& relative) const {
    const std::filesystem::path p = m_root / relative;
    // Without an error_code argument, create_directories throws on failure instead of going
    // through fail.
    std::filesystem::create_directories(p.parent_path());
    return p;
}

void Output::fail(const std::string& what) {
    std::fprintf(stderr, "art_gen: %s\n", what.c_str());
    m_ok = false;
}

void Output::png(const std::string& relative, Image image, bool keep_alpha) {
    quantise(image, keep_alpha);
    if (!image.write_png(path(relative).string())) fail("cannot write " + relative);
    // The picture is kept after quantising and even if the write failed, so the sheet shows the
    // palette-snapped colours.
    m_pictures.emplace_back(relative, std::move(image));
}

void Output::text(const std::string& relative, const std::string& content) {
    std::ofstream f(path(relative), std::ios::binary);
    f << content;
    if (!f) fail("cannot write " + relative);
}

void Output::bytes(const std::string& relative, const std::vector<std::uint8_t>& content) {
    std::ofstream f(path(relative), std::ios::binary);
    f.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    if (!f) fail("cannot write " + relative);
}

Image contact_sheet(const Output& out, int max_width) {
    struct Placed {
        int x, y, scale;
        const std::pair<std::string, Image>* picture;
    };
    std::vector<Placed> placed;
    int pen_x = 4, pen_y = 4, row_h = 0, width = 0;
    for (const auto& pic : out.pictures()) {
        const Image& im = pic.second;
        // Pictures are enlarged towards 128 pixels on their longer side, by a factor clamped to
        // 1..4: 32 x 32 gets 4, 64 x 64 gets 2 and 256 x 256 gets 1. The slot is widened to fit
        // its label at about 3 pixels per character, and 10 rows are added below for it.
        const int scale = std::max(1, std::min(4, 128 / std::max(im.width(), im.height())));
        const int w = std::max(im.width() * scale, 6 * static_cast<int>(pic.first.size()) / 2);
        const int h = im.height() * scale + 10;
        // A slot that would cross max_width starts a new row, 6 pixels below the tallest slot of
        // the current one.
        if (pen_x + w > max_width) {
            pen_x = 4;
            pen_y += row_h + 6;
            row_h = 0;
        }
        placed.push_back({pen_x, pen_y, scale, &pic});
        pen_x += w + 8;
        row_h = std::max(row_h, h);
        width = std::max(width, pen_x);
    }
    Image sheet(std::max(width, 16), pen_y + row_h + 8, rgb(40, 40, 48));
    TextStyle label;
    label.colour = rgb(220, 220, 220);
    for (const Placed& p : placed) {
        const Image& im = p.picture->second;
        for (int y = 0; y < im.height() * p.scale; ++y)
            for (int x = 0; x < im.width() * p.scale; ++x) {
                const bool dark = ((x / 8) + (y / 8)) % 2 == 0;
                sheet.set(p.x + x, p.y + y, dark ? rgb(90, 90, 100) : rgb(130, 130, 140));
            }
        sheet.paste(im.scaled(p.scale), p.x, p.y);
        std::string name = std::filesystem::path(p.picture->first).stem().string();
        draw_text(sheet, p.x, p.y + im.height() * p.scale + 2, name, label);
    }
    return sheet;
}

}  // namespace art
