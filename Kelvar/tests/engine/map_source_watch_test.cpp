// Saves of a map source as editors make them, in a real temporary folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "kel/engine/map_source_watch.h"
#include "support/log_capture.h"
#include "support/test_paths.h"

namespace fs = std::filesystem;

namespace {

// This is the quiet time a change must stay unchanged before poll reports it. Each test hands poll
// its own clock in nanoseconds, so time moves only when the test says so.
constexpr std::int64_t kSettle = kel::MapSourceWatch::kSettleNanoseconds;

class MapSourceWatchTest : public ::testing::Test {
protected:
    // Each test watches room.map in a fresh folder, and through also_watch it watches
    // textures/base.wad, which does not exist yet. An archive is accepted before it is created, as
    // long as its folder is there.
    void SetUp() override {
        m_dir = kel::test::make_temp_dir("watch");
        m_source = m_dir / "room.map";
        std::ofstream(m_source) << "// first\n";
        ASSERT_TRUE(m_watch.watch(m_source.string()));
        // The source's texture archive, in a folder of its own.
        fs::create_directory(m_dir / "textures");
        ASSERT_TRUE(m_watch.also_watch((m_dir / "textures" / "base.wad").string()));
    }
    void TearDown() override {
        m_watch.stop();
        fs::remove_all(m_dir);
    }

    fs::path m_dir;
    fs::path m_source;
    kel::MapSourceWatch m_watch;
};

struct SaveCase {
    const char* name;
    std::function<void(const fs::path& source)> save;
    bool seen;
};

TEST_F(MapSourceWatchTest, EditorsSavesAreSeenOnceSettledAndOtherFilesAreNot) {
    const SaveCase cases[] = {
        {"in place", [](const fs::path& source) { std::ofstream(source, std::ios::trunc) << "// in place\n"; }, true},
        {"renamed over",
         [](const fs::path& source) {
             // The temporary file sits in the same folder, so the rename puts a new file under the
             // name room.map, and the watch must still follow that name.
             const fs::path temporary = source.parent_path() / ".room.map.tmp";
             std::ofstream(temporary) << "// renamed\n";
             fs::rename(temporary, source);
         },
         true},
        {"another map in the folder",
         [](const fs::path& source) { std::ofstream(source.parent_path() / "other.map") << "// other\n"; }, false},
        {"a file named like it with more",
         [](const fs::path& source) { std::ofstream(source.string() + ".bak") << "// backup\n"; }, false},
        {"read only", [](const fs::path& source) { std::ifstream in(source); std::string text; in >> text; }, false},
        {"its texture archive, renamed over",
         [](const fs::path& source) {
             const fs::path textures = source.parent_path() / "textures";
             std::ofstream(textures / "base.wad.tmp") << "WAD2";
             fs::rename(textures / "base.wad.tmp", textures / "base.wad");
         },
         true},
        {"its texture archive, in place",
         [](const fs::path& source) { std::ofstream(source.parent_path() / "textures" / "base.wad") << "WAD2"; }, true},
        {"another archive beside it",
         [](const fs::path& source) { std::ofstream(source.parent_path() / "textures" / "other.wad") << "WAD2"; },
         false},
        {"the archive's name in the source's folder",
         [](const fs::path& source) { std::ofstream(source.parent_path() / "base.wad") << "WAD2"; }, false},
    };
    // The clock starts above zero and only grows. Each save is first polled at its own time, so it
    // cannot have settled yet. It is reported one settle time later if it counts, and never again
    // after a further settle time.
    std::int64_t now = 1'000'000'000;
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.save(m_source);
        EXPECT_FALSE(m_watch.poll(now)) << "acted on before the save settled";
        now += kSettle;
        EXPECT_EQ(m_watch.poll(now), c.seen);
        now += kSettle;
        EXPECT_FALSE(m_watch.poll(now)) << "one save acted on twice";
    }
}

TEST_F(MapSourceWatchTest, AFileStillBeingWrittenIsNotActedOnUntilClosed) {
    // The text is flushed to disk while the file stays open, so the change is visible but the save
    // is unfinished.
    std::FILE* file = std::fopen(m_source.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("// half", file);
    std::fflush(file);
    EXPECT_FALSE(m_watch.poll(0));
    EXPECT_FALSE(m_watch.poll(10 * kSettle)) << "an open file is not a complete save";
    std::fclose(file);
    // Closing at 10 kSettle starts the settle time there: this poll is false and the one at 11
    // kSettle is true.
    EXPECT_FALSE(m_watch.poll(10 * kSettle));
    EXPECT_TRUE(m_watch.poll(11 * kSettle));
}

TEST_F(MapSourceWatchTest, ANewerSaveWithinTheSettleTimePutsTheActionOff) {
    std::ofstream(m_source, std::ios::trunc) << "// backup pass\n";
    // The first save is noticed at time 0 and the second at kSettle / 2, and the settle time
    // restarts from the second. last_save_time then reports kSettle / 2, the poll time at which
    // the newer save was noticed.
    EXPECT_FALSE(m_watch.poll(0));
    std::ofstream(m_source, std::ios::trunc) << "// real pass\n";
    EXPECT_FALSE(m_watch.poll(kSettle / 2));
    EXPECT_FALSE(m_watch.poll(kSettle)) << "counted from the newer save";
    EXPECT_TRUE(m_watch.poll(kSettle / 2 + kSettle));
    EXPECT_EQ(m_watch.last_save_time(), kSettle / 2);
}

TEST(MapSourceWatchSetup, AnArchiveIsRefusedWithoutASourceOrAFolderAndTheSourceWatchGoesOn) {
    const fs::path dir = kel::test::make_temp_dir("watch_archive");
    kel::MapSourceWatch watch;
    {
        kel::test::LogCapture log;
        // With no source watched, an archive is refused and one error is logged. The source
        // room.map need not exist when it is watched below; it is written later by the save.
        EXPECT_FALSE(watch.also_watch((dir / "base.wad").string()));
        EXPECT_EQ(log.count(kel::LOG_ERROR, "no map source is watched"), 1);
    }
    ASSERT_TRUE(watch.watch((dir / "room.map").string()));
    {
        kel::test::LogCapture log;
        // An archive whose folder is missing is refused with an error naming that folder, and the
        // source's watch keeps working.
        EXPECT_FALSE(watch.also_watch((dir / "missing" / "base.wad").string()));
        EXPECT_EQ(log.count(kel::LOG_ERROR, "missing"), 1);
    }
    EXPECT_TRUE(watch.watching());
    std::ofstream(dir / "room.map") << "// saved\n";
    EXPECT_FALSE(watch.poll(0));
    EXPECT_TRUE(watch.poll(kSettle));
    fs::remove_all(dir);
}

TEST(MapSourceWatchSetup, AMissingFolderIsRefusedWithoutACrashAndStoppingForgetsSaves) {
    kel::MapSourceWatch watch;
    // A source in a missing folder is refused, and a watch that never started reports nothing at
    // any time.
    EXPECT_FALSE(watch.watch("/nonexistent-folder-for-watch/room.map"));
    EXPECT_FALSE(watch.watching());
    EXPECT_FALSE(watch.poll(kSettle * 10));

    const fs::path dir = kel::test::make_temp_dir("watch_stop");
    ASSERT_TRUE(watch.watch((dir / "room.map").string()));
    std::ofstream(dir / "room.map") << "// saved\n";
    EXPECT_FALSE(watch.poll(0));
    // stop drops the save still waiting to settle, so even a poll long after reports nothing.
    watch.stop();
    EXPECT_FALSE(watch.poll(kSettle * 10));
    fs::remove_all(dir);
}

}  // namespace
