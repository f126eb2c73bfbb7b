#version 450 core
// Surface texture x baked lightmap (+ dynamic point lights), fog, dither. Built
// with LIQUID_SURFACE it draws liquids instead (the texture warped in time, full
// bright), with SKY_SURFACE the sky (two scrolling layers seen at infinity), with
// FOG_BACKDROP the fog colour wherever no face was drawn.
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
// Each lightmap channel's weight: its style's brightness now, doubled.
flat in vec4 face_channel_weights;
// 1 for faces drawn full bright (no lightmap), else 0.
flat in float face_full_bright;
#ifdef SKY_SURFACE
in vec3 sky_direction;
#endif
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

// The light tool's samples sit at texel centres; blend the four around the
// fragment (the atlas itself is sampled nearest). Every image in the atlas is
// framed by a copy of its edge texels, so a blend reaching one texel past the
// edge reads what clamping to the edge would, and never a neighbouring face.
vec4 smooth_lightmap(vec2 lightmap_uv, ivec4 rect) {
    vec2 p = lightmap_uv * vec2(rect.zw) - 0.5;
    vec2 cell = floor(p);
    vec2 f = p - cell;
    ivec2 lo = clamp(ivec2(cell), ivec2(-1), rect.zw - 1) + rect.xy;
    ivec2 hi = lo + 1;
    vec4 bottom = mix(texelFetch(lightmap_atlas, lo, 0), texelFetch(lightmap_atlas, ivec2(hi.x, lo.y), 0), f.x);
    vec4 top = mix(texelFetch(lightmap_atlas, ivec2(lo.x, hi.y), 0), texelFetch(lightmap_atlas, hi, 0), f.x);
    return mix(bottom, top, f.y);
}

#ifdef LIQUID_SURFACE
// Liquids: each texture coordinate sways along a sine of the other, the waves
// moving with the clock (amplitude and wavelength in texels).
vec3 warped_liquid() {
    const float amplitude = 8.0;
    const float wavelength = 8.0;
    vec2 size = vec2(textureSize(surface_texture, 0));
    vec2 texel = uv * size;
    vec2 warped = texel + amplitude * sin(texel.yx / wavelength + liquid_phase);
    return texture(surface_texture, warped / size).rgb;
}
#endif

#ifdef SKY_SURFACE
// The sky texture holds two square layers side by side: the near one on the
// left, whose see-through texels (alpha 0) show the far one on the right. The
// direction through the pixel, on a dome flattened three times, picks the texel
// (its height grows towards the horizon, where the layers repeat about three
// times over); the camera's place does not matter.
vec3 sky_colour() {
    const float flattening = 3.0;
    const float repeats_to_horizon = 3.0;
    vec3 direction = vec3(sky_direction.xy, sky_direction.z * flattening);
    vec2 spot = direction.xy * (repeats_to_horizon / max(length(direction), 1e-6));
    ivec2 size = textureSize(surface_texture, 0);
    ivec2 layer = ivec2(max(size.x / 2, 1), max(size.y, 1));
    ivec2 far_texel = ivec2(floor(fract(spot + sky_far_scroll) * vec2(layer)));
    ivec2 near_texel = ivec2(floor(fract(spot + sky_near_scroll) * vec2(layer)));
    vec4 far_layer = texelFetch(surface_texture, min(far_texel, layer - 1) + ivec2(size.x - layer.x, 0), 0);
    vec4 near_layer = texelFetch(surface_texture, min(near_texel, layer - 1), 0);
    return near_layer.a < 0.5 ? far_layer.rgb : near_layer.rgb;
}
#endif

void main() {
#if defined(FOG_BACKDROP)
    vec3 lit = vec3(0.0);
    colour = vec4(dither_to_5_bits(fog_colour), 1.0);
    return;
#elif defined(SKY_SURFACE)
    vec3 lit = sky_colour();
#elif defined(LIQUID_SURFACE)
    vec3 lit = warped_liquid();
#else
    vec4 surface = texture(surface_texture, uv) * tint;
    // Each channel holds one light style's share; full-bright faces weigh none
    // of them and get exactly 1.
    vec4 channels = smooth_lightmap(uv * face_lightmap_transform.xy + face_lightmap_transform.zw,
                                    face_lightmap_rect);
#ifdef ONE_LIGHT_STYLE
    // Faces lit by one style weigh the other channels zero: only the first is blended.
    float baked = channels.x * face_channel_weights.x;
#else
    float baked = dot(channels, face_channel_weights);
#endif
    vec3 light = vec3(min(baked + face_full_bright, 2.0));
#ifndef WITHOUT_POINT_LIGHTS
    if (material_flag_0 != 0) light += point_lighting(world_position, normalize(world_normal));
#endif
    vec3 lit = surface.rgb * light;
#endif
    colour = vec4(dither_to_5_bits(apply_fog(lit, length(view_position))), 1.0);
}
