// Quick save and quick load on the shipped first level (a copy of its compiled map in a
// scratch map folder): the state a load gives back, a map rebuilt since the save, damaged
// files, a full disk, and the keys and buttons that save and load.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "file_size_cap.h"
#include "kel/platform/input.h"
#include "kel/ui/ui_components.h"
#include "kel/ui/ui_text.h"
#include "level_walk_fixture.h"
#include "levels/campaign/campaign.h"
#include "levels/levels.h"
#include "saves/level_state.h"
#include "saves/quick_save.h"
#include "saves/quick_save_file.h"
#include "support/log_capture.h"
#include "support/shown_text.h"
#include "support/temp_file.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// The save's text with the line starting with `key ` replaced (or removed when `line` is empty).
std::string with_line(const std::string& text, const std::string& key, const std::string& line) {
    // Reads the text line by line and rebuilds it. For example, with_line(good, "player_health",
    // "player_health 0") swaps that one record, and an empty line drops it.
    std::istringstream lines(text);
    std::string out;
    std::string current;
    bool replaced = false;
    while (std::getline(lines, current)) {
        // rfind with position 0 only tries a match at the start, so this is a prefix test. The
        // trailing space keeps the key "gun" from matching a line such as "guns ...".
        if (!replaced && current.rfind(key + " ", 0) == 0) {
            replaced = true;
            // An empty replacement removes the record, which the "a record missing" case uses.
            if (!line.empty()) out += line + "\n";
            continue;
        }
        // Every kept line gets a newline, so the result always ends in one even when the input did
        // not.
        out += current + "\n";
    }
    // A key that never appears fails the test at the caller instead of quietly returning the text
    // unchanged.
    EXPECT_TRUE(replaced) << "the save has no " << key << " line";
    return out;
}

// A level's state as text records, one per thing, in a fixed order: two states with
// the same records hold the same things in the same states. Kit blocks stay whole.
std::vector<std::string> records(const LevelState& level) {
    // The level is wrapped in a QuickSave only so that quick_save_text writes it out. The save's
    // other fields stay default and give the same lines on both sides of a comparison.
    QuickSave save;
    save.level = level;
    std::istringstream lines(quick_save_text(save));
    std::vector<std::string> found;
    std::string line;
    while (std::getline(lines, line)) {
        // A kit's lines, up to its "end", are folded into its header as "player_kit | line |
        // line". Sorting then cannot separate a gun line from the kit it belongs to.
        if (line == "player_kit" || line == "entry_kit") {
            std::string block;
            for (std::string kit_line; std::getline(lines, kit_line) && kit_line != "end";) block += " | " + kit_line;
            line += block;
        }
        found.push_back(line);
    }
    // Sorting makes the comparison blind to the order in which the registry lists entities.
    std::sort(found.begin(), found.end());
    return found;
}

// Guns are placed in order and gun_count counts them; the list must not exceed the size of
// kit.guns.
CarriedKit kit_of(std::int32_t armor, std::vector<CarriedKit::Gun> guns, std::int32_t current_gun) {
    CarriedKit kit;
    kit.armor = armor;
    for (const CarriedKit::Gun& gun : guns) kit.guns[std::size_t(kit.gun_count++)] = gun;
    kit.current_gun = current_gun;
    return kit;
}

class QuickSaveTest : public test::LevelWalkFixture {
protected:
    // The shipped first level and its wad are copied into a scratch maps folder, so the
    // rebuilt-map case can append to the copy.
    void SetUp() override {
        LevelWalkFixture::SetUp();
        kel::load_font_textures(world());
        m_dir = kel::test::make_temp_dir("quick_save");
        fs::create_directories(m_dir / "maps");
        m_map = m_dir / "maps" / "start.bsp";
        fs::copy_file("assets/maps/start.bsp", m_map);
        fs::copy_file("assets/maps/start.wad", m_dir / "maps" / "start.wad");
        // The game's map folder is the scratch one: saves name its maps relative to it.
        engine().m_config["game"]["map"] = m_map.string();
        // level_start_kit outlives a level, so it is cleared before the first start and again in
        // TearDown to keep tests apart.
        level_start_kit().reset();
        start_level(m_map.string());
    }
    void TearDown() override {
        level_start_kit().reset();
        LevelWalkFixture::TearDown();
        if (!m_dir.empty()) fs::remove_all(m_dir);
    }

