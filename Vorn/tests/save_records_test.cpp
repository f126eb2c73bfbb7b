// The records every save file shares: where saves live, and the carried kit's lines.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "saves/kit_record.h"
#include "saves/save_folder.h"
#include "scoped_env.h"

namespace {

using vorn::test::ScopedEnv;

// Tests two save helpers. default_save_folder builds the saves path from XDG_DATA_HOME when it is
// absolute, otherwise from HOME plus .local/share, and returns "" when neither gives an absolute
// folder. The kit record's lines, written by kit_lines, read back through read_kit_lines even
// among unrelated keys, and damaged forms are refused with an error message. ScopedEnv sets each
// variable, or unsets it for nullptr, for one loop pass.
TEST(SaveFolder, FollowsTheDataHomeThenHomeAndNeedsAbsoluteFolders) {
    struct Case {
        const char* data_home;
        const char* home;
        std::string expected;
    };
    // An empty or relative XDG_DATA_HOME falls back to HOME; a relative or unset HOME then gives
    // "".
    const Case cases[] = {
        {"/data", "/home/p", "/data/vorn/saves"},
        {nullptr, "/home/p", "/home/p/.local/share/vorn/saves"},
        {"relative", "/home/p", "/home/p/.local/share/vorn/saves"},
        {"", "/home/p", "/home/p/.local/share/vorn/saves"},
        {nullptr, "relative", ""},
        {nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        ScopedEnv data_home("XDG_DATA_HOME", c.data_home);
        ScopedEnv home("HOME", c.home);
        // The message names the row's variables, so a failure in the loop shows which row failed.
        EXPECT_EQ(vorn::default_save_folder(), c.expected)
            << (c.data_home ? c.data_home : "(unset)") << " / " << (c.home ? c.home : "(unset)");
    }
}

TEST(KitRecord, RoundTripsAndIgnoresOtherKeys) {
    vorn::CarriedKit kit;
    kit.armor = 35;
    kit.gun_count = 2;
    kit.guns[0] = {0, 12};
    kit.guns[1] = {1, 4};
    kit.current_gun = 1;
    // The foreign keys "map" and "health" surround the kit lines, and reading must skip them.
    const std::string text = "map start.bsp\n" + vorn::kit_lines(kit) + "health 80\n";
    std::string error;
    const auto read = vorn::read_kit_lines(text, error);
    ASSERT_TRUE(read.has_value()) << error;
    EXPECT_EQ(read->armor, 35);
    ASSERT_EQ(read->gun_count, 2);
    EXPECT_EQ(read->guns[1].gun_type, 1);
    EXPECT_EQ(read->guns[1].ammo, 4);
    EXPECT_EQ(read->current_gun, 1);

    // A default CarriedKit reads back with no guns and current_gun -1, meaning no gun in hand.
    const auto empty = vorn::read_kit_lines(vorn::kit_lines(vorn::CarriedKit{}), error);
    ASSERT_TRUE(empty.has_value()) << error;
    EXPECT_EQ(empty->gun_count, 0);
    EXPECT_EQ(empty->current_gun, -1);
}

TEST(KitRecord, DamagedLinesAreRefused) {
    const char* damaged[] = {
        "armor -3\ncurrent_gun -1\n",          // negative armour
        "armor x\ncurrent_gun -1\n",           // not a number
        "armor 5 6\ncurrent_gun -1\n",         // a word too many
        "gun 7 10\ncurrent_gun 0\n",           // unknown gun type
        "gun 0\ncurrent_gun 0\n",              // ammunition missing
        "gun 0 10\ncurrent_gun 1\n",           // gun in hand beyond the guns
        "gun 0 10\n",                          // no gun in hand
        "gun 0 99999999999\ncurrent_gun 0\n",  // out of range
    };
    for (const char* text : damaged) {
        std::string error;
        // Each damaged text must both fail and fill in error.
        EXPECT_FALSE(vorn::read_kit_lines(text, error).has_value()) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    std::string many;
    // i runs from 0 to kMaxGuns inclusive, so kMaxGuns + 1 gun lines are written, one more than
    // the limit.
    for (int i = 0; i <= vorn::kMaxGuns; ++i) many += "gun 0 1\n";
    std::string error;
    EXPECT_FALSE(vorn::read_kit_lines(many + "current_gun 0\n", error).has_value());
}

}  // namespace
