#pragma once
// Leaf-to-leaf visibility from a portal file. The fast mode floods through every portal that
// lies in front of the one it starts from; the full mode follows the flow through chains of
// portals, narrowing the opening at each step with the planes that separate the portals seen so
// far, and so drops leaves that no straight line can reach.
#include <cstdint>
#include <vector>

#include "portal_file.h"

namespace mapc {

enum class VisMode { Fast, Full };

struct VisOptions {
    VisMode mode = VisMode::Full;
    unsigned threads = 0;  // 0: one per core
    // Leaves the full mode may enter from one portal (0: no limit). Open ground can give a
    // portal millions of chains to follow. Each leaf shares what is left of the budget among the
    // portals out of it (what one branch leaves unused goes to the next); a chain whose share
    // runs out floods on through the portals inside the planes that bound its lines and takes
    // what it reaches as seen, which keeps every visible leaf and bounds the time. The default
    // keeps a map of a few thousand portals to about a second and a half on two cores; enclosed
    // maps rarely reach it.
    size_t flow_budget = 250;
};

// One bit row per visible leaf: bit j of row i says leaf j may be seen from leaf i.
struct VisRows {
    int leaf_count = 0;
    size_t words = 0;  // 64-bit words per row
    std::vector<std::uint64_t> bits;

    bool sees(int from, int to) const {
        return (bits[static_cast<size_t>(from) * words + static_cast<size_t>(to) / 64] >> (to % 64)) & 1u;
    }
    // Bytes of a row as the compiled map stores them: (leaf_count + 7) / 8, leaf 0 in bit 0.
    std::vector<std::uint8_t> row_bytes(int leaf) const;
    // Leaves seen from each leaf, summed.
    std::uint64_t visible_pairs() const;
};

VisRows compute_visibility(const PortalFile& portals, const VisOptions& options = {});

}  // namespace mapc
