// The reader that the editor set-up checks rely on: what it keeps of a definition, and the
// definitions it refuses.
#include <gtest/gtest.h>

#include "fgd_reader.h"

namespace editor {
namespace {

TEST(FgdReader, KeepsKindsBasesKeysDefaultsAndChoices) {
    const std::string text = R"(
// comment
@BaseClass = Lit [ _minlight(integer) : "Minimum" : 0 ]
@SolidClass base(Lit) color(1 2 3) = thing : "A thing"
[
    scale(float) : "Scale" : "0.5" : "Long text"
    name(target_source) : "Name"
    empty(string) : "No default" : : "Long text"
    mode(choices) : "Mode" : -1 =
    [
        -1 : "Off"
        2 : "On"
    ]
]
@PointClass size(-3.2 -3.2 -3.2, 3.2 3.2 3.2) model({ "path": "a.obj" }) = small : "Small" []
)";
    FgdFile f;
    std::string error;
    ASSERT_TRUE(read_fgd(text, f, error)) << error;
    ASSERT_EQ(f.classes.size(), 3u);
    const FgdClass* thing = f.find("thing");
    ASSERT_NE(thing, nullptr);
    EXPECT_EQ(thing->kind, "SolidClass");
    EXPECT_EQ(thing->line, 4);
    EXPECT_EQ(thing->bases, std::vector<std::string>{"Lit"});
    // The class holds only its own four keys; the inherited _minlight is not copied into them.
    ASSERT_EQ(thing->keys.size(), 4u);
    EXPECT_EQ(thing->keys[0].type, "float");
    EXPECT_EQ(thing->keys[0].value, "0.5");
    EXPECT_FALSE(thing->keys[1].value);
    // The "empty" key's default slot is empty (": :"), so it has no value, just like "name", which
    // has only a description.
    EXPECT_FALSE(thing->keys[2].value);
    EXPECT_EQ(thing->keys[3].value, "-1");
    EXPECT_EQ(thing->keys[3].choices, (std::vector<std::string>{"-1", "2"}));
    // _minlight is found only through the base class Lit.
    const FgdKey* inherited = f.key(*thing, "_minlight");
    ASSERT_NE(inherited, nullptr);
    EXPECT_EQ(inherited->value, "0");
    EXPECT_EQ(f.key(*thing, "missing"), nullptr);
    EXPECT_EQ(f.find("small")->kind, "PointClass");
}

TEST(FgdReader, RefusesBrokenDefinitionsNamingTheLine) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"@PointClass = a : \"A\" [\n  k(integer) : \"open\n]", "line 2: unclosed string"},
        {"@PointClass base(Later) = a [ ]\n@BaseClass = Later [ ]", "line 1: base class Later is not defined above"},
        {"@PointClass = a [ ]\n@SolidClass = a [ ]", "line 2: class a is defined twice"},
        {"@PointClass = a [\n  k(integer) : \"K\" : 0\n", "line 3: expected a key name, found 'end of file'"},
        {"@include \"other.fgd\"", "line 1: unsupported definition '@include'"},
        {"@PointClass size(1 2 3 = a [ ]", "line 1: unclosed '('"},
    };
    for (const auto& c : cases) {
        FgdFile f;
        std::string error;
        EXPECT_FALSE(read_fgd(c.text, f, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

}  // namespace
}  // namespace editor
