#version 450 core
// World sprites and particles: one frame of a sheet of frames laid side by side.
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 texture_coordinate;

uniform int frames;
uniform int current_frame;
uniform float uv_correction_padding_x;

out vec2 uv;
out float view_distance;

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

void main() {
    float frame_count = float(max(frames, 1));
    uv = vec2((float(current_frame) + texture_coordinate.x) / frame_count * uv_correction_padding_x,
              texture_coordinate.y);
    vec4 view_position = view * model * vec4(position, 1.0);
    view_distance = length(view_position.xyz);
    gl_Position = projection * view_position;
}
