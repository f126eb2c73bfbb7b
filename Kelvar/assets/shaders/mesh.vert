#version 450 core
// Meshes and billboards: world position for lighting and the projected position.
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 texture_coordinate;

out vec3 world_position;
out vec3 world_normal;
out vec2 uv;
out vec3 view_position;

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
    world_position = (model * vec4(position, 1.0)).xyz;
    world_normal = mat3(model) * normal;
    uv = texture_coordinate;
    vec4 view_space = view * vec4(world_position, 1.0);
    view_position = view_space.xyz;
    gl_Position = projection * view_space;
}
