// The heads-up display: what each update shows, and that groups are rebuilt
// only when the values they show change.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "kel/ecs/systems.h"
#include "levels/levels.h"

namespace vorn {
namespace {

// Every test starts with one player of 40 health, made by GameFixture::add_player, and reads the
// HUD back through entity names, UI textures and left edges.
class HudTest : public test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        m_player = add_player();
    }

    Player& player() { return registry().get<Player>(m_player); }

    // Puts the gun in the next free slot and makes it current: the first call fills slot 0 and
    // sets current_gun to 0, the second fills slot 1 and sets it to 1.
    void give_gun(std::int32_t type, std::int32_t ammo) {
        Player& p = player();
        GunData& gun = p.guns[static_cast<std::size_t>(p.gun_count)];
        gun.gun_type = type;
        gun.ammo = ammo;
        p.current_gun = p.gun_count++;
    }

    // The level's start, then one tick's update and the frame's deaths.
    void start_level() {
        // sync_hud copies the player's current values into the displayed fields, as the last test
        // shows; create_in_game_menu then builds the fixed frame.
        sync_hud(registry());
        create_in_game_menu(world());
        // refresh_hud sets the displayed values back to -1, so the update that follows treats
        // every group as changed and draws each of them.
        refresh_hud(registry());
        update();
    }
    void update() {
        update_hud(engine());
        // Removes the entities that update_hud marked for death, so ui_count and the key-icon view
        // count only what is still shown.
        kel::death_system(registry());
    }

    // The digits shown under a number's name, left to right, with an 'r' after them
    // when all are red ('?' when colours are mixed).
    std::string shown_number(const std::string& name) {
        std::vector<const kel::UIComponent*> digits;
        for (const entt::entity entity : alive_named(name)) digits.push_back(&registry().get<kel::UIComponent>(entity));
        // Sorted by left edge, so the string reads the digits left to right.
        std::sort(digits.begin(), digits.end(),
                  [](const kel::UIComponent* a, const kel::UIComponent* b) { return a->top_left.x < b->top_left.x; });
        std::string text;
        std::size_t red = 0;
        for (const kel::UIComponent* digit : digits) {
            // Indices from 10 up are red digits: i % 10 gives the digit and i >= 10 counts it as
            // red, so index 13 reads as a red 3.
            for (std::size_t i = 0; i < kel::g_number_textures.size(); ++i) {
                if (kel::g_number_textures[i] == digit->texture) {
                    text += char('0' + i % 10);
                    if (i >= 10) ++red;
                }
            }
        }
        // All digits red, with at least one digit, gives a trailing "r" and a mix gives "?", so a
        // wrong colour shows up in the compared string; no digits give "".
        if (red == digits.size() && red > 0) return text + "r";
        return red == 0 ? text : text + "?";
    }

    // Counts every UI entity, including any that are marked for death but not yet removed.
    std::size_t ui_count() {
        std::size_t count = 0;
        for (const entt::entity entity : registry().view<kel::UIComponent>()) {
            (void)entity;
            ++count;
        }
        return count;
    }

    // Every UI entity belongs to exactly the group its name says.
    void expect_groups() {
        for (const entt::entity entity : registry().view<kel::UIComponent>()) {
            const std::string& name = registry().get<kel::NameComponent>(entity).name;
            // A name containing "_number" must be in InGameNumber only, one containing "key_image"
            // (either kind of key) in InGameKeys only, and every other name in InGameMenu only.
            const bool number = name.find("_number") != std::string::npos;
            const bool key = name.find("key_image") != std::string::npos;
            EXPECT_EQ(registry().all_of<kel::InGameNumber>(entity), number) << name;
            EXPECT_EQ(registry().all_of<kel::InGameKeys>(entity), key) << name;
            EXPECT_EQ(registry().all_of<kel::InGameMenu>(entity), !number && !key) << name;
        }
    }

    entt::entity m_player = entt::null;
};

