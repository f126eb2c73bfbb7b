// Archives and compiled maps whose entries point at the same bytes: the tools refuse
// them instead of copying the shared bytes once per entry.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "map_formats.h"
#include "support/mapc_test_support.h"
#include "support/test_paths.h"
#include "wad_archive.h"

namespace mapc {
namespace {

// Reads the file in binary mode, so its bytes arrive untranslated.
std::vector<std::uint8_t> read_all(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_all(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
}

// Reads four bytes at `at` in host byte order; memcpy allows any alignment, and the caller must
// keep at + 4 within the buffer.
std::int32_t word(const std::vector<std::uint8_t>& b, size_t at) {
    std::int32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

void set_word(std::vector<std::uint8_t>& b, size_t at, std::int32_t v) { std::memcpy(b.data() + at, &v, 4); }

// write_wad places the directory last, one 32-byte entry per texture, so the last 32 bytes are the
// single entry for "big".
TEST(SharedBytes, ArchiveEntriesSharingATextureAreRefused) {
    const auto dir = kel::test::make_temp_dir("mapc_alias");
    test::write_wad(dir / "one.wad", {{"big", 256, 256}});
    std::vector<std::uint8_t> wad = read_all(dir / "one.wad");
    WadArchive intact;
    std::string error;
    ASSERT_TRUE(intact.load((dir / "one.wad").string(), error)) << error;

    // The directory (last 32 bytes) listed a hundred times over.
    const std::vector<std::uint8_t> entry(wad.end() - 32, wad.end());
    for (int i = 0; i < 100; ++i) wad.insert(wad.end(), entry.begin(), entry.end());
    // The header's count now says 101 entries while the directory offset stays on the first: all
    // of them claim the same 87,080-byte record, about 8.8 million bytes, in a file of about
    // 90,000.
    set_word(wad, 4, 101);
    write_all(dir / "aliases.wad", wad);
    EXPECT_FALSE(WadArchive().load((dir / "aliases.wad").string(), error));
    EXPECT_NE(error.find("the textures claim more bytes than the file holds"), std::string::npos) << error;
}

std::vector<std::uint8_t> mip_record(const char* name, std::uint32_t width, std::uint32_t height) {
    // Four levels of width*height, a quarter, a sixteenth and a sixty-fourth make
    // width*height*85/64: 5440 pixels for 64x64. Names must fit before the width at byte 16.
    std::vector<std::uint8_t> record(40 + width * height * 85 / 64, 7);
    std::memset(record.data(), 0, 40);
    std::memcpy(record.data(), name, std::strlen(name));
    std::memcpy(record.data() + 16, &width, 4);
    std::memcpy(record.data() + 20, &height, 4);
    // For 64x64 the offsets are 40, 4136, 5160, 5416.
    std::uint32_t level_offset = 40;  // the four levels back to back after the header
    for (int level = 0; level < 4; ++level) {
        std::memcpy(record.data() + 24 + 4 * level, &level_offset, 4);
        level_offset += (width >> level) * (height >> level);
    }
    return record;
}

TEST(SharedBytes, CompiledMapTexturesSharingARecordAreRefused) {
    const auto dir = kel::test::make_temp_dir("mapc_texalias");
    BspData bsp;
    bsp.textures = {mip_record("large", 64, 64), mip_record("small", 16, 16)};
    bsp.models.resize(1);  // the world, without faces
    std::string error;
    ASSERT_TRUE(write_bsp((dir / "a.bsp").string(), bsp, error)) << error;
    BspData back;
    ASSERT_TRUE(read_bsp((dir / "a.bsp").string(), back, error)) << error;
    ASSERT_EQ(back.textures.size(), 2u);

    std::vector<std::uint8_t> file = read_all(dir / "a.bsp");
    // The lump directory starts at byte 4 with 8 bytes per lump, offset first. In the texture lump
    // a count comes first, then one offset per texture, so lump + 4 and lump + 8 are the two
    // slots.
    const size_t lump = static_cast<size_t>(word(file, 4 + 8 * kel::bsp::LUMP_TEXTURES));
    set_word(file, lump + 8, word(file, lump + 4));  // the second slot points at the first record
    write_all(dir / "b.bsp", file);
    EXPECT_FALSE(read_bsp((dir / "b.bsp").string(), back, error));
    EXPECT_NE(error.find("the textures claim more bytes than their lump holds"), std::string::npos) << error;
}

}  // namespace
}  // namespace mapc
