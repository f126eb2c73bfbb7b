#pragma once
// Keyframe data of one glTF animation. Key times and values live in the arena
// and belong to the animation.
#include <cstdint>
#include <string>
#include <vector>

#include "kel/platform/arena.h"
#include "kel/resources/resource.h"

namespace kel {

struct KeyframeSampler {
    std::int32_t key_count = 0;
    float* times = nullptr;      // key_count key times
    std::int32_t components = 3;  // 4 for rotations (quaternions x, y, z, w), else 3
    float* values = nullptr;     // key_count * components values, key-major
};

enum KeyframePath : std::int32_t {
    KEYFRAME_TRANSLATION = 0,
    KEYFRAME_ROTATION = 1,
    KEYFRAME_SCALE = 2,
    KEYFRAME_OTHER = 3,
};

struct KeyframeChannel {
    const KeyframeSampler* sampler = nullptr;  // points into the same animation's samplers
    std::int32_t joint = 0;
    std::int32_t path = KEYFRAME_OTHER;
};

class AnimationResource : public Resource {
public:
    static constexpr ResourceType kType = ResourceType::Animation;

    AnimationResource() = default;
    // Channels point into `samplers`, so the object must not be copied.
    AnimationResource(const AnimationResource&) = delete;
    AnimationResource& operator=(const AnimationResource&) = delete;
    ~AnimationResource() override {
        for (KeyframeSampler& sampler : samplers) {
            arena_release(sampler.times);
            arena_release(sampler.values);
        }
    }

    std::string name;
    std::vector<KeyframeChannel> channels;
    std::vector<KeyframeSampler> samplers;
};

}  // namespace kel
