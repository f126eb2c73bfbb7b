/*
 * Reads the file in 64 KiB blocks and folds every byte, xor then multiply, into a 64-bit FNV-1a
 * hash. It returns the hash as 16 lowercase hex digits, or nothing when the file cannot be opened
 * or a read fails.
 */
#include "saves/file_digest.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>

namespace vorn {

std::optional<std::string> file_digest(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::uint64_t hash = 14695981039346656037ull;
    std::array<char, 65536> buffer{};
    // The last, short read sets failbit and ends the loop, while gcount still reports the bytes it
    // got.
    while (file) {
        file.read(buffer.data(), std::streamsize(buffer.size()));
        const std::streamsize got = file.gcount();
        for (std::streamsize i = 0; i < got; ++i) {
            hash ^= static_cast<unsigned char>(buffer[std::size_t(i)]);
            hash *= 1099511628211ull;
        }
    }
    // Only badbit counts: reaching the end of the file also sets failbit.
    if (file.bad()) return std::nullopt;
    std::array<char, 17> text{};
    std::snprintf(text.data(), text.size(), "%016llx", static_cast<unsigned long long>(hash));
    return std::string(text.data());
}

}  // namespace vorn
