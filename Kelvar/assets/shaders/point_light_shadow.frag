#version 450 core
// Stores distance to the light over far_plane, compared by light_visibility().
layout(std140, binding = 1) uniform ShadowBlock {
    mat4 face_matrices[6];
    vec3 light_position;
    float far_plane;
    int light_index;
};

in vec3 world_position;

void main() {
    gl_FragDepth = clamp(length(world_position - light_position) / far_plane, 0.0, 1.0);
}
