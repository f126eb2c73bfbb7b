#pragma once
// Builds small text glTF files for tests: one buffer embedded as base64, a
// buffer view per added array unless the test lays out views itself.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kel::test {

std::string base64(const std::vector<std::uint8_t>& bytes);

// PNG bytes of a width x height image with `components` channels.
std::vector<std::uint8_t> png_bytes(int width, int height, int components, const std::vector<std::uint8_t>& pixels);

class GltfFixture {
public:
    nlohmann::json json;
    std::vector<std::uint8_t> buffer;

    GltfFixture();

    // Appends bytes (4-byte aligned) as a new buffer view; returns its index.
    int add_view(const void* data, std::size_t bytes, int byte_stride = 0);
    int add_view(const std::vector<float>& values, int byte_stride = 0) {
        return add_view(values.data(), values.size() * sizeof(float), byte_stride);
    }
    // An accessor over a view; returns its index.
    int add_accessor(int view, const char* type, std::size_t count, std::size_t byte_offset = 0,
                     int component_type = 5126);
    // A float array in a view of its own with one accessor over it.
    int add_floats(const std::vector<float>& values, const char* type, int floats_per_element);

    int add_node(const std::string& name, nlohmann::json extra = nlohmann::json::object());
    int add_png_image(int width, int height, int components, const std::vector<std::uint8_t>& pixels);

    // Serialises with the buffer as a data URI and writes the file; returns its path.
    std::string write(const std::string& file_name = "model.gltf");
};

}  // namespace kel::test
