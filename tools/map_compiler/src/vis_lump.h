#pragma once
// The visibility lump of a compiled map: one run-length compressed row per visible leaf of the
// world, found through each leaf's visibility offset.
#include <cstdint>
#include <string>
#include <vector>

#include "map_formats.h"
#include "vis_flow.h"

namespace mapc {

// A zero byte followed by a count stands for that many zero bytes; other bytes stand for
// themselves.
std::vector<std::uint8_t> compress_vis_row(const std::vector<std::uint8_t>& row);

// Expands the row at offset into row_bytes bytes. False when the lump ends first.
bool decompress_vis_row(const std::vector<std::uint8_t>& lump, size_t offset, size_t row_bytes,
                        std::vector<std::uint8_t>& out);

// Whether a portal file's leaf count is the map's: false with a message when the two come from
// different compiles (checked before any work, since the rows grow with the square of it).
bool portal_leaves_match(const BspData& bsp, int portal_leaf_count, std::string& error);

// Replaces the map's visibility with the rows (identical rows are stored once). False, leaving
// the map as it was, when the rows do not cover the world's visible leaves.
bool store_visibility(BspData& bsp, const VisRows& rows, std::string& error);

// Drops the visibility: every leaf then sees every other.
void clear_visibility(BspData& bsp);

}  // namespace mapc
