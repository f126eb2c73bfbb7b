// Every asset the game asks for exists under Vorn/assets and loads: pictures decode, models have
// textured, lit triangles, sounds decode, the texture archive has a palette and every texture
// the first level uses, and the level holds what a playable level needs.
#include <gtest/gtest.h>

#include <mpg123.h>
#include <glm/geometric.hpp>
#include <glm/vec3.hpp>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kel/platform/arena.h"
#include "kel/platform/ini_file.h"
#include "kel/resources/mesh_resource.h"
#include "kel/resources/bsp_resource.h"
#include "kel/resources/resource_manager.h"
#include "kel/resources/texture_resource.h"
#include "kel/resources/wad_resource.h"
#include "kel/ui/ui_text.h"
#include "support/log_capture.h"
#include "support/test_paths.h"

namespace {

namespace fs = std::filesystem;

// The game runs in Vorn/, where relative asset paths such as "assets/maps/start.wad" resolve.
class AssetsTest : public ::testing::Test {
protected:
    // Remembers the working folder and moves into the source tree's Vorn folder, where the game
    // runs, so every relative "assets/..." path in the tests resolves. TearDown moves back, so
    // later tests start in their original folder.
    void SetUp() override {
        m_previous = fs::current_path();
        fs::current_path(kel::test::source_dir() / "Vorn");
    }
    void TearDown() override { fs::current_path(m_previous); }

private:
    // The working folder before SetUp, restored by TearDown.
    fs::path m_previous;
};

struct PictureCase {
    const char* path;
    int width;            // 0: any
    // Compared only when width is non-zero; a width of 0 goes with a height of 0.
    int height;
    // When true, the picture must have at least one fully transparent pixel (alpha 0).
    bool needs_transparency;
};

// Every picture named by the game's code, with the size the screen layout expects.
const PictureCase kPictures[] = {
    {"assets/textures/ui/button_play_n.png", 128, 22, false},
    {"assets/textures/ui/button_play_h.png", 128, 22, false},
    {"assets/textures/ui/button_play_c.png", 128, 22, false},
    {"assets/textures/ui/button_about_n.png", 128, 22, false},
    {"assets/textures/ui/button_about_h.png", 128, 22, false},
    {"assets/textures/ui/button_about_c.png", 128, 22, false},
    {"assets/textures/ui/button_exit_n.png", 128, 22, false},
    {"assets/textures/ui/button_exit_h.png", 128, 22, false},
    {"assets/textures/ui/button_exit_c.png", 128, 22, false},
    {"assets/textures/ui/button_back_n.png", 128, 22, false},
    {"assets/textures/ui/button_back_h.png", 128, 22, false},
    {"assets/textures/ui/button_back_c.png", 128, 22, false},
    {"assets/textures/ui/button_mainmenu_n.png", 128, 22, false},
    {"assets/textures/ui/button_mainmenu_h.png", 128, 22, false},
    {"assets/textures/ui/button_mainmenu_c.png", 128, 22, false},
    {"assets/textures/ui/button_continue_n.png", 128, 22, false},
    {"assets/textures/ui/button_continue_h.png", 128, 22, false},
    {"assets/textures/ui/button_continue_c.png", 128, 22, false},
    {"assets/textures/ui/grayed_button_settings.png", 128, 22, false},
    {"assets/textures/ui/grayed_button_restart.png", 128, 22, false},
    {"assets/textures/ui/grayed_button_nextlevel.png", 128, 22, false},
    {"assets/textures/ui/grayed_button_continue.png", 128, 22, false},
    {"assets/textures/ui/button_yes_n.png", 128, 22, false},
    {"assets/textures/ui/button_yes_h.png", 128, 22, false},
    {"assets/textures/ui/button_yes_c.png", 128, 22, false},
    {"assets/textures/ui/button_no_n.png", 128, 22, false},
    {"assets/textures/ui/button_no_h.png", 128, 22, false},
    {"assets/textures/ui/button_no_c.png", 128, 22, false},
    {"assets/textures/ui/image_background.png", 640, 360, false},
    {"assets/textures/ui/qelun_logo.png", 512, 128, true},
    {"assets/textures/ui/about.png", 512, 203, false},
    {"assets/textures/ui/ui_gameover.png", 320, 54, false},
    {"assets/textures/ui/ui_completed.png", 320, 54, false},
    {"assets/textures/hud/hud_hotbar.png", 256, 32, false},
    {"assets/textures/hud/hud_crosshair.png", 16, 16, true},
    {"assets/textures/hud/hud_health.png", 16, 16, true},
    {"assets/textures/hud/hud_armor.png", 16, 16, true},
    {"assets/textures/items/item_health_small.png", 32, 32, true},
    {"assets/textures/items/item_health_big.png", 32, 32, true},
    {"assets/textures/items/item_armor_small.png", 32, 32, true},
    {"assets/textures/items/item_armor_big.png", 32, 32, true},
    {"assets/textures/items/item_key_default.png", 32, 32, true},
    {"assets/textures/items/item_key_boss.png", 32, 32, true},
    {"assets/textures/items/item_ammo_shotgun.png", 32, 32, true},
    {"assets/textures/items/item_ammo_sniper.png", 32, 32, true},
    {"assets/textures/items/item_ammo_all.png", 32, 32, true},
    {"assets/textures/texture_shotgun.png", 0, 0, false},
    {"assets/textures/texture_sniper.png", 0, 0, false},
    {"assets/textures/texture_turret.png", 0, 0, false},
    {"assets/textures/texture_turret_bullet.png", 0, 0, true},
    {"assets/textures/texture_door_default_unlocked.png", 0, 0, false},
    {"assets/textures/texture_door_default_locked.png", 0, 0, false},
    {"assets/textures/texture_door_boss_unlocked.png", 0, 0, false},
    {"assets/textures/texture_door_boss_locked.png", 0, 0, false},
    {"assets/textures/flash.png", 0, 0, true},
    {"assets/textures/test.png", 0, 0, false},
    {"assets/textures/doom_imp.png", 7 * 40, 48, true},  // seven frames side by side
};

// Asset names written as string literals in the engine's and the game's code: "assets/..."
// paths (shader programs by their base path) and UI picture names ("ui/...", "hud/...",
// "items/...") that the UI looks up as assets/textures/<name>.png.
std::set<std::string> asset_files_named_in_code() {
    // Matches a quoted literal that starts with assets/, ui/, hud/ or items/ and ends in a letter,
    // digit or underscore. So "ui/value_on" matches, but a bare "ui/" used to build names by
    // concatenation does not, and a trailing dot is never taken.
    const std::regex literal(R"re("((assets|ui|hud|items)/[A-Za-z0-9_./]*[A-Za-z0-9_])")re");
    std::set<std::string> files;
    for (const char* folder : {"Kelvar/src", "Vorn/src"}) {
        // Every regular file under both folders is read whole, comments included, so a quoted name
        // inside a comment is checked too.
        for (const auto& entry : fs::recursive_directory_iterator(kel::test::source_dir() / folder)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path());
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            for (std::sregex_iterator it(text.begin(), text.end(), literal), end; it != end; ++it) {
                const std::string name = (*it)[1].str();
                // rfind(prefix, 0) == 0 tests for a prefix. A name under assets/shaders/ stands
                // for a pair of files, <name>.vert and <name>.frag.
                if (name.rfind("assets/shaders/", 0) == 0) {
                    files.insert(name + ".vert");
                    files.insert(name + ".frag");
                } else if (name.rfind("assets/", 0) == 0) {
                    // Full paths are kept as written, so "assets/Game.ini", named in settings.cpp,
                    // must exist as a file.
                    files.insert(name);
                } else {
                    // Bare UI names map to pictures: "ui/value_on" becomes
                    // "assets/textures/ui/value_on.png".
                    files.insert("assets/textures/" + name + ".png");
                }
            }
        }
    }
    return files;
}

