// The texture archives a map source names, found as the map compiler finds them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kel/engine/map_source_archives.h"
#include "support/log_capture.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

// The table checks that worldspawn_value reports a key only when it is a whole quoted key of the
// first entity, read before that entity opens its first brush. Comments, other keys and brush
// lines before it are skipped. A key that only looks like it, an unclosed value, a key with no
// value, text with no entity and empty text all give false.
TEST(MapSourceArchives, TheWorldspawnsValueIsReadFromItsKeysOnly) {
    const struct {
        const char* name;
        const char* text;
        bool found;
        const char* value;
    } cases[] = {
        {"first key", "{\n\"wad\" \"base.wad\"\n\"classname\" \"worldspawn\"\n}\n", true, "base.wad"},
        {"after comments and other keys",
         "// Game: Vorn\n// entity 0\n{\n\"classname\" \"worldspawn\" // the world\n\"wad\" \"a.wad;b/c.wad\"\n{\n( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) x 0 0 0 1 1\n}\n}\n",
         true, "a.wad;b/c.wad"},
        {"an empty value", "{\n\"classname\" \"worldspawn\"\n\"wad\" \"\"\n}\n", true, ""},
        {"a similar key", "{\n\"wadfile\" \"base.wad\"\n\"_wad\" \"x.wad\"\n}\n", false, ""},
        {"only in a brush entity after the world",
         "{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"func_door\"\n\"wad\" \"base.wad\"\n}\n", false, ""},
        {"after the first brush", "{\n\"classname\" \"worldspawn\"\n{\n}\n\"wad\" \"base.wad\"\n}\n", false, ""},
        {"an unclosed value", "{\n\"classname\" \"worldspawn\"\n\"wad\" \"base.wad\n}\n", false, ""},
        {"a key without a value", "{\n\"wad\"\n}\n", false, ""},
        {"not an entity", "\"wad\" \"base.wad\"\n", false, ""},
        {"empty", "", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The value starts non-empty, so the empty-value case shows that a found key writes ""
        // over it. When nothing is found, the value is not checked.
        std::string value = "unchanged";
        EXPECT_EQ(kel::worldspawn_value(c.text, "wad", value), c.found);
        if (c.found) {
            EXPECT_EQ(value, c.value);
        }
    }
}

// Each test gets a fresh temporary folder with a sub folder inside it, removed again in TearDown.
// path() gives the full string the functions are expected to return.
class CompilerArchiveFiles : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = kel::test::make_temp_dir("source_archives");
        fs::create_directory(m_dir / "sub");
    }
    void TearDown() override { fs::remove_all(m_dir); }

    void make(const std::string& name) { std::ofstream(m_dir / name) << "WAD2"; }
    std::string path(const std::string& name) const { return (m_dir / name).string(); }

    fs::path m_dir;
};

TEST_F(CompilerArchiveFiles, AnExistingWholeValueStandsAloneElseEveryNameIsWatchedWhereTheCompilerLooks) {
    make("base.wad");
    make("sub/deep.wad");
    const std::string map = path("room.map");
    // When the whole value names a file that exists, that one path is the whole answer, with or
    // without a folder part.
    EXPECT_EQ(kel::archive_files_compiler_reads(map, "base.wad"), std::vector<std::string>{path("base.wad")});
    EXPECT_EQ(kel::archive_files_compiler_reads(map, "sub/deep.wad"), std::vector<std::string>{path("sub/deep.wad")});
    EXPECT_TRUE(kel::archive_files_compiler_reads(map, "").empty());

    // A list: the whole value is no file, so each name is looked for below the map's
    // folder and by its file name beside the map; names not there yet are watched too,
    // since saving them changes what the compiler reads.
    const std::vector<std::string> expected = {path("base.wad;c:\\quake\\id1\\gfx.wad;sub/deep.wad"),
                                               path("base.wad"),
                                               path("c:\\quake\\id1\\gfx.wad"),
                                               path("gfx.wad"),
                                               path("sub/deep.wad"),
                                               path("deep.wad")};
    // Traced: the whole value is no file, so it comes first, joined to the map's folder. Each name
    // then follows as written and, if it has a folder part, again by its file name alone. So
    // base.wad appears once, the backslash path adds gfx.wad and sub/deep.wad adds deep.wad.
    EXPECT_EQ(kel::archive_files_compiler_reads(map, "base.wad;c:\\quake\\id1\\gfx.wad;sub/deep.wad"), expected);
    // With no folder in the map path, names are joined to ".". The empty name between the
    // semicolons adds nothing, and the second a.wad is dropped as a repeat.
    EXPECT_EQ(kel::archive_files_compiler_reads("room.map", "a.wad;;a.wad"),
              (std::vector<std::string>{"./a.wad;;a.wad", "./a.wad"}))
        << "a map without a folder, an empty name and a repeated one";
}

TEST_F(CompilerArchiveFiles, ASourceIsReadForItsArchivesAndAnUnreadableOneIsLogged) {
    make("base.wad");
    std::ofstream(m_dir / "room.map") << "{\n\"classname\" \"worldspawn\"\n\"wad\" \"base.wad\"\n}\n";
    std::ofstream(m_dir / "plain.map") << "{\n\"classname\" \"worldspawn\"\n}\n";
    std::ofstream(m_dir / "list.map") << "{\n\"classname\" \"worldspawn\"\n\"wad\" \"nowhere/gone.wad;sub/new.wad\"\n}\n";
    EXPECT_EQ(kel::texture_archives_of_source(path("room.map")), std::vector<std::string>{path("base.wad")});
    // Traced: nowhere/gone.wad and the whole value lie in folders that do not exist, so both are
    // left out. gone.wad beside the map is kept, and sub/new.wad is kept although the file is
    // absent, because sub exists.
    EXPECT_EQ(kel::texture_archives_of_source(path("list.map")),
              (std::vector<std::string>{path("gone.wad"), path("sub/new.wad"), path("new.wad")}))
        << "a name in a folder that does not exist cannot be watched";
    kel::test::LogCapture log;
    EXPECT_TRUE(kel::texture_archives_of_source(path("plain.map")).empty());
    // A source without a wad key is not an error; only a source that cannot be read logs one, and
    // it names the file.
    EXPECT_EQ(log.count(kel::LOG_ERROR, ""), 0);
    EXPECT_TRUE(kel::texture_archives_of_source(path("absent.map")).empty());
    EXPECT_EQ(log.count(kel::LOG_ERROR, "absent.map"), 1);
}

}  // namespace
