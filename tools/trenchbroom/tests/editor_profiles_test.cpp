// The editor's compilation and launch profiles (CompilationProfiles.cfg, GameEngineProfiles.cfg),
// read with the fields the editor reads and run the way it runs them: in the map's folder, with the
// tools' paths for their variables. Each compiles the open map there with our tools, never touches
// the designer's source, and the launch names what the compile wrote.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "command_runner.h"
#include "editor_files.h"

namespace editor {
namespace {

using nlohmann::json;

const fs::path kToolsDir = kRoot / "tools/map_compiler";

// ${NAME} replaced by its value; names without one are collected in `unknown`.
std::string expand(const std::string& text, const std::map<std::string, std::string>& values,
                   std::set<std::string>& unknown) {
    static const std::regex variable(R"(\$\{([A-Za-z_][A-Za-z0-9_]*)\})");
    std::string out;
    auto last = text.begin();
    for (auto m = std::sregex_iterator(text.begin(), text.end(), variable); m != std::sregex_iterator(); ++m) {
        out.append(last, text.begin() + m->position());
        const auto it = values.find((*m)[1].str());
        if (it != values.end()) out += it->second;
        else unknown.insert((*m)[1].str());
        last = text.begin() + m->position() + m->length();
    }
    return out.append(last, text.end());
}

std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

std::set<std::string> tool_variables() {
    std::set<std::string> names;
    for (const json& t : json_array(kEditorDir / "GameConfig.cfg", "compilationTools")) names.insert(t.value("name", ""));
    return names;
}

bool is_string_field(const json& task, const char* field) { return task.contains(field) && task[field].is_string(); }

TEST(EditorProfiles, UseOnlyTheFieldsAndVariablesTheEditorKnows) {
    const json compilation = read_json(kEditorDir / "CompilationProfiles.cfg");
    const json engines = read_json(kEditorDir / "GameEngineProfiles.cfg");
    EXPECT_EQ(compilation.value("version", 0), 1);
    EXPECT_EQ(engines.value("version", 0), 1);

    std::set<std::string> engine_ids;
    ASSERT_TRUE(engines["profiles"].is_array() && !engines["profiles"].empty());
    for (const json& p : engines["profiles"]) {
        SCOPED_TRACE(p.dump());
        for (const char* field : {"id", "name", "path", "parameters"}) EXPECT_TRUE(is_string_field(p, field)) << field;
        EXPECT_TRUE(engine_ids.insert(p.value("id", "")).second) << "engine profile id used twice";
        EXPECT_TRUE(fs::path(p.value("path", "")).is_absolute()) << "the editor needs the executable's absolute path";
    }

    // The fields each task type needs; the editor refuses a file with a task it cannot read.
    const std::map<std::string, std::vector<const char*>> fields = {
        {"export", {"target"}},          {"tool", {"tool", "parameters"}}, {"copy", {"source", "target"}},
        {"rename", {"source", "target"}}, {"delete", {"target"}},          {"launchEngine", {"engineProfileId"}},
    };
    std::set<std::string> known = tool_variables();
    known.insert("MAP_DIR_PATH");
    known.insert("MAP_BASE_NAME");
    std::set<std::string> names;
    ASSERT_TRUE(compilation["profiles"].is_array() && !compilation["profiles"].empty());
    for (const json& profile : compilation["profiles"]) {
        SCOPED_TRACE(profile.value("name", ""));
        EXPECT_TRUE(names.insert(profile.value("name", "")).second) << "profile name used twice";
        EXPECT_EQ(profile.value("workdir", ""), "${MAP_DIR_PATH}") << "the texture archive and side files lie there";
        ASSERT_TRUE(profile["tasks"].is_array() && !profile["tasks"].empty());
        for (const json& task : profile["tasks"]) {
            SCOPED_TRACE(task.dump());
            const auto it = fields.find(task.value("type", ""));
            ASSERT_NE(it, fields.end()) << "unknown task type";
            for (const char* field : it->second) {
                ASSERT_TRUE(is_string_field(task, field)) << field;
                std::set<std::string> unknown;
                expand(task[field].get<std::string>(), {}, unknown);
                for (const std::string& name : unknown) EXPECT_TRUE(known.count(name)) << "unknown variable " << name;
            }
            if (task.contains("treatNonZeroResultCodeAsError")) {
                EXPECT_TRUE(task["treatNonZeroResultCodeAsError"].is_boolean());
            }
            if (it->first == "tool") {
                EXPECT_TRUE(task.value("treatNonZeroResultCodeAsError", false)) << "a failed tool must stop the rest";
            }
            if (it->first == "launchEngine") {
                EXPECT_TRUE(engine_ids.count(task.value("engineProfileId", "")));
            }
        }
    }
}

// What running one profile in a folder holding a level left there.
struct ProfileRun {
    std::vector<std::string> tools_run;  // the variable names of the tools, in order
    std::string launched;                // the engine parameters, expanded, when the profile launches
};

// Runs a profile's tasks as the editor does, in `dir` holding `base`.map (the open map, as the
// editor holds it: `open_map`). A vis not yet built is passed over.
ProfileRun run_profile(const json& profile, const fs::path& dir, const std::string& base, const std::string& open_map) {
    ProfileRun run;
    std::map<std::string, std::string> values = {{"MAP_DIR_PATH", dir.string()}, {"MAP_BASE_NAME", base}};
    std::map<std::string, std::string> tool_names;
    for (const std::string& tool : tool_variables()) {
        values[tool] = (kToolsDir / tool).string();
        tool_names[values[tool]] = tool;
    }
    std::set<std::string> unknown;
    auto field = [&](const json& task, const char* name) { return expand(task.value(name, ""), values, unknown); };
    auto in_dir = [&](const std::string& path) { return fs::path(path).is_absolute() ? fs::path(path) : dir / path; };
    for (const json& task : profile["tasks"]) {
        SCOPED_TRACE(task.dump());
        const std::string type = task.value("type", "");
        if (type == "export") {
            std::ofstream(in_dir(field(task, "target")), std::ios::binary) << open_map;
        } else if (type == "tool") {
            const std::string tool = field(task, "tool");
            if (tool_names[tool] == "vis" && !fs::exists(tool)) continue;
            std::vector<std::string> args = words(field(task, "parameters"));
            args.insert(args.begin(), tool);
            const CommandResult r = run_command(args, dir);
            EXPECT_EQ(r.status, 0) << r.out << r.err;
            run.tools_run.push_back(tool_names[tool]);
        } else if (type == "copy") {
            fs::copy_file(in_dir(field(task, "source")), in_dir(field(task, "target")), fs::copy_options::overwrite_existing);
        } else if (type == "rename") {
            fs::rename(in_dir(field(task, "source")), in_dir(field(task, "target")));
        } else if (type == "delete") {
            EXPECT_TRUE(fs::remove(in_dir(field(task, "target")))) << "nothing to delete";
        } else if (type == "launchEngine") {
            for (const json& engine : json_array(kEditorDir / "GameEngineProfiles.cfg", "profiles"))
                if (engine.value("id", "") == task.value("engineProfileId", "")) run.launched = field(engine, "parameters");
        }
    }
    EXPECT_TRUE(unknown.empty());
    return run;
}

TEST(EditorProfiles, CompileTheOpenMapInItsFolderWithOurToolsAndLaunchWhatTheyWrote) {
    // The first level, opened in the editor with an unsaved change (a light moved), in a folder of
    // its own with its texture archive.
    const std::string saved = read_file(kGameDir / "assets/maps/start.map");
    std::string open_map = saved;
    ASSERT_NE(open_map.find("\"classname\" \"light\""), std::string::npos);
    open_map.replace(open_map.find("\"classname\" \"light\""), 0, "\"_dirt\" \"-1\"\n");

    for (const json& profile : json_array(kEditorDir / "CompilationProfiles.cfg", "profiles")) {
        SCOPED_TRACE(profile.value("name", ""));
        const fs::path dir = make_temp_dir("editor_profile") / "my level";
        fs::create_directories(dir);
        std::ofstream(dir / "e1m1.map", std::ios::binary) << saved;
        fs::copy_file(kGameDir / "assets/maps/start.wad", dir / "start.wad");

        const ProfileRun run = run_profile(profile, dir, "e1m1", open_map);

        std::vector<std::string> expected = {"qbsp", "vis", "light"};
        if (!fs::exists(kToolsDir / "vis")) expected = {"qbsp", "light"};
        EXPECT_EQ(run.tools_run, expected);
        EXPECT_EQ(read_file(dir / "e1m1.map"), saved) << "the designer's source is the editor's to write";
        // The export is gone (side files such as a portal file may stay, as the tools write them).
        std::set<std::string> sources;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().extension() == ".map") sources.insert(entry.path().filename().string());
        EXPECT_EQ(sources, (std::set<std::string>{"e1m1.map"})) << "no exported copy left in the map's folder";
        EXPECT_TRUE(fs::is_regular_file(dir / "e1m1.bsp"));
        // The engine loads what was compiled, with the textures of the archive and the unsaved change.
        const CommandResult info = run_command({(kToolsDir / "bspinfo").string(), (dir / "e1m1.bsp").string()}, dir);
        EXPECT_EQ(info.status, 0) << info.err;
        EXPECT_NE(info.out.find(", 0 missing"), std::string::npos) << info.out;
        EXPECT_NE(read_file(dir / "e1m1.bsp").find("\"_dirt\" \"-1\""), std::string::npos) << "the saved file was compiled";
        if (!run.launched.empty()) {
            EXPECT_EQ(run.launched, "--map " + (dir / "e1m1.bsp").string());
        }
        fs::remove_all(dir.parent_path());
    }
}

}  // namespace
}  // namespace editor
