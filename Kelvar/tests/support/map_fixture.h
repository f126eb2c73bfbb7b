#pragma once
// A temporary working directory with "assets/maps/start.wad" (ramp palette) and a
// texture archive "test.wad" beside the maps, for map and archive tests.
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "support/bsp_writer.h"
#include "support/test_paths.h"

namespace kel::test {

class MapFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = make_temp_dir("map");
        m_cwd = std::make_unique<ScopedWorkingDirectory>(m_dir);
        std::filesystem::create_directories("assets/maps");
        WadWriter start;
        start.add_palette("palette", ramp_palette());
        start.write("assets/maps/start.wad");
        WadWriter archive;
        archive.add_texture("wall", 2, 2, {1, 2, 3, 4});
        archive.write("test.wad");
    }
    void TearDown() override {
        m_cwd.reset();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    // A map with one lit 40 x 24 quad on a Z plane (face 0) and the world model.
    static BspWriter one_face_map() {
        BspWriter w;
        const auto info = w.add_texinfo({1, 0, 0}, 0, {0, 1, 0}, 0, 0);
        w.add_face({{0, 0, 0}, {40, 0, 0}, {40, 24, 0}, {0, 24, 0}}, info, 2, 0);
        for (int i = 0; i < 12; ++i) w.lighting.push_back(std::uint8_t(10 * i + 5));
        w.add_model(0, 1, {0, 0, 0}, {40, 24, 0});
        return w;
    }

    std::filesystem::path m_dir;
    std::unique_ptr<ScopedWorkingDirectory> m_cwd;
};

}  // namespace kel::test
