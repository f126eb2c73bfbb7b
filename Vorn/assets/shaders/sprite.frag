#version 450 core
// Cut-out: transparent texels are discarded (no blending), the rest dithered.
layout(binding = 0) uniform sampler2D surface_texture;
layout(binding = 1) uniform sampler2D dithering_lut;

in vec2 uv;
out vec4 colour;

void main() {
    vec4 texel = texture(surface_texture, uv);
    if (texel.a < 0.5) discard;
    ivec2 size = textureSize(dithering_lut, 0);
    float threshold = texelFetch(dithering_lut, ivec2(gl_FragCoord.xy) % size, 0).r;
    colour = vec4(texel.rgb + (threshold - 0.5) / 31.0, 1.0);
}
