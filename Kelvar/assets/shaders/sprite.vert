#version 450 core
// Screen-space quads (UI, screen sprites) given in normalised device coordinates.
layout(location = 0) in vec3 position;
layout(location = 1) in vec2 texture_coordinate;

uniform float uv_correction_padding_x;
out vec2 uv;

void main() {
    uv = vec2(texture_coordinate.x * uv_correction_padding_x, texture_coordinate.y);
    // z in 0..1 decides which quad covers which; map it onto the depth range.
    gl_Position = vec4(position.xy, position.z * 2.0 - 1.0, 1.0);
}
