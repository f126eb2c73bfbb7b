// The bspinfo binary on compiled fixtures, on maps the engine refuses and on the real maps.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "kel/formats/bsp_layout.h"
#include "support/bsp_writer.h"
#include "support/mapc_test_support.h"
#include "support/test_paths.h"

// posix_spawn takes the environment explicitly; passing environ lets bspinfo inherit the test's
// environment.
extern char** environ;

namespace mapc {
namespace {

namespace fs = std::filesystem;

// Result of one bspinfo run: status is the exit code, or -1 when the spawn failed or the child did
// not exit normally.
struct ToolRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs bspinfo in `cwd` with stdout and stderr kept apart.
ToolRun run_bspinfo(const std::vector<std::string>& args, const fs::path& cwd) {
    // Each run captures into a fresh temporary folder, so one run never reads another's output.
    const fs::path capture = kel::test::make_temp_dir("bspinfo_run");
    const std::string out_path = (capture / "out").string(), err_path = (capture / "err").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child changes to cwd before it starts, so relative paths inside bspinfo, such as
    // assets/, resolve against cwd.
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> all{MAPC_BSPINFO_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The strings in all outlive the spawn, so the pointers into them stay valid for argv.
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ToolRun run;
    // A failed spawn returns status -1 with empty output, which every test's status check then
    // reports.
    if (rc != 0) return run;
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal has no exit code and is reported as -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = read_text(out_path);
    run.err = read_text(err_path);
    return run;
}

ToolRun run_bspinfo_on(const fs::path& bsp, const fs::path& cwd) { return run_bspinfo({bsp.string()}, cwd); }

// True when some whole line of text matches the pattern.
bool has_line(const std::string& text, const std::string& pattern) {
    // regex_match must match the whole line, so patterns need trailing ".*" wherever more text may
    // follow.
    const std::regex re(pattern);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (std::regex_match(line, re)) return true;
    return false;
}

// Escapes regex metacharacters so a path can sit inside a pattern; "$&" is the matched character,
// so "a.b" becomes "a\.b".
std::string quoted(const std::string& text) { return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)"); }

// Compiles a fixture and lights it, then optionally reads the result back so tests can compare
// bspinfo's figures with the real lumps; failures are EXPECTs, so the test goes on and reports
// them.
fs::path compile_and_light(const std::string& fixture, BspData* data = nullptr) {
    fs::path bsp;
    test::compile_fixture(fixture, &bsp);
    std::string output;
    EXPECT_EQ(test::run_tool({MAPC_LIGHT_PATH, bsp.string()}, output), 0) << output;
    if (data) {
        std::string error;
        EXPECT_TRUE(read_bsp(bsp.string(), *data, error)) << error;
    }
    return bsp;
}

TEST(Bspinfo, SummarisesACompiledDoorMap) {
    BspData data;
    const fs::path bsp = compile_and_light("door", &data);
    // The fixture compile leaves fixture.wad beside the map, and the summary must name it.
    const fs::path archive = bsp.parent_path() / "fixture.wad";
    const fs::path cwd = kel::test::make_temp_dir("bspinfo_cwd");
    fs::create_directories(cwd / "assets/maps");
    // start.wad under the working folder's assets/maps is the palette the summary should name; the
    // palette's byte values do not matter here.
    kel::test::WadWriter start;
    start.add_palette("palette", std::vector<std::uint8_t>(768, 128));
    start.write((cwd / "assets/maps/start.wad").string());

    const ToolRun run = run_bspinfo_on(bsp, cwd);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string& out = run.out;
    EXPECT_TRUE(has_line(out, "map: " + quoted(bsp.string()))) << out;

    const std::pair<const char*, size_t> lumps[] = {
        {"entities", data.entities.size()},  {"planes", data.planes.size()},
        {"textures", data.textures.size()},   {"vertices", data.vertices.size()},
        {"visibility", data.visibility.size()}, {"nodes", data.nodes.size()},
        {"texture info", data.texinfo.size()}, {"faces", data.faces.size()},
        {"lighting", data.lighting.size()},    {"clip nodes", data.clipnodes.size()},
        {"leaves", data.leaves.size()},        {"mark surfaces", data.marksurfaces.size()},
        {"edges", data.edges.size()},          {"surface edges", data.surfedges.size()},
        {"models", data.models.size()},
    };
    // Each lump line is two spaces, the name, a colon, padding and the exact count, optionally
    // followed by " bytes" and further text.
    for (const auto& [name, count] : lumps)
        EXPECT_TRUE(has_line(out, std::string("  ") + name + ": +" + std::to_string(count) + "( bytes)?( .*)?"))
            << name << " should be " << count << "\n" << out;

    EXPECT_TRUE(has_line(out, "  " + quoted(archive.string()) + ": " +
                                  std::to_string(test::fixture_textures().size()) + " textures"))
        << out;
    EXPECT_TRUE(has_line(out, "textures: " + std::to_string(data.textures.size()) + " found, 0 missing")) << out;
    EXPECT_TRUE(has_line(out, "  [0-9]+ door 64 x 128: found in " + quoted(archive.string()))) << out;

    size_t lit = 0;
    // Faces whose light_offset is -1 have no lightmap; the count must be positive so the lightmap
    // line checks real data.
    for (const kel::bsp::Face& f : data.faces) lit += f.light_offset != -1;
    ASSERT_GT(lit, 0u);
    EXPECT_TRUE(has_line(out, "lightmap images: " + std::to_string(lit) + ", [0-9]+ texels, largest [0-9]+ x [0-9]+"))
        << out;

    // The door brush spans x 64..128, y 0..16, z 0..100.
    EXPECT_TRUE(has_line(out, "brush models: 2")) << out;
    EXPECT_TRUE(has_line(out, R"(  \*1 centre \(96, 8, 50\) size \(64, 16, 100\), [1-9][0-9]* triangles, used by func_door)"))
        << out;
    // Centre (64, 64, 32) with size 64 on each axis means the trigger spans 32..96, 32..96 and
    // 0..64.
    EXPECT_TRUE(has_line(out, R"(  \*2 centre \(64, 64, 32\) size \(64, 64, 64\), [0-9]+ triangles, used by trigger_once)"))
        << out;

    EXPECT_TRUE(has_line(out, "entities: 4")) << out;
    for (const char* classname : {"func_door", "light", "trigger_once", "worldspawn"})
        EXPECT_TRUE(has_line(out, std::string("  ") + classname + ": 1")) << out;
    EXPECT_TRUE(has_line(out, "default palette: assets/maps/start.wad")) << out;
    // The run may warn on stderr but must print no [ERROR] line.
    EXPECT_EQ(run.err.find("[ERROR]"), std::string::npos) << run.err;
}

TEST(Bspinfo, MissingArchiveAndPaletteOnlyShowInTheSummary) {
    BspData data;
    const fs::path bsp = compile_and_light("box_room", &data);
    // The archive is removed after compiling, so every texture the map uses is reported missing.
    fs::remove(bsp.parent_path() / "fixture.wad");
    // A folder without assets/: the engine falls back to a black palette.
    const ToolRun run = run_bspinfo_on(bsp, kel::test::make_temp_dir("bspinfo_bare"));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(has_line(run.out, "  " + quoted((bsp.parent_path() / "fixture.wad").string()) + ": file not found"))
        << run.out;
    EXPECT_TRUE(has_line(run.out, "textures: 0 found, " + std::to_string(data.textures.size()) + " missing"))
        << run.out;
    EXPECT_TRUE(has_line(run.out, "  [0-9]+ wall 64 x 64: missing")) << run.out;
    EXPECT_TRUE(has_line(run.out, "default palette: black .*")) << run.out;
    // The missing texture also shows on stderr, yet the exit status stays 0.
    EXPECT_NE(run.err.find("wad texture wall could not be found"), std::string::npos) << run.err;
}

// Overwrites bytes of a file in place.
void patch(const fs::path& path, std::int64_t offset, const void* bytes, size_t size) {
    // Opened for both reading and writing so the file is not truncated; the bytes are overwritten
    // at offset in place.
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(offset);
    f.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
}

kel::bsp::Header header_of(const fs::path& path) {
    kel::bsp::Header h{};
    // A file shorter than the header leaves the unread fields zero.
    std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(&h), sizeof(h));
    return h;
}

TEST(Bspinfo, MapsTheEngineRefusesFailWithTheEnginesError) {
    // Each case damages a freshly compiled map in one way and gives a fragment of the error the
    // engine prints for it.
    struct Case {
        const char* what;
        void (*damage)(const fs::path& bsp);
        const char* engine_error;
    };
    const Case cases[] = {
        {"missing file", [](const fs::path& bsp) { fs::remove(bsp); }, "File does not exist: "},
        {"not a map", [](const fs::path& bsp) { std::ofstream(bsp) << "not a map"; }, "shorter than the 124-byte header"},
        {"truncated", [](const fs::path& bsp) { fs::resize_file(bsp, fs::file_size(bsp) / 2); }, "past the end of the"},
        {"models lump too long",
         [](const fs::path& bsp) {
             // A length of MAX_MAP_MODELS + 1 records at 64 bytes each.
             const std::int32_t length = std::int32_t(kel::bsp::MAX_MAP_MODELS + 1) * 64;
             // The header is a 4-byte version then 8 bytes per lump, offset then length, 4 + 15 *
             // 8 = 124 bytes; +4 reaches the models lump's length.
             patch(bsp, 4 + 8 * kel::bsp::LUMP_MODELS + 4, &length, 4);
         },
         "model lump: offset"},
        {"no wad key",
         [](const fs::path& bsp) {
             const kel::bsp::Header h = header_of(bsp);
             std::string text(size_t(h.lumps[0].length), '\0');
             std::ifstream(bsp, std::ios::binary).seekg(h.lumps[0].offset).read(text.data(), h.lumps[0].length);
             const size_t at = text.find("\"wad\"");
             ASSERT_NE(at, std::string::npos);
             // at points at the opening quote, so +1 overwrites the three letters of wad: the key
             // becomes "xyz" and the lump keeps its length.
             patch(bsp, h.lumps[0].offset + std::int64_t(at) + 1, "xyz", 3);
         },
         "no \"wad\" key"},
        {"brush model off its origin",
         [](const fs::path& bsp) {
             const kel::bsp::Header h = header_of(bsp);
             const float x = 8.0f;
             // Skips model 0's 64 bytes and writes 24 bytes into model 1, the x the expected error
             // shows as origin (8, 0, 0).
             patch(bsp, h.lumps[kel::bsp::LUMP_MODELS].offset + 64 + 24, &x, 4);
         },
         "brush model 1 has origin (8, 0, 0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path bsp;
        // A fresh compile per case, so damage from one case never carries into the next.
        test::compile_fixture("door", &bsp);
        c.damage(bsp);
        // Run in the map's own folder, so the archive beside it is found and only the damage can
        // cause the failure.
        const ToolRun run = run_bspinfo_on(bsp, bsp.parent_path());
        EXPECT_EQ(run.status, 1);
        // A refused map prints nothing on stdout, not even a partial summary.
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.engine_error), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("[ERROR] loading map " + bsp.string() + " failed"), std::string::npos) << run.err;
    }
}

TEST(Bspinfo, UsageErrorsExitWithTwo) {
    const fs::path cwd = kel::test::make_temp_dir("bspinfo_usage");
    // No argument, two paths and an empty path are each usage errors.
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"a.bsp", "b.bsp"}, {""}}) {
        const ToolRun run = run_bspinfo(args, cwd);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("usage: bspinfo <compiled.bsp>"), std::string::npos) << run.err;
    }
    // --help exits 0, unlike the usage errors above.
    EXPECT_EQ(run_bspinfo({"--help"}, cwd).status, 0);
}

