// The shipped levels' light as the compiled files hold it: no face of the world is left black,
// each level has lamps whose light is animated, and the Yard is open to a sky.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "kel/formats/bsp_layout.h"
#include "kel/resources/bsp_resource.h"
#include "support/test_paths.h"

namespace vorn {
namespace {

// Light bytes under this read as black on screen.
constexpr int kDarkestSample = 12;

// Faces whose texture name starts with "sky" or "*" carry no lightmap and are skipped by the
// black-face check; rfind(prefix, 0) == 0 matches only at the start, so "sky_red" counts but
// "red_sky" does not.
bool unlit_texture(const std::string& name) { return name.rfind("sky", 0) == 0 || name.rfind("*", 0) == 0; }

class ShippedLevelLightTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // The path is built from the source directory, so the test reads the maps in the tree;
        // "yard" gives <source>/Vorn/assets/maps/yard.bsp.
        const std::string path = (kel::test::source_dir() / "Vorn/assets/maps" / (std::string(GetParam()) + ".bsp")).string();
        ASSERT_TRUE(m_map.read_file(path)) << path;
        // Indexes lightmap records by face so each face is one map lookup; a later record for the
        // same face replaces an earlier one. The pointers aim into m_map.m_lightmaps, which is not
        // changed after this loop.
        for (const kel::LightmapRecord& record : m_map.m_lightmaps) m_records[record.face_index] = &record;
    }

    std::string face_texture(std::size_t face) const {
        const kel::bsp::TexInfo& info = m_map.m_texture_info[std::size_t(m_map.m_faces[face].texinfo)];
        return m_map.texture_name(info.texture);
    }

    // The world's faces: model 0.
    std::size_t first_face() const { return std::size_t(m_map.m_models[0].first_face); }
    // One past the world model's last face; faces of other models fall outside [first_face,
    // end_face) and are not checked.
    std::size_t end_face() const { return first_face() + std::size_t(m_map.m_models[0].face_count); }

    kel::BspResource m_map;
    // Holds only faces that have a record, so a missing key means the face has no lightmap at all.
    std::map<std::int32_t, const kel::LightmapRecord*> m_records;
};

TEST_P(ShippedLevelLightTest, NoFaceOfTheWorldIsBlack) {
    for (std::size_t face = first_face(); face < end_face(); ++face) {
        const std::string texture = face_texture(face);
        if (unlit_texture(texture)) continue;
        const auto it = m_records.find(std::int32_t(face));
        ASSERT_NE(it, m_records.end()) << "face " << face << " (" << texture << ") has no light at all";
        const kel::LightmapRecord& record = *it->second;
        // Style slot 0 must be style 0, the steady light; animated styles may only sit in slots 1
        // to 3.
        ASSERT_EQ(record.styles[0], 0) << "face " << face << " has no steady light";
        int darkest = 255;
        // Reads every fourth byte, starting at 0; pixels {40, x, x, x, 9, ...} give darkest 9,
        // which fails against 12. A record with no pixels leaves 255 and passes.
        for (std::size_t i = 0; i < record.pixels.size(); i += 4) darkest = std::min<int>(darkest, record.pixels[i]);
        EXPECT_GE(darkest, kDarkestSample) << "face " << face << " (" << texture << ") has black samples";
    }
}

TEST_P(ShippedLevelLightTest, SomeFacesAreLitByAnimatedLamps) {
    int animated = 0;
    for (const kel::LightmapRecord& record : m_map.m_lightmaps) {
        // Counts style slots, not faces, so one face with two animated styles adds 2.
        for (int k = 1; k < 4; ++k) {
            // Styles 1 to 31 are the animated ones; switchable lights start at 32.
            if (record.styles[k] >= 1 && record.styles[k] < 32) ++animated;
        }
    }
    EXPECT_GT(animated, 0) << "no face carries the light of a flickering or pulsing lamp";
}

INSTANTIATE_TEST_SUITE_P(Levels, ShippedLevelLightTest, ::testing::Values("start", "yard", "depot"));

TEST(YardSky, TheYardIsOpenToASkyOverhead) {
    kel::BspResource map;
    ASSERT_TRUE(map.read_file((kel::test::source_dir() / "Vorn/assets/maps/yard.bsp").string()));
    int overhead = 0;
    for (std::size_t face = 0; face < std::size_t(map.m_models[0].face_count); ++face) {
        const kel::bsp::Face& f = map.m_faces[std::size_t(map.m_models[0].first_face) + face];
        const std::string texture = map.texture_name(map.m_texture_info[std::size_t(f.texinfo)].texture);
        const kel::bsp::Plane& plane = map.m_planes[std::size_t(f.plane)];
        // With side set, the face's front is opposite the plane normal, so down is minus the z of
        // the face's own normal: plane normal (0,0,1) with side 1 gives down 1, a face looking
        // down.
        const float down = f.side ? plane.normal[2] : -plane.normal[2];
        // The 0.99 bound admits only sky faces that look almost straight down, not sloped or
        // upright ones.
        if (texture.rfind("sky", 0) == 0 && down > 0.99f) ++overhead;
    }
    EXPECT_GT(overhead, 0) << "no sky face looks down on the yard";
}

}  // namespace
}  // namespace vorn