// The font's pictures: one per printable character, and the box for the rest.
std::vector<std::string> glyph_pictures() {
    std::vector<std::string> paths;
    // One picture per character from kFirstGlyph to kLastGlyph, named by the character's code in
    // two lower-case hex digits: 'A', code 0x41, gives glyph_41.png.
    for (char c = kel::kFirstGlyph; c <= kel::kLastGlyph; ++c) {
        char path[64];
        std::snprintf(path, sizeof(path), "assets/textures/ui/font/glyph_%02x.png", static_cast<unsigned>(c));
        paths.emplace_back(path);
    }
    // The box, drawn for characters outside that range.
    paths.emplace_back("assets/textures/ui/font/glyph_unknown.png");
    return paths;
}

// Lower case, punctuation and the box each have a glyph of their own, so that no
// character silently shows as another.
TEST_F(AssetsTest, EveryCharacterOfTheFontHasAPictureOfItsOwn) {
    // Keys are the full pixel contents, so two files that draw the same glyph collide on emplace,
    // and the second is reported with the first one's path.
    std::map<std::vector<std::uint8_t>, std::string> seen;
    for (const std::string& path : glyph_pictures()) {
        auto* texture = static_cast<kel::TextureResource*>(kel::load_texture_resource(path));
        ASSERT_NE(texture, nullptr) << path;
        std::vector<std::uint8_t> pixels;
        for (int y = 0; y < texture->height; ++y) {
            // `width` is the row stride of `pixels` and may be larger than unpadded_width, so
            // padding columns, which are not part of the picture, are left out.
            for (int x = 0; x < texture->unpadded_width; ++x) {
                const std::uint8_t* p = &texture->pixels[(y * texture->width + x) * 4];
                pixels.insert(pixels.end(), p, p + 4);
            }
        }
        // Freed before the next load; the copied pixels hold everything the comparison needs.
        kel::arena_delete_polymorphic(texture);
        const auto [earlier, is_new] = seen.emplace(pixels, path);
        EXPECT_TRUE(is_new) << path << " draws the same as " << earlier->second;
    }
}

