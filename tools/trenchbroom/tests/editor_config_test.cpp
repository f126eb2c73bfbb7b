// The level editor's game configuration (tools/trenchbroom/Vorn) against the code: the entity
// definitions declare every class and key the game's spawners and the map tools read, with the
// code's defaults; the game configuration is version 9 JSON that names only files that exist.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "editor_files.h"
#include "fgd_reader.h"
#include "read_keys.h"

namespace editor {
namespace {

using nlohmann::json;

const FgdFile& fgd() {
    static const FgdFile file = [] {
        FgdFile f;
        std::string error;
        EXPECT_TRUE(read_fgd(read_file(kEditorDir / "Vorn.fgd"), f, error)) << "Vorn.fgd " << error;
        return f;
    }();
    return file;
}

json game_config() { return read_json(kEditorDir / "GameConfig.cfg"); }

std::optional<double> number(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) return std::nullopt;
    return v;
}

bool is_integer(const std::string& text) {
    const auto v = number(text);
    return v && *v == static_cast<double>(static_cast<long long>(*v)) && text.find_first_of(".eE") == std::string::npos;
}

bool type_fits(KeyType type, const std::string& fgd_type) {
    switch (type) {
        case KeyType::Integer: return fgd_type == "integer" || fgd_type == "choices";
        case KeyType::Number: return fgd_type == "float" || fgd_type == "integer";
        case KeyType::Text:
            return fgd_type == "string" || fgd_type == "target_source" || fgd_type == "target_destination";
    }
    return false;
}

// Equal defaults: both absent, the same number however written, or the same text.
bool same_default(std::string_view code, const std::optional<std::string>& declared) {
    if (code.empty()) return !declared || declared->empty();
    if (!declared) return false;
    const auto a = number(std::string(code)), b = number(*declared);
    if (a && b) return *a == *b;
    return code == *declared;
}

// The editor's glob patterns: '*' any run, '?' one character, '\' escapes; case is ignored.
bool glob_matches(std::string_view pattern, std::string_view name) {
    if (pattern.empty()) return name.empty();
    if (pattern[0] == '*') {
        for (std::size_t skip = 0; skip <= name.size(); ++skip)
            if (glob_matches(pattern.substr(1), name.substr(skip))) return true;
        return false;
    }
    if (name.empty()) return false;
    if (pattern[0] == '?') return glob_matches(pattern.substr(1), name.substr(1));
    if (pattern[0] == '\\' && pattern.size() > 1) pattern.remove_prefix(1);
    return std::tolower(static_cast<unsigned char>(pattern[0])) == std::tolower(static_cast<unsigned char>(name[0])) &&
           glob_matches(pattern.substr(1), name.substr(1));
}

// Texture names in a WAD2 archive's directory, lower case.
std::set<std::string> wad_texture_names(const fs::path& path) {
    const std::string bytes = read_file(path);
    std::set<std::string> names;
    auto u32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
        return v;
    };
    if (bytes.size() < 12 || bytes.compare(0, 4, "WAD2") != 0) return names;
    const std::uint32_t count = u32(4), directory = u32(8);
    for (std::uint32_t i = 0; i < count && directory + (i + 1) * 32ull <= bytes.size(); ++i) {
        std::string name = bytes.substr(directory + i * 32 + 16, 16);
        name = name.substr(0, name.find('\0'));
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        names.insert(name);
    }
    return names;
}

// How the code names keys and classes: the first group of each pattern holds one string literal or
// a braced list of them. The game reads keys through its property accessors; the map tools through
// entity_value, a parsed entity's value() and number_of, which takes the first of several
// spellings that holds a number.
const std::regex kGameKeyReads(
    R"re((?:(?:get_property_or|get_property|has_property)\(|number_or\([^,()]*,)\s*("[^"]*"))re");
const std::regex kToolKeyReads(
    R"re((?:(?:entity_value\([^,()]*,|\.value\()\s*|number_of\([^,()]*,\s*)(\{[^}]*\}|"[^"]*"))re");
const std::regex kClassNames(R"re((?:register_spawner\(|\b(?:classname(?:\(\))?|cls)\s*[!=]=)\s*("[^"]*"))re");

