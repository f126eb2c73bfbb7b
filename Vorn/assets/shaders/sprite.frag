#version 450 core
// No blending: a texel's alpha is the share of pixels it covers, through the
// ordered threshold map (a screen-door stipple), so opaque texels always draw,
// clear ones never, and translucent overlays darken what lies behind them.
layout(binding = 0) uniform sampler2D surface_texture;
layout(binding = 1) uniform sampler2D dithering_lut;

in vec2 uv;
out vec4 colour;

void main() {
    vec4 texel = texture(surface_texture, uv);
    ivec2 size = textureSize(dithering_lut, 0);
    float threshold = texelFetch(dithering_lut, ivec2(gl_FragCoord.xy) % size, 0).r;
    if (texel.a < threshold) discard;
    colour = vec4(texel.rgb + (threshold - 0.5) / 31.0, 1.0);
}
