// The campaign's progress: kept when a level is reached, offered by Continue on the main
// menu, refused (and left alone) when it cannot be continued, asked about before Play
// replaces it, and never touched by a game started on a map of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "file_size_cap.h"
#include "kel/platform/ini_file.h"
#include "kel/ui/ui_text.h"
#include "level_walk_fixture.h"
#include "levels/campaign/campaign.h"
#include "saves/campaign_progress.h"
#include "saves/kit_record.h"
#include "saves/progress_record.h"
#include "scoped_env.h"
#include "support/log_capture.h"
#include "support/shown_text.h"
#include "support/temp_file.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// Two guns, the second in hand, and some armour.
CarriedKit two_gun_kit() { return CarriedKit{2, {{{0, 17}, {1, 4}}}, 1, 35}; }

// Kits compare by their lines in a save file: every gun, its ammunition, the gun in hand, armour.
void expect_same_kit(const CarriedKit& actual, const CarriedKit& expected) {
    // Comparing the lines written to a save file checks every saved field at once, and a mismatch
    // shows up as readable text.
    EXPECT_EQ(kit_lines(actual), kit_lines(expected));
}

TEST(ProgressRecord, RoundTripsALevelWithAndWithoutAKit) {
    // The second case has a subfolder and a space in its map name, with a kit.
    const CampaignProgress cases[] = {{"start.bsp", std::nullopt}, {"extra/cave map.bsp", two_gun_kit()}};
    for (const CampaignProgress& progress : cases) {
        SCOPED_TRACE(progress.map);
        std::string error;
        const std::optional<CampaignProgress> read = read_progress_text(progress_text(progress), error);
        ASSERT_TRUE(read) << error;
        EXPECT_EQ(read->map, progress.map);
        ASSERT_EQ(read->kit.has_value(), progress.kit.has_value());
        if (progress.kit) expect_same_kit(*read->kit, *progress.kit);
    }
}

TEST(ProgressRecord, ReadsLinesEndedWithCarriageReturns) {
    std::string text = progress_text({"yard.bsp", two_gun_kit()});
    // A "\r" is put before every "\n". The next search starts two characters later to step past
    // the pair just made: "a\nb" becomes "a\r\nb", and the next search begins at index 3.
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) text.insert(at, "\r");
    std::string error;
    const std::optional<CampaignProgress> read = read_progress_text(text, error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->map, "yard.bsp");
    ASSERT_TRUE(read->kit);
    expect_same_kit(*read->kit, two_gun_kit());
}

// The main menu over the first level, with the progress file in a scratch data home.
class CampaignProgressTest : public test::LevelWalkFixture {
protected:
    // The data home is pointed at the scratch folder before the fixture starts, so the progress
    // file chosen a few lines later resolves under it. That is checked as
    // scratch/vorn/saves/campaign.sav.
    void SetUp() override {
        m_scratch = kel::test::make_temp_dir("campaign_progress");
        m_data_home.emplace("XDG_DATA_HOME", m_scratch.c_str());
        LevelWalkFixture::SetUp();
        kel::load_font_textures(world());
        kel::read_ini_file("assets/Game.ini", engine().m_config);
        // This drops any start kit left behind by an earlier test.
        level_start_kit().reset();
        install_game(engine());
        choose_campaign_progress_file(false);
        m_file = m_scratch / "vorn" / "saves" / "campaign.sav";
        ASSERT_EQ(campaign_progress_file(), m_file.string());
        // Loading the first level through a map change and finishing the frame brings up the main
        // menu, which the assertion then checks for.
        engine().request_map_change(first_level_map(engine()));
        finish_frame();
        ASSERT_EQ(alive("menu_start_game_button"), 1u) << "the game does not start on its main menu";
    }
    void TearDown() override {
        // Later tests build the main menu with no progress file.
        campaign_progress_file().clear();
        look_for_campaign_progress(engine());
        level_start_kit().reset();
        LevelWalkFixture::TearDown();
        // The environment is restored only after the fixture is torn down, and the scratch folder
        // is deleted last.
        m_data_home.reset();
        fs::remove_all(m_scratch);
    }

    // The main menu built again, as it is each time the game comes back to it.
    void show_main_menu() {
        // These are the same steps as returning to the menu. The UI is cleared, the death system
        // is run, and main_menu_begin_play is installed and called, so the progress file is looked
        // at again.
        kel::clear_ui(engine());
        kel::death_system(registry());
        engine().set_game_functions(main_menu_begin_play, game_tick);
        main_menu_begin_play(engine());
    }