TEST(Bspinfo, RealMapsLoadWithTheirArchives) {
    // real is the folder the real maps are read from.
    KEL_REQUIRE_REAL_DATA(real);
    struct RealCase {
        const char* file;
        int faces, models, textures_found, absent, entities;
    };
    // Figures from the data's README; every texture a face uses is in the archives beside the map.
    const RealCase cases[] = {
        {"b_bh25.bsp", 81, 1, 11, 1, 1},
        {"lq_fw1.bsp", 2316, 20, 25, 0, 100},
    };
    for (const RealCase& c : cases) {
        SCOPED_TRACE(c.file);
        // A bare working folder: the archives must be found beside the map, not through cwd.
        const ToolRun run = run_bspinfo_on(real / c.file, kel::test::make_temp_dir("bspinfo_real"));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(has_line(run.out, "  faces: +" + std::to_string(c.faces))) << run.out;
        EXPECT_TRUE(has_line(run.out, "  models: +" + std::to_string(c.models))) << run.out;
        // Model 0 is the world, so there is one brush model fewer than models.
        EXPECT_TRUE(has_line(run.out, "brush models: " + std::to_string(c.models - 1))) << run.out;
        std::string textures = "textures: " + std::to_string(c.textures_found) + " found, 0 missing";
        // When textures are absent from the map, the line gains a clause counting them; b_bh25 has
        // one.
        if (c.absent) textures += ", " + std::to_string(c.absent) + " absent from the map";
        EXPECT_TRUE(has_line(run.out, textures)) << run.out;
        EXPECT_TRUE(has_line(run.out, "entities: " + std::to_string(c.entities))) << run.out;
    }
}

}  // namespace
}  // namespace mapc