// The string literals inside the first group of every match of `pattern` in `text`, each with the
// line it starts on.
std::vector<std::pair<std::string, long>> names_in_text(const std::string& text, const std::regex& pattern) {
    static const std::regex literal(R"re("([^"]*)")re");
    std::vector<std::pair<std::string, long>> found;
    for (auto m = std::sregex_iterator(text.begin(), text.end(), pattern); m != std::sregex_iterator(); ++m) {
        const std::string group = (*m)[1].str();
        const auto group_start = text.begin() + m->position(1);
        for (auto l = std::sregex_iterator(group.begin(), group.end(), literal); l != std::sregex_iterator(); ++l) {
            const auto line = std::count(text.begin(), group_start + l->position(), '\n') + 1;
            found.emplace_back((*l)[1].str(), static_cast<long>(line));
        }
    }
    return found;
}

// Every name `pattern` finds in the C++ files below `dir`, with the file and line it was found at.
std::multimap<std::string, std::string> names_in_code(const fs::path& dir, const std::regex& pattern) {
    std::multimap<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        for (const auto& [name, line] : names_in_text(read_file(entry.path()), pattern))
            found.emplace(name, fs::relative(entry.path(), kRoot).string() + ":" + std::to_string(line));
    }
    return found;
}

// The scan on the ways the code reads keys, so that a reading it cannot see shows up here rather
// than as a key silently missing from the definitions.
TEST(EditorEntityDefinitions, KeyScanFindsEveryWayTheCodeReadsAKey) {
    const struct {
        const char* code;
        const std::regex& pattern;
        std::vector<std::pair<std::string, long>> names;
    } cases[] = {
        {R"(int t = e.get_property_or("Type", 0);)", kGameKeyReads, {{"Type", 1}}},
        {R"(if (e.has_property("IsLocked")) x = number_or(e, "Drop", -1);)", kGameKeyReads,
         {{"IsLocked", 1}, {"Drop", 1}}},
        {R"(const std::string o = entity_value(e, "origin", "0 0 0");)", kToolKeyReads, {{"origin", 1}}},
        {R"(e.value("wad"))", kToolKeyReads, {{"wad", 1}}},
        {R"(if (number_of(e, {"_dirtdepth"}, v) && v > 0) depth = v;)", kToolKeyReads, {{"_dirtdepth", 1}}},
        {"if (number_of(e, {\"_minlight\", \"light\"}, v)) {}", kToolKeyReads, {{"_minlight", 1}, {"light", 1}}},
        {"x;\nnumber_of(entity,\n          {\"_cone\",\n           \"angle\"}, cone);", kToolKeyReads,
         {{"_cone", 3}, {"angle", 4}}},
        // The accessor's own definition names no key.
        {"bool number_of(const EntityKeys& e, std::initializer_list<const char*> keys, double& out) {\n"
         "    for (const char* k : keys) if (parse_number(entity_value(e, k), out)) return true;",
         kToolKeyReads, {}},
        {R"(if (cls == "worldspawn") {} register_spawner("turret", spawn);)", kClassNames,
         {{"worldspawn", 1}, {"turret", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(names_in_text(c.code, c.pattern), c.names);
    }
}

TEST(EditorEntityDefinitions, FollowTheEditorsRules) {
    ASSERT_FALSE(fgd().classes.empty());
    const std::set<std::string> written_by_tools(std::begin(kKeysWrittenByTools), std::end(kKeysWrittenByTools));
    for (const FgdClass& c : fgd().classes) {
        SCOPED_TRACE(c.name + " (Vorn.fgd line " + std::to_string(c.line) + ")");
        std::set<std::string> seen;
        for (const FgdKey& k : c.keys) {
            SCOPED_TRACE(k.name);
            EXPECT_TRUE(seen.insert(k.name).second) << "declared twice";
            // A designer who sets one of these breaks the compile or the load.
            EXPECT_FALSE(written_by_tools.count(k.name)) << "written by the editor or the compiler";
            if (k.type == "choices") {
                ASSERT_FALSE(k.choices.empty());
                if (k.value) {
                    EXPECT_TRUE(std::find(k.choices.begin(), k.choices.end(), *k.value) != k.choices.end())
                        << "default " << *k.value << " is none of the choices";
                }
            }
        }
    }
}

TEST(EditorEntityDefinitions, DeclareEveryClassAndKeyTheCodeReadsWithItsDefault) {
    for (const ReadClass& read : kReadClasses) {
        SCOPED_TRACE(std::string(read.name));
        const FgdClass* c = fgd().find(std::string(read.name));
        ASSERT_NE(c, nullptr) << "class missing from Vorn.fgd";
        EXPECT_EQ(c->kind, read.brush ? "SolidClass" : "PointClass");
        for (const ReadKey& key : read.keys) {
            SCOPED_TRACE(std::string(key.name));
            const FgdKey* k = fgd().key(*c, std::string(key.name));
            ASSERT_NE(k, nullptr) << "key missing from Vorn.fgd";
            EXPECT_TRUE(type_fits(key.type, k->type)) << "declared as " << k->type;
            EXPECT_TRUE(same_default(key.default_value, k->value))
                << "code default \"" << key.default_value << "\", Vorn.fgd "
                << (k->value ? "\"" + *k->value + "\"" : "none");
            if (key.type == KeyType::Integer) {
                if (!key.default_value.empty()) {
                    EXPECT_TRUE(is_integer(std::string(key.default_value)));
                }
                for (const std::string& choice : k->choices) EXPECT_TRUE(is_integer(choice)) << "choice " << choice;
            }
        }
    }
}

// The code's key accessors and class comparisons, found in the sources, must all be in the table
// above: a key that the code starts reading cannot be missed by the definitions check.
TEST(EditorEntityDefinitions, ReadKeyTableHasEveryKeyAndClassTheCodeNames) {
    std::set<std::string> keys(std::begin(kKeysWrittenByTools), std::end(kKeysWrittenByTools));
    std::set<std::string> classes;
    for (const ReadClass& c : kReadClasses) {
        classes.insert(std::string(c.name));
        for (const ReadKey& k : c.keys) keys.insert(std::string(k.name));
    }
    std::multimap<std::string, std::string> read_keys = names_in_code(kGameDir / "src", kGameKeyReads);
    read_keys.merge(names_in_code(kRoot / "tools/map_compiler/src", kToolKeyReads));
    std::multimap<std::string, std::string> read_classes = names_in_code(kGameDir / "src", kClassNames);
    read_classes.merge(names_in_code(kRoot / "tools/map_compiler/src", kClassNames));

    // Known names, so that a scan that no longer fits the code fails instead of finding nothing.
    EXPECT_TRUE(read_keys.count("Type") && read_keys.count("light") && read_keys.count("_dirtdepth"))
        << "the key scan misses known keys: match its patterns to how the code reads keys";
    EXPECT_TRUE(read_classes.count("set_fog") && read_classes.count("worldspawn"))
        << "the class scan misses known classes: match its patterns to how the code names classes";
    for (const auto& [key, where] : read_keys)
        EXPECT_TRUE(keys.count(key)) << where << " reads key \"" << key << "\": add it to read_keys.h and Vorn.fgd";
    for (const auto& [name, where] : read_classes)
        EXPECT_TRUE(classes.count(name))
            << where << " names class \"" << name << "\": add it to read_keys.h and Vorn.fgd";
}

TEST(EditorGameConfig, IsVersion9JsonNamingOnlyFilesThatExist) {
    const json config = game_config();
    EXPECT_EQ(config.value("version", 0), 9);
    EXPECT_EQ(config.value("name", ""), "Vorn");

    const std::string icon = config.value("icon", "");
    ASSERT_FALSE(icon.empty());
    EXPECT_EQ(read_file(kEditorDir / icon).substr(0, 8), "\x89PNG\r\n\x1a\n") << icon << " is no PNG picture";
    const json definitions = config["entities"]["definitions"];
    ASSERT_TRUE(definitions.is_array() && !definitions.empty());
    for (const json& d : definitions) EXPECT_TRUE(fs::is_regular_file(kEditorDir / d.get<std::string>())) << d;

    // The qbsp source formats.
    for (const json& f : config["fileformats"])
        EXPECT_TRUE(f["format"] == "Standard" || f["format"] == "Valve") << f;

    // Below the game path: the search path, the folder of the texture archives and the palette.
    const fs::path search = kGameDir / config["filesystem"].value("searchpath", "");
    EXPECT_TRUE(fs::is_directory(search)) << search;
    const json materials = config["materials"];
    EXPECT_TRUE(fs::is_directory(search / materials.value("root", ""))) << materials;
    const fs::path palette = search / materials.value("palette", "");
    EXPECT_TRUE(fs::is_regular_file(palette) && fs::file_size(palette) == 768) << palette;
    EXPECT_EQ(materials.value("attribute", ""), "wad");
    EXPECT_EQ(materials.value("extensions", json::array()), json::array({".D"}));

    std::set<std::string> tools;
    for (const json& t : config["compilationTools"]) tools.insert(t.value("name", ""));
    EXPECT_EQ(tools, (std::set<std::string>{"qbsp", "vis", "light"}));
}

TEST(EditorGameConfig, TagsMatchTheTriggerClassesAndTheTexturesTheToolsTreatSpecially) {
    const json config = game_config();
    std::set<std::string> tag_names;
    const std::set<std::string> wad = wad_texture_names(kGameDir / "assets/maps/start.wad");
    ASSERT_FALSE(wad.empty());

    // One tag per brush class the game never draws, shown see-through with the trigger texture.
    std::set<std::string> tagged_classes;
    for (const json& tag : config["tags"]["brush"]) {
        SCOPED_TRACE(tag.dump());
        EXPECT_TRUE(tag_names.insert(tag.value("name", "")).second) << "tag name used twice";
        EXPECT_EQ(tag.value("match", ""), "classname");
        const std::string pattern = tag.value("pattern", "");
        const FgdClass* c = fgd().find(pattern);
        ASSERT_NE(c, nullptr) << "the pattern names no class (patterns are globs, one class each)";
        EXPECT_EQ(c->kind, "SolidClass");
        tagged_classes.insert(pattern);
        EXPECT_EQ(tag.value("attribs", json::array()), json::array({"transparent"}));
        EXPECT_TRUE(wad.count(tag.value("material", ""))) << "start.wad lacks the tag's texture";
    }
    EXPECT_EQ(tagged_classes, (std::set<std::string>{"set_fog", "bounding_collision", "info_level_end"}));

    // Texture names qbsp and light treat specially: the see-through ones make no faces.
    const std::pair<const char*, bool> special[] = {
        {"clip", true},     {"skip", true},   {"hint", true},       {"hintskip", true}, {"trigger", true},
        {"origin", true},   {"sky4", false},  {"*water1", false},   {"*lava1", false},  {"*slime0", false},
    };
    for (const auto& [texture, see_through] : special) {
        SCOPED_TRACE(texture);
        int matches = 0;
        for (const json& tag : config["tags"]["brushface"]) {
            EXPECT_EQ(tag.value("match", ""), "material");
            if (!glob_matches(tag.value("pattern", ""), texture)) continue;
            ++matches;
            EXPECT_EQ(tag.value("attribs", json::array()), see_through ? json::array({"transparent"}) : json::array())
                << tag;
        }
        EXPECT_EQ(matches, 1);
    }
    for (const json& tag : config["tags"]["brushface"]) {
        EXPECT_TRUE(tag_names.insert(tag.value("name", "")).second) << "tag name used twice: " << tag;
        // A designer picks these textures by name from the archive.
        const std::string pattern = tag.value("pattern", "");
        EXPECT_TRUE(std::any_of(wad.begin(), wad.end(), [&](const std::string& n) { return glob_matches(pattern, n); }))
            << "no texture of start.wad matches the tag " << tag;
    }
    EXPECT_FALSE(glob_matches(R"(\**)", "water1")) << "the liquid pattern must need the leading *";
}

// The editor asks for the game and format of a level source without these lines, and its map
// should fit the editor's soft bounds.
TEST(EditorGameConfig, LevelSourcesNameTheGameAndFormatAndFitTheBounds) {
    const json config = game_config();
    std::set<std::string> formats;
    for (const json& f : config["fileformats"]) formats.insert(f.value("format", ""));
    std::istringstream bounds_text(config.value("softMapBounds", ""));
    double bounds[6] = {};
    for (double& b : bounds) ASSERT_TRUE(bounds_text >> b) << "softMapBounds needs six numbers";
    for (int axis = 0; axis < 3; ++axis) ASSERT_LT(bounds[axis], bounds[axis + 3]);

    int sources = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kGameDir / "assets")) {
        if (entry.path().extension() != ".map") continue;
        ++sources;
        SCOPED_TRACE(entry.path().string());
        std::istringstream in(read_file(entry.path()));
        std::string game, format;
        std::getline(in, game);
        std::getline(in, format);
        EXPECT_EQ(game, "// Game: " + config.value("name", ""));
        EXPECT_TRUE(format.rfind("// Format: ", 0) == 0 && formats.count(format.substr(11))) << format;
        // The three points of every brush plane.
        const std::regex point(R"(\(\s*(-?[\d.]+)\s+(-?[\d.]+)\s+(-?[\d.]+)\s*\))");
        const std::string text = in.str();
        for (auto m = std::sregex_iterator(text.begin(), text.end(), point); m != std::sregex_iterator(); ++m)
            for (int axis = 0; axis < 3; ++axis) {
                const double v = std::stod((*m)[axis + 1].str());
                EXPECT_TRUE(v >= bounds[axis] && v <= bounds[axis + 3]) << m->str() << " is outside the soft bounds";
            }
    }
    EXPECT_GT(sources, 0);
}

}  // namespace
}  // namespace editor
