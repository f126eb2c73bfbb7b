/*
 * Checks the INI reader by writing raw bytes to a temporary file, parsing it with read_ini_file
 * into an IniStructure, and looking up the result. The table-driven test pairs each input text
 * with expected (section, key, value) triples, where nullopt means the key must be absent, plus a
 * section count. Lookups ignore case and surrounding blanks: in the first case both
 * "window"/"width" and "  WINDOW "/" Width\t" must find 1280. The other tests cover iteration
 * order, operator[] insertion and reference stability, inputs that yield nothing, and
 * parse_ini_int.
 */
#include "kel/platform/ini_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/test_paths.h"

namespace {

using kel::IniStructure;

// Binary mode keeps CR and NUL bytes exactly as given, so the CRLF and embedded-NUL cases reach
// the parser unchanged.
std::filesystem::path write_file(const std::string& name, std::string_view bytes) {
    const auto path = kel::test::make_temp_dir("ini") / name;
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

IniStructure read_text(std::string_view bytes) {
    IniStructure ini;
    kel::read_ini_file(write_file("Game.ini", bytes).string(), ini);
    return ini;
}

struct Expectation {
    const char* section;
    const char* key;
    std::optional<std::string> value;  // nullopt: the key must be absent
};

struct LineCase {
    const char* name;
    std::string text;
    std::vector<Expectation> expected;
    // Compared with ini.size(), so merged duplicate headers and dropped headerless lines show up
    // as a wrong count.
    std::size_t section_count;
};

TEST(IniFile, ReadsSectionsKeysAndValuesAsWritten) {
    const std::vector<LineCase> cases = {
        {"header with spaces, case and trailing comment",
         "  [ Window ]  ; screen\nWIDTH = 1280\n",
         {{"window", "width", "1280"}, {"  WINDOW ", " Width\t", "1280"}}, 1},
        {"unclosed bracket without '=' is ignored; with '=' it is a key",
         "[game]\n[Game\n[a=b\n",
         {{"game", "[a", "b"}, {"game", "[game", std::nullopt}}, 1},
        {"escaped '=' belongs to the key and stays escaped in the value",
         "[s]\nkey\\=x = 5\nk = a\\=b\n",
         {{"s", "key=x", "5"}, {"s", "k", "a\\=b"}}, 1},
        {"';' after a value is part of the value; a leading ';' is a comment",
         "[s]\nk = v ; note\n; c = d\n  ;e=f\n",
         {{"s", "k", "v ; note"}, {"s", "; c", std::nullopt}, {"s", ";e", std::nullopt}}, 1},
        {"CRLF endings and carriage returns and NULs inside a line are dropped",
         std::string("[s]\r\nk = v\r\nx = a\rb\r\ny = c") + '\0' + "d\r\n",
         {{"s", "k", "v"}, {"s", "x", "ab"}, {"s", "y", "cd"}}, 1},
        {"sections with the same name merge and the later value wins",
         "[window]\nwidth = 800\nheight = 600\n[Game]\nmap = a\n[ WINDOW ]\nwidth = 1024\n",
         {{"window", "width", "1024"}, {"window", "height", "600"}, {"game", "map", "a"}}, 2},
        {"keys before the first section are dropped",
         "orphan = 1\n[s]\nk = 1\n",
         {{"s", "orphan", std::nullopt}, {"s", "k", "1"}}, 1},
        {"empty key and empty value are allowed; values keep their case",
         "[s]\n= v\nk =\nMixed = CaSe Value\n",
         {{"s", "", "v"}, {"s", "k", ""}, {"s", "mixed", "CaSe Value"}}, 1},
        {"a header's comment may hold ']' and the name ends at the last ']' before it",
         "[a]b] ; x ] y\nk = 1\n",
         {{"a]b", "k", "1"}}, 1},
        {"last line without a line feed is read",
         "[s]\nk = last",
         {{"s", "k", "last"}}, 1},
        {"a byte-order mark is part of the first line",
         "\xEF\xBB\xBF[s]\nk = 1\n[t]\nk = 2\n",
         {{"t", "k", "2"}}, 1},
        {"lines that are neither header nor key-value are ignored",
         "[s]\njust words\n]\nk = 1\n",
         {{"s", "k", "1"}, {"s", "just words", std::nullopt}}, 1},
    };
    // An ASSERT failure inside this loop returns from the whole test, so the cases after it do not
    // run; SCOPED_TRACE names the case and key that failed.
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        const IniStructure ini = read_text(c.text);
        EXPECT_EQ(ini.size(), c.section_count);
        for (const Expectation& e : c.expected) {
            SCOPED_TRACE(std::string(e.section) + " / " + e.key);
            // A null result fails the assertion, so every expectation, even one for an absent key,
            // needs its section to exist.
            const kel::IniSection* section = ini.find(e.section);
            ASSERT_NE(section, nullptr);
            const std::string* value = section->find(e.key);
            if (e.value) {
                ASSERT_NE(value, nullptr);
                EXPECT_EQ(*value, *e.value);
            } else {
                EXPECT_EQ(value, nullptr);
            }
        }
    }
}

TEST(IniFile, KeepsSectionsAndKeysInOrderOfFirstAppearance) {
    // "[B]" and "[b]" merge into one section "b" at the position of its first header. z keeps its
    // first slot but takes the later value 4, x is appended, and the empty section "a" is still
    // listed.
    const IniStructure ini = read_text("[B]\nz = 1\ny = 2\n[a]\n[b]\nx = 3\nz = 4\n");
    std::vector<std::string> order;
    for (const auto& [name, section] : ini) {
        order.push_back(name);
        for (const auto& [key, value] : section) order.push_back(name + "." + key + "=" + value);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"b", "b.z=4", "b.y=2", "b.x=3", "a"}));
}

