// The level's end: a trigger that shows the win menu when the player walks in.
#include "kel/collision/collision_shapes.h"
#include "kel/collision/collision_world.h"
#include "kel/platform/input.h"
#include "kel/ui/ui_components.h"
#include "kel/world/world.h"
#include "levels/campaign/campaign.h"
#include "levels/levels.h"

namespace vorn {
namespace {

void level_end_contact(kel::World& world, const kel::CollisionData& data) {
    entt::registry& registry = world.m_registry;
    if (!registry.valid(data.other) || !registry.all_of<Player>(data.other)) return;
    // A menu with buttons is already up (an earlier touch, or game over).
    if (!registry.view<kel::ClickableComponent>().empty()) return;
    // Next level follows this end, whichever ends were reached before.
    for (const entt::entity entity : registry.view<LevelEnd>()) {
        registry.get<LevelEnd>(entity).reached = entity == data.self;
    }
    kel::Input::set_cursor_mode(kel::CURSOR_NORMAL);
    create_win_menu(world);
}

}  // namespace

void spawn_level_end(kel::World& world, const glm::vec3& origin, const glm::vec3& half_extents,
                     const std::string& next_map) {
    kel::World* world_ptr = &world;
    world.create_entity("bounding_collision")
        .set_position(origin)
        .add_component<LevelEnd>(LevelEnd{next_map, false})
        .add_component<kel::CollisionComponent>(
            kel::make_collision_shape<btBoxShape>(btVector3(half_extents.x, half_extents.y, half_extents.z)),
            [world_ptr](kel::CollisionData data) { level_end_contact(*world_ptr, data); }, kel::CollisionMotion::Fixed, false);
}

}  // namespace vorn
