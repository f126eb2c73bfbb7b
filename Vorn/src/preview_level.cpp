/*
 * A map preview mode that turns each info_player_start record into a free-moving player and keeps
 * game screens out. preview_begin_play registers the spawner that builds a camera and a
 * cylinder-bodied character controller, then hides the cursor. preview_tick recompiles the loaded
 * map whenever R is pressed. install_preview_menu_callbacks swaps the engine's pause, in-game and
 * HUD builders for no-ops and keeps the real UI clearing.
 */
#include "preview_level.h"

#include <glm/ext/matrix_clip_space.hpp>

#include "kel/collision/collision_shapes.h"
#include "kel/collision/collision_world.h"
#include "kel/core/log.h"
#include "kel/ecs/components.h"
#include "kel/ecs/systems/character_controller_system.h"
#include "kel/engine/engine.h"
#include "kel/engine/input.h"
#include "kel/resources/bsp_entity_t.h"
#include "kel/ui/ui_utils.h"

namespace vorn {
namespace {

void spawn_player_start(kel::World& world, const kel::bsp_entity_t& entity) {
    entt::registry& registry = world.m_registry;
    kel::Entity camera = world.create_entity("preview_camera");
    camera.set_position(entity.origin);
    camera.add_component<kel::CameraComponent>(
        kel::CameraComponent{glm::perspectiveRH_NO(1.3962634f, 1.7777778f, 0.1f, 5000.0f)});

    kel::Entity body = world.create_entity("preview_player");
    body.set_position(entity.origin);
    kel::CharacterController controller;
    controller.camera = camera.id();
    body.add_component<kel::VelocityComponent>().add_component<kel::CharacterController>(controller);
    const entt::entity body_id = body.id();
    // The registry is captured by reference and the body by id, so the callback reads the
    // controller fresh on each contact. Non-solid shapes are ignored. A normal z below -0.1 sets
    // on_ground and above 0.1 sets on_ceiling, while near-horizontal normals such as walls set
    // neither. This callback only ever sets the flags to true.
    auto on_contact = [&registry, body_id](kel::CollisionData data) {
        const auto* other = registry.try_get<kel::CollisionComponent>(data.other);
        if (other == nullptr || !other->solid) return;
        auto& c = registry.get<kel::CharacterController>(body_id);
        if (data.normal.z < -0.1f) c.on_ground = true;
        if (data.normal.z > 0.1f) c.on_ceiling = true;
    };
    body.add_component<kel::CollisionComponent>(
        kel::make_collision_shape<btCylinderShapeZ>(btVector3(10.0f, 10.0f, 28.0f)), on_contact, 1, true);
}

void no_menu(kel::World&) {}
void no_hud(entt::registry&) {}

}  // namespace

void preview_begin_play(kel::Engine& engine) {
    engine.m_world.m_map.register_spawner("info_player_start", spawn_player_start);
    kel::Input::set_cursor_mode(kel::CURSOR_DISABLED);
}

void preview_tick(kel::Engine& engine, float) {
    if (kel::Input::key_pressed(kel::Key::R)) {
        kel::log(kel::LOG_INFO, "Recompiling the current map");
        engine.recompile_current_map();
    }
}

void install_preview_menu_callbacks(kel::Engine& engine) {
    engine.m_create_pause_menu = no_menu;
    engine.m_create_in_game_menu = no_menu;
    engine.m_refresh_hud = no_hud;
    // Clearing stays the real one, so switching screens still removes the old UI.
    engine.m_clear_ui = kel::clear_ui;
}

}  // namespace vorn