    fs::path save_file() { return quick_save_path(); }

    // The load with the rest of its frame on the old level, the map switch it asks for,
    // and the new level's first tick.
    void load_and_play_one_frame() {
        // quick_load only asks for the saved map. The rest of the frame runs on the old level,
        // then the map is switched, and finish_quick_load runs once the new level and its player
        // exist.
        ASSERT_TRUE(quick_load(engine(), save_file().string()));
        ASSERT_TRUE(engine().m_map_change_pending) << "the load did not ask for its map";
        engine().tick_game(test::kFrameTime);
        engine().process_pending_map();
        const auto players = registry().view<Player>();
        ASSERT_EQ(players.size(), 1u) << "the saved level did not start";
        // The old m_player belonged to the level just replaced, so it is taken again from the new
        // registry.
        m_player = *players.begin();
        finish_quick_load(engine());
    }

    std::string notice() {
        std::string text;
        // Notice lines are joined by single spaces, so a searched phrase can span a line break on
        // screen.
        for (const std::string& line : kel::test::shown_text(registry(), "menu_notice_text")) {
            text += (text.empty() ? "" : " ") + line;
        }
        return text;
    }

    template <class Component>
    std::vector<entt::entity> all_with() {
        // Entities already marked for death are left out, so the helper lists only live things.
        const auto view = registry().view<Component>(entt::exclude<kel::DeathComponent>);
        return std::vector<entt::entity>(view.begin(), view.end());
    }

    // Every kind of thing a save holds, moved away from how the map starts it.
    void change_everything() {
        // Each change below moves one kind of saved state away from the map's start, so a load
        // that dropped any kind would change the records.
        Player& state = player();
        equip(world(), state, kit_of(7, {{0, 9}, {1, 3}}, 1));
        state.health = 23;
        state.default_keys = 1;
        state.boss_keys = 2;
        kel::Entity(&registry(), m_player)
            .set_position(position(m_player) + glm::vec3(12.5f, -4.25f, 3.0f))
            .set_rotation(glm::angleAxis(0.7f, glm::vec3(0.0f, 0.0f, 1.0f)));
        registry().get<kel::VelocityComponent>(m_player).velocity = glm::vec3(30.0f, -2.0f, -9.5f);
        const entt::entity camera = registry().get<kel::CharacterController>(m_player).camera;
        registry().get<kel::TransformComponent>(camera).rotation = glm::angleAxis(0.3f, glm::vec3(1.0f, 0.0f, 0.0f));
        // The entry kit differs from the carried kit, so the test can tell the two kit blocks
        // apart.
        level_start_kit() = kit_of(4, {{0, 15}}, 0);

        const std::vector<entt::entity> turrets = all_with<TurretComponent>();
        // At least two turrets are needed: one is changed and the other is removed as if shot.
        ASSERT_GE(turrets.size(), 2u);
        TurretComponent& turret = registry().get<TurretComponent>(turrets[0]);
        turret.state = TurretState::Tracking;
        turret.alert_timer = 0.125f;
        turret.fire_timer = 0.3f;
        turret.sweep_direction = glm::normalize(glm::vec3(1.0f, 2.0f, 0.0f));
        registry().get<enemyHealth>(turrets[0]).health = 13;
        registry().get<kel::TransformComponent>(turrets[0]).rotation = glm::angleAxis(1.1f, glm::vec3(0.0f, 0.0f, 1.0f));
        registry().destroy(turrets[1]);  // shot dead

        // The first chaser is removed and the second is changed and moved 40 units away.
        const std::vector<entt::entity> chasers = all_with<ChaseEnemyComponent>();
        ASSERT_GE(chasers.size(), 2u);
        registry().destroy(chasers[0]);
        ChaseEnemyComponent& chaser = registry().get<ChaseEnemyComponent>(chasers[1]);
        chaser.state = ChaserState::Chasing;
        chaser.attack_timer = 0.45f;
        chaser.frame_timer = 0.2f;
        registry().get<enemyHealth>(chasers[1]).health = 5;
        registry().get<kel::WorldSpriteRenderComponent>(chasers[1]).current_frame = 2;
        kel::Entity(&registry(), chasers[1]).set_position(position(chasers[1]) + glm::vec3(40.0f, 8.0f, 0.0f));

        const std::vector<entt::entity> items = all_with<PickUp>();
        ASSERT_FALSE(items.empty());
        registry().destroy(items[0]);  // taken
        // A pickup that the map does not have, so the save must hold items that were added as well
        // as items that were removed.
        spawn_item_pickup(world(), 4, 1, position(m_player) + glm::vec3(20.0f, 0.0f, 0.0f));  // dropped
        const std::vector<entt::entity> guns = all_with<GunPickUp>();
        ASSERT_FALSE(guns.empty());
        registry().destroy(guns[0]);

        const std::vector<entt::entity> doors = all_with<Door>();
        ASSERT_FALSE(doors.empty());
        Door& door = registry().get<Door>(doors[0]);
        // The door's closed position is recorded here and the door is placed 41.5 above it with
        // the flags of an open, unlocked door, so both its place and its state are saved.
        door.closed_position = position(doors[0]);
        door.needs_init = false;
        door.locked = false;
        door.is_open = true;
        door.can_play_open_sound = false;
        kel::Entity(&registry(), doors[0]).set_position(door.closed_position + glm::vec3(0.0f, 0.0f, 41.5f));
    }

