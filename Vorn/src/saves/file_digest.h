#pragma once
// A fingerprint of a file's bytes (64-bit FNV-1a, as 16 hex digits): equal for an
// unchanged file, different after nearly any rebuild. Not meant to resist forgery.
#include <optional>
#include <string>

namespace vorn {

// Nothing when the file cannot be read.
std::optional<std::string> file_digest(const std::string& path);

}  // namespace vorn
