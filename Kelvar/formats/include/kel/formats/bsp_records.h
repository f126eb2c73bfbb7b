#pragma once
// Conversion between the wide records every map uses in memory and the bytes of a lump in either
// file layout. Widening never fails; narrowing to version 29 fails for an index the narrow record
// cannot hold (bounds are rounded outwards and clamped, as they only speed up culling).
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "kel/formats/bsp_layout.h"

namespace kel::bsp {

// The record a version-29 file stores for each in-memory record; lumps alike in both layouts map
// to themselves. (MarkSurface is the only lump of plain uint32 values.)
template <class T> struct V29Record { using type = T; };
template <> struct V29Record<Node> { using type = v29::Node; };
template <> struct V29Record<Face> { using type = v29::Face; };
template <> struct V29Record<ClipNode> { using type = v29::ClipNode; };
template <> struct V29Record<Leaf> { using type = v29::Leaf; };
template <> struct V29Record<Edge> { using type = v29::Edge; };
template <> struct V29Record<MarkSurface> { using type = v29::MarkSurface; };

template <class T>
constexpr std::uint64_t record_size(Layout layout) {
    return layout == Layout::V29 ? sizeof(typename V29Record<T>::type) : sizeof(T);
}

Node widen(const v29::Node& in);
Face widen(const v29::Face& in);
ClipNode widen(const v29::ClipNode& in);
Leaf widen(const v29::Leaf& in);
Edge widen(const v29::Edge& in);
inline MarkSurface widen(v29::MarkSurface in) { return in; }
template <class T>
const T& widen(const T& in) { return in; }

// False when a value does not fit the version-29 record.
bool narrow(const Node& in, v29::Node& out);
bool narrow(const Face& in, v29::Face& out);
bool narrow(const ClipNode& in, v29::ClipNode& out);
bool narrow(const Leaf& in, v29::Leaf& out);
bool narrow(const Edge& in, v29::Edge& out);
bool narrow(MarkSurface in, v29::MarkSurface& out);
template <class T>
bool narrow(const T& in, T& out) {
    out = in;
    return true;
}

// Records from the bytes of a lump stored in the given layout (count whole records).
template <class T>
void decode_records(Layout layout, const std::uint8_t* bytes, std::uint64_t count, std::vector<T>& out) {
    using Disk = typename V29Record<T>::type;
    out.resize(count);
    if (layout == Layout::Bsp2 || std::is_same_v<Disk, T>) {
        if (count) std::memcpy(out.data(), bytes, count * sizeof(T));
        return;
    }
    for (std::uint64_t i = 0; i < count; ++i) {
        Disk record;
        std::memcpy(&record, bytes + i * sizeof(Disk), sizeof(Disk));
        out[i] = widen(record);
    }
}

// Appends the records in the given layout. False, with the first record that version 29 cannot
// hold named in error, when narrowing fails.
template <class T>
bool encode_records(Layout layout, const std::vector<T>& records, const char* what, std::vector<std::uint8_t>& out,
                    std::string& error) {
    using Disk = typename V29Record<T>::type;
    if (layout == Layout::Bsp2 || std::is_same_v<Disk, T>) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(records.data());
        out.insert(out.end(), p, p + records.size() * sizeof(T));
        return true;
    }
    out.reserve(out.size() + records.size() * sizeof(Disk));
    for (std::size_t i = 0; i < records.size(); ++i) {
        Disk record{};
        if (!narrow(records[i], record)) {
            error = std::string(what) + " " + std::to_string(i) + " holds an index past what version 29 can store";
            return false;
        }
        const auto* p = reinterpret_cast<const std::uint8_t*>(&record);
        out.insert(out.end(), p, p + sizeof(Disk));
    }
    return true;
}

}  // namespace kel::bsp
