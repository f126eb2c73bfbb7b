#version 450 core
layout(binding = 0) uniform sampler2D scene_colour;
in vec2 uv;
out vec4 colour;

void main() {
    colour = vec4(texture(scene_colour, uv).rgb, 1.0);
}
