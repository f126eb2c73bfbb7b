// Messages over the screen: a line or a few of the game's font on a dark strip
// across the top, for what went wrong with a map the player asked for.
#include <string>

#include <glm/vec2.hpp>

#include "kel/ecs/components.h"
#include "kel/ui/ui_components.h"
#include "kel/ui/ui_text.h"
#include "kel/ui/ui_utils.h"
#include "kel/world/world.h"
#include "levels/levels.h"

namespace vorn {
namespace {

constexpr const char* kNoticeText = "menu_notice_text";
constexpr const char* kNoticeBacking = "menu_notice_backing";
// In UI units from the top-centre of the screen.
constexpr int kStripHalfWidth = 600;
constexpr int kStripTop = -12;
constexpr int kMargin = 10;
constexpr int kMaxLines = 4;
// Seconds a notice stays during play; over a menu it stays until the menu goes.
constexpr float kSecondsDuringPlay = 8.0f;

bool is_notice(entt::registry& registry, entt::entity entity) {
    const auto* name = registry.try_get<kel::NameComponent>(entity);
    return name != nullptr && (name->name == kNoticeText || name->name == kNoticeBacking);
}

void remove_notice(entt::registry& registry) {
    for (const entt::entity entity : registry.view<kel::UIComponent>()) {
        if (is_notice(registry, entity)) registry.emplace_or_replace<kel::DeathComponent>(entity);
    }
}

}  // namespace

void show_notice(kel::World& world, const std::string& message, NoticeLasts lasts) {
    entt::registry& registry = world.m_registry;
    remove_notice(registry);
    const bool over_menu = !registry.view<kel::ClickableComponent>().empty();

    kel::TextBox box;
    box.width = 2 * (kStripHalfWidth - kMargin);
    box.max_lines = kMaxLines;
    box.layer = -2;  // in front of buttons
    glm::vec2 text_top_left;
    glm::vec2 unused;
    kel::ui_rect({box.width, -1}, {-kStripHalfWidth + kMargin, kStripTop - kMargin}, {1.0f, 1.0f},
                 kel::UI_ANCHOR_TOP_CENTRE, text_top_left, unused);
    const std::int32_t lines = kel::create_text(world, kNoticeText, text_top_left, message, box);

    const int strip_height = lines * kel::kTextLineHeight * box.scale + 2 * kMargin - box.scale;
    glm::vec2 top_left;
    glm::vec2 bottom_right;
    kel::ui_rect({2 * kStripHalfWidth, -strip_height}, {-kStripHalfWidth, kStripTop}, {1.0f, 1.0f},
                 kel::UI_ANCHOR_TOP_CENTRE, top_left, bottom_right);
    kel::create_image(world, kNoticeBacking, top_left, bottom_right, "ui/text_backing", 0);

    for (const entt::entity entity : registry.view<kel::UIComponent>()) {
        if (!is_notice(registry, entity) || registry.all_of<kel::DeathComponent>(entity)) continue;
        // The heads-up display's rebuilds leave it alone.
        registry.emplace_or_replace<OverHudScreen>(entity);
        if (!over_menu && lasts == NoticeLasts::AFewSeconds) {
            registry.emplace_or_replace<kel::LifetimeComponent>(entity, kSecondsDuringPlay);
        }
    }
}

}  // namespace vorn