TEST(IniFile, IndexingAMissingNameInsertsAnEmptyEntry) {
    IniStructure ini = read_text("[Window]\nwidth = 640\n");
    // operator[] inserts an empty entry for a missing name, so after these two lines the file's
    // section holds width and height and there are two sections.
    EXPECT_EQ(ini["window"]["HEIGHT"], "");
    EXPECT_EQ(ini["Game"]["map"], "");
    EXPECT_EQ(ini.size(), 2u);
    EXPECT_EQ(ini["window"].size(), 2u);
    // References stay valid while later entries are inserted.
    kel::IniSection& window = ini["window"];
    for (int i = 0; i < 100; ++i) ini["extra" + std::to_string(i)]["k"] = "v";
    EXPECT_EQ(window["width"], "640");
}

// Each read starts from an empty structure: stale content disappears for a missing file, an empty
// path and a directory.
TEST(IniFile, UnreadableOrSectionlessFilesGiveNoSections) {
    IniStructure ini;
    ini["stale"]["k"] = "v";
    kel::read_ini_file((kel::test::make_temp_dir("ini") / "missing.ini").string(), ini);
    EXPECT_TRUE(ini.empty());

    ini["stale"]["k"] = "v";
    kel::read_ini_file("", ini);
    EXPECT_TRUE(ini.empty());

    kel::read_ini_file(kel::test::make_temp_dir("ini").string(), ini);  // a directory
    EXPECT_TRUE(ini.empty());

    // Keys before any header are dropped, so a file made only of such keys parses to no sections
    // at all.
    EXPECT_TRUE(read_text("width = 800\nheight = 600\nmap = a.bsp\n").empty());
    EXPECT_TRUE(read_text("").empty());
}

// Expected behaviour: skip leading whitespace, take one optional sign, then read decimal digits up
// to the first non-digit. The result is nullopt with no digits or outside int range; "0x10" gives
// 0 because reading stops at 'x', and "12 34" gives 12.
TEST(IniFile, ConvertsDecimalIntegersLikeTheStandardConversion) {
    const std::vector<std::pair<const char*, std::optional<int>>> cases = {
        {"800", 800},
        {"800px", 800},
        {" \t\n+42", 42},
        {"-17", -17},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"px800", std::nullopt},
        {"+", std::nullopt},
        {"- 5", std::nullopt},
        {"0x10", 0},
        {"12 34", 12},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(kel::parse_ini_int(text), expected);
    }
}

}  // namespace
