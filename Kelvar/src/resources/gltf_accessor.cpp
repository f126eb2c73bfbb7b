/*
 * Turns a glTF accessor index into a view of its floats after following each reference in turn:
 * accessor, component type, element type, buffer view, buffer, then the byte range the caller asks
 * for. Any failed step writes a reason starting with the accessor's name into `error` and returns
 * nothing. The returned FloatElements only points into the model's buffer data.
 */
#include "gltf_accessor.h"

namespace kel {

std::optional<FloatElements> float_elements(const tinygltf::Model& model, int index, int required_type,
                                            int width, std::size_t count, AccessorLayout layout,
                                            std::string& error) {
    const std::string name = "accessor " + std::to_string(index);
    if (index < 0 || std::size_t(index) >= model.accessors.size()) {
        error = name + " does not exist";
        return std::nullopt;
    }
    const tinygltf::Accessor& accessor = model.accessors[std::size_t(index)];
    if (accessor.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT) {
        error = name + " does not hold floats";
        return std::nullopt;
    }
    if (required_type != -1 && accessor.type != required_type) {
        error = name + " has the wrong element type";
        return std::nullopt;
    }
    if (accessor.bufferView < 0 || std::size_t(accessor.bufferView) >= model.bufferViews.size()) {
        error = name + " has no buffer view";
        return std::nullopt;
    }
    const tinygltf::BufferView& view = model.bufferViews[std::size_t(accessor.bufferView)];
    if (view.buffer < 0 || std::size_t(view.buffer) >= model.buffers.size()) {
        error = name + " refers to a missing buffer";
        return std::nullopt;
    }
    const std::vector<unsigned char>& data = model.buffers[std::size_t(view.buffer)].data;
    // The length is compared with the remaining bytes after the offset is checked, so no sum can
    // overflow; for example, buffer size 100, offset 40, length 70 fails because 70 > 60.
    if (view.byteOffset > data.size() || view.byteLength > data.size() - view.byteOffset) {
        error = name + " has a buffer view outside its buffer";
        return std::nullopt;
    }

    const std::size_t element_bytes = std::size_t(width) * sizeof(float);
    std::size_t stride = element_bytes;
    // Packed keeps the tight element size; VertexAttribute takes ByteStride, and a zero or
    // negative result means the view's stride is unusable.
    if (layout == AccessorLayout::VertexAttribute) {
        const int view_stride = accessor.ByteStride(view);
        if (view_stride <= 0) {
            error = name + " has an invalid byte stride";
            return std::nullopt;
        }
        stride = std::size_t(view_stride);
    }
    // Float data is 4-byte aligned; a stray offset is rounded down rather than read unaligned.
    const std::size_t start = (view.byteOffset + accessor.byteOffset) & ~std::size_t(3);
    const std::size_t end = view.byteOffset + view.byteLength;
    // count <= view length keeps the products below from overflowing.
    const bool fits = accessor.byteOffset <= view.byteLength && count <= view.byteLength &&
                      (count == 0 || start + (count - 1) * stride + element_bytes <= end);
    if (!fits) {
        error = name + " reads past the end of its buffer view";
        return std::nullopt;
    }
    // The pointer refers to the model's buffer bytes, so the model must stay alive while the
    // result is used.
    return FloatElements{data.data() + start, stride, count, width};
}

}  // namespace kel
