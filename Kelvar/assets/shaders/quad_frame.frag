#version 450 core
// Cut-out (alpha below 0.5 discarded), full brightness, tinted, fogged, dithered.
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

layout(binding = 0) uniform sampler2D surface_texture;

in vec2 uv;
in float view_distance;
out vec4 colour;

vec3 apply_fog(vec3 c, float d) {
    float amount = clamp(d / max(fog_distance, 0.0001), 0.0, 1.0);
    // Exactly the fog colour from the fog's distance on (mix may round): what lies
    // beyond it can be left undrawn, the fog backdrop showing the same pixels.
    return amount >= 1.0 ? fog_colour : mix(c, fog_colour, amount * amount);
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

// Ordered dither to 5-bit levels, quantised here whatever rounding the store does.
vec3 dither_to_5_bits(vec3 c) {
    float threshold = ordered_threshold();
    return floor(c * 31.0 + threshold) / 31.0;
}

void main() {
    vec4 texel = texture(surface_texture, uv) * tint;
    if (texel.a < 0.5) discard;
    colour = vec4(dither_to_5_bits(apply_fog(texel.rgb, view_distance)), 1.0);
}
