/*
 * Converts BSP records between the version 29 layout and the common records. widen copies each
 * field into a value-initialised common record. narrow goes the other way: it rounds float bounds
 * outwards into 16-bit integers and range-checks each index with fits. It returns false when an
 * index does not fit, so its output is only usable on true.
 */
#include "kel/formats/bsp_records.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kel::bsp {
namespace {

// Writes out only when value is representable in Narrow, so a false result leaves out unchanged.
template <class Narrow, class Wide>
bool fits(Wide value, Narrow& out) {
    if (!std::in_range<Narrow>(value)) return false;
    out = static_cast<Narrow>(value);
    return true;
}

// Bounds only need to contain what they bound: round outwards and clamp to 16 bits.
std::int16_t lower_bound16(float v) {
    // Flooring the minimum and ceiling the maximum makes the integer box contain the float one,
    // e.g. -3.2 becomes -4 and 3.2 becomes 4; 40000.5 clamps to 32767.
    return static_cast<std::int16_t>(std::clamp(std::floor(double(v)), -32768.0, 32767.0));
}
std::int16_t upper_bound16(float v) {
    return static_cast<std::int16_t>(std::clamp(std::ceil(double(v)), -32768.0, 32767.0));
}

// NaN bounds clamp to the lower end rather than being undefined to convert.
std::int16_t bound16(float v, bool upper) {
    // std::clamp passes NaN through unchanged, and converting NaN to an integer is undefined, so
    // it is caught here and gives 0.
    if (std::isnan(v)) return 0;
    return upper ? upper_bound16(v) : lower_bound16(v);
}

}  // namespace

// Any layout other than V29 is named BSP2.
const char* layout_name(Layout layout) { return layout == Layout::V29 ? "version 29" : "BSP2"; }

Node widen(const v29::Node& in) {
    // Value-initialised, so any field the copies below do not set stays zero.
    Node out{};
    out.plane = in.plane;
    for (int c = 0; c < 2; ++c) out.children[c] = in.children[c];
    for (int a = 0; a < 3; ++a) {
        out.mins[a] = in.mins[a];
        out.maxs[a] = in.maxs[a];
    }
    out.first_face = in.first_face;
    out.face_count = in.face_count;
    return out;
}

Face widen(const v29::Face& in) {
    Face out{};
    out.plane = in.plane;
    out.side = in.side;
    out.first_edge = in.first_edge;
    out.edge_count = in.edge_count;
    out.texinfo = in.texinfo;
    std::memcpy(out.styles, in.styles, sizeof(out.styles));
    out.light_offset = in.light_offset;
    return out;
}

ClipNode widen(const v29::ClipNode& in) { return {in.plane, {in.children[0], in.children[1]}}; }

Leaf widen(const v29::Leaf& in) {
    Leaf out{};
    out.contents = in.contents;
    out.vis_offset = in.vis_offset;
    for (int a = 0; a < 3; ++a) {
        out.mins[a] = in.mins[a];
        out.maxs[a] = in.maxs[a];
    }
    out.first_mark_surface = in.first_mark_surface;
    out.mark_surface_count = in.mark_surface_count;
    std::memcpy(out.ambient, in.ambient, sizeof(out.ambient));
    return out;
}

Edge widen(const v29::Edge& in) { return {{in.v[0], in.v[1]}}; }

bool narrow(const Node& in, v29::Node& out) {
    out.plane = in.plane;
    for (int a = 0; a < 3; ++a) {
        out.mins[a] = bound16(in.mins[a], false);
        out.maxs[a] = bound16(in.maxs[a], true);
    }
    // The && chain stops at the first index that does not fit, leaving later fields of out
    // unwritten; plane and bounds are already set by then.
    return fits(in.children[0], out.children[0]) && fits(in.children[1], out.children[1]) &&
           fits(in.first_face, out.first_face) && fits(in.face_count, out.face_count);
}

bool narrow(const Face& in, v29::Face& out) {
    // These three fields are assigned without a range check; only plane, side, edge_count and
    // texinfo can make the conversion fail.
    out.first_edge = in.first_edge;
    std::memcpy(out.styles, in.styles, sizeof(out.styles));
    out.light_offset = in.light_offset;
    return fits(in.plane, out.plane) && fits(in.side, out.side) && fits(in.edge_count, out.edge_count) &&
           fits(in.texinfo, out.texinfo);
}

bool narrow(const ClipNode& in, v29::ClipNode& out) {
    out.plane = in.plane;
    return fits(in.children[0], out.children[0]) && fits(in.children[1], out.children[1]);
}

bool narrow(const Leaf& in, v29::Leaf& out) {
    out.contents = in.contents;
    out.vis_offset = in.vis_offset;
    for (int a = 0; a < 3; ++a) {
        out.mins[a] = bound16(in.mins[a], false);
        out.maxs[a] = bound16(in.maxs[a], true);
    }
    std::memcpy(out.ambient, in.ambient, sizeof(out.ambient));
    return fits(in.first_mark_surface, out.first_mark_surface) && fits(in.mark_surface_count, out.mark_surface_count);
}

bool narrow(const Edge& in, v29::Edge& out) { return fits(in.v[0], out.v[0]) && fits(in.v[1], out.v[1]); }

// A mark surface is a bare index, so narrowing is only the range check.
bool narrow(MarkSurface in, v29::MarkSurface& out) { return fits(in, out); }

}  // namespace kel::bsp
