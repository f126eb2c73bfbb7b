#version 450 core
// World-space debug lines in a flat colour.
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

layout(location = 0) in vec3 position;
layout(location = 1) in vec3 line_colour;
out vec3 colour_in;

void main() {
    colour_in = line_colour;
    gl_Position = projection * view * vec4(position, 1.0);
}
