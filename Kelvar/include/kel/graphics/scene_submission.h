#pragma once
// Turns the world's render components into the renderer's per-frame records:
// one function per component kind, and the whole walk in submission order.
#include <glm/vec3.hpp>

#include "kel/ecs/components.h"
#include "kel/resources/resource.h"

namespace kel {

class Renderer;

void submit_line(Renderer& renderer, const TransformComponent& transform, const LineRenderComponent& line);
void submit_axis(Renderer& renderer, const TransformComponent& transform, const AxisRenderComponent& axis);
void submit_mesh(Renderer& renderer, const glm::vec3& camera, const TransformComponent& transform,
                 const MeshRenderComponent& mesh);
// Skipped when its texture is not a loaded texture (there is no size to place it by).
void submit_screen_sprite(Renderer& renderer, const ScreenSpriteRenderComponent& sprite);
void submit_world_sprite(Renderer& renderer, const glm::vec3& camera, const TransformComponent& transform,
                         const WorldSpriteRenderComponent& sprite);
void submit_particle(Renderer& renderer, const glm::vec3& camera, const TransformComponent& transform,
                     const ParticleRenderComponent& particle);
void submit_billboard(Renderer& renderer, const glm::vec3& camera, ResourceHandle billboard_mesh,
                      const TransformComponent& transform, const BillboardRenderComponent& billboard);
void submit_point_light(Renderer& renderer, const TransformComponent& transform, const PointLightComponent& light);

// Lines, axes, meshes, (skeletal meshes: nothing), screen sprites, world sprites,
// particles, billboards, then point lights. UI images are submitted by the UI
// layer with Renderer::add_ui_image, between billboards and lights.
void submit_world_render_components(entt::registry& registry, Renderer& renderer, const glm::vec3& camera,
                                    ResourceHandle billboard_mesh);
void submit_point_lights(entt::registry& registry, Renderer& renderer);

}  // namespace kel
