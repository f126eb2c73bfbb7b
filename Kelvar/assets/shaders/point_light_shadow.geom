#version 450 core
// Each triangle goes to the six faces of the light's cube map in the array:
// layer = shadow_index * 6 + face, the index the lit programs sample with.
layout(triangles) in;
layout(triangle_strip, max_vertices = 18) out;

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
layout(std140, binding = 1) uniform ShadowBlock {
    mat4 face_matrices[6];
    vec3 light_position;
    float far_plane;
    int light_index;
};

out vec3 world_position;

void main() {
    int cube = int(lights[light_index].shadow_index);
    for (int face = 0; face < 6; ++face) {
        for (int corner = 0; corner < 3; ++corner) {
            gl_Layer = cube * 6 + face;
            world_position = gl_in[corner].gl_Position.xyz;
            gl_Position = face_matrices[face] * gl_in[corner].gl_Position;
            EmitVertex();
        }
        EndPrimitive();
    }
}
