// The one translation unit that compiles tinygltf. Images are decoded here with the
// stb_image of libstb (already compiled there), so tinygltf brings neither
// stb_image nor stb_image_write of its own.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#include "gltf_parse.h"

#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <stb_image.h>

namespace kel {
namespace {

constexpr int kChannels = 4;
// No model file or buffer of ours comes near this; anything larger is not a model.
constexpr std::uintmax_t kMaxReferencedFileBytes = std::uintmax_t(256) << 20;

// Replaces tinygltf's own reader, which asks the stream for its length and allocates that
// much: a URI naming a folder or a device gives a length of 2^63.
bool read_referenced_file(std::vector<unsigned char>* out, std::string* error, const std::string& path, void*) {
    std::error_code code;
    const auto fail = [&](const std::string& reason) {
        if (error) *error += "File " + path + " " + reason + ". ";
        return false;
    };
    if (!std::filesystem::is_regular_file(path, code)) return fail("is not a readable file");
    const std::uintmax_t size = std::filesystem::file_size(path, code);
    if (code) return fail("cannot be measured");
    if (size == 0) return fail("is empty");
    if (size > kMaxReferencedFileBytes) return fail("is larger than 256 MiB");
    std::ifstream stream(path, std::ios::binary);
    out->resize(std::size_t(size));
    if (!stream.read(reinterpret_cast<char*>(out->data()), std::streamsize(size))) {
        out->clear();
        return fail("cannot be read");
    }
    return true;
}

bool decode_rgba(tinygltf::Image& image, int index, const unsigned char* bytes, std::size_t size,
                 std::string& error) {
    if (size == 0 || size > static_cast<std::size_t>(INT32_MAX)) {
        error += "image[" + std::to_string(index) + "] has no usable data. ";
        return false;
    }
    stbi_set_flip_vertically_on_load(0);
    int width = 0;
    int height = 0;
    int file_channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(bytes, static_cast<int>(size), &width, &height, &file_channels, kChannels);
    if (!pixels) {
        const char* reason = stbi_failure_reason();
        error += "image[" + std::to_string(index) + "] cannot be decoded: " + (reason ? reason : "unknown") + ". ";
        return false;
    }
    image.width = width;
    image.height = height;
    image.component = kChannels;
    image.bits = 8;
    image.pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
    image.image.assign(pixels, pixels + std::size_t(width) * std::size_t(height) * kChannels);
    stbi_image_free(pixels);
    return true;
}

// tinygltf hands images stored in a buffer view to the loader without checking the
// view against its buffer; those are decoded after parsing instead (decode_view_images).
bool decode_callback(tinygltf::Image* image, const int index, std::string* error, std::string*, int, int,
                     const unsigned char* bytes, int size, void*) {
    if (image->bufferView != -1) return true;
    std::string reason;
    const bool ok = size > 0 && decode_rgba(*image, index, bytes, std::size_t(size), reason);
    if (!ok && error) *error += reason.empty() ? "image[" + std::to_string(index) + "] is empty. " : reason;
    return ok;
}

bool decode_view_images(tinygltf::Model& model, std::string& error) {
    for (std::size_t i = 0; i < model.images.size(); ++i) {
        tinygltf::Image& image = model.images[i];
        if (image.bufferView < 0) continue;
        const tinygltf::BufferView& view = model.bufferViews[std::size_t(image.bufferView)];
        const tinygltf::Buffer& buffer = model.buffers[std::size_t(view.buffer)];
        if (view.byteOffset > buffer.data.size() || view.byteLength > buffer.data.size() - view.byteOffset) {
            error += "image[" + std::to_string(i) + "] lies outside its buffer. ";
            return false;
        }
        if (!decode_rgba(image, int(i), buffer.data.data() + view.byteOffset, view.byteLength, error)) return false;
    }
    return true;
}

}  // namespace

bool parse_gltf_file(const std::string& path, tinygltf::Model& model, std::string& error) {
    tinygltf::TinyGLTF loader;
    loader.SetImageLoader(decode_callback, nullptr);
    loader.SetFsCallbacks({&tinygltf::FileExists, &tinygltf::ExpandFilePath, &read_referenced_file,
                           &tinygltf::WriteWholeFile, nullptr});
    std::string warning;
    try {
        if (!loader.LoadASCIIFromFile(&model, &error, &warning, path, tinygltf::REQUIRE_VERSION)) return false;
    } catch (const std::exception& exception) {
        // The JSON library may throw on malformed values; the file is simply not loadable.
        error += exception.what();
        return false;
    }
    return decode_view_images(model, error);
}

}  // namespace kel
