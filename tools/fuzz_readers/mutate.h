#pragma once
// Deterministic mutations of seed inputs: byte-level damage for binary formats, with
// known field positions (lump offsets, counts, indices) overwritten by edge values,
// and line- and token-level damage for text formats.
#include <cstdint>
#include <string>
#include <vector>

#include "rng.h"

namespace fuzz {

using Bytes = std::vector<std::uint8_t>;

// A little-endian integer or float field of a seed file worth damaging on purpose.
struct Field {
    std::uint32_t offset = 0;
    std::uint8_t width = 4;  // 1, 2 or 4 bytes
    bool is_float = false;
};

// One to a few binary mutations: bit flips, random bytes, truncation, removed or
// repeated spans, and edge values (0, -1, 0x7fffffff, the file size and just past it,
// the field's value plus or minus one, NaN, huge floats) written into `fields` or
// into any aligned word.
Bytes mutate_binary(const Bytes& seed, const std::vector<Field>& fields, Rng& rng);

// One to a few text mutations: removed, repeated or swapped lines, numbers replaced
// by huge, negative or malformed ones, stray quotes / braces / control characters,
// removed spans and truncation, plus the occasional byte flip.
Bytes mutate_text(const Bytes& seed, Rng& rng);

}  // namespace fuzz
