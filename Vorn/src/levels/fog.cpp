// Fog triggers: touching one hands its colour and distance to the renderer,
// which keeps them until another trigger sets new ones.
#include "kel/collision/collision_world.h"
#include "kel/graphics/renderer.h"
#include "kel/world/world.h"
#include "levels/levels.h"

namespace vorn {

void fog_contact(kel::World& world, const kel::CollisionData& data) {
    entt::registry& registry = world.m_registry;
    if (!registry.valid(data.other) || !registry.all_of<Player>(data.other)) return;
    const SetFogData* fog = registry.valid(data.self) ? registry.try_get<SetFogData>(data.self) : nullptr;
    // Without a renderer (tools, tests) there is no fog to set.
    if (fog == nullptr || world.m_renderer == nullptr) return;
    world.m_renderer->set_fog(fog->colour, fog->distance);
}

}  // namespace vorn
