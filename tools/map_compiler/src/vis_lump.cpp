/*
 * Packs computed visibility into a map's lump and checks that a portal file belongs to the map.
 * store_visibility first calls portal_leaves_match, then run-length compresses each leaf's row
 * with compress_vis_row, stores each distinct packed row once, and points each world leaf's
 * vis_offset at its row. Leaf index 0 and any leaf past the world get -1. decompress_vis_row
 * reverses compress_vis_row for a single row.
 */
#include "vis_lump.h"

#include <map>

namespace mapc {

std::vector<std::uint8_t> compress_vis_row(const std::vector<std::uint8_t>& row) {
    std::vector<std::uint8_t> out;
    out.reserve(row.size());
    for (size_t i = 0; i < row.size(); ++i) {
        out.push_back(row[i]);
        if (row[i] != 0) continue;
        // Every zero byte starts a run, capped at 255 so the count fits one byte: 300 zero bytes
        // become 0, 255, 0, 45.
        std::uint8_t run = 1;
        while (i + 1 < row.size() && row[i + 1] == 0 && run < 255) {
            ++run;
            ++i;
        }
        out.push_back(run);
    }
    return out;
}

bool decompress_vis_row(const std::vector<std::uint8_t>& lump, size_t offset, size_t row_bytes,
                        std::vector<std::uint8_t>& out) {
    out.clear();
    size_t at = offset;
    while (out.size() < row_bytes) {
        if (at >= lump.size()) return false;
        const std::uint8_t b = lump[at++];
        if (b != 0) {
            out.push_back(b);
            continue;
        }
        if (at >= lump.size()) return false;
        // The byte after a zero is the count of zeros to append; the outer loop stops once the row
        // is full.
        out.insert(out.end(), lump[at++], 0);
    }
    out.resize(row_bytes);  // a run may reach past the row's end
    return true;
}

bool portal_leaves_match(const BspData& bsp, int portal_leaf_count, std::string& error) {
    if (bsp.models.empty()) {
        error = "the map has no world model";
        return false;
    }
    const std::int32_t world_leaves = bsp.models[0].visible_leaves;
    if (world_leaves != portal_leaf_count) {
        error = "the portal file has " + std::to_string(portal_leaf_count) + " leaves, the map's world " +
                std::to_string(world_leaves) + ": they come from different compiles";
        return false;
    }
    return true;
}

bool store_visibility(BspData& bsp, const VisRows& rows, std::string& error) {
    if (!portal_leaves_match(bsp, rows.leaf_count, error)) return false;
    const std::int32_t world_leaves = bsp.models[0].visible_leaves;
    // Row i belongs to leaf i + 1, so the leaf list needs world_leaves + 1 entries; this is
    // checked before the lump is touched, so a failure leaves the map unchanged.
    if (bsp.leaves.size() < static_cast<size_t>(world_leaves) + 1) {
        error = "the map lists " + std::to_string(bsp.leaves.size()) + " leaves, fewer than its world's " +
                std::to_string(world_leaves) + " and the solid leaf";
        return false;
    }
    std::vector<std::uint8_t> lump;
    // Keyed by the packed bytes; emplace returns the entry already present for a repeated row, so
    // that row reuses the earlier offset.
    std::map<std::vector<std::uint8_t>, std::int32_t> offset_of;
    std::vector<std::int32_t> offsets(static_cast<size_t>(world_leaves));
    for (int leaf = 0; leaf < world_leaves; ++leaf) {
        std::vector<std::uint8_t> packed = compress_vis_row(rows.row_bytes(leaf));
        auto [it, added] = offset_of.emplace(std::move(packed), static_cast<std::int32_t>(lump.size()));
        if (added) lump.insert(lump.end(), it->first.begin(), it->first.end());
        offsets[static_cast<size_t>(leaf)] = it->second;
    }
    bsp.visibility = std::move(lump);
    for (size_t leaf = 0; leaf < bsp.leaves.size(); ++leaf) {
        // Index 0 and indices past world_leaves are outside the world's rows; world leaf k reads
        // row k - 1.
        const bool world = leaf >= 1 && leaf <= static_cast<size_t>(world_leaves);
        bsp.leaves[leaf].vis_offset = world ? offsets[leaf - 1] : -1;
    }
    return true;
}

void clear_visibility(BspData& bsp) {
    bsp.visibility.clear();
    for (bsp::Leaf& leaf : bsp.leaves) leaf.vis_offset = -1;
}

}  // namespace mapc