    const kel::ClickableComponent& button(const std::string& name) {
        return registry().get<kel::ClickableComponent>(alive_named(name).front());
    }
    // Continue counts as offered when its normal texture is shown, and exactly one of the two
    // textures must match. Offering it shifts the keyboard order by one: Continue 0, Play 1, Exit
    // 4 when it is offered, and Continue -1, Play 0, Exit 3 when it is greyed.
    bool continue_offered() {
        const kel::ClickableComponent& shown = button("menu_continue_button");
        const bool normal = shown.normal_texture == texture("assets/textures/ui/button_continue_n.png");
        const bool greyed = shown.normal_texture == texture("assets/textures/ui/grayed_button_continue.png");
        EXPECT_NE(normal, greyed);
        EXPECT_EQ(shown.index, normal ? 0 : -1) << "Continue leads the keyboard's order only when offered";
        EXPECT_EQ(button("menu_start_game_button").index, normal ? 1 : 0);
        EXPECT_EQ(button("menu_exit_button").index, normal ? 4 : 3);
        return normal;
    }

    // Progress in the second level with a kit, as a player who got that far leaves it.
    void keep_second_level() {
        // The progress file is written directly, in the format the game reads, before the menu is
        // rebuilt.
        kel::test::write_text_file(m_file, progress_text({"yard.bsp", two_gun_kit()}));
        show_main_menu();
    }

    fs::path m_scratch;
    fs::path m_file;
    // This is optional so the variable can be set in SetUp and restored at a chosen point in
    // TearDown.
    std::optional<test::ScopedEnv> m_data_home;
};

TEST_F(CampaignProgressTest, PlayAndNextLevelKeepTheLevelReachedAndTheKitItWasEnteredWith) {
    EXPECT_FALSE(continue_offered()) << "nothing to continue before the first game";
    click("menu_start_game_button");
    end_frame();
    // A first Play keeps the first level with no kit.
    EXPECT_EQ(kel::test::read_text_file(m_file), "vorn campaign 1\nmap start.bsp\nkit none\nend\n");

    give(0, 17);
    give(1, 4);
    player().armor = 35;
    win_level();
    // This is the kit at the moment the level is left, which is what the next level is entered
    // with.
    const CarriedKit carried = carry_over(player());
    click("menu_next_level_button");
    end_frame();
    ASSERT_EQ(world().current_map_path(), "assets/maps/yard.bsp");
    // What the player does in the level does not change what it was entered with.
    player().armor = 0;
    player().guns[0].ammo = 1;
    // After a few frames with armour and ammunition changed, the file must still hold the entry
    // kit.
    run_frames(3);

    std::string error;
    const std::optional<CampaignProgress> kept = read_progress_text(kel::test::read_text_file(m_file), error);
    ASSERT_TRUE(kept) << error;
    EXPECT_EQ(kept->map, "yard.bsp") << "kept relative to the first level's folder";
    ASSERT_TRUE(kept->kit);
    expect_same_kit(*kept->kit, carried);
}

TEST_F(CampaignProgressTest, ContinueStartsTheLevelReachedWithItsKit) {
    keep_second_level();
    ASSERT_TRUE(continue_offered());
    EXPECT_EQ(notice(), "");
    click("menu_continue_button");
    end_frame();
    EXPECT_EQ(world().current_map_path(), "assets/maps/yard.bsp");
    // Continue places the player at the level's start, not wherever the level was left.
    EXPECT_EQ(position(m_player), record("info_player_start").origin);
    expect_same_kit(carry_over(player()), two_gun_kit());
    // The start kit is set as well, so a Restart of the continued level gives the same kit back.
    ASSERT_TRUE(level_start_kit());
    SCOPED_TRACE("the kit Restart gives back");
    expect_same_kit(*level_start_kit(), two_gun_kit());
    EXPECT_FALSE(engine().m_game_paused);
}

