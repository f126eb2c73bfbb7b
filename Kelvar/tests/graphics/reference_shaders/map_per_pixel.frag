#version 450 core
// Reference for the map program: every value worked out per pixel, the lightmap
// blended with fetches clamped to the face's rectangle. The shipped program must
// draw the same picture.
// Surface texture x baked lightmap (+ dynamic point lights), fog, dither.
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
    int reserved_324;
    int reserved_328;
    int reserved_332;
    GpuPointLight lights[128];
};
layout(std140, binding = 1) uniform ShadowBlock {
    mat4 face_matrices[6];
    vec3 light_position;
    float far_plane;
    int light_index;
};

layout(binding = 0) uniform sampler2D surface_texture;
// Every face's lightmap, packed side by side.
layout(binding = 3) uniform sampler2D lightmap_atlas;

in vec3 world_position;
in vec3 world_normal;
in vec2 uv;
in vec3 view_position;
// Texture coordinate -> this face's lightmap: uv * xy + zw; zero without a lightmap.
flat in vec4 face_lightmap_transform;
// This face's lightmap in the atlas: first texel and size.
flat in ivec4 face_lightmap_rect;
// Light style of each lightmap channel (255: unused).
flat in uvec4 face_light_styles;
out vec4 colour;

layout(binding = 2) uniform samplerCubeArray shadow_maps;

// 1.0 when the fragment sees the light, 0.0 in its shadow. The cube maps hold
// distance to the light / far_plane, written by point_light_shadow.
float light_visibility(GpuPointLight light, vec3 world_position, vec3 normal) {
    if (light.shadow_index < 0.0) return 1.0;
    vec3 from_light = world_position - light.position;
    float stored_depth = texture(shadow_maps, vec4(from_light, light.shadow_index)).r;
    // The far plane (the clear value, or a caster clamped there) hides nothing:
    // fragments beyond it are lit.
    if (stored_depth >= 1.0) return 1.0;
    float stored = stored_depth * far_plane;
    // Slope-scaled bias against acne on surfaces that face the light at a grazing angle.
    float cos_angle = max(dot(normal, normalize(-from_light)), 0.0);
    float bias = mix(6.0, 1.5, cos_angle);
    return length(from_light) - bias > stored ? 0.0 : 1.0;
}

// Sum of the point lights: linear-squared falloff to zero at the range.
vec3 point_lighting(vec3 world_position, vec3 normal) {
    vec3 total = vec3(0.0);
    for (int i = 0; i < light_count; ++i) {
        GpuPointLight light = lights[i];
        vec3 to_light = light.position - world_position;
        float distance = length(to_light);
        float range = max(light.colour_range.w, 0.0001);
        if (distance >= range) continue;
        float falloff = 1.0 - distance / range;
        float facing = max(dot(normal, to_light / max(distance, 0.0001)), 0.0);
        total += light.colour_range.rgb * (falloff * falloff * facing) *
                 light_visibility(light, world_position, normal);
    }
    return total;
}

vec3 apply_fog(vec3 colour, float view_distance) {
    float amount = clamp(view_distance / max(fog_distance, 0.0001), 0.0, 1.0);
    return amount >= 1.0 ? fog_colour : mix(colour, fog_colour, amount * amount);
}

// The 8 x 8 ordered-dither threshold at this pixel, (index + 0.5) / 64 rounded
// to 8 bits: the values of textures/dithering_lut.png, computed instead of
// fetched (a texture fetch per fragment costs more on a software rasteriser).
float ordered_threshold() {
    ivec2 p = ivec2(gl_FragCoord.xy) & 7;
    int x = p.x ^ p.y;
    int y = p.y;
    int index = ((y & 1) << 5) | ((x & 1) << 4) | ((y & 2) << 2) | ((x & 2) << 1) | ((y & 4) >> 1) | ((x & 4) >> 2);
    return round(255.0 * (float(index) + 0.5) / 64.0) / 255.0;
}

// Ordered dither to 5-bit levels, quantised here so that the RGB5_A1 target
// stores the level whatever rounding it does: gradients become a fine pattern
// instead of bands, and exact 5-bit levels stay flat.
vec3 dither_to_5_bits(vec3 colour) {
    float threshold = ordered_threshold();
    return floor(colour * 31.0 + threshold) / 31.0;
}

// The light tool's samples sit at texel centres; blend the four around the
// fragment in the shader (the atlas itself is sampled nearest), never reaching
// past the edge of the face's own lightmap.
vec4 smooth_lightmap(vec2 lightmap_uv, ivec4 rect) {
    ivec2 size = rect.zw;
    vec2 p = lightmap_uv * vec2(size) - 0.5;
    vec2 cell = floor(p);
    vec2 f = p - cell;
    ivec2 lo = clamp(ivec2(cell), ivec2(0), size - 1) + rect.xy;
    ivec2 hi = clamp(ivec2(cell) + 1, ivec2(0), size - 1) + rect.xy;
    vec4 bottom = mix(texelFetch(lightmap_atlas, lo, 0), texelFetch(lightmap_atlas, ivec2(hi.x, lo.y), 0), f.x);
    vec4 top = mix(texelFetch(lightmap_atlas, ivec2(lo.x, hi.y), 0), texelFetch(lightmap_atlas, hi, 0), f.x);
    return mix(bottom, top, f.y);
}

// Brightness of a light style now: styles 0-11 animate (their letters, 'm' = 12 =
// normal, packed five bits each into style_constants by the renderer); the others
// (switchable lights) stay on; 255 marks an unused channel.
float style_brightness(uint style) {
    if (style == 255u) return 0.0;
    if (style >= 12u) return 1.0;
    uint letters = uint(style_constants[style / 4u]);
    return float((letters >> (5u * (style % 4u))) & 31u) / 12.0;
}

// Each lightmap channel holds one style's light.
float styled_light(vec4 channels, uvec4 styles) {
    vec4 scale = vec4(style_brightness(styles.x), style_brightness(styles.y), style_brightness(styles.z),
                      style_brightness(styles.w));
    return min(dot(channels, scale), 1.0);
}

void main() {
    vec4 surface = texture(surface_texture, uv) * tint;
    bool has_lightmap = face_lightmap_transform.x != 0.0 || face_lightmap_transform.y != 0.0;
    // Lighting tools store 0..255 with mid-grey as full brightness: double it.
    vec3 baked = has_lightmap
        ? vec3(styled_light(smooth_lightmap(uv * face_lightmap_transform.xy + face_lightmap_transform.zw,
                                            face_lightmap_rect), face_light_styles) * 2.0)
        : vec3(1.0);
    vec3 light = baked;
#ifndef WITHOUT_POINT_LIGHTS
    if (material_flag_0 != 0) light += point_lighting(world_position, normalize(world_normal));
#endif
    vec3 lit = surface.rgb * light;
    colour = vec4(dither_to_5_bits(apply_fog(lit, length(view_position))), 1.0);
}
