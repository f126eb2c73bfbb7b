#pragma once
// Bounds-checked access to float data behind glTF accessors.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include <tiny_gltf.h>

namespace kel {

// `count` elements of `width` floats; element i starts at byte base + i * stride.
// Points into the parsed model, which must outlive it.
struct FloatElements {
    const std::uint8_t* base = nullptr;
    std::size_t stride = 0;
    std::size_t count = 0;
    int width = 0;

    void read(std::size_t i, float* out) const {
        std::memcpy(out, base + i * stride, std::size_t(width) * sizeof(float));
    }
    // Copies all elements tightly packed into `out` (count * width floats).
    void copy_to(float* out) const {
        for (std::size_t i = 0; i < count; ++i) read(i, out + i * std::size_t(width));
    }
};

enum class AccessorLayout {
    VertexAttribute,  // the view's byte stride, or the element size when it gives none
    Packed,           // elements follow each other without gaps
};

// Checks that accessor `index` exists, holds floats (and has `required_type`
// unless that is -1) and that `count` elements of `width` floats lie inside its
// buffer view and buffer. Otherwise returns nothing and says why in `error`.
std::optional<FloatElements> float_elements(const tinygltf::Model& model, int index, int required_type,
                                            int width, std::size_t count, AccessorLayout layout,
                                            std::string& error);

}  // namespace kel