// A file that cannot be continued is refused on screen and in the log, Continue is
// greyed, and the file stays as it is.
TEST_F(CampaignProgressTest, AFileThatCannotBeContinuedGreysContinueAndIsLeftAsItIs) {
    struct Case {
        const char* damage;
        std::string text;
        const char* reason;
    };
    // These kit lines have no "end" line, so the cases below add one where the file should
    // otherwise be whole.
    const std::string kit = "kit carried\narmor 3\ngun 0 5\ncurrent_gun 0\n";
    // The "binary" text is built with an explicit length of 19 bytes: the 16 of "vorn campaign
    // 1\n" plus a NUL and two high bytes, so the NUL is kept.
    const Case cases[] = {
        {"empty", "", "not a campaign progress file"},
        {"another file", "[Settings]\nfield_of_view = 90\n", "not a campaign progress file"},
        {"another version", "vorn campaign 2\nmap yard.bsp\nkit none\nend\n", "format 2 by another version"},
        {"cut short", "vorn campaign 1\nmap yard.bsp\n" + kit, "cut short"},
        {"no map", "vorn campaign 1\nkit none\nend\n", "cut short"},
        {"two maps", "vorn campaign 1\nmap yard.bsp\nmap depot.bsp\nkit none\nend\n", "damaged line 'map depot.bsp'"},
        {"unknown key", "vorn campaign 1\nmap yard.bsp\nhealth 90\nkit none\nend\n", "damaged line 'health 90'"},
        {"kit lines of no kit", "vorn campaign 1\nmap yard.bsp\nkit none\narmor 3\nend\n", "damaged line 'armor 3'"},
        {"a damaged kit", "vorn campaign 1\nmap yard.bsp\nkit carried\narmor 3\ngun 7 5\ncurrent_gun 0\nend\n",
         "damaged kit line 'gun 7 5'"},
        {"more after the end", "vorn campaign 1\nmap yard.bsp\nkit none\nend\nmap depot.bsp\n", "after its end"},
        {"binary", std::string("vorn campaign 1\n\0\xff\xfe", 19), "damaged line"},
        {"an absolute map", "vorn campaign 1\nmap /etc/hosts.bsp\n" + kit + "end\n", "is not a map in the folder"},
        {"a map out of the folder", "vorn campaign 1\nmap ../Game.bsp\n" + kit + "end\n",
         "is not a map in the folder"},
        {"not a map", "vorn campaign 1\nmap yard.txt\n" + kit + "end\n", "is not a map in the folder"},
        {"a map that is gone", "vorn campaign 1\nmap removed.bsp\n" + kit + "end\n",
         "assets/maps/removed.bsp no longer exists"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        kel::test::write_text_file(m_file, c.text);
        kel::test::LogCapture log;
        show_main_menu();
        EXPECT_FALSE(continue_offered());
        // Each case must log its reason exactly once, and name the file exactly once.
        EXPECT_EQ(log.count(kel::LOG_ERROR, c.reason), 1) << "the log names the reason";
        EXPECT_EQ(log.count(kel::LOG_ERROR, m_file.string()), 1) << "the log names the file";
        EXPECT_NE(notice().find("cannot be continued"), std::string::npos) << notice();

        click("menu_continue_button");
        EXPECT_FALSE(engine().m_map_change_pending) << "a greyed Continue starts nothing";
        // Neither showing the menu nor clicking the greyed button may change or remove the refused
        // file.
        EXPECT_EQ(kel::test::read_text_file(m_file), c.text) << "the refused file was changed";
    }
    {
        // The menu built again (after Credits, say) over the same refused file: told once is enough.
        kel::test::LogCapture log;
        // The file from the last case is still in place here, so a second build over it must stay
        // silent.
        show_main_menu();
        EXPECT_FALSE(continue_offered());
        EXPECT_EQ(log.count(kel::LOG_ERROR, ""), 0);
        EXPECT_EQ(notice(), "");
    }

    // No file at all: nothing to refuse.
    fs::remove(m_file);
    kel::test::LogCapture log;
    show_main_menu();
    EXPECT_FALSE(continue_offered());
    EXPECT_EQ(log.count(kel::LOG_ERROR, ""), 0);
    EXPECT_EQ(notice(), "");
}

TEST_F(CampaignProgressTest, PlayAsksBeforeReplacingProgressAndNoKeepsIt) {
    keep_second_level();
    // The file's text is kept so it can be checked again after No is answered.
    const std::string kept = kel::test::read_text_file(m_file);
    click("menu_start_game_button");
    finish_frame();
    EXPECT_FALSE(engine().m_map_change_pending) << "Play replaced the progress without asking";
    ASSERT_EQ(alive("menu_new_campaign_yes_button"), 1u);
    EXPECT_EQ(alive("menu_start_game_button"), 0u);
    // Yes leads the keyboard order and No comes second.
    EXPECT_EQ(button("menu_new_campaign_yes_button").index, 0);
    EXPECT_EQ(button("menu_new_campaign_no_button").index, 1);
    EXPECT_TRUE(registry().all_of<kel::EscapeButton>(alive_named("menu_new_campaign_no_button").front()))
        << "Escape answers No";
    EXPECT_EQ(kel::test::shown_text(registry(), "menu_new_campaign_text"),
              (std::vector<std::string>{"Start a new campaign?", "Your progress will be lost."}));

    click("menu_new_campaign_no_button");
    finish_frame();
    EXPECT_EQ(alive("menu_new_campaign_yes_button"), 0u);
    EXPECT_TRUE(continue_offered()) << "No goes back to the main menu, progress kept";
    EXPECT_EQ(kel::test::read_text_file(m_file), kept);

    click("menu_start_game_button");
    finish_frame();
    // Answering Yes starts the first level with an empty kit and writes a new progress file over
    // the old one.
    click("menu_new_campaign_yes_button");
    end_frame();
    EXPECT_EQ(world().current_map_path(), "assets/maps/start.bsp");
    EXPECT_EQ(player().gun_count, 0) << "a new campaign starts empty-handed";
    EXPECT_EQ(player().armor, 0);
    EXPECT_EQ(kel::test::read_text_file(m_file), "vorn campaign 1\nmap start.bsp\nkit none\nend\n");
}

TEST_F(CampaignProgressTest, PlayOverAFreshFirstLevelStartsAtOnce) {
    // Progress at the first level with no kit would lose nothing if replaced.
    kel::test::write_text_file(m_file, progress_text({"start.bsp", std::nullopt}));
    show_main_menu();
    ASSERT_TRUE(continue_offered());
    click("menu_start_game_button");
    end_frame();
    EXPECT_EQ(alive("menu_new_campaign_yes_button"), 0u) << "nothing would be lost: no question";
    EXPECT_EQ(world().current_map_path(), "assets/maps/start.bsp");
}

TEST_F(CampaignProgressTest, AGameStartedOnAMapNeitherReadsNorWritesProgress) {
    keep_second_level();
    const std::string kept = kel::test::read_text_file(m_file);
    // Choosing the file for a game started on a map of its own keeps the menu from offering
    // Continue, even though a valid file exists.
    choose_campaign_progress_file(true);
    show_main_menu();
    EXPECT_FALSE(continue_offered()) << "the progress was read";

    play_map(engine(), "assets/maps/start.bsp");
    end_frame();
    win_level();
    click("menu_next_level_button");
    end_frame();
    ASSERT_EQ(world().current_map_path(), "assets/maps/yard.bsp");
    EXPECT_EQ(kel::test::read_text_file(m_file), kept) << "the progress was written";
}

// A write cut short (a full disk) is reported and the old progress stays whole.
TEST_F(CampaignProgressTest, AFailedSaveKeepsTheOldProgress) {
    keep_second_level();
    const std::string kept = kel::test::read_text_file(m_file);
    click("menu_start_game_button");
    finish_frame();
    kel::test::LogCapture log;
    {
        // A 10-byte cap is too small for the progress text, whose first line alone is 16 bytes, so
        // the write fails. The cap ends with this block.
        test::FileSizeCap cap(10);
        click("menu_new_campaign_yes_button");
        end_frame();
    }
    EXPECT_EQ(world().current_map_path(), "assets/maps/start.bsp") << "the game goes on";
    EXPECT_EQ(log.count(kel::LOG_ERROR, m_file.string()), 1);
    EXPECT_NE(notice().find("progress was not saved"), std::string::npos) << notice();
    EXPECT_EQ(kel::test::read_text_file(m_file), kept);
    std::vector<std::string> names;
    // Only the progress file itself may remain in its folder after the failed write.
    for (const auto& entry : fs::directory_iterator(m_file.parent_path())) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"campaign.sav"}) << "a temporary file was left behind";
}

