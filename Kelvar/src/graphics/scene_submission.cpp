/*
 * Turns entity components into renderer submissions for one frame. submit_world_render_components
 * walks one registry view per component kind and hands each match to a submit_* function, which
 * skips entities beyond draw distance of the camera where it checks, then queues a line, MeshDraw,
 * AnimatedQuad or screen quad on the renderer. submit_point_lights queues lights the same way.
 * Camera-facing rotations are computed here at submission time, so the camera position passed in
 * must be the one for the frame being drawn. The renderer's passes consume these queues later in
 * tick.
 */
#include "kel/graphics/scene_submission.h"

#include "kel/graphics/renderer.h"
#include "kel/graphics/submission_math.h"
#include "kel/resources/resource_manager.h"
#include "kel/resources/texture_resource.h"

namespace kel {

// line.end is passed as the end point unchanged, not offset by the transform.
void submit_line(Renderer& renderer, const TransformComponent& transform, const LineRenderComponent& line) {
    renderer.draw_line(transform.position, line.end, line.colour);
}

void submit_axis(Renderer& renderer, const TransformComponent& transform, const AxisRenderComponent& axis) {
    // axis_lines fills exactly four lines, and each is drawn from the entity's position to its
    // end.
    AxisLine lines[4];
    axis_lines(transform.position, transform.rotation, axis.length, lines);
    for (const AxisLine& line : lines) renderer.draw_line(transform.position, line.to, line.colour);
}

void submit_mesh(Renderer& renderer, const glm::vec3& camera, const TransformComponent& transform,
                 const MeshRenderComponent& mesh) {
    // Entities out of draw distance, and mesh handles of type 0, queue nothing.
    if (!within_draw_distance(camera, transform.position) || mesh.mesh.type == 0) return;
    MeshDraw draw;
    draw.mesh = mesh.mesh;
    draw.texture = mesh.texture;
    draw.position = transform.position;
    draw.rotation = transform.rotation;
    draw.scale = transform.scale;
    // Flags are stored as 0 or 1, the same values mesh_pass writes into the block.
    draw.material_flag_0 = mesh.material_flag_0 ? 1 : 0;
    draw.material_flag_1 = mesh.material_flag_1 ? 1 : 0;
    renderer.add_mesh_draw(draw);
}

void submit_screen_sprite(Renderer& renderer, const ScreenSpriteRenderComponent& sprite) {
    const ResourceHandle texture = sprite.texture;
    // The texture must be a loaded Texture, because the quad is built from the image's unpadded
    // width, width and height. Otherwise nothing is queued this frame.
    if (texture.resource_type() != ResourceType::Texture || !renderer.m_resources->is_loaded(texture)) return;
    const TextureResource* image = renderer.m_resources->get<TextureResource>(texture);
    const glm::ivec2 window = renderer.get_window_size();
    const ScreenQuad quad = screen_sprite_quad(sprite.position, sprite.scale, sprite.frame_count, sprite.current_frame,
                                               {image->unpadded_width, image->width, image->height}, window.x,
                                               window.y);
    // screen_quad_pass later draws the quads grouped by this texture handle.
    renderer.add_screen_quad(quad.corner_a, quad.corner_b, quad.uv_a, quad.uv_b, 0.0f, texture);
}

namespace {

// Position and scale come from the transform while rotation is passed in, so callers can
// substitute a camera-facing rotation.
void add_quad(Renderer& renderer, ResourceHandle mesh, ResourceHandle texture, const TransformComponent& transform,
              const glm::quat& rotation, int frames, int current_frame) {
    AnimatedQuad quad;
    quad.mesh = mesh;
    quad.texture = texture;
    quad.position = transform.position;
    quad.rotation = rotation;
    quad.scale = transform.scale;
    quad.frames = frames;
    quad.current_frame = current_frame;
    renderer.add_animated_quad(quad);
}

}  // namespace

void submit_world_sprite(Renderer& renderer, const glm::vec3& camera, const TransformComponent& transform,
                         const WorldSpriteRenderComponent& sprite) {
    if (!within_draw_distance(camera, transform.position)) return;
    // With upright set, the sprite takes a camera-facing rotation; otherwise it keeps the entity's
    // own rotation.
    const glm::quat rotation =
        sprite.upright ? facing_rotation(camera, transform.position, true) : transform.rotation;
    add_quad(renderer, sprite.mesh, sprite.texture, transform, rotation, sprite.frame_count, sprite.current_frame);
}

void submit_particle(Renderer& renderer, const glm::vec3& camera, const TransformComponent& transform,
                     const ParticleRenderComponent& particle) {
    if (!within_draw_distance(camera, transform.position)) return;
    // Particles always take a camera-facing rotation, computed with false where upright world
    // sprites pass true.
    add_quad(renderer, particle.mesh, particle.texture, transform, facing_rotation(camera, transform.position, false),
             particle.frame_count, particle.current_frame);
}

// Billboards share one mesh passed in by the caller and go through the mesh queue. mesh_pass
// therefore culls and lights them, and shadow_pass draws them into the shadow maps.
void submit_billboard(Renderer& renderer, const glm::vec3& camera, ResourceHandle billboard_mesh,
                      const TransformComponent& transform, const BillboardRenderComponent& billboard) {
    if (!within_draw_distance(camera, transform.position)) return;
    MeshDraw draw;
    draw.mesh = billboard_mesh;
    draw.texture = billboard.texture;
    draw.position = transform.position;
    draw.rotation = facing_rotation(camera, transform.position, billboard.upright);
    draw.scale = transform.scale;
    // material_flag_0 is always 0 for billboards.
    draw.material_flag_0 = 0;
    draw.material_flag_1 = billboard.material_flag_1 ? 1 : 0;
    renderer.add_mesh_draw(draw);
}

void submit_point_light(Renderer& renderer, const TransformComponent& transform, const PointLightComponent& light) {
    GpuPointLight record;
    // Colour and range are packed into one vec4, with range in w. casts_shadows goes to
    // add_point_light beside the record, not inside it.
    record.colour_range = glm::vec4(light.colour, light.range);
    record.position = transform.position;
    renderer.add_point_light(record, light.casts_shadows);
}

// The views run in this order, so lines and axes are queued first, and within the mesh queue plain
// meshes come before billboards.
void submit_world_render_components(entt::registry& registry, Renderer& renderer, const glm::vec3& camera,
                                    ResourceHandle billboard_mesh) {
    registry.view<LineRenderComponent, TransformComponent>().each(
        [&](const LineRenderComponent& line, const TransformComponent& t) { submit_line(renderer, t, line); });
    registry.view<AxisRenderComponent, TransformComponent>().each(
        [&](const AxisRenderComponent& axis, const TransformComponent& t) { submit_axis(renderer, t, axis); });
    registry.view<MeshRenderComponent, TransformComponent>().each(
        [&](const MeshRenderComponent& mesh, const TransformComponent& t) { submit_mesh(renderer, camera, t, mesh); });
    // Skeletal meshes are not drawn.
    registry.view<ScreenSpriteRenderComponent>().each(
        [&](const ScreenSpriteRenderComponent& sprite) { submit_screen_sprite(renderer, sprite); });
    registry.view<WorldSpriteRenderComponent, TransformComponent>().each(
        [&](const WorldSpriteRenderComponent& sprite, const TransformComponent& t) {
            submit_world_sprite(renderer, camera, t, sprite);
        });
    registry.view<ParticleRenderComponent, TransformComponent>().each(
        [&](const ParticleRenderComponent& particle, const TransformComponent& t) {
            submit_particle(renderer, camera, t, particle);
        });
    registry.view<BillboardRenderComponent, TransformComponent>().each(
        [&](const BillboardRenderComponent& billboard, const TransformComponent& t) {
            submit_billboard(renderer, camera, billboard_mesh, t, billboard);
        });
}

// Lights are submitted separately from the other components; tick copies whatever is queued into
// the frame block.
void submit_point_lights(entt::registry& registry, Renderer& renderer) {
    registry.view<PointLightComponent, TransformComponent>().each(
        [&](const PointLightComponent& light, const TransformComponent& t) { submit_point_light(renderer, t, light); });
}

}  // namespace kel