TEST_F(AssetsTest, EveryAssetNamedInTheCodeExists) {
    const std::set<std::string> files = asset_files_named_in_code();
    // A wrong working folder or regex would find few or no names, and an empty set would pass the
    // loop below without checking anything.
    ASSERT_GT(files.size(), 50u) << "the scan found too few names to be looking in the right place";
    // Paths are relative to Vorn, the folder SetUp entered.
    for (const std::string& file : files) EXPECT_TRUE(fs::is_regular_file(file)) << file;
}

TEST_F(AssetsTest, EveryPictureDecodesAtItsSize) {
    std::vector<std::string> digits;
    // Digit pictures are built from the character: '7' gives number_7.png and number_7_red.png,
    // twenty files in all.
    for (char d = '0'; d <= '9'; ++d) {
        digits.push_back(std::string("assets/textures/ui/number_") + d + ".png");
        digits.push_back(std::string("assets/textures/ui/number_") + d + "_red.png");
    }
    std::vector<PictureCase> cases(std::begin(kPictures), std::end(kPictures));
    // `cases` keeps c_str() pointers into `digits` and `glyphs`, so those vectors must not change
    // or go away while `cases` is in use.
    for (const std::string& d : digits) cases.push_back({d.c_str(), 16, 16, true});
    const std::vector<std::string> glyphs = glyph_pictures();
    for (const std::string& g : glyphs) cases.push_back({g.c_str(), kel::kGlyphCellWidth, kel::kGlyphCellHeight, true});

    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.path);
        auto* texture = static_cast<kel::TextureResource*>(kel::load_texture_resource(c.path));
        ASSERT_NE(texture, nullptr);
        const int w = texture->unpadded_width, h = texture->height;
        // A width of 0 skips the size check but not the transparency checks.
        if (c.width != 0) {
            EXPECT_EQ(w, c.width);
            EXPECT_EQ(h, c.height);
        }
        int transparent = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) transparent += texture->pixels[(y * texture->width + x) * 4 + 3] == 0;
        kel::arena_delete_polymorphic(texture);
        // A picture that is entirely transparent fails, whatever needs_transparency says.
        EXPECT_LT(transparent, w * h) << "picture is fully transparent";
        if (c.needs_transparency) {
            EXPECT_GT(transparent, 0) << "sprite has no transparent background";
        }
    }
}

