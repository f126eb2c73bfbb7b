/*
 * Builds screen-space UI entities for a World. ui_rect turns a pixel rectangle, anchor and scale
 * into normalised corners. create_image and create_button attach a UIComponent, and for buttons a
 * ClickableComponent, to a new entity. Digit images come from the 20-entry g_number_textures
 * table, so load_number_textures must run before create_number or any create_image call with a
 * "number_" name. clear_ui tags every UI entity with a DeathComponent instead of destroying it
 * here, and resets the engine's menu selection.
 */
#include "kel/ui/ui_utils.h"

#include <cstdio>
#include <string>
#include <utility>

#include "kel/core/log.h"
#include "kel/core/require.h"
#include "kel/ecs/components.h"
#include "kel/engine/engine.h"
#include "kel/graphics/renderer.h"
#include "kel/ui/ui_components.h"
#include "kel/world/world.h"

namespace kel {

// Slots 0 to 9 hold the plain digit textures and 10 to 19 the red ones, as filled by
// load_number_textures. Until then every slot is a default handle.
std::array<ResourceHandle, 20> g_number_textures{};

namespace {

// The anchor integer passed to ui_rect indexes this table directly. Each entry is an origin in
// normalised coordinates, with x growing to the right and y growing upward.
constexpr std::array<glm::vec2, 9> kAnchorPoints{{
    {0.0f, 0.0f},    // centre
    {-1.0f, 1.0f},   // top-left
    {0.0f, 1.0f},    // top-centre
    {1.0f, 1.0f},    // top-right
    {1.0f, 0.0f},    // right-centre
    {1.0f, -1.0f},   // bottom-right
    {0.0f, -1.0f},   // bottom-centre
    {-1.0f, -1.0f},  // bottom-left
    {-1.0f, 0.0f},   // left-centre
}};

// In y-up coordinates, a top-left lying right of or below its bottom-right is flipped. Equal
// coordinates do not count as flipped.
bool corners_flipped(glm::vec2 top_left, glm::vec2 bottom_right) {
    return top_left.x > bottom_right.x || top_left.y < bottom_right.y;
}

// For example, "menu/start" becomes "assets/textures/menu/start.png". Because reload is false,
// load_asset returns a texture that is already loaded without reading or uploading it again.
ResourceHandle load_ui_texture(World& world, const std::string& image_name) {
    return world.load_asset("assets/textures/" + image_name + ".png", ResourceType::Texture, false);
}

// Entry of g_number_textures for a digit image name: the character after a
// leading "number_", shifted into the red half for "_red" names.
std::size_t digit_texture_index(const std::string& image_name) {
    // Index 7 is the first character after the seven letters of "number_". For example,
    // "number_3_red" gives 3 + 10 = 13. A name of seven characters or fewer yields -1, which fails
    // the first requirement.
    const int digit = image_name.size() > 7 ? image_name[7] - '0' : -1;
    const int pos = digit + (image_name.find("_red") != std::string::npos ? 10 : 0);
    KEL_REQUIRE(pos >= 0);
    KEL_REQUIRE(pos < 10 * 2);
    return static_cast<std::size_t>(pos);
}

}  // namespace

// With anchor 1 (origin -1,1), offset (0,0), size (100,50) and scale 1, this gives top_left (-1,
// 1) and bottom_right (-1 + 100·iw, 1 + 50·ih). A positive size.y therefore moves the second
// corner upward.
void ui_rect(glm::ivec2 size, glm::ivec2 offset, glm::vec2 scale, std::int32_t anchor, glm::vec2& top_left,
             glm::vec2& bottom_right) {
    // A zero size in both axes means the whole screen. The anchor is not checked on this path.
    if (size.x == 0 && size.y == 0) {
        top_left = {-1.0f, 1.0f};
        bottom_right = {1.0f, -1.0f};
        return;
    }
    // The valid range is 0 to 8, one entry per anchor point.
    KEL_REQUIRE(anchor >= 0 && anchor < static_cast<std::int32_t>(kAnchorPoints.size()));
    const glm::vec2 origin = kAnchorPoints[static_cast<std::size_t>(anchor)];
    const float iw = g_inverse_internal_width;
    const float ih = g_inverse_internal_height;
    top_left = {origin.x + float(offset.x) * scale.x * iw, origin.y + float(offset.y) * scale.y * ih};
    bottom_right = {origin.x + float(offset.x + size.x) * scale.x * iw,
                    origin.y + float(offset.y + size.y) * scale.y * ih};
}

Entity create_image(World& world, std::string name, glm::vec2 top_left, glm::vec2 bottom_right,
                    const std::string& image_name, std::int32_t layer) {
    // Flipped corners are only logged; the entity is still created.
    if (corners_flipped(top_left, bottom_right)) {
        log_format(LOG_ERROR, "The top-left and bottom-right of an image are flipped\nTargeted image: %s",
                   name.c_str());
    }
    // A digit image takes its handle from the preloaded table instead of loading a file. Its layer
    // is always 0, whatever the caller passed.
    if (image_name.find("number_") != std::string::npos) {
        const ResourceHandle digit = g_number_textures[digit_texture_index(image_name)];
        Entity entity = world.create_entity(std::move(name));
        entity.add_component<UIComponent>(UIComponent{top_left, bottom_right, digit, 0});
        return entity;
    }
    const ResourceHandle texture = load_ui_texture(world, image_name);
    Entity entity = world.create_entity(std::move(name));
    entity.add_component<UIComponent>(UIComponent{top_left, bottom_right, texture, layer});
    return entity;
}

Entity create_button(World& world, std::string name, glm::vec2 top_left, glm::vec2 bottom_right,
                     const std::string& normal_image, const std::string& hover_image,
                     const std::string& clicked_image, std::function<void(Engine&)> on_click,
                     std::int32_t index) {
    if (corners_flipped(top_left, bottom_right)) {
        log_format(LOG_ERROR, "The top-left and bottom-right of a button are flipped\nTargeted button: %s",
                   name.c_str());
    }
    const ResourceHandle normal = load_ui_texture(world, normal_image);
    const ResourceHandle hover = load_ui_texture(world, hover_image);
    const ResourceHandle clicked = load_ui_texture(world, clicked_image);

    Entity entity = world.create_entity(std::move(name));
    // A button starts showing its normal texture on layer -1. The ClickableComponent keeps all
    // three handles so the shown texture can be swapped, and both flags start false.
    entity.add_component<UIComponent>(UIComponent{top_left, bottom_right, normal, -1});
    entity.add_component<ClickableComponent>(
        ClickableComponent{normal, hover, clicked, std::move(on_click), index, false, false});
    return entity;
}

void create_number(std::uint32_t value, World& world, const std::string& name, glm::vec2 top_left, bool red,
                   std::int32_t cells) {
    // Values above kNumberMaxValue are logged and drawn as the maximum, so the text always fits
    // the buffer.
    if (value > kNumberMaxValue) {
        log_format(LOG_WARNING, "Number %u has more than 4 digits; showing %u", value, kNumberMaxValue);
        value = kNumberMaxValue;
    }
    // Four digits and the terminator.
    char text[5];
    // snprintf returns the digit count. The requirement checks that all digits fit with room left
    // for the terminator.
    const int length = std::snprintf(text, sizeof(text), "%u", value);
    KEL_REQUIRE(length > 0 && length < static_cast<int>(sizeof(text)));

    for (int i = 0; i < length; ++i) {
        // The digits are right-aligned so the last one ends just before cell index `cells`. For
        // value 42 with cells 4, length is 2 and the digits land in cells 2 and 3.
        const int cell = cells + i - length;
        const std::string image_name = std::string("number_") + text[i] + (red ? "_red" : "");
        // Each digit becomes its own entity, and every one of them carries the same name. Its
        // height is measured downward from top_left.y.
        create_image(world, name, {top_left.x + kNumberCellWidth * float(cell), top_left.y},
                     {top_left.x + kNumberCellWidth * float(cell + 1), top_left.y - kNumberCellHeight}, image_name, 0);
    }
}

// The slot index red·10 + digit matches what digit_texture_index computes from an image name.
void load_number_textures(World& world) {
    for (int red = 0; red < 2; ++red) {
        for (int digit = 0; digit < 10; ++digit) {
            // Digit files come from the ui subfolder, unlike the prefix used by load_ui_texture.
            const std::string path =
                std::string("assets/textures/ui/") + "number_" + std::to_string(digit) + (red ? "_red" : "") + ".png";
            g_number_textures[static_cast<std::size_t>(red * 10 + digit)] =
                world.load_asset(path, ResourceType::Texture, false);
        }
    }
}

// emplace_or_replace keeps entities that are already tagged from failing the call.
void clear_ui(Engine& engine) {
    entt::registry& registry = engine.m_world.m_registry;
    for (const entt::entity entity : registry.view<UIComponent>()) {
        registry.emplace_or_replace<DeathComponent>(entity);
    }
    engine.m_menu_selection = 0;
}

}  // namespace kel
