#pragma once
// Parsing of text glTF files with tinygltf. Every image comes out decoded to RGBA8.
#include <string>

#include <tiny_gltf.h>

namespace kel {

// Parses the file (version section required). On failure returns false with the
// parser's reason in `error`.
bool parse_gltf_file(const std::string& path, tinygltf::Model& model, std::string& error);

}  // namespace kel