TEST_F(AssetsTest, ChaserFramesAreAllDrawn) {
    // The renderer shows one seventh of the sheet per frame: every frame needs a figure.
    auto* sheet = static_cast<kel::TextureResource*>(kel::load_texture_resource("assets/textures/doom_imp.png"));
    ASSERT_NE(sheet, nullptr);
    // The sheet is seven equal frames side by side: a sheet 280 pixels wide gives frames 40 wide.
    const int frame_w = sheet->unpadded_width / 7;
    for (int f = 0; f < 7; ++f) {
        int opaque = 0;
        for (int y = 0; y < sheet->height; ++y)
            for (int x = f * frame_w; x < (f + 1) * frame_w; ++x) opaque += sheet->pixels[(y * sheet->width + x) * 4 + 3] == 255;
        // More than a sixth of each frame must be fully opaque. For a 40 by 48 frame that means
        // more than 320 pixels, which an empty or nearly empty frame fails.
        EXPECT_GT(opaque, frame_w * sheet->height / 6) << "frame " << f;
    }
    kel::arena_delete_polymorphic(sheet);
}

struct MeshCase {
    const char* path;
    float half_x, half_y, half_z;  // expected half extents of the bounds; 0: not checked
};

TEST_F(AssetsTest, EveryModelHasTexturedLitTriangles) {
    const MeshCase cases[] = {
        {"assets/meshes/mesh_turret_head.obj", 0, 0, 0},
        {"assets/meshes/mesh_turret_body.obj", 0, 0, 0},
        {"assets/meshes/mesh_shotgun.obj", 0, 0, 0},
        {"assets/meshes/mesh_sniper.obj", 0, 0, 0},
        // Doors must fill exactly their collision boxes.
        {"assets/meshes/mesh_door.obj", 48, 8, 40},
        {"assets/meshes/mesh_door_boss.obj", 8, 56, 40},
    };
    for (const MeshCase& c : cases) {
        SCOPED_TRACE(c.path);
        // Captures what the loader logs while this case runs, for the check just below.
        kel::test::LogCapture log;
        auto* mesh = static_cast<kel::MeshResource*>(kel::load_mesh_resource(c.path));
        ASSERT_NE(mesh, nullptr);
        EXPECT_FALSE(log.contains("while loading model")) << "the loader warned about the file";
        // Requires at least 36 vertices, that is twelve triangles, and a whole number of
        // triangles, since every three vertices are read as one triangle below.
        ASSERT_GE(mesh->vertex_count, 36u);
        EXPECT_EQ(mesh->vertex_count % 3, 0u);
        glm::vec3 lo(1e9f), hi(-1e9f);
        for (std::uint64_t i = 0; i < mesh->vertex_count; ++i) {
            const kel::Vertex& v = mesh->vertices[i];
            lo = glm::min(lo, v.position);
            hi = glm::max(hi, v.position);
            // Normals must be unit length to within 0.001, so a zero normal fails here.
            EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-3f) << "vertex " << i << " has no normal";
            EXPECT_TRUE(v.uv.x >= 0.0f && v.uv.x <= 1.0f && v.uv.y >= 0.0f && v.uv.y <= 1.0f)
                << "texture coordinate outside the picture at vertex " << i;
        }
        // Triangles wind counter-clockwise seen from the side their normal points to.
        for (std::uint64_t t = 0; t + 2 < mesh->vertex_count; t += 3) {
            const kel::Vertex* v = mesh->vertices + t;
            // The edge cross product points to the side from which the vertices run
            // counter-clockwise. A positive dot product with the first vertex's normal means the
            // winding and the normal agree.
            const glm::vec3 n = glm::cross(v[1].position - v[0].position, v[2].position - v[0].position);
            EXPECT_GT(glm::dot(n, v[0].normal), 0.0f) << "triangle " << t / 3 << " winds against its normal";
        }
        // Only half_x is tested, so a case checks either all three axes or none.
        if (c.half_x > 0) {
            const glm::vec3 want(c.half_x, c.half_y, c.half_z);
            for (int a = 0; a < 3; ++a) {
                // Bounds must be centred on the origin: for mesh_door.obj, x runs from exactly -48
                // to 48, within EXPECT_FLOAT_EQ's few units in the last place.
                EXPECT_FLOAT_EQ(lo[a], -want[a]) << "axis " << a;
                EXPECT_FLOAT_EQ(hi[a], want[a]) << "axis " << a;
            }
        }
        kel::arena_delete_polymorphic(mesh);
    }
}

