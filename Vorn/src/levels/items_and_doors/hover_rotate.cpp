// Floating pickups: bobbing above the ground found below them, and spinning.
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "kel/collision/collision_world.h"
#include "kel/ecs/components.h"
#include "kel/world/world.h"
#include "levels/levels.h"

namespace vorn {
namespace {

// The length of the downward ground probe; the hit fraction times this length gives the drop to
// the ground.
constexpr float kGroundProbeLength = 100000.0f;

// Matches the (-1, -1, -1) sentinel per axis within 1e-5. A real ground point at that spot would
// be read as unknown and probed again.
bool ground_unknown(const glm::vec3& base) {
    constexpr float kTolerance = 1e-5f;
    return std::abs(base.x + 1.0f) < kTolerance && std::abs(base.y + 1.0f) < kTolerance &&
           std::abs(base.z + 1.0f) < kTolerance;
}

}  // namespace

// Each Hover entity probes straight down until a hit is found, then bobs about that fixed base;
// once the base is set, no more probes run.
void hover_system(entt::registry& registry, kel::World& world, float dt) {
    for (const entt::entity entity : registry.view<kel::TransformComponent, Hover>()) {
        auto [transform, hover] = registry.get<kel::TransformComponent, Hover>(entity);
        const glm::vec3 position = transform.position;
        bool has_ground = !ground_unknown(hover.base);
        if (!has_ground) {
            const kel::Ray probe{position, glm::vec3(0.0f, 0.0f, -1.0f), kGroundProbeLength};
            const std::vector<kel::RayCollisionData> hits = world.m_collision_world.send_ray(probe);
            if (!hits.empty()) {
                // The base sits fraction*length under the object, so a fraction of 0.0002 puts it
                // 20 units below. The first hit in the returned list is the one used.
                hover.base = glm::vec3(position.x, position.y, position.z - kGroundProbeLength * hits.front().fraction);
                has_ground = true;
            }
        }
        // Without ground the object stays where it is and probes again next tick;
        // bobbing about the unset base would throw it to the world origin.
        if (!has_ground) continue;
        // A zero frequency leaves the object where it is: it is neither raised to hover height nor
        // does its time advance.
        if (hover.frequency == 0.0f) continue;
        const float t = hover.time;
        hover.time += dt;
        // The height above the base swings between height and height + 2*amplitude. With the
        // defaults that is 20 to 26, starting at 23, because the first tick uses time 0.
        transform.position = glm::vec3(hover.base.x, hover.base.y,
                                       hover.base.z + hover.height + hover.amplitude +
                                           hover.amplitude * std::sin(t * hover.frequency));
    }
}

void rotate_system(entt::registry& registry, float dt) {
    for (const entt::entity entity : registry.view<kel::TransformComponent, Rotate>()) {
        auto [transform, rotate] = registry.get<kel::TransformComponent, Rotate>(entity);
        // glm builds the quaternion from the Euler angles axis*speed*dt. For the default z axis at
        // speed 2 and dt 0.016 that is 0.032 radians a tick; multiplying on the left turns about
        // the world axis.
        transform.rotation = glm::quat(rotate.axis * rotate.speed * dt) * transform.rotation;
    }
}

}  // namespace vorn
