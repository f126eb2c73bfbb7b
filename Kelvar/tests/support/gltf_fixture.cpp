/*
 * Builds glTF 2.0 documents in memory for tests. GltfFixture keeps a JSON tree and one growing
 * byte buffer: add_view appends bytes with a bufferView over them, add_accessor and add_floats
 * describe those views, and add_node and add_png_image append nodes and data-URI images. write
 * copies the tree, embeds the buffer in base64 as buffer 0 and writes the file into a fresh temp
 * folder.
 */
#include "support/gltf_fixture.h"

#include <stb_image_write.h>

#include "support/temp_file.h"

namespace kel::test {

// Each 3 input bytes become 4 characters of 6 bits each. A last group of 1 byte gives 2 characters
// and "==", and one of 2 bytes gives 3 characters and "="; 4 bytes, for example, give 8 characters
// ending in "==".
std::string base64(const std::vector<std::uint8_t>& bytes) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t chunk = (std::uint32_t(bytes[i]) << 16) |
                                    (i + 1 < bytes.size() ? std::uint32_t(bytes[i + 1]) << 8 : 0) |
                                    (i + 2 < bytes.size() ? std::uint32_t(bytes[i + 2]) : 0);
        out += digits[(chunk >> 18) & 63];
        out += digits[(chunk >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(chunk >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[chunk & 63] : '=';
    }
    return out;
}

std::vector<std::uint8_t> png_bytes(int width, int height, int components, const std::vector<std::uint8_t>& pixels) {
    std::vector<std::uint8_t> out;
    // The captureless callback appends each chunk stb_image_write produces to `out`, which is
    // passed as the context; rows are width*components bytes with no padding.
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* bytes = static_cast<std::vector<std::uint8_t>*>(context);
            bytes->insert(bytes->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
        },
        &out, width, height, components, pixels.data(), width * components);
    return out;
}

// These arrays start empty so the add_ methods can push_back. "images" is not created here;
// nlohmann makes it an array on the first add_png_image.
GltfFixture::GltfFixture() {
    json = {{"asset", {{"version", "2.0"}}},
            {"buffers", nlohmann::json::array()},
            {"bufferViews", nlohmann::json::array()},
            {"accessors", nlohmann::json::array()},
            {"nodes", nlohmann::json::array()}};
}

int GltfFixture::add_view(const void* data, std::size_t bytes, int byte_stride) {
    while (buffer.size() % 4) buffer.push_back(0);
    nlohmann::json view = {{"buffer", 0}, {"byteOffset", buffer.size()}, {"byteLength", bytes}};
    // A stride of 0 is left out of the JSON, and glTF then reads the view as tightly packed.
    if (byte_stride) view["byteStride"] = byte_stride;
    const auto* first = static_cast<const std::uint8_t*>(data);
    buffer.insert(buffer.end(), first, first + bytes);
    json["bufferViews"].push_back(view);
    return int(json["bufferViews"].size()) - 1;
}

int GltfFixture::add_accessor(int view, const char* type, std::size_t count, std::size_t byte_offset,
                              int component_type) {
    nlohmann::json accessor = {{"bufferView", view}, {"componentType", component_type}, {"count", count},
                               {"type", type}};
    // The component type defaults to 5126, glTF's FLOAT, and a zero offset is left out of the
    // JSON.
    if (byte_offset) accessor["byteOffset"] = byte_offset;
    json["accessors"].push_back(accessor);
    return int(json["accessors"].size()) - 1;
}

int GltfFixture::add_floats(const std::vector<float>& values, const char* type, int floats_per_element) {
    // count is values.size() / floats_per_element, so 9 floats as VEC3 give 3 elements; any
    // remainder is dropped.
    return add_accessor(add_view(values), type, values.size() / std::size_t(floats_per_element));
}

int GltfFixture::add_node(const std::string& name, nlohmann::json extra) {
    // `name` overwrites any name already in `extra`.
    extra["name"] = name;
    json["nodes"].push_back(extra);
    return int(json["nodes"].size()) - 1;
}

int GltfFixture::add_png_image(int width, int height, int components, const std::vector<std::uint8_t>& pixels) {
    json["images"].push_back({{"uri", "data:image/png;base64," + base64(png_bytes(width, height, components, pixels))}});
    return int(json["images"].size()) - 1;
}

std::string GltfFixture::write(const std::string& file_name) {
    // Working on a copy keeps json holding only the test's own buffers, so write can run more than
    // once; each call writes to a new temp folder.
    nlohmann::json out = json;
    // The fixture's own data is buffer 0; buffers a test added follow it.
    out["buffers"] = nlohmann::json::array(
        {{{"byteLength", buffer.size()}, {"uri", "data:application/octet-stream;base64," + base64(buffer)}}});
    for (const nlohmann::json& extra : json.value("buffers", nlohmann::json::array())) out["buffers"].push_back(extra);
    return write_temp_file(file_name, out.dump());
}

}  // namespace kel::test