// Decodes a whole MP3 file and returns its length in seconds (negative when it does not decode).
double mp3_seconds(const char* path) {
    // Default decoder with no error code returned; a null handle means the library could not make
    // one.
    mpg123_handle* mh = mpg123_new(nullptr, nullptr);
    if (mh == nullptr) return -1.0;
    double seconds = -1.0;
    if (mpg123_open(mh, path) == MPG123_OK) {
        long rate = 0;
        int channels = 0, encoding = 0;
        // The output format is needed to turn decoded bytes into seconds, and a zero rate would
        // mean dividing by zero.
        if (mpg123_getformat(mh, &rate, &channels, &encoding) == MPG123_OK && rate > 0) {
            std::vector<unsigned char> buffer(16384);
            std::size_t done = 0, total = 0;
            int rc = MPG123_OK;
            while ((rc = mpg123_read(mh, buffer.data(), buffer.size(), &done)) == MPG123_OK) total += done;
            // The call that ended the loop may also have delivered bytes, so its count is added as
            // well.
            total += done;
            // Only a clean end of stream counts; any other result leaves -1. Bytes per second are
            // rate times channels times bytes per sample: 44100 Hz stereo at 16 bits gives 176400,
            // so 1764000 bytes make 10 seconds.
            if (rc == MPG123_DONE && total > 0)
                seconds = static_cast<double>(total) / (rate * channels * mpg123_encsize(encoding));
        }
        mpg123_close(mh);
    }
    mpg123_delete(mh);
    return seconds;
}

TEST_F(AssetsTest, EverySoundDecodes) {
    const std::pair<const char*, double> cases[] = {
        {"assets/sounds/test.mp3", 60.0},  // the music loop: a minute or more
        {"assets/sounds/sfx/shotgun_firing.mp3", 0.1},
        {"assets/sounds/audio_sniper.mp3", 0.1},
        {"assets/sounds/sfx/shotgun_pickup.mp3", 0.1},
        {"assets/sounds/pickup.mp3", 0.1},
        {"assets/sounds/turret_shot.mp3", 0.1},
        {"assets/sounds/turret_ricochet.mp3", 0.1},
        {"assets/sounds/door_open.mp3", 0.1},
        {"assets/sounds/door_close.mp3", 0.1},
        {"assets/sounds/door_unlock.mp3", 0.1},
    };
#if MPG123_API_VERSION < 46
    // Older mpg123 versions must be initialised before mpg123_new; newer ones do this themselves.
    mpg123_init();
#endif
    for (const auto& [path, min_seconds] : cases) {
        SCOPED_TRACE(path);
        const double seconds = mp3_seconds(path);
        EXPECT_GE(seconds, min_seconds);
        // Also rejects a length so large that it points to a misread format.
        EXPECT_LT(seconds, 600.0);
    }
}

// A minimal reader of the level source: entities with their keys and brush texture names.
struct MapEntity {
    // A later line with the same key overwrites the earlier one.
    std::map<std::string, std::string> keys;
    // Number of brush blocks nested inside the entity.
    int brushes = 0;
};