TEST_F(HudTest, FirstUpdateOfALevelDrawsTheStartingValues) {
    start_level();

    for (const char* name : {"menu_hotbar", "menu_crosshair", "menu_health_icon"}) {
        EXPECT_EQ(alive_named(name).size(), 1u) << name;
    }
    // With no gun given, no ammo icon is drawn, yet the ammo number below still shows a red 0.
    EXPECT_TRUE(alive_named("menu_ammo_icon").empty()) << "no gun in hand";
    EXPECT_TRUE(alive_named("menu_armor_icon").empty());
    EXPECT_TRUE(alive_named("menu_key_image").empty());
    EXPECT_EQ(shown_number("menu_armor_number"), "0r");
    EXPECT_EQ(shown_number("menu_health_number"), "40");
    EXPECT_EQ(shown_number("menu_ammo_number"), "0r");
    expect_groups();

    const auto hotbar = alive_named("menu_hotbar");
    const kel::UIComponent& bar = registry().get<kel::UIComponent>(hotbar.front());
    // Positions are in NDC for the fixture's 640 by 360 picture: -256/640 is -0.4, and the bar
    // reaches from -1 + 64/360 (about -0.822) down to the bottom edge at -1.
    EXPECT_FLOAT_EQ(bar.top_left.x, -256.0f / 640.0f);
    EXPECT_FLOAT_EQ(bar.top_left.y, -1.0f + 64.0f / 360.0f);
    EXPECT_FLOAT_EQ(bar.bottom_right.y, -1.0f);
    EXPECT_EQ(bar.layer, 2);
    EXPECT_EQ(bar.texture, texture("assets/textures/hud/hud_hotbar.png"));

    EXPECT_EQ(player().displayed_health, 40);
    EXPECT_EQ(player().displayed_armor, 0);
    EXPECT_EQ(player().displayed_gun, -1);
}

TEST_F(HudTest, UnchangedValuesRebuildNothing) {
    give_gun(0, 12);
    start_level();
    const std::size_t before = ui_count();

    // A second update with nothing changed must mark no entity for death and must add none.
    update_hud(engine());

    EXPECT_TRUE(registry().view<kel::DeathComponent>().empty());
    EXPECT_EQ(ui_count(), before);
}

TEST_F(HudTest, NumbersTurnRedAtTheirThresholds) {
    struct Case {
        std::int32_t health, armor, ammo;
        const char* want_health;
        const char* want_armor;
        const char* want_ammo;
    };
    // Health and armor turn red at 25 and below, ammo at 10 and below; 1000 checks a four-digit
    // ammo count and 100 checks three-digit values.
    const Case cases[] = {
        {26, 26, 11, "26", "26", "11"},
        {25, 25, 10, "25r", "25r", "10r"},
        {100, 100, 1000, "100", "100", "1000"},
        {0, 5, 0, "0r", "5r", "0r"},
    };
    // With one gun given and current, its ammo is what the ammo number shows in each case.
    give_gun(0, 0);
    start_level();
    for (const Case& c : cases) {
        player().health = c.health;
        player().armor = c.armor;
        player().guns[0].ammo = c.ammo;
        update();
        EXPECT_EQ(shown_number("menu_health_number"), c.want_health);
        EXPECT_EQ(shown_number("menu_armor_number"), c.want_armor);
        EXPECT_EQ(shown_number("menu_ammo_number"), c.want_ammo);
        expect_groups();
    }
}

TEST_F(HudTest, FourDigitAmmoStartsOneCellLeftOfTheThreeCells) {
    give_gun(0, 999);
    start_level();
    float leftmost_three = 10.0f;
    for (const entt::entity e : alive_named("menu_ammo_number")) {
        leftmost_three = std::min(leftmost_three, registry().get<kel::UIComponent>(e).top_left.x);
    }
    player().guns[0].ammo = 1000;
    update();
    float leftmost_four = 10.0f;
    for (const entt::entity e : alive_named("menu_ammo_number")) {
        leftmost_four = std::min(leftmost_four, registry().get<kel::UIComponent>(e).top_left.x);
    }
    // 999 fills three cells, so 1000 must begin exactly one kNumberCellWidth further left.
    EXPECT_NEAR(leftmost_four, leftmost_three - kel::kNumberCellWidth, 1e-5f);
}

