// Texture archives and the entity text grammar.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "map_formats.h"
#include "support/mapc_test_support.h"
#include "support/test_paths.h"
#include "wad_archive.h"

namespace mapc {
namespace {

TEST(WadArchive, FindsTexturesAndRejectsDamagedFiles) {
    const auto dir = kel::test::make_temp_dir("mapc_wad");
    test::write_wad(dir / "a.wad", {{"Stone", 32, 16}, {"*water", 64, 64}});
    WadArchive wad;
    std::string error;
    ASSERT_TRUE(wad.load((dir / "a.wad").string(), error)) << error;
    const MipTextureData* t = wad.find("stone");
    ASSERT_NE(t, nullptr) << "letter case is ignored when no exact match exists";
    EXPECT_EQ(t->name, "Stone");
    // The four levels of 32 x 16 hold 512 + 128 + 32 + 8 = 680 bytes, which is 32 * 16 * 85 / 64,
    // after the 40-byte header.
    EXPECT_EQ(t->record.size(), 40u + 32 * 16 * 85 / 64);
    EXPECT_EQ(wad.find("missing"), nullptr);

    // Wrong magic, so the header is refused.
    std::ofstream(dir / "bad.wad") << "WAD3 garbage";
    EXPECT_FALSE(WadArchive().load((dir / "bad.wad").string(), error));
    // A directory that claims more entries than the file holds.
    std::filesystem::copy_file(dir / "a.wad", dir / "cut.wad");
    std::filesystem::resize_file(dir / "cut.wad", std::filesystem::file_size(dir / "cut.wad") - 40);
    EXPECT_FALSE(WadArchive().load((dir / "cut.wad").string(), error));
}

TEST(WadArchive, ResolvesArchivesLikeTheEngineThenByFileName) {
    const auto dir = kel::test::make_temp_dir("mapc_wadpath");
    std::filesystem::create_directories(dir / "sub");
    test::write_wad(dir / "sub" / "own.wad", {{"a", 16, 16}});
    test::write_wad(dir / "second.wad", {{"b", 16, 16}});
    const std::string map = (dir / "m.map").string();

    TextureLibrary engine_rule;
    std::vector<std::string> missing;
    // The whole value is a file under the map's folder, so the engine rule finds it without
    // splitting.
    engine_rule.load_for_map(map, "sub/own.wad", missing);
    EXPECT_TRUE(missing.empty());
    EXPECT_NE(engine_rule.find("a"), nullptr);

    TextureLibrary by_name;
    // The whole value is not a file, so each part is tried in the map's folder: second.wad is
    // there, own.wad is only in sub/, and gone.wad does not exist.
    by_name.load_for_map(map, "C:\\maps\\own.wad;D:/wads/second.wad;D:/wads/gone.wad", missing);
    // Missing parts are reported by their names as written in the value.
    ASSERT_EQ(missing, (std::vector<std::string>{"C:\\maps\\own.wad", "D:/wads/gone.wad"}));
    EXPECT_EQ(by_name.find("a"), nullptr) << "own.wad is not in the map's folder";
    EXPECT_NE(by_name.find("b"), nullptr);
}

TEST(EntityText, WritesTheEngineGrammarAndReadsItBack) {
    std::string text, error;
    ASSERT_TRUE(append_entity_text({{"classname", "worldspawn"}, {"wad", "x.wad"}}, text, error));
    ASSERT_TRUE(append_entity_text({}, text, error));
    // Each key and value is quoted on one line, each entity braced on its own lines; an empty
    // entity is just its braces.
    EXPECT_EQ(text, "{\n\"classname\" \"worldspawn\"\n\"wad\" \"x.wad\"\n}\n{\n}\n");
    std::vector<EntityKeys> entities;
    ASSERT_TRUE(read_entity_keys(text, entities, error)) << error;
    ASSERT_EQ(entities.size(), 2u);
    EXPECT_EQ(entity_value(entities[0], "wad"), "x.wad");

    std::string bad;
    // A value containing a newline cannot be written.
    EXPECT_FALSE(append_entity_text({{"message", "two\nlines"}}, bad, error));
    EXPECT_FALSE(read_entity_keys("{\n\"a\"  \"b\"\n}\n", entities, error)) << "one space only";
    // CRLF line ends are refused.
    EXPECT_FALSE(read_entity_keys("{\r\n}\n", entities, error));
}

}  // namespace
}  // namespace mapc
