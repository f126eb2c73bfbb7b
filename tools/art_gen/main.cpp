// art_gen: writes the game's pictures, models, sounds, texture archive, levels and
// start-up settings below an assets folder. Every run with the same arguments writes the same files.
//
//   art_gen <assets dir> [--level] [--no-sound] [--editor <dir>] [--contact-sheet <png>]
//
// --level also (re)writes the level sources assets/maps/start.map, yard.map and depot.map from the
// level descriptions here, which are their source. --editor writes the level editor's game icon (Icon.png)
// into the given game configuration folder.
#include <cstdio>
#include <cstring>
#include <string>

#include "generators.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: art_gen <assets dir> [--level] [--no-sound] [--editor <dir>] [--contact-sheet <png>]\n");
        return 2;
    }
    bool level = false, sound = true;
    std::string sheet_path, editor_dir;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--level") == 0) {
            level = true;
        } else if (std::strcmp(argv[i], "--no-sound") == 0) {
            sound = false;
        } else if (std::strcmp(argv[i], "--editor") == 0 && i + 1 < argc) {
            editor_dir = argv[++i];
        } else if (std::strcmp(argv[i], "--contact-sheet") == 0 && i + 1 < argc) {
            sheet_path = argv[++i];
        } else {
            std::fprintf(stderr, "art_gen: unknown argument %s\n", argv[i]);
            return 2;
        }
    }

    art::Output out(argv[1]);
    art::generate_ui(out);
    art::generate_font(out);
    art::generate_hud(out);
    art::generate_items(out);
    art::generate_sprites(out);
    art::generate_model_textures(out);
    art::generate_meshes(out);
    art::generate_wad(out);
    art::generate_config(out);
    if (level) art::generate_level(out);
    if (!editor_dir.empty()) {
        art::Output editor(editor_dir);
        art::generate_editor_icon(editor);
        if (!editor.ok()) out.fail("cannot write the editor icon");
    }
    if (sound && !art::generate_sounds(out)) out.fail("sound generation failed");

    if (!sheet_path.empty() && !art::contact_sheet(out, 1400).write_png(sheet_path)) out.fail("cannot write " + sheet_path);
    return out.ok() ? 0 : 1;
}