TEST_F(HudTest, ArmorPickupAddsTheIconAndRebuildsEverything) {
    start_level();
    // Armor above 0 brings in the armor icon; after the rebuild the hotbar must still exist
    // exactly once, and health must still read 40.
    player().armor = 5;
    update();

    EXPECT_EQ(alive_named("menu_armor_icon").size(), 1u);
    EXPECT_EQ(alive_named("menu_hotbar").size(), 1u);
    EXPECT_EQ(shown_number("menu_armor_number"), "5r");
    EXPECT_EQ(shown_number("menu_health_number"), "40");
    expect_groups();

    player().armor = 0;
    update();
    EXPECT_TRUE(alive_named("menu_armor_icon").empty());
    EXPECT_EQ(alive_named("menu_hotbar").size(), 1u);
}

TEST_F(HudTest, KeyIconsShowTheBossKeyFirstAndAtMostFive) {
    struct Case {
        std::int32_t boss, keys;
        std::vector<std::string> want;  // names from left to right
    };
    // At most one boss icon, however many boss keys there are, then default keys up to five icons
    // in all: 2 boss keys and 6 default keys show 1 + 4 icons.
    const Case cases[] = {
        {2, 6, {"menu_boss_key_image", "menu_key_image", "menu_key_image", "menu_key_image", "menu_key_image"}},
        {0, 2, {"menu_key_image", "menu_key_image"}},
        {1, 0, {"menu_boss_key_image"}},
        {0, 0, {}},
    };
    start_level();
    for (const Case& c : cases) {
        player().boss_keys = c.boss;
        player().default_keys = c.keys;
        update();
        std::vector<std::pair<float, entt::entity>> shown;
        for (const entt::entity e : registry().view<kel::InGameKeys>()) {
            // Dying entities are skipped, so only the icons this update left in place are counted.
            if (!registry().any_of<kel::DeathComponent>(e)) shown.emplace_back(registry().get<kel::UIComponent>(e).top_left.x, e);
        }
        std::sort(shown.begin(), shown.end());
        ASSERT_EQ(shown.size(), c.want.size()) << c.boss << " boss, " << c.keys << " keys";
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const auto& [x, entity] = shown[i];
            EXPECT_EQ(registry().get<kel::NameComponent>(entity).name, c.want[i]);
            // Icon i sits at 0.1 * i - 0.99, so the icons start at -0.99, then -0.89 and so on.
            EXPECT_NEAR(x, 0.1f * float(i) - 0.99f, 1e-5f);
            const bool boss = c.want[i] == "menu_boss_key_image";
            EXPECT_EQ(registry().get<kel::UIComponent>(entity).texture,
                      texture(boss ? "assets/textures/items/item_key_boss.png"
                                   : "assets/textures/items/item_key_default.png"));
        }
        expect_groups();
    }
}

TEST_F(HudTest, GunChangesSwapTheAmmoIcon) {
    give_gun(0, 12);
    give_gun(1, 3);
    // give_gun made the second gun current, so this puts the first one, type 0, back in hand; type
    // 0 shows the shotgun ammo icon and type 1 the sniper one.
    player().current_gun = 0;
    start_level();
    auto icon = alive_named("menu_ammo_icon");
    ASSERT_EQ(icon.size(), 1u);
    EXPECT_EQ(registry().get<kel::UIComponent>(icon.front()).texture,
              texture("assets/textures/items/item_ammo_shotgun.png"));

    player().current_gun = 1;
    update();
    icon = alive_named("menu_ammo_icon");
    ASSERT_EQ(icon.size(), 1u);
    EXPECT_EQ(registry().get<kel::UIComponent>(icon.front()).texture,
              texture("assets/textures/items/item_ammo_sniper.png"));
    EXPECT_EQ(shown_number("menu_ammo_number"), "3r");

    // -1 means no gun in hand: the icon goes, the number falls back to a red 0, and the hotbar
    // survives the rebuild.
    player().current_gun = -1;
    update();
    EXPECT_TRUE(alive_named("menu_ammo_icon").empty());
    EXPECT_EQ(shown_number("menu_ammo_number"), "0r");
    EXPECT_EQ(alive_named("menu_hotbar").size(), 1u);
    expect_groups();
}