    fs::path m_dir;
    fs::path m_map;
};

TEST_F(QuickSaveTest, ALoadGivesBackTheSavedLevelThingByThing) {
    // Twenty frames let the freshly started level settle before anything is changed.
    run_frames(20);
    ASSERT_NO_FATAL_FAILURE(change_everything());
    // One frame lets the systems take in the hand-made changes before the level is captured.
    run_frames(1);  // the systems take the changes in
    const std::optional<LevelState> saved = capture_level(world());
    ASSERT_TRUE(saved);
    ASSERT_FALSE(saved->turrets.empty());
    ASSERT_FALSE(saved->chasers.empty());
    ASSERT_FALSE(saved->items.empty());
    ASSERT_FALSE(saved->guns.empty());
    ASSERT_FALSE(saved->doors.empty());
    // The music is a running sound, so an empty sound list means the capture missed it.
    ASSERT_FALSE(saved->sounds.empty()) << "the music is a running sound";
    ASSERT_TRUE(quick_save(engine(), save_file().string()));
    EXPECT_NE(notice().find("Saved"), std::string::npos) << "on screen: " << notice();

    // Play on: the player dies, the rest of the level changes again.
    player().health = 0;
    for (const entt::entity chaser : all_with<ChaseEnemyComponent>()) registry().destroy(chaser);
    for (const entt::entity item : all_with<PickUp>()) registry().destroy(item);
    level_start_kit().reset();
    run_frames(5);

    ASSERT_NO_FATAL_FAILURE(load_and_play_one_frame());
    const std::optional<LevelState> loaded = capture_level(world());
    ASSERT_TRUE(loaded);
    // Equal sorted records mean that the same things are in the same states, whatever order the
    // registry holds them in.
    EXPECT_EQ(records(*loaded), records(*saved));
    EXPECT_NE(notice().find("Loaded"), std::string::npos) << "on screen: " << notice();
    // The level plays on from there: the shown numbers follow the player's.
    run_frames(2);
    // Two frames are enough for the shown health to reach the loaded 23.
    EXPECT_EQ(player().displayed_health, 23);
    EXPECT_TRUE(alive_named("menu_game_over_image").empty());
}

// The save names its level: loading it from another level brings the saved one back.
TEST_F(QuickSaveTest, ALoadFromAnotherLevelStartsTheSavedOne) {
    // The second level goes into the same scratch folder, so the save's relative name for
    // start.bsp still resolves after the switch.
    fs::copy_file("assets/maps/yard.bsp", m_dir / "maps" / "yard.bsp");
    equip(world(), player(), kit_of(3, {{0, 8}}, 0));
    player().health = 29;
    const glm::vec3 spot = position(m_player);
    const std::optional<LevelState> saved = capture_level(world());
    ASSERT_TRUE(quick_save(engine(), save_file().string()));

    ASSERT_NO_FATAL_FAILURE(start_level((m_dir / "maps" / "yard.bsp").string()));
    ASSERT_NO_FATAL_FAILURE(load_and_play_one_frame());
    // The map named in the save is loaded, not the one that was running.
    EXPECT_EQ(fs::path(world().current_map_path()).filename(), "start.bsp");
    EXPECT_EQ(player().health, 29);
    EXPECT_EQ(position(m_player), spot);
    EXPECT_EQ(records(*capture_level(world())), records(*saved));
}

