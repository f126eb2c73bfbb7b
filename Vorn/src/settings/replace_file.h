#pragma once
// Replacing a small file so that a reader finds either the old contents or the
// new ones, never a mixture or an empty file: the bytes go to a temporary file in
// the same folder, are flushed to the disk and checked, and only then is the
// temporary renamed over the old file.
#include <string>
#include <string_view>

namespace vorn {

// Writes `bytes` to `path`, making its folder when missing. On failure returns
// the reason (empty on success); the old file, if any, is left as it was and no
// temporary file stays behind.
std::string replace_file(const std::string& path, std::string_view bytes);

}  // namespace vorn
