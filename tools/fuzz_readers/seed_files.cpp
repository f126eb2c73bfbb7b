#include <algorithm>
#include <cstring>
#include <fstream>

#include "kel/formats/bsp_layout.h"
#include "targets.h"

namespace fuzz {
namespace fs = std::filesystem;

Bytes read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    Bytes bytes(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    return bytes;
}

void write_file(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<fs::path> files_with_extension(const fs::path& folder, const std::string& ext) {
    std::vector<fs::path> out;
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec)) return out;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec)) {
        if (!entry.is_regular_file()) continue;
        std::string e = entry.path().extension().string();
        std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (e == ext) out.push_back(entry.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

void add_file_seeds(std::vector<Seed>& seeds, const std::vector<fs::path>& paths) {
    for (const fs::path& p : paths) seeds.push_back({p.filename().string(), read_file(p), {}});
}

namespace {

namespace bsp = kel::bsp;

std::int32_t word_at(const Bytes& b, std::size_t at) {
    std::int32_t v = 0;
    if (at + 4 <= b.size()) std::memcpy(&v, b.data() + at, 4);
    return v;
}

struct RecordLayout {
    int lump;
    std::uint32_t size;
    std::vector<Field> fields;  // offsets within the record
};

Field i32(std::uint32_t at) { return {at, 4, false}; }
Field f32(std::uint32_t at) { return {at, 4, true}; }
Field u16(std::uint32_t at) { return {at, 2, false}; }
Field u8(std::uint32_t at) { return {at, 1, false}; }

const std::vector<RecordLayout>& record_layouts() {
    static const std::vector<RecordLayout> layouts = {
        {bsp::LUMP_PLANES, 20, {f32(0), f32(4), f32(8), f32(12), i32(16)}},
        {bsp::LUMP_VERTICES, 12, {f32(0), f32(4), f32(8)}},
        {bsp::LUMP_NODES, 24, {i32(0), u16(4), u16(6), u16(8), u16(14), u16(20), u16(22)}},
        {bsp::LUMP_TEXINFO, 40, {f32(0), f32(4), f32(8), f32(12), f32(16), f32(28), i32(32), i32(36)}},
        {bsp::LUMP_FACES, 20, {u16(0), u16(2), i32(4), u16(8), u16(10), u8(12), u8(13), u8(14), i32(16)}},
        {bsp::LUMP_LEAVES, 28, {i32(0), i32(4), u16(20), u16(22)}},
        {bsp::LUMP_MARKSURFACES, 2, {u16(0)}},
        {bsp::LUMP_EDGES, 4, {u16(0), u16(2)}},
        {bsp::LUMP_SURFEDGES, 4, {i32(0)}},
        {bsp::LUMP_MODELS, 64, {f32(0), f32(4), f32(12), f32(24), f32(28), i32(36), i32(52), i32(56), i32(60)}},
    };
    return layouts;
}

// At most this many records per lump are listed: enough variety, bounded memory.
constexpr std::uint32_t kRecordsPerLump = 512;

}  // namespace

std::vector<Field> bsp_fields(const Bytes& file) {
    std::vector<Field> fields;
    if (file.size() < std::size_t(bsp::HEADER_SIZE)) return fields;
    for (std::uint32_t at = 4; at < std::uint32_t(bsp::HEADER_SIZE); at += 4) fields.push_back(i32(at));
    for (const RecordLayout& layout : record_layouts()) {
        const std::int32_t offset = word_at(file, 4 + 8 * std::size_t(layout.lump));
        const std::int32_t length = word_at(file, 8 + 8 * std::size_t(layout.lump));
        if (offset < 0 || length <= 0 || std::uint64_t(offset) + std::uint64_t(length) > file.size()) continue;
        const std::uint32_t records = std::uint32_t(length) / layout.size;
        const std::uint32_t step = std::max<std::uint32_t>(1, records / kRecordsPerLump);
        for (std::uint32_t r = 0; r < records; r += step)
            for (Field f : layout.fields) {
                f.offset += std::uint32_t(offset) + r * layout.size;
                fields.push_back(f);
            }
    }
    // The texture lump: its count, offsets and the headers' sizes and mip offsets.
    const std::int32_t tex = word_at(file, 4 + 8 * bsp::LUMP_TEXTURES);
    const std::int32_t tex_length = word_at(file, 8 + 8 * bsp::LUMP_TEXTURES);
    if (tex >= 0 && tex_length >= 4 && std::uint64_t(tex) + std::uint64_t(tex_length) <= file.size()) {
        const std::int32_t count = std::min(word_at(file, std::size_t(tex)), 512);
        fields.push_back(i32(std::uint32_t(tex)));
        for (std::int32_t i = 0; i < count && 4 + 4 * i < tex_length; ++i) {
            const std::uint32_t slot = std::uint32_t(tex) + 4 + 4 * std::uint32_t(i);
            fields.push_back(i32(slot));
            const std::int32_t header = word_at(file, slot);
            if (header < 0 || header + 40 > tex_length) continue;
            for (std::uint32_t at : {16u, 20u, 24u}) fields.push_back(i32(std::uint32_t(tex + header) + at));
        }
    }
    return fields;
}

std::vector<Field> wad_fields(const Bytes& file) {
    std::vector<Field> fields;
    if (file.size() < 12) return fields;
    fields.push_back(i32(4));
    fields.push_back(i32(8));
    const std::int32_t count = word_at(file, 4);
    const std::int32_t directory = word_at(file, 8);
    if (count < 0 || directory < 0) return fields;
    for (std::int32_t i = 0; i < count && std::uint64_t(directory) + 32ull * std::uint64_t(i + 1) <= file.size(); ++i) {
        const std::uint32_t entry = std::uint32_t(directory) + 32u * std::uint32_t(i);
        fields.push_back(i32(entry));
        fields.push_back(u8(entry + 12));
        const std::int32_t data = word_at(file, entry);
        if (data < 0 || std::uint64_t(data) + 40 > file.size()) continue;
        for (std::uint32_t at : {16u, 20u, 24u, 28u}) fields.push_back(i32(std::uint32_t(data) + at));
    }
    return fields;
}

}  // namespace fuzz