// A designer rebuilt the map after the save: the player and his kit go to his spot
// in the new map, or to its start when the spot is now in solid; the rest of the
// level is the new map's.
TEST_F(QuickSaveTest, ASaveOfARebuiltMapPutsBackOnlyThePlayerAndHisKit) {
    struct Case {
        const char* name;
        bool spot_in_solid;
        const char* message;
    };
    const Case cases[] = {
        {"the spot is open", false, "only you and your kit were put back"},
        {"the spot is in solid now", true, "back at the start"},
    };
    // The start is read from the map's info_player_start record, which is where the player lands
    // when the saved spot is in solid.
    const glm::vec3 start = record("info_player_start").origin;
    // The map's chaser count is taken before any case removes a chaser.
    const std::size_t map_chasers = all_with<ChaseEnemyComponent>().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(start_level(m_map.string()));
        // The player stands 32 units from the start, so the saved spot and the start are told
        // apart by the 2-unit check below.
        stand_at(start + glm::vec3(32.0f, 0.0f, 0.0f));
        equip(world(), player(), kit_of(11, {{1, 6}}, 0));
        player().health = 17;
        player().default_keys = 1;
        // A chaser is destroyed before saving; after the load the count must equal the map's own
        // count again.
        registry().destroy(all_with<ChaseEnemyComponent>().front());
        const glm::vec3 spot = position(m_player);
        ASSERT_TRUE(quick_save(engine(), save_file().string()));
        if (c.spot_in_solid) {
            // Only the position line is rewritten, to z -1000000, which this case counts as solid.
            kel::test::write_text_file(save_file(), with_line(kel::test::read_text_file(save_file()), "player_position",
                                              "player_position 0 0 -1000000"));
        }
        // The rebuilt file: the same level with other bytes.
        std::ofstream(m_map, std::ios::binary | std::ios::app) << "rebuilt";

        ASSERT_NO_FATAL_FAILURE(load_and_play_one_frame());
        EXPECT_EQ(player().health, 17);
        EXPECT_EQ(player().armor, 11);
        EXPECT_EQ(player().default_keys, 1);
        ASSERT_EQ(player().gun_count, 1);
        EXPECT_EQ(player().guns[0].gun_type, 1);
        EXPECT_EQ(player().guns[0].ammo, 6);
        const glm::vec3 expected = c.spot_in_solid ? start : spot;
        EXPECT_LT(glm::distance(position(m_player), expected), 2.0f);
        // The chaser destroyed before the save is back, because everything but the player comes
        // from the map.
        EXPECT_EQ(all_with<ChaseEnemyComponent>().size(), map_chasers) << "the enemies are the new map's";
        EXPECT_NE(notice().find(c.message), std::string::npos) << "on screen: " << notice();
    }
}