// Lines are matched whole and unindented: braces must stand alone on their line, and key and plane
// lines must start in the first column. Depth 1 is inside an entity and depth 2 inside one of its
// brushes. The texture names of every brush are added to `textures`.
std::vector<MapEntity> read_map(const char* path, std::set<std::string>& textures) {
    std::ifstream in(path);
    std::vector<MapEntity> entities;
    std::string line;
    int depth = 0;
    while (std::getline(in, line)) {
        if (line.rfind("//", 0) == 0 || line.empty()) continue;
        if (line == "{") {
            if (++depth == 1) {
                entities.emplace_back();
            } else {
                entities.back().brushes++;
            }
        } else if (line == "}") {
            --depth;
        } else if (line[0] == '"' && depth == 1) {
            // Keys and values are read between quotes. The line "classname" "light" gives k_end
            // 10, v_start 12 and v_end 18, so keys["classname"] = "light".
            const auto k_end = line.find('"', 1);
            const auto v_start = line.find('"', k_end + 1);
            const auto v_end = line.find('"', v_start + 1);
            entities.back().keys[line.substr(1, k_end - 1)] = line.substr(v_start + 1, v_end - v_start - 1);
        } else if (line[0] == '(' && depth == 2) {
            // Three points, then the texture name.
            const auto after = line.rfind(')');
            // The texture name is the first word after the last ')', so "( 0 0 0 ) ( 1 0 0 ) ( 0 1
            // 0 ) WALL 0 0 0 1 1" gives WALL.
            std::istringstream rest(line.substr(after + 1));
            std::string texture;
            rest >> texture;
            textures.insert(texture);
        }
    }
    return entities;
}

TEST_F(AssetsTest, ArchiveHasPaletteAndEveryLevelTexture) {
    std::set<std::string> used;
    const auto entities = read_map("assets/maps/start.map", used);
    ASSERT_FALSE(entities.empty());
    // The level's first entity must be worldspawn, whose wad key names the texture archive.
    ASSERT_EQ(entities[0].keys.at("classname"), "worldspawn");
    EXPECT_EQ(entities[0].keys.at("wad"), "start.wad");

    auto* wad = static_cast<kel::WadResource*>(kel::load_wad_resource("assets/maps/start.wad"));
    ASSERT_NE(wad, nullptr);
    // A palette made only of zero bytes counts as missing.
    EXPECT_TRUE(std::any_of(std::begin(wad->m_palette), std::end(wad->m_palette), [](auto b) { return b != 0; }))
        << "start.wad has no palette entry";
    ASSERT_FALSE(used.empty());
    for (const std::string& name : used) {
        const kel::WadTexture* t = wad->find_texture(name);
        ASSERT_NE(t, nullptr) << "start.wad lacks " << name;
        // Each texture the .map uses must be in the archive, with sides in multiples of 16 and
        // four bytes per pixel: 64 by 32 gives 8192 bytes.
        EXPECT_EQ(t->width % 16, 0) << name;
        EXPECT_EQ(t->height % 16, 0) << name;
        EXPECT_EQ(t->pixels.size(), static_cast<std::size_t>(t->width) * t->height * 4) << name;
    }
    kel::arena_delete_polymorphic(wad);
}

TEST_F(AssetsTest, CompiledLevelFindsAllItsTextures) {
    // The .bsp is built from start.map in a separate step, so when it is absent the test is
    // skipped rather than failed.
    if (!fs::exists("assets/maps/start.bsp")) GTEST_SKIP() << "assets/maps/start.bsp not compiled yet";
    kel::ResourceManager manager;
    const kel::ResourceHandle map = manager.load("assets/maps/start.bsp", kel::ResourceType::Bsp);
    // A handle id of 0 means the load failed; the same holds for each texture handle below.
    ASSERT_NE(map.id, 0u);
    const auto* bsp = manager.get<kel::BspResource>(map);
    ASSERT_GT(bsp->m_num_textures, 0u);
    for (std::uint64_t i = 0; i < bsp->m_num_textures; ++i) EXPECT_NE(bsp->m_texture_handles[i].id, 0u) << i;
}

