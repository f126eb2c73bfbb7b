#pragma once
// A model read from a text glTF file: its mesh, textures and animations are
// resources of their own (children of the model); the skeleton of the first skin
// and its bind pose are kept here. Arrays live in the arena and belong to the model.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kel/platform/arena.h"
#include "kel/resources/resource.h"

namespace kel {

struct Bone {
    std::string name;
    std::vector<std::int32_t> children;       // joint indices
    const float* inverse_bind_matrix = nullptr;  // 16 floats, column-major, in the model's array
};

// Local transform of a joint as the file gives it.
struct JointTransform {
    std::array<float, 4> rotation{0.0f, 0.0f, 0.0f, 0.0f};  // x, y, z, w; all 0 when absent
    std::array<float, 3> translation{0.0f, 0.0f, 0.0f};
    std::array<float, 3> scale{1.0f, 1.0f, 1.0f};
    std::array<float, 16> matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

class GltfResource : public Resource {
public:
    static constexpr ResourceType kType = ResourceType::Gltf;

    GltfResource() = default;
    GltfResource(const GltfResource&) = delete;
    GltfResource& operator=(const GltfResource&) = delete;
    ~GltfResource() override {
        for (std::int32_t i = 0; i < bone_count; ++i) skeleton[i].~Bone();
        arena_release(skeleton);
        arena_release(bind_pose);
        arena_release(inverse_bind_matrices);
    }

    ResourceHandle mesh;
    Bone* skeleton = nullptr;  // bone_count bones, in the skin's joint order
    std::int32_t bone_count = 0;
    JointTransform* bind_pose = nullptr;  // bone_count transforms
    std::vector<ResourceHandle> animations;
    std::vector<ResourceHandle> textures;
    float* inverse_bind_matrices = nullptr;  // bone_count * 16 floats
};

}  // namespace kel
