#version 450 core
// No blending: a texel's alpha is the share of pixels it covers, through the
// ordered threshold map (a screen-door stipple), so opaque texels always draw,
// clear ones never, and translucent overlays darken what lies behind them.
layout(binding = 0) uniform sampler2D surface_texture;

in vec2 uv;
out vec4 colour;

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

void main() {
    vec4 texel = texture(surface_texture, uv);
    float threshold = ordered_threshold();
    if (texel.a < threshold) discard;
    colour = vec4(floor(texel.rgb * 31.0 + threshold) / 31.0, 1.0);
}
