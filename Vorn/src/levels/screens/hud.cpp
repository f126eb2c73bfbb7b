// The heads-up display: its static frame (the in-game menu) and the icons and
// numbers that are rebuilt whenever the player's values differ from those drawn.
#include <algorithm>
#include <cstdint>
#include <string>

#include <glm/vec2.hpp>

#include "kel/core/log.h"
#include "kel/ecs/components.h"
#include "kel/ecs/systems/character_controller_system.h"
#include "kel/engine/engine.h"
#include "kel/ui/ui_components.h"
#include "kel/ui/ui_utils.h"
#include "kel/world/world.h"
#include "levels/levels.h"

namespace vorn {
namespace {

// The player is the most recently stored character; views visit it first.
Player* find_player(entt::registry& registry) {
    // Returns on the first controller the view yields, so only that entity is checked; if it has
    // no Player the result is null even when a later controller has one.
    for (const entt::entity entity : registry.view<kel::CharacterController>()) {
        return registry.try_get<Player>(entity);
    }
    return nullptr;
}

// Null when nothing is in hand (index -1) or the index is past the stored guns, which are bounded
// by both gun_count and the array size kMaxGuns.
GunData* gun_in_hand(Player& player) {
    const std::int32_t index = player.current_gun;
    if (index < 0 || index >= player.gun_count || index >= kMaxGuns) return nullptr;
    return &player.guns[static_cast<std::size_t>(index)];
}

// Only the top-left corner of the bottom-centre-anchored rectangle is kept; it is the start point
// handed to create_number.
glm::vec2 hud_top_left(glm::ivec2 offset, glm::ivec2 size) {
    glm::vec2 top_left;
    glm::vec2 bottom_right;
    kel::ui_rect(size, offset, {1.0f, 1.0f}, kel::UI_ANCHOR_BOTTOM_CENTRE, top_left, bottom_right);
    return top_left;
}

void add_hud_image(kel::World& world, const std::string& name, const std::string& texture, glm::ivec2 offset,
                   glm::ivec2 size, std::int32_t layer, std::int32_t anchor = kel::UI_ANCHOR_BOTTOM_CENTRE) {
    glm::vec2 top_left;
    glm::vec2 bottom_right;
    kel::ui_rect(size, offset, {1.0f, 1.0f}, anchor, top_left, bottom_right);
    kel::create_image(world, name, top_left, bottom_right, texture, layer);
}

template <typename Marker>
void remove_marked(entt::registry& registry) {
    // Adding DeathComponent leaves the Marker pool untouched, so walking the Marker view while
    // flagging is fine; emplace_or_replace tolerates an entity flagged twice.
    for (const entt::entity entity : registry.view<Marker>()) registry.emplace_or_replace<kel::DeathComponent>(entity);
}

// Gives Marker to every UI entity that belongs to none of the HUD's groups yet
// (screens over the HUD excepted).
template <typename Marker, typename OtherA, typename OtherB>
void mark_ungrouped(entt::registry& registry) {
    for (const entt::entity entity : registry.view<kel::UIComponent>()) {
        // Runs just after a group's entities are built, so the new ones, which carry no group
        // marker yet, receive Marker.
        if (registry.any_of<OtherA, OtherB>(entity) || registry.all_of<OverHudScreen>(entity)) continue;
        registry.emplace_or_replace<Marker>(entity);
    }
}

// create_number takes an unsigned value, so negatives are drawn as 0; for example, health -5 shows
// 0.
std::uint32_t shown_value(std::int32_t value) { return static_cast<std::uint32_t>(std::max(0, value)); }

void create_key_icons(kel::World& world, const Player& player) {
    const bool has_boss_key = player.boss_keys > 0;
    // The count is capped at five icons. A held boss key takes slot 0 and counts once however many
    // there are: 1 boss key and 6 default keys gives min(5, 7) = 5 icons, the boss key and then
    // four default ones.
    const int count = std::min(5, (has_boss_key ? 1 : 0) + player.default_keys);
    for (int i = 0; i < count; ++i) {
        const bool boss = i == 0 && has_boss_key;
        // Each icon is 0.1 wide and shifted 0.1 right per slot, so slot 0 spans x -0.99 to -0.9
        // and slot 2 spans -0.79 to -0.69.
        const float x = 0.1f * float(i);
        kel::create_image(world, boss ? "menu_boss_key_image" : "menu_key_image", {x - 0.99f, 0.99f},
                          {x - 0.9f, 0.78f}, boss ? "items/item_key_boss" : "items/item_key_default", 1);
    }
}

void create_numbers(kel::World& world, Player& player) {
    const GunData* gun = gun_in_hand(player);
    // With no gun in hand, ammo reads 0. The last flag passed is true at 25 or less for armour and
    // health, and at 10 or less for ammo.
    const std::int32_t ammo = gun ? gun->ammo : 0;
    kel::create_number(shown_value(player.armor), world, "menu_armor_number", hud_top_left({-200, 45}, {16, -16}),
                       player.armor < 26, 3);
    kel::create_number(shown_value(player.health), world, "menu_health_number", hud_top_left({-30, 45}, {16, -16}),
                       player.health < 26, 3);
    kel::create_number(shown_value(ammo), world, "menu_ammo_number", hud_top_left({140, 45}, {16, -16}), ammo <= 10,
                       3);
}

}  // namespace

void create_in_game_menu(kel::World& world) {
    kel::log(kel::LOG_INFO, "Creating in game menu");
    add_hud_image(world, "menu_hotbar", "hud/hud_hotbar", {-256, 64}, {512, -64}, 2);
    add_hud_image(world, "menu_crosshair", "hud/hud_crosshair", {-16, 16}, {32, -32}, 1, kel::UI_ANCHOR_CENTRE);
    add_hud_image(world, "menu_health_icon", "hud/hud_health", {-66, 46}, {32, -32}, 1);

    entt::registry& registry = world.m_registry;
    if (Player* player = find_player(registry)) {
        if (const GunData* gun = gun_in_hand(*player)) {
            // gun_type 0 and 1 are the shotgun and sniper records; any other type gets the
            // all-ammo icon.
            const char* icon = gun->gun_type == 0   ? "items/item_ammo_shotgun"
                               : gun->gun_type == 1 ? "items/item_ammo_sniper"
                                                    : "items/item_ammo_all";
            add_hud_image(world, "menu_ammo_icon", icon, {105, 46}, {32, -32}, 1);
        }
    }
    // Every UI entity not on an OverHudScreen is tagged InGameMenu, including key icons and
    // numbers already present. A later remove_marked<InGameMenu> therefore flags them as well.
    for (const entt::entity entity : registry.view<kel::UIComponent>()) {
        if (!registry.all_of<OverHudScreen>(entity)) registry.emplace_or_replace<kel::InGameMenu>(entity);
    }
}

void refresh_hud(entt::registry& registry) {
    Player* player = find_player(registry);
    if (!player) return;
    // -1 forces a mismatch on the next update_hud. Armour never goes below 0 through take_damage,
    // so the frame is rebuilt even when no gun is held and current_gun is also -1.
    player->displayed_health = -1;
    player->displayed_armor = -1;
    player->displayed_keys = -1;
    player->displayed_gun = -1;
    if (GunData* gun = gun_in_hand(*player)) gun->displayed_ammo = -1;
}

void sync_hud(entt::registry& registry) {
    Player* player = find_player(registry);
    if (!player) return;
    // The values recorded here are the ones just drawn, so update_hud's next call rebuilds only
    // what has changed since.
    player->displayed_armor = player->armor;
    player->displayed_health = player->health;
    player->displayed_keys = player->boss_keys + player->default_keys;
    if (GunData* gun = gun_in_hand(*player)) gun->displayed_ammo = gun->ammo;
    player->displayed_gun = player->current_gun;
}

void update_hud(kel::Engine& engine) {
    kel::World& world = engine.m_world;
    entt::registry& registry = world.m_registry;
    Player* found = find_player(registry);
    if (!found) return;
    // Building UI entities grows other pools only, so this reference stays valid.
    Player& player = *found;

    // The armour icon exists only while armour is above 0. This is why an armour change as well as
    // a gun switch rebuilds the frame.
    if (player.displayed_gun != player.current_gun || player.displayed_armor != player.armor) {
        remove_marked<kel::InGameMenu>(registry);
        if (player.armor > 0) {
            add_hud_image(world, "menu_armor_icon", "hud/hud_armor", {-235, 46}, {32, -32}, 1);
            mark_ungrouped<kel::InGameMenu, kel::InGameKeys, kel::InGameNumber>(registry);
        }
        create_in_game_menu(world);
        // The frame rebuild retagged the key icons as InGameMenu and so flagged them; resetting
        // the count makes the block below draw them again.
        player.displayed_keys = -1;
    }

    if (player.boss_keys + player.default_keys != player.displayed_keys) {
        remove_marked<kel::InGameKeys>(registry);
        create_key_icons(world, player);
        mark_ungrouped<kel::InGameKeys, kel::InGameMenu, kel::InGameNumber>(registry);
    }

    const GunData* gun = gun_in_hand(player);
    // The gun and armour tests repeat the frame's conditions. This matters because a frame rebuild
    // also flagged the old numbers, so they must be recreated in the same call.
    if (player.displayed_armor != player.armor || player.displayed_health != player.health ||
        player.current_gun != player.displayed_gun || (gun && gun->displayed_ammo != gun->ammo)) {
        remove_marked<kel::InGameNumber>(registry);
        create_numbers(world, player);
        mark_ungrouped<kel::InGameNumber, kel::InGameMenu, kel::InGameKeys>(registry);
    }

    // Syncing last means every check above compares against the previous frame's drawn values.
    sync_hud(registry);
}

}  // namespace vorn
