#pragma once
#include <cstdint>

#include "kel/platform/arena.h"
#include "kel/resources/resource.h"

namespace kel {

// RGBA8 pixels, rows top first. File images are padded to a power-of-two width;
// textures made by other loaders point into their owner's bytes.
class TextureResource : public Resource {
public:
    static constexpr ResourceType kType = ResourceType::Texture;

    ~TextureResource() override {
        if (owns_pixels) arena_release(pixels);
    }

    float uv_correction_padding_x = 0.0f;  // unpadded width / stored width (file images)
    std::int32_t unpadded_width = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t channels = 4;
    std::uint8_t* pixels = nullptr;
    bool owns_pixels = false;  // true when pixels came from arena_allocate for this texture
};

}  // namespace kel
