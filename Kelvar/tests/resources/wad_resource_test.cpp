/*
 * Tests the WAD archive loader and how it fits into map loading. It covers palettes that apply
 * only to later entries, exact name lookup, colour 0 becoming see-through in sky textures, the
 * start archive's palette, refusal of missing, foreign, oversized and damaged files, and resource
 * trees where each texture is a child of its archive and the archive is a child of the map.
 * WadWriter builds test archives that can carry deliberately wrong offsets and counts, BspWriter
 * builds maps whose worldspawn "wad" key names the archives, and the MapFixture base supplies the
 * surrounding files.
 */
#include <gtest/gtest.h>

#include "kel/resources/bsp_resource.h"
#include "kel/resources/resource_manager.h"
#include "kel/resources/texture_resource.h"
#include "kel/resources/wad_resource.h"
#include "support/log_capture.h"
#include "support/map_fixture.h"

namespace kel {
namespace {

using test::BspWriter;
using test::LogCapture;
using test::WadWriter;

class WadArchive : public test::MapFixture {
protected:
    static std::unique_ptr<WadResource, void (*)(WadResource*)> load(const std::string& path) {
        // load_wad_resource returns an arena-allocated base pointer, so the cast to WadResource is
        // needed, and the deleter hands the object back with arena_delete.
        return {static_cast<WadResource*>(load_wad_resource(path)), [](WadResource* w) { arena_delete(w); }};
    }
};

std::vector<std::uint8_t> rgba(const WadTexture& t, int texel) {
    // The four RGBA bytes of texel number `texel`.
    return {t.pixels.begin() + texel * 4, t.pixels.begin() + texel * 4 + 4};
}

TEST_F(WadArchive, PaletteAppliesOnlyToLaterTexturesAndNamesMatchExactly) {
    std::vector<std::uint8_t> own(768, 0);
    own[3 * 7] = 200;  // index 7 is (200, 0, 0) in the archive's own palette
    WadWriter w;
    w.add_texture("before", 1, 1, {7});
    w.add_palette("own", own);
    w.add_texture("after", 1, 1, {7});
    w.add_texture("before", 1, 1, {9});  // same name later: never found
    w.add_texture("empty", 0, 4, {});
    w.write("p.wad");

    const auto wad = load("p.wad");
    // The palette entry is not a texture, but the duplicate "before" is kept as an entry, which
    // makes four. find_texture returns the first entry with a given name.
    ASSERT_EQ(wad->m_wad_textures.size(), 4u);
    // The first "before" comes ahead of the archive's palette, so it uses the ramp palette: index
    // 7 gives (7, 248, 3).
    EXPECT_EQ(rgba(*wad->find_texture("before"), 0), (std::vector<std::uint8_t>{7, 248, 3, 255}));  // ramp
    EXPECT_EQ(rgba(*wad->find_texture("after"), 0), (std::vector<std::uint8_t>{200, 0, 0, 255}));
    EXPECT_EQ(wad->find_texture("AFTER"), nullptr);
    // A texture with zero width decodes to zero pixels and is still kept as an entry.
    EXPECT_EQ(wad->find_texture("empty")->pixels.size(), 0u);
}

TEST_F(WadArchive, StartArchiveItselfLoadsWithItsTextures) {
    WadWriter w;
    w.add_palette("palette", test::ramp_palette());
    w.add_texture("start", 2, 1, {0, 255});
    w.write("assets/maps/start.wad");
    const auto wad = load("assets/maps/start.wad");
    ASSERT_NE(wad->find_texture("start"), nullptr);
    // Here the palette comes ahead of the texture inside start.wad itself, so index 255 gives
    // (255, 0, 127).
    EXPECT_EQ(rgba(*wad->find_texture("start"), 1), (std::vector<std::uint8_t>{255, 0, 127, 255}));
}

// Colour 0 marks the see-through texels of a sky's near layer; other textures keep it opaque.
TEST_F(WadArchive, ColourZeroIsSeeThroughInSkyTexturesOnly) {
    const struct {
        const char* name;
        std::uint8_t colour_zero_alpha;
    } cases[] = {{"sky1", 0}, {"SKY4", 0}, {"skyline", 0}, {"wall", 255}, {"*water1", 255}, {"bluesky", 255}};
    WadWriter w;
    for (const auto& c : cases) w.add_texture(c.name, 2, 1, {0, 5});
    w.write("s.wad");
    const auto wad = load("s.wad");
    for (const auto& c : cases) {
        const WadTexture* texture = wad->find_texture(c.name);
        ASSERT_NE(texture, nullptr) << c.name;
        // Ramp palette: the colours themselves stay as they are.
        EXPECT_EQ(rgba(*texture, 0), (std::vector<std::uint8_t>{0, 255, 0, c.colour_zero_alpha})) << c.name;
        EXPECT_EQ(rgba(*texture, 1), (std::vector<std::uint8_t>{5, 250, 2, 255})) << c.name;
    }
}

TEST_F(WadArchive, MissingStartArchiveGivesABlackPalette) {
    // Without start.wad no default palette can be read, so "wall" from test.wad decodes to opaque
    // black.
    std::filesystem::remove("assets/maps/start.wad");
    const auto wad = load("test.wad");
    EXPECT_EQ(rgba(*wad->find_texture("wall"), 3), (std::vector<std::uint8_t>{0, 0, 0, 255}));
}

TEST_F(WadArchive, MissingOrForeignFilesGiveAnEmptyArchive) {
    test::write_file("foreign.wad", {'W', 'A', 'D', '3', 0, 0, 0, 0, 0, 0, 0, 0});
    LogCapture log;
    // A missing or foreign file still yields an archive object, but one with no textures, plus a
    // logged error. That is why the result can be dereferenced.
    EXPECT_TRUE(load("none.wad")->m_wad_textures.empty());
    EXPECT_EQ(log.count(LOG_ERROR, "File does not exist: none.wad"), 1);
    EXPECT_TRUE(load("foreign.wad")->m_wad_textures.empty());
    EXPECT_EQ(log.count(LOG_ERROR, "Wrong WAD format loaded, textures will not be parsed"), 1);
}

// A valid archive grown past the cap (a sparse file: no disk space used) is
// refused before anything is allocated for it.
TEST_F(WadArchive, ArchivesOverTheSizeCapAreRefused) {
    WadWriter w;
    w.add_texture("wall", 1, 1, {1});
    w.write("big.wad");
    // resize_file extends the valid archive past kMaxArchiveBytes. The loader refuses it on size
    // alone, and the zero count for "File does not exist" shows that the refusal is not reported
    // as a missing file.
    std::filesystem::resize_file("big.wad", WadResource::kMaxArchiveBytes + 1);
    LogCapture log;
    EXPECT_TRUE(load("big.wad")->m_wad_textures.empty());
    EXPECT_EQ(log.count(LOG_ERROR, "Texture archive big.wad is larger than 256 MiB, textures will not be parsed"), 1);
    EXPECT_EQ(log.count(LOG_ERROR, "File does not exist"), 0);
}

TEST_F(WadArchive, DamagedEntriesAreSkippedAndTheRestIsRead) {
    WadWriter w;
    w.add_texture("good1", 1, 1, {1});
    // The entries are good1 (0), huge (1), moved (2), cut (3) and good2 (4). huge declares 2^30 ×
    // 2^30 texels, moved's data starts at 2^30, and cut's palette has a negative offset.
    w.add_texture_header_only("huge", 0x40000000, 0x40000000);
    w.add_texture("moved", 1, 1, {1});
    w.entries.back().offset_override = 1 << 30;
    w.add_palette("cut", std::vector<std::uint8_t>(768, 0));
    w.entries.back().offset_override = -5;
    w.add_texture("good2", 1, 1, {2});
    // With the count raised to 0x7fffffff, entry 5 is the first entry the directory does not hold.
    // It is reported with the claimed count, and reading stops there.
    w.count_override = 0x7fffffff;  // more entries than the directory holds
    w.write("damaged.wad");

    LogCapture log;
    const auto wad = load("damaged.wad");
    ASSERT_EQ(wad->m_wad_textures.size(), 2u);
    EXPECT_EQ(wad->m_wad_textures[0].name, "good1");
    EXPECT_EQ(wad->m_wad_textures[1].name, "good2");
    // The damaged palette is not applied, so good2's index 2 does not pass through cut's all-zero
    // colours.
    EXPECT_EQ(rgba(wad->m_wad_textures[1], 0)[0], 2);  // the broken palette was not applied
    EXPECT_EQ(log.count(LOG_ERROR, "texture huge (1073741824 x 1073741824) lies outside the file"), 1);
    EXPECT_EQ(log.count(LOG_ERROR, "directory entry 5 of 2147483647 lies outside the file"), 1);

    WadWriter no_directory;
    no_directory.add_texture("x", 1, 1, {1});
    // A negative directory offset leaves nothing that can be read, so the archive comes back
    // empty.
    no_directory.directory_offset_override = -12;
    no_directory.write("nodir.wad");
    EXPECT_TRUE(load("nodir.wad")->m_wad_textures.empty());
}

TEST_F(WadArchive, EntriesSharingTheirTexelsCannotMultiplyTheMemory) {
    WadWriter w;
    w.add_texture("big", 256, 256, std::vector<std::uint8_t>(256 * 256, 3));
    // 200 headers point at big's texel data. Each one is refused with its own log line, so texel
    // data shared between entries is never decoded more than once.
    for (int i = 0; i < 200; ++i) {
        w.add_texture_header_only("alias" + std::to_string(i), 1, 1);
        w.entries.back().offset_override = 12;  // the data of "big" again
    }
    w.write("aliases.wad");

    LogCapture log;
    const auto wad = load("aliases.wad");
    ASSERT_EQ(wad->m_wad_textures.size(), 1u) << "the file holds the texels of one texture only";
    EXPECT_EQ(wad->m_wad_textures[0].name, "big");
    EXPECT_EQ(log.count(LOG_ERROR, "the textures claim more texels than the file holds; skipped"), 200);
}

class MapArchive : public test::MapFixture {
protected:
    static BspWriter map_with_textures(const std::string& wad_value, std::vector<std::string> names) {
        // Starts from the fixture's one-face map and replaces its entity text and its texture
        // list: the worldspawn gets the given "wad" value, and each name becomes a 64×64 texture
        // entry.
        BspWriter w = one_face_map();
        w.entities = "{\n\"classname\" \"worldspawn\"\n\"wad\" \"" + wad_value + "\"\n}\n";
        w.textures.clear();
        for (const std::string& n : names) w.textures.push_back(BspWriter::texture(n, 64, 64));
        return w;
    }
    ResourceManager m_manager;
};

TEST_F(MapArchive, TexturesAreChildrenOfTheArchiveAndTheArchiveOfTheMap) {
    std::filesystem::create_directories("maps");
    WadWriter w;
    w.add_texture("wall", 1, 1, {3});
    w.add_texture("floor", 1, 1, {4});
    w.write("maps/test.wad");
    // The "wad" value is looked up beside the map, in maps/. "Floor" does not match "floor"
    // because names are case-sensitive, and the second "wall" reuses the first one's handle.
    map_with_textures("test.wad", {"wall", "Floor", "wall"}).write("maps/m.bsp");

    LogCapture log;
    const ResourceHandle map_handle = m_manager.load("maps/m.bsp", ResourceType::Bsp);
    ASSERT_TRUE(map_handle.is_valid());
    const BspResource* map = m_manager.get<BspResource>(map_handle);
    const ResourceHandle wad = make_resource_handle("maps/test.wad", ResourceType::Wad);
    // A texture's path is the archive path followed directly by the texture name.
    const ResourceHandle wall = make_resource_handle("maps/test.wadwall", ResourceType::Texture);
    EXPECT_EQ(map->m_texture_handles[0], wall);
    // An unknown name leaves a null handle in that slot and logs an error. The map itself still
    // loads.
    EXPECT_TRUE(map->m_texture_handles[1].is_null());
    EXPECT_EQ(map->m_texture_handles[2], wall);
    EXPECT_EQ(log.count(LOG_ERROR, "wad texture Floor could not be found"), 1);
    EXPECT_EQ(m_manager.parent_of(wall), wad);
    EXPECT_EQ(m_manager.parent_of(wad), map_handle);
    EXPECT_EQ(m_manager.get<TextureResource>(wall)->pixels[0], 3);

    // Unloading the map also unloads the archive and its textures.
    m_manager.unload_resource(map_handle);
    EXPECT_FALSE(m_manager.is_loaded(wad));
    EXPECT_FALSE(m_manager.is_loaded(wall));
}

TEST_F(MapArchive, EditorPathsFallBackToArchivesBesideTheMap) {
    std::filesystem::create_directories("maps");
    WadWriter first, second;
    first.add_texture("a", 1, 1, {1});
    second.add_texture("a", 1, 1, {2});
    second.add_texture("b", 1, 1, {2});
    first.write("maps/first.wad");
    second.write("maps/second.wad");
    // The "wad" value is a ';'-separated list of editor paths, some of them Windows paths. Each
    // entry falls back to its file name beside the map. "a" is found in first.wad, which is listed
    // first, and "b" exists only in second.wad; the missing archive is skipped.
    map_with_textures("C:/Users/me/wads/first.wad;D:\\quake\\missing.wad;/abs/second.wad", {"a", "b"})
        .write("maps/m.bsp");

    const ResourceHandle h = m_manager.load("maps/m.bsp", ResourceType::Bsp);
    ASSERT_TRUE(h.is_valid());
    const BspResource* map = m_manager.get<BspResource>(h);
    EXPECT_EQ(map->m_texture_handles[0], make_resource_handle("maps/first.wada", ResourceType::Texture));
    EXPECT_EQ(map->m_texture_handles[1], make_resource_handle("maps/second.wadb", ResourceType::Texture));
    EXPECT_EQ(m_manager.parent_of(map->m_texture_handles[1]),
              make_resource_handle("maps/second.wad", ResourceType::Wad));
}

TEST_F(MapArchive, NoArchiveFoundReportsEveryTextureAndTheMapStillLoads) {
    // With the map at the root, the archive path becomes "./" plus the raw value. Nothing is found
    // there, but the archive stays registered, empty, and each texture reports that it is missing.
    map_with_textures("C:/x/nothere.wad", {"a", "b"}).write("m.bsp");
    LogCapture log;
    const ResourceHandle h = m_manager.load("m.bsp", ResourceType::Bsp);
    ASSERT_TRUE(h.is_valid());
    EXPECT_EQ(log.count(LOG_ERROR, "File does not exist: ./C:/x/nothere.wad"), 1);
    EXPECT_EQ(log.count(LOG_ERROR, "could not be found"), 2);
    EXPECT_TRUE(m_manager.is_loaded("./C:/x/nothere.wad", ResourceType::Wad));
}

TEST_F(MapArchive, TwoLoadedMapsShareAnArchiveAndTheOlderOneCanBeUnloaded) {
    map_with_textures("test.wad", {"wall"}).write("old.bsp");
    map_with_textures("test.wad", {"wall"}).write("new.bsp");
    // Both maps name the same archive and get the same "wall" handle.
    const ResourceHandle old_map = m_manager.load("old.bsp", ResourceType::Bsp);
    const ResourceHandle new_map = m_manager.load("new.bsp", ResourceType::Bsp);
    ASSERT_TRUE(old_map.is_valid());
    ASSERT_TRUE(new_map.is_valid());
    const ResourceHandle wall = m_manager.get<BspResource>(new_map)->m_texture_handles[0];
    EXPECT_EQ(wall, m_manager.get<BspResource>(old_map)->m_texture_handles[0]);

    // Once the old map has been unloaded the texture is still alive and readable. It goes away
    // only with the newer map, so the shared archive ends up under the map loaded last.
    m_manager.unload_resource(old_map);  // the world unloads the previous map after the new one loaded
    ASSERT_TRUE(m_manager.is_loaded(wall));
    EXPECT_EQ(m_manager.get<TextureResource>(wall)->width, 2);
    m_manager.unload_resource(new_map);
    EXPECT_FALSE(m_manager.is_loaded(wall));
    EXPECT_FALSE(m_manager.is_loaded("./test.wad", ResourceType::Wad));
}

}  // namespace
}  // namespace kel
