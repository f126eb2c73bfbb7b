#version 450 core
// Map polygons (or, built with FOG_BACKDROP, the fog behind them): world position for lighting, projected position, the face's
// place in the lightmap atlas and what its lightmap channels are worth now (flat
// per face: worked out once per vertex instead of once per pixel).
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 texture_coordinate;
// Texture coordinate -> this face's lightmap: uv * xy + zw; zero without a lightmap.
layout(location = 3) in vec4 lightmap_transform;
// The face's lightmap in the atlas: first texel (x, y) and size (z, w) in texels.
layout(location = 4) in uvec4 lightmap_rect;
// Light style of each lightmap channel (255: unused).
layout(location = 5) in uvec4 light_styles;

out vec3 world_position;
out vec3 world_normal;
out vec2 uv;
out vec3 view_position;
flat out vec4 face_lightmap_transform;
flat out ivec4 face_lightmap_rect;
// Each lightmap channel's weight: its style's brightness now, doubled (lighting
// tools store full brightness as mid-grey); zero for unused channels.
flat out vec4 face_channel_weights;
// 1 for faces drawn full bright (no lightmap), else 0.
flat out float face_full_bright;
#ifdef SKY_SURFACE
// From the camera to this point: the sky is looked up by direction alone.
out vec3 sky_direction;
#endif

struct GpuPointLight {
    vec4 colour_range;  // colour in xyz, range in w
    vec3 position;
    float shadow_index; // cube map in shadow_maps, -1: no shadow
};

layout(std140, binding = 0) uniform FrameBlock {
    mat4 view;
    mat4 projection;
    mat4 model;
    mat4 reserved_192;
    vec4 tint;
    vec3 style_constants;
    float is_map_geometry;
    vec3 fog_colour;
    float fog_distance;
    int material_flag_0;
    int material_flag_1;
    int reserved_312;
    int reserved_316;
    int light_count;
    float sky_far_scroll;
    float sky_near_scroll;
    float liquid_phase;
    GpuPointLight lights[128];
};

// Brightness of a light style now: styles 0-11 animate (their letters, 'm' = 12 =
// normal, packed five bits each into style_constants by the renderer); the others
// (switchable lights) stay on; 255 marks an unused channel.
float style_brightness(uint style) {
    if (style == 255u) return 0.0;
    if (style >= 12u) return 1.0;
    uint letters = uint(style_constants[style / 4u]);
    return float((letters >> (5u * (style % 4u))) & 31u) / 12.0;
}

void main() {
#ifdef FOG_BACKDROP
    // One triangle covering the picture, on the far plane.
    gl_Position = vec4(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0, 1.0, 1.0);
    return;
#endif
    world_position = (model * vec4(position, 1.0)).xyz;
    world_normal = mat3(model) * normal;
    uv = texture_coordinate;
    face_lightmap_transform = lightmap_transform;
    face_lightmap_rect = ivec4(lightmap_rect);
    bool has_lightmap = lightmap_transform.x != 0.0 || lightmap_transform.y != 0.0;
    vec4 brightness = vec4(style_brightness(light_styles.x), style_brightness(light_styles.y),
                           style_brightness(light_styles.z), style_brightness(light_styles.w));
    face_channel_weights = has_lightmap ? brightness * 2.0 : vec4(0.0);
    face_full_bright = has_lightmap ? 0.0 : 1.0;
    vec4 view_space = view * vec4(world_position, 1.0);
    view_position = view_space.xyz;
#ifdef SKY_SURFACE
    vec3 camera = -transpose(mat3(view)) * view[3].xyz;
    sky_direction = world_position - camera;
#endif
    gl_Position = projection * view_space;
}
