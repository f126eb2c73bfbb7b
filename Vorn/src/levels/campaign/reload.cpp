// A level rebuilt from a saved source while it runs: the player stays where he
// stands with what he carries; the rest of the level comes from the new map.
#include <optional>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "kel/ecs/components.h"
#include "kel/ecs/entity_util.h"
#include "kel/ecs/systems/character_controller_system.h"
#include "kel/engine/engine.h"
#include "kel/platform/input.h"
#include "kel/resources/bsp_point.h"
#include "kel/resources/bsp_resource.h"
#include "kel/world/world.h"
#include "levels/campaign/campaign.h"
#include "levels/campaign/kept_player.h"
#include "levels/levels.h"

namespace vorn {
namespace {

// The single kept player lives in a function-local static. It stays there from
// keep_player_over_reload or keep_player until put_back_kept_player takes it, across the world
// being rebuilt.
std::optional<KeptPlayer>& kept_player() {
    static std::optional<KeptPlayer> kept;
    return kept;
}

// Returns false when there is no resource manager or the current map handle gives no loaded BSP.
// Otherwise it is true when the point's BSP contents are anything but solid.
bool in_open_space(const kel::World& world, const glm::vec3& point) {
    if (world.m_resource_manager == nullptr) return false;
    const auto* map = world.m_resource_manager->get<kel::BspResource>(world.m_map.m_map_handle);
    return map != nullptr && kel::point_contents(*map, point) != kel::bsp::CONTENTS_SOLID;
}

}  // namespace

// Only the first player with a transform and a character controller is kept. Any older record is
// dropped first, so a world without such a player leaves nothing kept.
void keep_player_over_reload(kel::Engine& engine) {
    entt::registry& registry = engine.m_world.m_registry;
    kept_player().reset();
    for (const auto [entity, player, body, controller] :
         registry.view<Player, kel::TransformComponent, kel::CharacterController>().each()) {
        KeptPlayer kept;
        kept.position = body.position;
        kept.body = body.rotation;
        // The view comes from the controller's camera entity; if that has no transform, the view
        // stays the identity.
        if (const auto* view = registry.try_get<kel::TransformComponent>(controller.camera)) kept.view = view->rotation;
        kept.health = player.health;
        kept.default_keys = player.default_keys;
        kept.boss_keys = player.boss_keys;
        kept.kit = carry_over(player);
        kept_player() = kept;
        (void)entity;
        // The rebuilt level starts playing, as Play does, even over the pause menu.
        engine.m_game_paused = false;
        kel::Input::set_cursor_mode(kel::CURSOR_DISABLED);
        return;
    }
}

void keep_player(const KeptPlayer& kept) { kept_player() = kept; }

// Returns true when nothing was kept. The record is copied and cleared before use, so it applies
// to one level start only. Kit, health and keys are restored even when the kept spot is solid; the
// false result then leaves the player where the new map put him.
bool put_back_kept_player(kel::World& world, entt::entity entity) {
    if (!kept_player()) return true;
    const KeptPlayer kept = *kept_player();
    kept_player().reset();

    entt::registry& registry = world.m_registry;
    Player& player = registry.get<Player>(entity);
    equip(world, player, kept.kit);
    player.health = kept.health;
    player.default_keys = kept.default_keys;
    player.boss_keys = kept.boss_keys;
    if (!in_open_space(world, kept.position)) return false;

    kel::Entity(&registry, entity).set_position(kept.position).set_rotation(kept.body);
    // The new entity starts at rest at the kept spot.
    if (auto* velocity = registry.try_get<kel::VelocityComponent>(entity)) velocity->velocity = glm::vec3(0.0f);
    const auto& controller = registry.get<kel::CharacterController>(entity);
    if (auto* view = registry.try_get<kel::TransformComponent>(controller.camera)) {
        view->rotation = kept.view;
        // The camera sits eye_height above the kept position along z.
        view->position = kept.position + glm::vec3(0.0f, 0.0f, controller.eye_height);
    }
    return true;
}

void show_compile_problems(kel::Engine& engine, const std::string& text) {
    // An empty report shows no notice; any other text stays on screen until it is cleared.
    if (text.empty()) return;
    show_notice(engine.m_world, text, NoticeLasts::UntilCleared);
}

}  // namespace vorn