TEST_F(HudTest, TheWinScreenOutlastsTheHudRebuildsBehindIt) {
    // The level keeps running behind the win screen: an enemy still hurts the
    // player, who can still change guns and pick up armour.
    give_gun(0, 12);
    give_gun(1, 3);
    player().current_gun = 0;
    start_level();
    // The win screen is created once here; the HUD rebuilds below must leave each of its four
    // entities alive.
    create_win_menu(world());
    const std::vector<std::string> screen = {"menu_you_win_image", "menu_next_level_button",
                                             "menu_reload_map_button", "menu_to_main_menu_button_paused"};

    player().health -= 7;
    update();
    player().current_gun = 1;
    update();
    player().armor = 25;
    player().default_keys = 1;
    update();
    player().health -= 3;
    update();

    for (const std::string& name : screen) EXPECT_EQ(alive_named(name).size(), 1u) << name;
    // 40 - 7 - 3 = 30.
    EXPECT_EQ(shown_number("menu_health_number"), "30");
    EXPECT_EQ(shown_number("menu_armor_number"), "25r");
    EXPECT_EQ(alive_named("menu_key_image").size(), 1u);
    EXPECT_EQ(alive_named("menu_armor_icon").size(), 1u);
}

TEST_F(HudTest, RefreshAndSyncLeaveGunsAloneWithNoGunInHand) {
    give_gun(0, 12);
    player().guns[0].displayed_ammo = 7;
    player().current_gun = -1;

    // With no gun in hand, refresh_hud sets health, armor, keys and gun to -1 but leaves every
    // gun's displayed_ammo as it was.
    refresh_hud(registry());
    EXPECT_EQ(player().displayed_health, -1);
    EXPECT_EQ(player().displayed_armor, -1);
    EXPECT_EQ(player().displayed_keys, -1);
    EXPECT_EQ(player().displayed_gun, -1);
    EXPECT_EQ(player().guns[0].displayed_ammo, 7);

    player().boss_keys = 1;
    player().default_keys = 2;
    sync_hud(registry());
    EXPECT_EQ(player().displayed_health, 40);
    // Keys are shown as one total: 1 boss key + 2 default keys = 3.
    EXPECT_EQ(player().displayed_keys, 3);
    EXPECT_EQ(player().guns[0].displayed_ammo, 7);

    player().current_gun = 0;
    refresh_hud(registry());
    // Once a gun is in hand, refresh resets that gun's displayed ammo, and sync then copies its 12
    // rounds.
    EXPECT_EQ(player().guns[0].displayed_ammo, -1);
    sync_hud(registry());
    EXPECT_EQ(player().guns[0].displayed_ammo, 12);
    EXPECT_EQ(player().displayed_gun, 0);
}

TEST_F(HudTest, WithoutAPlayerTheUpdatesDoNothing) {
    // With the only player gone, each HUD function must return without drawing anything.
    registry().destroy(m_player);
    refresh_hud(registry());
    sync_hud(registry());
    update_hud(engine());
    EXPECT_EQ(ui_count(), 0u);

    create_in_game_menu(world());
    // The three entities are the fixed frame, which create_in_game_menu builds whether or not a
    // player exists.
    EXPECT_EQ(ui_count(), 3u) << "the frame needs no player, and no ammo icon is shown without one";
}

}  // namespace
}  // namespace vorn