// Refused saves leave the running level as it was, say why on screen and in the log,
// and keep the file for whoever wants to look at it.
TEST_F(QuickSaveTest, ADamagedSaveIsRefusedAndTheLevelGoesOn) {
    // The good save is made once; each case below is a variation of its text.
    equip(world(), player(), kit_of(0, {{0, 5}}, 0));
    ASSERT_TRUE(quick_save(engine(), save_file().string()));
    const std::string good = kel::test::read_text_file(save_file());
    struct Case {
        const char* name;
        std::string text;
        const char* shown;  // part of the message on screen
    };
    // "cut short" keeps half of good's bytes. In "an open kit block", 11 is the length of
    // "player_kit\n", so the text ends right after the block's header.
    const Case cases[] = {
        {"an empty file", "", "it is not a quick save"},
        {"another file", "[Settings]\nfield_of_view = 70\n", "it is not a quick save"},
        {"a damaged version line", "vorn-quick-save one\n" + good.substr(good.find('\n') + 1), "version line"},
        {"cut short", good.substr(0, good.size() / 2), "cannot be loaded"},
        {"a letter in a number", with_line(good, "player_health", "player_health 4O"), "damaged"},
        {"a dead player", with_line(good, "player_health", "player_health 0"), "damaged"},
        {"a position that is no number", with_line(good, "player_position", "player_position nan 0 0"), "damaged"},
        {"a rotation of length zero", with_line(good, "player_view", "player_view 0 0 0 0"), "damaged"},
        {"a word too many", with_line(good, "player_keys", "player_keys 0 0 0"), "damaged"},
        {"a record no save has", good + "dragon 1 2 3\n", "no record of a quick save"},
        {"a record missing", with_line(good, "player_velocity", ""), "lacks its 'player_velocity'"},
        {"a record twice", good + "map start.bsp\n", "repeats a record"},
        {"an open kit block", good.substr(0, good.find("player_kit\n") + 11), "not closed"},
        {"a gun that is none", with_line(good, "gun", "gun 7 3"), "player_kit block is damaged"},
        {"a turret in an unknown state",
         good + "turret 0 0 0 1 0 0 0 40 5 0 0 1 0 0\n", "damaged"},
        {"an absolute map", with_line(good, "map", "map /tmp/start.bsp"), "absolute path"},
        {"a map outside the map folder", with_line(good, "map", "map ../start.bsp"), "leaves the folder"},
        {"a file that is no map", with_line(good, "map", "map start.txt"), "not a map source"},
        {"a map that is gone", with_line(good, "map", "map gone.bsp"), "is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kel::test::write_text_file(save_file(), c.text);
        // The health is set before each attempt, so any change a refused load made to the running
        // level would show.
        player().health = 31;
        // The capture is made per case, so the error count belongs to this case alone.
        kel::test::LogCapture log;
        EXPECT_FALSE(quick_load(engine(), save_file().string()));
        EXPECT_FALSE(engine().m_map_change_pending) << "a refused save started a map";
        run_frames(1);
        ASSERT_EQ(registry().view<Player>().size(), 1u);
        EXPECT_EQ(player().health, 31) << "the running level changed";
        EXPECT_NE(notice().find(c.shown), std::string::npos) << "on screen: " << notice();
        EXPECT_GT(log.count(kel::LOG_ERROR, "quick save"), 0);
        // A refused file must be left byte for byte as written.
        EXPECT_EQ(kel::test::read_text_file(save_file()), c.text) << "the refused file was changed";
    }
}

TEST_F(QuickSaveTest, ASaveOfAnotherVersionIsRefusedAsSuch) {
    ASSERT_TRUE(quick_save(engine(), save_file().string()));
    const std::string text = kel::test::read_text_file(save_file());
    // Only the version line is swapped; text.substr from the first newline keeps the rest of the
    // save.
    const std::string other = "vorn-quick-save 2" + text.substr(text.find('\n'));
    QuickSaveProblem problem;
    // The reader marks a version mismatch separately from other damage.
    EXPECT_FALSE(read_quick_save(other, problem));
    EXPECT_TRUE(problem.other_version);
    // The same problem object is reused to show that the unchanged text still reads.
    EXPECT_TRUE(read_quick_save(text, problem)) << problem.message;

    kel::test::write_text_file(save_file(), other);
    EXPECT_FALSE(quick_load(engine(), save_file().string()));
    EXPECT_FALSE(engine().m_map_change_pending);
    EXPECT_NE(notice().find("another version of the game (save version 2, this game reads 1)"), std::string::npos)
        << "on screen: " << notice();
}

// The disk fills up part way through a save: the earlier save stays whole, and no
// half-written file is left beside it.
TEST_F(QuickSaveTest, ASaveCutShortByAFullDiskKeepsTheEarlierSave) {
    player().health = 19;
    ASSERT_TRUE(quick_save(engine(), save_file().string()));
    const std::string earlier = kel::test::read_text_file(save_file());
    player().health = 7;
    {
        // A cap of half the earlier file's size makes the new save fail part way through. The
        // scope ends the cap before the file is checked.
        test::FileSizeCap cap(earlier.size() / 2);
        EXPECT_FALSE(quick_save(engine(), save_file().string()));
    }
    EXPECT_EQ(kel::test::read_text_file(save_file()), earlier);
    std::vector<fs::path> left;
    // The folder must hold the save file alone, with no partly written file left beside it.
    for (const auto& entry : fs::directory_iterator(save_file().parent_path())) left.push_back(entry.path());
    EXPECT_EQ(left, std::vector<fs::path>{save_file()});
    EXPECT_NE(notice().find("the previous save is kept"), std::string::npos) << "on screen: " << notice();

    // The earlier save still loads, bringing back its health of 19 and not the unsaved 7.
    ASSERT_NO_FATAL_FAILURE(load_and_play_one_frame());
    EXPECT_EQ(player().health, 19);
}

// F5 saves only while the level is played; over the game-over screen F9 and the Load
// button load, and the button is greyed (out of the keyboard's order) without a save.
TEST_F(QuickSaveTest, TheKeysSaveOnlyDuringPlayAndLoadOverTheGameOverScreen) {
    struct Case {
        const char* name;
        std::function<void()> set_up;
        bool saves;
    };
    const Case cases[] = {
        {"playing", [] {}, true},
        {"dead", [this] { player().health = 0; }, false},
        {"paused", [this] { engine().m_game_paused = true; }, false},
        {"on the win screen", [this] { create_win_menu(world()); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(start_level(m_map.string()));
        // Unpaused before the case's own set_up, which may pause again.
        engine().m_game_paused = false;
        fs::remove(save_file());
        c.set_up();
        // The key goes down, Input::update makes the press visible, quick_save_keys acts on it,
        // and the release is updated too so it does not carry into the next case.
        m_input->set_key(kel::Key::F5, true);
        kel::Input::update();
        quick_save_keys(engine());
        m_input->set_key(kel::Key::F5, false);
        kel::Input::update();
        EXPECT_EQ(fs::exists(save_file()), c.saves);
    }

    ASSERT_NO_FATAL_FAILURE(start_level(m_map.string()));
    fs::remove(save_file());
    player().health = 0;
    run_frames(2);
    ASSERT_EQ(alive("menu_game_over_image"), 1u);
    // The button is looked up on each call, because each game-over screen builds new button
    // entities.
    auto load_button = [this] { return registry().get<kel::ClickableComponent>(alive_named("menu_load_button").at(0)); };
    // Index -1 takes the button out of the keyboard's order, so Main menu moves up to index 1.
    EXPECT_EQ(load_button().index, -1) << "Load without a quick save";
    EXPECT_EQ(registry().get<kel::ClickableComponent>(alive_named("menu_to_main_menu_button_paused").at(0)).index, 1);

    ASSERT_NO_FATAL_FAILURE(start_level(m_map.string()));
    engine().m_game_paused = false;
    player().health = 26;
    ASSERT_TRUE(quick_save(engine(), save_file().string()));
    player().health = 0;
    run_frames(2);
    ASSERT_EQ(alive("menu_game_over_image"), 1u);
    // With a save, Load takes index 1 and pushes Main menu to 2.
    EXPECT_EQ(load_button().index, 1) << "Load beside Restart";
    EXPECT_EQ(registry().get<kel::ClickableComponent>(alive_named("menu_to_main_menu_button_paused").at(0)).index, 2);

    m_input->set_key(kel::Key::F9, true);
    kel::Input::update();
    quick_save_keys(engine());
    m_input->set_key(kel::Key::F9, false);
    // F9 only asks for the map; the switch is made by hand, as the engine's frame would make it.
    ASSERT_TRUE(engine().m_map_change_pending) << "F9 over the game-over screen did not load";
    engine().process_pending_map();
    // The loaded level has a new player entity, so m_player is taken again.
    m_player = *registry().view<Player>().begin();
    run_frames(1);
    EXPECT_EQ(player().health, 26);
    EXPECT_FALSE(engine().m_game_paused);
    EXPECT_TRUE(alive_named("menu_game_over_image").empty());
}

}  // namespace
}  // namespace vorn
