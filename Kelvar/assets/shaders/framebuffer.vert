#version 450 core
// Present quad: the scene picture over the whole (scaled) viewport.
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 texture_coordinate;
out vec2 uv;

void main() {
    uv = texture_coordinate;
    gl_Position = vec4(position, 0.0, 1.0);
}