TEST_F(AssetsTest, LevelUsesEveryClassTheGameSpawns) {
    std::set<std::string> textures;
    const auto entities = read_map("assets/maps/start.map", textures);
    std::multimap<std::string, const MapEntity*> by_class;
    // Entities without a classname are filed under "", so they are kept but never match a class
    // below.
    for (const MapEntity& e : entities) by_class.emplace(e.keys.count("classname") ? e.keys.at("classname") : "", &e);

    const char* point_classes[] = {"info_player_start", "turret", "enemy_chaser", "item_pickup", "gun_pickup",
                                   "door_default_x", "door_default_y", "light"};
    for (const char* c : point_classes) {
        SCOPED_TRACE(c);
        // ASSERT stops the test at the first class the level lacks, and SCOPED_TRACE names that
        // class.
        ASSERT_GT(by_class.count(c), 0u);
        for (auto [it, end] = by_class.equal_range(c); it != end; ++it) {
            EXPECT_TRUE(it->second->keys.count("origin"));
            // Point entities are placed by origin and carry no brushes.
            EXPECT_EQ(it->second->brushes, 0);
        }
    }
    // Brush entities: their size comes from the brush (a designer's half_extends breaks the load).
    const char* brush_classes[] = {"func_door", "set_fog", "bounding_collision", "info_level_end"};
    for (const char* c : brush_classes) {
        SCOPED_TRACE(c);
        ASSERT_GT(by_class.count(c), 0u);
        for (auto [it, end] = by_class.equal_range(c); it != end; ++it) {
            EXPECT_GT(it->second->brushes, 0);
            EXPECT_FALSE(it->second->keys.count("half_extends"));
            EXPECT_FALSE(it->second->keys.count("origin"));
        }
    }
    // A boss door along either axis is enough.
    EXPECT_GT(by_class.count("door_boss_x") + by_class.count("door_boss_y"), 0u);
    EXPECT_EQ(by_class.count("info_player_start"), 1u);

    // Collects one value per entity of class c, using "" when the key is missing, so the multiset
    // also records how many entities lack it.
    auto values = [&](const char* c, const char* key) {
        std::multiset<std::string> v;
        for (auto [it, end] = by_class.equal_range(c); it != end; ++it)
            v.insert(it->second->keys.count(key) ? it->second->keys.at(key) : "");
        return v;
    };
    const auto items = values("item_pickup", "Type");
    // Every item type from 0 to 8 must appear at least once.
    for (int t = 0; t <= 8; ++t) EXPECT_TRUE(items.count(std::to_string(t))) << "item type " << t;
    const auto guns = values("gun_pickup", "Type");
    EXPECT_TRUE(guns.count("0") && guns.count("1"));
    const auto locks_x = values("door_default_x", "IsLocked");
    const auto locks_y = values("door_default_y", "IsLocked");
    std::multiset<std::string> locks(locks_x);
    locks.insert(locks_y.begin(), locks_y.end());
    EXPECT_TRUE(locks.count("1")) << "no locked default door";
    // An unlocked door is one with IsLocked "0" or with no IsLocked key at all.
    EXPECT_TRUE(locks.count("") || locks.count("0")) << "no unlocked default door";
    int with_drop = 0, with_random = 0, plain = 0;
    for (auto [it, end] = by_class.equal_range("enemy_chaser"); it != end; ++it) {
        const bool drop = it->second->keys.count("Drop"), random = it->second->keys.count("Random");
        with_drop += drop;
        with_random += random;
        // A chaser with both keys counts toward Drop and Random but not toward plain, so the level
        // needs at least two chasers.
        plain += !drop && !random;
    }
    EXPECT_GT(with_drop, 0);
    EXPECT_GT(with_random, 0);
    EXPECT_GT(plain, 0);
    // Locks must be openable: a default key for the locked default doors, a boss key for the boss doors.
    EXPECT_TRUE(items.count("4"));
    EXPECT_TRUE(items.count("5"));
}

TEST_F(AssetsTest, StartupSettingsNameTheFirstLevel) {
    kel::IniStructure ini;
    kel::read_ini_file("assets/Game.ini", ini);
    ASSERT_FALSE(ini.empty());
    // std::stoi throws on a missing or non-numeric value, which fails the test with an exception
    // rather than a failed expectation.
    EXPECT_GE(std::stoi(ini["Window"]["width"]), 640);
    EXPECT_GE(std::stoi(ini["Window"]["height"]), 360);
    const std::string map = ini["Game"]["map"];
    // The map path is relative to Vorn, like the game's other asset paths.
    EXPECT_TRUE(fs::exists(map)) << map;
}

}  // namespace