TEST(CampaignProgressFile, LevelsOutsideTheFirstLevelsFolderAreNotKept) {
    const fs::path scratch = kel::test::make_temp_dir("progress_outside");
    const std::string file = (scratch / "campaign.sav").string();
    kel::test::write_text_file(file, "old\n");
    // The last path resolves to assets/three.bsp, which lies outside assets/maps, just as the
    // other two do.
    const char* outside[] = {"/tmp/elsewhere/one.bsp", "assets/other/two.bsp", "assets/maps/../three.bsp"};
    for (const char* level : outside) {
        SCOPED_TRACE(level);
        // A refusal comes back as a message containing "outside", and the file keeps its old text.
        EXPECT_NE(write_campaign_progress(file, "assets/maps/start.bsp", level, std::nullopt).find("outside"),
                  std::string::npos);
        EXPECT_EQ(kel::test::read_text_file(file), "old\n");
    }
    // An empty result means the write succeeded. The "./" is dropped and the map is kept relative
    // to the first level's folder, as deeper/four.bsp.
    EXPECT_EQ(write_campaign_progress(file, "assets/maps/start.bsp", "assets/maps/./deeper/four.bsp", std::nullopt), "");
    EXPECT_NE(kel::test::read_text_file(file).find("\nmap deeper/four.bsp\n"), std::string::npos) << kel::test::read_text_file(file);
    fs::remove_all(scratch);
}

}  // namespace
}  // namespace vorn
