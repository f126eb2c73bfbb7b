// Compiles the real map sources of the shared test data and compares the results with the
// compiled maps that the public tools made from the same sources.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "brush.h"
#include "support/mapc_test_support.h"
#include "support/test_paths.h"

namespace mapc {
namespace {

namespace fs = std::filesystem;

// Writes the textures embedded in a compiled map as a WAD2 archive (for sources whose own
// archives are not in the test data).
void wad_from_bsp(const BspData& bsp, const fs::path& out) {
    std::vector<std::uint8_t> data(12, 0);
    std::vector<std::pair<std::uint32_t, const std::vector<std::uint8_t>*>> entries;
    for (const auto& t : bsp.textures) {
        // Empty texture records get no directory entry.
        if (t.empty()) continue;
        // Each entry remembers where its record starts in the file. Two records of 100 and 200
        // bytes land at 12 and 112, the directory at 312, and the file is 312 + 2 * 32 = 376
        // bytes.
        entries.emplace_back(static_cast<std::uint32_t>(data.size()), &t);
        data.insert(data.end(), t.begin(), t.end());
    }
    const std::uint32_t dir = static_cast<std::uint32_t>(data.size());
    for (const auto& [offset, rec] : entries) {
        // A 32-byte directory entry: offset, the size written twice, a type byte at 12, and zeros
        // at 13..15. The 16-byte name is copied from the record's first 16 bytes.
        std::uint8_t e[32] = {};
        const std::uint32_t size = static_cast<std::uint32_t>(rec->size());
        std::memcpy(e, &offset, 4);
        std::memcpy(e + 4, &size, 4);
        std::memcpy(e + 8, &size, 4);
        e[12] = 0x44;
        std::memcpy(e + 16, rec->data(), 16);
        data.insert(data.end(), e, e + 32);
    }
    std::memcpy(data.data(), "WAD2", 4);
    const std::uint32_t count = static_cast<std::uint32_t>(entries.size());
    std::memcpy(data.data() + 4, &count, 4);
    std::memcpy(data.data() + 8, &dir, 4);
    std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                                static_cast<std::streamsize>(data.size()));
}

// If wad_from_compiled is set, the textures come from the reference build's embedded records, not
// from files in the test data.
struct RealMap {
    const char* source;
    const char* compiled;
    std::vector<std::pair<const char*, const char*>> wads;  // file in the test data -> name beside the map
    bool wad_from_compiled;
};

BspData read_or_fail(const fs::path& p) {
    BspData b;
    std::string error;
    EXPECT_TRUE(read_bsp(p.string(), b, error)) << error;
    return b;
}

std::set<std::string> used_texture_names(const BspData& b, bool drop_tool_textures) {
    std::set<std::string> names;
    for (const auto& t : b.textures) {
        const std::string n = texture_name(t);
        if (n.empty() || (drop_tool_textures && is_dropped_texture(n))) continue;
        names.insert(n);
    }
    return names;
}

TEST(RealMapSources, CompileAndMatchTheReferenceBuilds) {
    KEL_REQUIRE_REAL_DATA(real);
    const RealMap maps[] = {
        {"b_bh25.map", "b_bh25.bsp", {{"lq_health.wad", "lq_health.wad"}}, false},
        {"lqdm2_a6.map", "lqdm2_a6.bsp", {{"prototype.wad", "prototype_1_2.wad"}}, false},
        {"lq_greenwood.map", "LQ_greenwood.bsp", {}, true},
    };
    for (const RealMap& m : maps) {
        SCOPED_TRACE(m.source);
        const BspData reference = read_or_fail(real / m.compiled);
        const fs::path dir = kel::test::make_temp_dir("mapc_real");
        fs::copy_file(real / m.source, dir / m.source);
        for (const auto& [from, to] : m.wads) fs::copy_file(real / from, dir / to);
        // The archive is written beside the map under this fixed file name.
        if (m.wad_from_compiled) wad_from_bsp(reference, dir / "texturefreedoom1.wad");

        const fs::path out = dir / "out.bsp";
        std::string output;
        // qbsp and light run as separate processes on a scratch copy. ASSERT stops the whole test
        // at the first map whose tool exits non-zero.
        ASSERT_EQ(test::run_tool({MAPC_QBSP_PATH, "-noverbose", (dir / m.source).string(), out.string()}, output), 0)
            << output;
        ASSERT_EQ(test::run_tool({MAPC_LIGHT_PATH, "-noverbose", out.string()}, output), 0) << output;
        const BspData ours = read_or_fail(out);

        // Models must match in count and order, and each bound must lie within 1 unit of the
        // reference.
        ASSERT_EQ(ours.models.size(), reference.models.size());
        for (size_t i = 0; i < ours.models.size(); ++i) {
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(ours.models[i].mins[k], reference.models[i].mins[k], 1.0) << "model " << i << " axis " << k;
                EXPECT_NEAR(ours.models[i].maxs[k], reference.models[i].maxs[k], 1.0) << "model " << i << " axis " << k;
            }
        }
        EXPECT_EQ(used_texture_names(ours, false), used_texture_names(reference, true));
        // Face counts may differ, but only within a factor of about three either way (0.3 < ratio
        // < 3.0).
        const double ratio = static_cast<double>(ours.faces.size()) / static_cast<double>(reference.faces.size());
        std::printf("[ real map ] %s: %zu faces, reference %zu, ratio %.2f\n", m.source, ours.faces.size(),
                    reference.faces.size(), ratio);
        EXPECT_GT(ratio, 0.3);
        EXPECT_LT(ratio, 3.0);
        // Light must have written a lighting lump for every map.
        EXPECT_FALSE(ours.lighting.empty());
    }
}

}  // namespace
}  // namespace mapc
