#version 450 core
// material_flag_0: shaded (fixed ambient + sky direction + point lights and
// their shadows); otherwise drawn at full brightness.
// material_flag_1: cut-out sprite, texels with alpha below 0.5 are discarded.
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

in vec3 world_position;
in vec3 world_normal;
in vec2 uv;
in vec3 view_position;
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
    // Exactly the fog colour from the fog's distance on (mix may round): what lies
    // beyond it can be left undrawn, the fog backdrop showing the same pixels.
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

void main() {
    vec4 surface = texture(surface_texture, uv) * tint;
    if (material_flag_1 != 0 && surface.a < 0.5) discard;
    vec3 light = vec3(1.0);
    if (material_flag_0 != 0) {
        vec3 normal = normalize(world_normal);
        // A soft fixed light from above so unlit shapes still read as 3D.
        float sky = 0.55 + 0.25 * normal.z;
        light = vec3(sky);
#ifndef WITHOUT_POINT_LIGHTS
        light += point_lighting(world_position, normal);
#endif
    }
    colour = vec4(dither_to_5_bits(apply_fog(surface.rgb * light, length(view_position))), 1.0);
}
