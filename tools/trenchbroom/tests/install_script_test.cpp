// scripts/install-trenchbroom.sh: copies the editor's files into a games folder with the profiles
// pointing at real executables, refuses what it cannot do without writing anything, and keeps the
// designer's own changes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "command_runner.h"
#include "editor_files.h"

namespace editor {
namespace {

using nlohmann::json;

// The script under test is run with bash from the checkout root. kGame is the game executable
// built for these tests.
const fs::path kScript = kRoot / "scripts/install-trenchbroom.sh";
const fs::path kGame = VORN_GAME_EXECUTABLE;
const fs::path kTools = kRoot / "tools/map_compiler";

// The arguments are taken by value, so prepending "bash" and the script path leaves the caller's
// vector untouched.
CommandResult install(std::vector<std::string> args) {
    args.insert(args.begin(), {"bash", kScript.string()});
    return run_command(args, kRoot);
}

// The tools named by the installed compilation profiles, by file name, each checked to be an
// absolute path to an executable.
std::multiset<std::string> tools_named(const fs::path& installed) {
    // A multiset counts each tool once per profile that names it. Every named tool must be an
    // absolute path to a regular file with the owner's execute bit. A missing or invalid file
    // gives an empty set and a failed check from read_json.
    std::multiset<std::string> tools;
    for (const json& profile : json_array(installed / "CompilationProfiles.cfg", "profiles"))
        for (const json& task : profile["tasks"]) {
            if (task.value("type", "") != "tool") continue;
            const fs::path tool = task.value("tool", "");
            EXPECT_TRUE(tool.is_absolute() && fs::is_regular_file(tool)) << tool;
            EXPECT_NE(fs::status(tool).permissions() & fs::perms::owner_exec, fs::perms::none) << tool;
            tools.insert(tool.filename().string());
        }
    return tools;
}

std::string engine_path(const fs::path& installed) {
    const json engines = json_array(installed / "GameEngineProfiles.cfg", "profiles");
    // Only the first engine profile is read; an empty string means there is none.
    return engines.empty() ? "" : engines[0].value("path", "");
}

TEST(InstallScript, WritesTheEditorFilesNamingThisCheckoutsGameAndTools) {
    const fs::path games = make_temp_dir("editor_install");
    const CommandResult r = install({"--dest", games.string(), "--build", VORN_BUILD_DIR});
    ASSERT_EQ(r.status, 0) << r.err;
    const fs::path installed = games / "Vorn";
    // These three files must be copied byte for byte.
    for (const char* same : {"GameConfig.cfg", "Vorn.fgd", "Icon.png"})
        EXPECT_EQ(read_file(installed / same), read_file(kEditorDir / same)) << same;
    const std::multiset<std::string> tools = tools_named(installed);
    // Every profile that runs qbsp also runs light. vis appears as often as light when the
    // checkout's tools include a vis, and otherwise not at all.
    EXPECT_EQ(tools.count("qbsp"), tools.count("light"));
    EXPECT_EQ(tools.count("vis"), fs::exists(kTools / "vis") ? tools.count("light") : 0u);
    EXPECT_GE(tools.count("qbsp"), 1u);
    // The expected path is the canonical form of the built game, with every symbolic link
    // resolved.
    EXPECT_EQ(engine_path(installed), fs::canonical(kGame).string());
    // Everything but the paths is as in the checkout.
    const json engine = read_json(installed / "GameEngineProfiles.cfg");
    // The checkout's engine file, with only its first path replaced, must equal the installed one
    // as JSON, so any other change fails the test.
    json checkout_engine = read_json(kEditorDir / "GameEngineProfiles.cfg");
    checkout_engine["profiles"][0]["path"] = engine_path(installed);
    EXPECT_EQ(engine, checkout_engine);
    fs::remove_all(games);
}

// Folders with spaces, quotes, '&' and '|' in their names, with and without a vis.
TEST(InstallScript, WritesAnyToolsFolderAsValidJsonAndLeavesOutAMissingVis) {
    for (const bool with_vis : {true, false}) {
        SCOPED_TRACE(with_vis ? "with vis" : "without vis");
        const fs::path scratch = make_temp_dir("editor_install");
        // Quotes and backslashes must be escaped in the JSON the script writes; otherwise
        // read_json's check fails.
        const fs::path tools = scratch / "my \"tools\" & more | \\ here";
        fs::create_directories(tools);
        std::vector<std::string> names = {"qbsp", "light"};
        if (with_vis) names.push_back("vis");
        for (const std::string& name : names) {
            // These are stub scripts; owner_all gives them the execute bit that tools_named
            // checks.
            std::ofstream(tools / name) << "#!/bin/sh\n";
            fs::permissions(tools / name, fs::perms::owner_all);
        }
        const CommandResult r = install({"--dest", (scratch / "games").string(), "--game", kGame.string(), "--tools", tools.string()});
        ASSERT_EQ(r.status, 0) << r.err;
        const fs::path installed = scratch / "games/Vorn";
        const std::size_t profiles = json_array(kEditorDir / "CompilationProfiles.cfg", "profiles").size();
        const std::multiset<std::string> named = tools_named(installed);
        // Each checkout profile names qbsp and light once, so the counts equal the number of
        // profiles.
        EXPECT_EQ(named.count("qbsp"), profiles);
        EXPECT_EQ(named.count("light"), profiles);
        EXPECT_EQ(named.count("vis"), with_vis ? profiles : 0u);
        for (const json& profile : json_array(installed / "CompilationProfiles.cfg", "profiles"))
            for (const json& task : profile["tasks"])
                if (task.value("type", "") == "tool") {
                    // The parent folder must equal the given folder exactly, so the odd characters
                    // survive the trip through JSON unchanged.
                    EXPECT_EQ(fs::path(task.value("tool", "")).parent_path(), tools);
                }
        // The warning must appear only when no vis was given.
        EXPECT_EQ(r.err.find("warning: no vis") != std::string::npos, !with_vis) << r.err;
        fs::remove_all(scratch);
    }
}

TEST(InstallScript, RefusesWhatItCannotDoAndWritesNothing) {
    const fs::path scratch = make_temp_dir("editor_install");
    const fs::path games = scratch / "games";
    const struct {
        const char* why;
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {"unknown argument", {"--dest", games.string(), "--desk", "x"}, "unknown argument '--desk'"},
        {"option without its value", {"--dest", games.string(), "--tools"}, "--tools needs a value"},
        {"no game there", {"--dest", games.string(), "--game", (scratch / "Vorn").string()}, "the game not found"},
        {"a game that is no program", {"--dest", games.string(), "--game", (kEditorDir / "Vorn.fgd").string()}, "not executable"},
        {"no tools there", {"--dest", games.string(), "--game", kGame.string(), "--tools", scratch.string()}, "qbsp not found"},
        {"no build there", {"--dest", games.string(), "--build", (scratch / "build").string()}, "the game not found"},
    };
    // Every case must fail, print the script's error prefix and its own message, and leave the
    // games folder uncreated. The check runs after each case because all cases share the scratch
    // folder.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const CommandResult r = install(c.args);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find("install-trenchbroom: error: "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(games)) << "nothing is written";
    }
    fs::remove_all(scratch);
}

TEST(InstallScript, KeepsTheDesignersChangedFilesAndOnlyThose) {
    const fs::path games = make_temp_dir("editor_install");
    const std::vector<std::string> args = {"--dest", games.string(), "--game", kGame.string()};
    ASSERT_EQ(install(args).status, 0);
    const fs::path profiles = games / "Vorn/CompilationProfiles.cfg";
    const std::string own = R"({"version": 1, "profiles": [{"name": "Mine", "workdir": "", "tasks": []}]})";
    std::ofstream(profiles) << own;

    // After the designer's edit the script runs twice more. The test expects exactly one backup,
    // so the second run must find the installed profiles unchanged and back nothing up.
    for (int run = 0; run < 2; ++run) ASSERT_EQ(install(args).status, 0);
    std::vector<fs::path> backups;
    for (const auto& entry : fs::directory_iterator(games / "Vorn"))
        if (entry.path().filename().string().find(".bak-") != std::string::npos) backups.push_back(entry.path());
    ASSERT_EQ(backups.size(), 1u) << "one copy of the changed file, none of the unchanged ones";
    // rfind with a start position of 0 checks that the name starts with
    // "CompilationProfiles.cfg.bak-".
    EXPECT_EQ(backups[0].filename().string().rfind("CompilationProfiles.cfg.bak-", 0), 0u);
    EXPECT_EQ(read_file(backups[0]), own);
    // The designer's single profile had no tasks, so any tools found here show that the new
    // profiles were written over it.
    EXPECT_FALSE(tools_named(games / "Vorn").empty()) << "the new profiles are in place";
    fs::remove_all(games);
}

}  // namespace
}  // namespace editor
